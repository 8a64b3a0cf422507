#include "formats/PlistFile.h"

#include "formats/PlistFormatError.h"

#include <QFile>

namespace tw {

std::optional<QByteArray> readPlistBytes(const QString& path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.read(kMaxPlistFileSize + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > kMaxPlistFileSize)
        return std::nullopt;
    return bytes;
}

std::optional<PlistValue> tryParsePlist(const QByteArray& bytes)
{
    try {
        return parsePlist(bytes);
    } catch (const PlistFormatError&) {
        return std::nullopt;
    }
}

}
