#include "exports/PdfOutline.h"

#include <QByteArray>
#include <QIODevice>
#include <QRegularExpression>

#include <map>
#include <optional>

namespace tw::exports {

namespace {

struct Failure {
    const char* reason;
};

QByteArray readAt(QIODevice& d, qint64 offset, qint64 length)
{
    if (offset < 0 || !d.seek(offset))
        throw Failure{"cannot seek"};
    return d.read(length);
}

qint64 number(const QByteArray& text, const char* pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        throw Failure{pattern};
    return m.captured(1).toLongLong();
}

std::optional<QString> optionalMatch(const QByteArray& text, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(0);
}

// Object number -> offset, from the cross-reference table at `offset`.
std::map<qint64, qint64> readXref(QIODevice& d, qint64 offset, qint64 end)
{
    const QByteArray table = readAt(d, offset, end - offset);
    if (!table.startsWith("xref"))
        throw Failure{"no cross-reference table"};
    std::map<qint64, qint64> offsets;
    qsizetype pos = 4;
    auto skipSpace = [&] {
        while (pos < table.size() && (table[pos] == ' ' || table[pos] == '\r' || table[pos] == '\n'))
            ++pos;
    };
    for (;;) {
        skipSpace();
        if (pos >= table.size() || table.mid(pos, 7) == "trailer")
            break;
        const qsizetype lineEnd = table.indexOf('\n', pos);
        if (lineEnd < 0)
            throw Failure{"broken cross-reference table"};
        const QList<QByteArray> head = table.mid(pos, lineEnd - pos).trimmed().split(' ');
        if (head.size() != 2)
            throw Failure{"broken cross-reference subsection"};
        const qint64 first = head[0].toLongLong();
        const qint64 count = head[1].toLongLong();
        pos = lineEnd + 1;
        for (qint64 k = 0; k < count; ++k) {
            const QByteArray entry = table.mid(pos, 20);
            if (entry.size() < 18)
                throw Failure{"short cross-reference entry"};
            if (entry[17] == 'n')
                offsets[first + k] = entry.left(10).toLongLong();
            pos += 20;
        }
    }
    return offsets;
}

QByteArray objectBody(QIODevice& d, const std::map<qint64, qint64>& offsets, qint64 object)
{
    const auto at = offsets.find(object);
    if (at == offsets.end())
        throw Failure{"object not in the cross-reference table"};
    const QByteArray text = readAt(d, at->second, 1 << 16);
    const qsizetype start = text.indexOf("obj");
    const qsizetype end = text.indexOf("endobj");
    if (start < 0 || end < start)
        throw Failure{"object not readable"};
    return text.mid(start + 3, end - start - 3).trimmed();
}

QByteArray pdfTextString(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray xrefEntry(qint64 offset)
{
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
}

}

bool addOutlineEntry(QIODevice& d, const QString& title, QString* error)
{
    try {
        const qint64 size = d.size();
        const qint64 tailStart = std::max<qint64>(0, size - 4096);
        const QByteArray tail = readAt(d, tailStart, size - tailStart);
        const qsizetype sx = tail.lastIndexOf("startxref");
        const qsizetype tr = tail.lastIndexOf("trailer", sx);
        if (sx < 0 || tr < 0)
            throw Failure{"no trailer"};
        const qint64 prev = number(tail.mid(sx), "startxref\\s+(\\d+)");
        const QByteArray trailer = tail.mid(tr, sx - tr);
        const qint64 objects = number(trailer, "/Size\\s+(\\d+)");
        const qint64 root = number(trailer, "/Root\\s+(\\d+)\\s+0\\s+R");
        const std::optional<QString> info = optionalMatch(trailer, "/Info\\s+\\d+\\s+0\\s+R");
        const std::optional<QString> id = optionalMatch(trailer, "/ID\\s*\\[[^\\]]*\\]");

        const std::map<qint64, qint64> offsets = readXref(d, prev, tailStart + tr);
        QByteArray catalog = objectBody(d, offsets, root);
        const qint64 pages = number(catalog, "/Pages\\s+(\\d+)\\s+0\\s+R");
        const qint64 firstPage = number(objectBody(d, offsets, pages), "/Kids\\s*\\[\\s*(\\d+)\\s+0\\s+R");
        const qsizetype close = catalog.lastIndexOf(">>");
        if (!catalog.startsWith("<<") || close < 0 || catalog.contains("/Outlines"))
            throw Failure{"unexpected catalog"};

        const qint64 outlines = objects;
        const qint64 item = objects + 1;
        catalog.insert(close, "/Outlines " + QByteArray::number(outlines) + " 0 R\n");

        QByteArray update = "\n";
        const qint64 base = size;
        auto offsetNow = [&] { return base + update.size(); };
        const qint64 catalogAt = offsetNow();
        update += QByteArray::number(root) + " 0 obj\n" + catalog + "\nendobj\n";
        const qint64 outlinesAt = offsetNow();
        update += QByteArray::number(outlines) + " 0 obj\n<<\n/Type /Outlines\n/First " + QByteArray::number(item)
                  + " 0 R\n/Last " + QByteArray::number(item) + " 0 R\n/Count 1\n>>\nendobj\n";
        const qint64 itemAt = offsetNow();
        update += QByteArray::number(item) + " 0 obj\n<<\n/Title " + pdfTextString(title) + "\n/Parent "
                  + QByteArray::number(outlines) + " 0 R\n/Dest [" + QByteArray::number(firstPage)
                  + " 0 R /Fit]\n>>\nendobj\n";
        const qint64 xrefAt = offsetNow();
        update += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(root) + " 1\n" + xrefEntry(catalogAt)
                  + QByteArray::number(outlines) + " 2\n" + xrefEntry(outlinesAt) + xrefEntry(itemAt);
        update += "trailer\n<<\n/Size " + QByteArray::number(item + 1) + "\n/Root " + QByteArray::number(root)
                  + " 0 R\n";
        if (info)
            update += info->toLatin1() + "\n";
        if (id)
            update += id->toLatin1() + "\n";
        update += "/Prev " + QByteArray::number(prev) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
        if (!d.seek(size) || d.write(update) != update.size())
            throw Failure{"cannot append"};
        return true;
    } catch (const Failure& f) {
        if (error)
            *error = QString::fromLatin1(f.reason);
        return false;
    }
}

}
