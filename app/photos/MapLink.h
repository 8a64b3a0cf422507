#pragma once

#include <QString>
#include <QUrl>

namespace tw::photos {

// The map web page of a photo's place: `ll` is the geo text without blanks, `q` is "Photo".
QUrl mapLink(const QString& geo);

}
