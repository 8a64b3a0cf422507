#pragma once

#include <QFuture>
#include <QString>

namespace tw::media {

// A copy of a readable file in the media cache that carries the extension (MediaFiles::withExt):
// one the cache holds already, else copied on the workers. Fails when the cache folder cannot be
// made or the copy cannot be written whole.
QFuture<QString> copyWithExt(const QString& readable, const QString& ext);

}
