#include "formats/PlistFile.h"

#include "errors/Failure.h"
#include "formats/PlistFormatError.h"
#include "platform/Log.h"

#include <QFile>

namespace tw {

std::optional<QByteArray> readPlistBytes(const QString& path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only what the file holds is asked for: asking for the cap would reserve it whole.
    const qint64 size = f.size();
    if (size > kMaxPlistFileSize)
        return std::nullopt;
    QByteArray bytes = f.read(size);
    // A file that grew meanwhile: the rest in small pieces, up to just past the cap.
    while (f.error() == QFileDevice::NoError && !f.atEnd() && bytes.size() <= kMaxPlistFileSize) {
        const QByteArray more = f.read(qint64(1) << 16);
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (f.error() != QFileDevice::NoError || bytes.size() > kMaxPlistFileSize)
        return std::nullopt;
    return bytes;
}

std::optional<PlistValue> tryParsePlist(const QByteArray& bytes)
{
    try {
        return parsePlist(bytes);
    } catch (const PlistFormatError&) {
        Failure::caught(lcParsers(), "parsing a property list");
        return std::nullopt;
    }
}

}
