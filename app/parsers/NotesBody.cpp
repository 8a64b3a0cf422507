#include "NotesBody.h"

#include <QStringDecoder>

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

    // Inflated straight into the result, which starts at a few times the input and doubles.
    QByteArray out(std::min<qsizetype>(cap, std::max<qsizetype>(64 * 1024, data.size() * 4)), Qt::Uninitialized);
    qsizetype used = 0;
    int rc = Z_OK;
    while (used < cap) {
        if (used == out.size())
            out.resize(std::min<qsizetype>(cap, out.size() * 2));
        const qsizetype room = out.size() - used;
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = room - qsizetype(zs.avail_out);
        used += produced;
        if (rc != Z_OK)
            break;
        // No progress with input left over means the stream is cut short.
        if (produced == 0 && zs.avail_in == 0)
            break;
    }
    inflateEnd(&zs);
    if (rc == Z_STREAM_END || (rc == Z_OK && used >= cap)) {
        out.truncate(used);
        return out;
    }
    return std::nullopt;
}

namespace {

// Decodes UTF-8 piece by piece with the result QString::fromUtf8 gives for the whole: pieces end on
// character boundaries, and only the first piece drops a byte-order mark.
class Utf8Pieces {
public:
    explicit Utf8Pieces(QByteArrayView bytes) : _rest(bytes) {}

    bool next(QString& piece)
    {
        if (_rest.isEmpty())
            return false;
        qsizetype cut = std::min<qsizetype>(_rest.size(), kPiece);
        if (cut < _rest.size()) {
            qsizetype p = cut;
            while (p > cut - 3 && p > 0 && (uchar(_rest[p]) & 0xC0) == 0x80)
                --p;
            if (p > 0 && (uchar(_rest[p]) & 0xC0) != 0x80)
                cut = p;
        }
        piece = (_first ? _head : _tail).decode(_rest.first(cut));
        _first = false;
        _rest = _rest.sliced(cut);
        return true;
    }

private:
    static constexpr qsizetype kPiece = 8 * 1024;
    QByteArrayView _rest;
    bool _first = true;
    QStringDecoder _head{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder _tail{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

}

QString noteBodyText(const QByteArray& data)
{
    QByteArray bytes = data;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b) {
        if (auto inflated = gunzip(bytes))
            bytes = std::move(*inflated);
    }

    QString text;
    text.reserve(std::min<qsizetype>(bytes.size(), noteBodyMax + 1));
    bool inSpace = false; // the last character written is whitespace
    qsizetype runStart = 0;
    // False once a readable character comes past the limit: what came before is final.
    const auto add = [&](QChar c) {
        const char16_t u = c.unicode();
        const bool readable = u == u'\t' || u == u'\n' || u == u'\r' || (u >= 0x20 && u <= 0x7e) || u >= 0xa0;
        if (!readable)
            c = u' ';
        if (c.isSpace()) {
            if (text.isEmpty())
                return true; // leading whitespace is trimmed anyway
            if (inSpace) {
                // A run of two or more becomes one blank.
                text.truncate(runStart);
                text.append(u' ');
                return true;
            }
            inSpace = true;
            runStart = text.size();
        } else {
            inSpace = false;
            if (text.size() >= noteBodyMax)
                return false;
        }
        text.append(c);
        return true;
    };

    Utf8Pieces pieces(bytes);
    QString decoded;
    while (pieces.next(decoded)) {
        for (QChar c : std::as_const(decoded)) {
            if (!add(c)) {
                text.truncate(noteBodyMax);
                return text;
            }
        }
    }
    text = text.trimmed();
    if (text.size() > noteBodyMax)
        text.truncate(noteBodyMax);
    return text;
}

}
