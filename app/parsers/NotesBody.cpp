#include "NotesBody.h"

#include <zlib.h>

#include <algorithm>

namespace tw {

std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype cap)
{
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());

    QByteArray out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END && out.size() < cap) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        out.append(chunk, std::min(produced, cap - out.size()));
        // No progress with input left over means the stream is cut short.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0)
            break;
    }
    inflateEnd(&zs);
    if (rc == Z_STREAM_END || (rc == Z_OK && out.size() >= cap))
        return out;
    return std::nullopt;
}

QString noteBodyText(const QByteArray& data)
{
    QByteArray bytes = data;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b) {
        if (auto inflated = gunzip(bytes))
            bytes = std::move(*inflated);
    }
    const QString decoded = QString::fromUtf8(bytes);

    QString text;
    text.reserve(std::min<qsizetype>(decoded.size(), noteBodyMax + 1));
    bool inSpace = false; // the last character written is whitespace
    qsizetype runStart = 0;
    for (QChar c : decoded) {
        const char16_t u = c.unicode();
        const bool readable = u == u'\t' || u == u'\n' || u == u'\r' || (u >= 0x20 && u <= 0x7e) || u >= 0xa0;
        if (!readable)
            c = u' ';
        if (c.isSpace()) {
            if (text.isEmpty())
                continue; // leading whitespace is trimmed anyway
            if (inSpace) {
                // A run of two or more becomes one blank.
                text.truncate(runStart);
                text.append(u' ');
                continue;
            }
            inSpace = true;
            runStart = text.size();
        } else {
            inSpace = false;
            // A readable character past the limit: what came before is final, trailing blanks included.
            if (text.size() >= noteBodyMax) {
                text.truncate(noteBodyMax);
                return text;
            }
        }
        text.append(c);
    }
    text = text.trimmed();
    if (text.size() > noteBodyMax)
        text.truncate(noteBodyMax);
    return text;
}

}
