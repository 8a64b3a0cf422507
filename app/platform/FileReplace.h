#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// Writes bytes to a file, creating or replacing it: they go to a temporary file beside it that is
// renamed over the old one, so a failed write never leaves half a file. On failure gives the reason.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error);

}
