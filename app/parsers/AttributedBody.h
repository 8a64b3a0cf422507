#pragma once

#include <QByteArrayView>
#include <QString>

namespace tw {

// The plain text of a message's attributed body (a typedstream archive), found without a full
// archive parser: the longest length-prefixed string after a "+" that looks like text, else the
// longest readable run of bytes. Never fails; may be empty.
QString decodeAttributedBody(QByteArrayView bytes);

// False for the archive's class names and markers.
bool looksLikeText(const QString& text);

}
