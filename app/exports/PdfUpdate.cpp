/*
 * Reads a PDF from its tail and collects changes to append. The constructor finds the last
 * trailer, then walks the cross-reference sections from newest to oldest into _offsets; reads look
 * in _changes first and in the file second. replace() and add() touch memory alone, and write()
 * puts the changes, their table and a new trailer behind the old end. It should be the last call,
 * since _size, _prev and _changes stay as they were.
 */
#include "exports/PdfUpdate.h"

#include <QIODevice>
#include <QRegularExpression>

#include <optional>

namespace tw::exports {

namespace {

using Failure = PdfUpdate::Failure;

QByteArray readAt(QIODevice& d, qint64 offset, qint64 length)
{
    if (offset < 0 || !d.seek(offset))
        throw Failure{"cannot seek"};
    return d.read(length);
}

// The first group of the pattern is the number. The pattern also becomes the failure's reason, so
// it has to outlive the exception, as a literal does.
qint64 number(const QByteArray& text, const char* pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        throw Failure{pattern};
    return m.captured(1).toLongLong();
}

QByteArray optionalMatch(const QByteArray& text, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(0).toLatin1() : QByteArray();
}

// Object number -> offset, from the cross-reference section at `offset`; the older sections that
// it points back to fill in what it does not list.
void readXref(QIODevice& d, qint64 offset, qint64 end, std::map<qint64, qint64>& offsets)
{
    const QByteArray table = readAt(d, offset, end - offset);
    if (!table.startsWith("xref"))
        throw Failure{"no cross-reference table"};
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
            // Sections are read newest first and try_emplace keeps the first offset it is given,
            // so the newest place of an object wins. An entry is 20 bytes with its type at index
            // 17, after 10 digits, a space, 5 digits and a space.
            if (entry[17] == 'n')
                offsets.try_emplace(first + k, entry.left(10).toLongLong());
            pos += 20;
        }
    }
}

QByteArray xrefEntry(qint64 offset)
{
    // Exactly 20 bytes, as readers find entries by counting: 1234 becomes "0000001234 00000 n "
    // and a newline.
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
}

}

PdfUpdate::PdfUpdate(QIODevice& pdf)
    : _pdf(pdf)
{
    _size = pdf.size();
    // The last trailer and startxref have to lie within the final 4096 bytes.
    const qint64 tailStart = std::max<qint64>(0, _size - 4096);
    const QByteArray tail = readAt(pdf, tailStart, _size - tailStart);
    const qsizetype sx = tail.lastIndexOf("startxref");
    const qsizetype tr = tail.lastIndexOf("trailer", sx);
    if (sx < 0 || tr < 0)
        throw Failure{"no trailer"};
    _prev = number(tail.mid(sx), "startxref\\s+(\\d+)");
    const QByteArray trailer = tail.mid(tr, sx - tr);
    _objects = number(trailer, "/Size\\s+(\\d+)");
    _root = number(trailer, "/Root\\s+(\\d+)\\s+0\\s+R");
    // /Info and /ID are kept as they stand, to be copied into the new trailer.
    _info = optionalMatch(trailer, "/Info\\s+\\d+\\s+0\\s+R");
    _id = optionalMatch(trailer, "/ID\\s*\\[[^\\]]*\\]");
    readXref(pdf, _prev, tailStart + tr, _offsets);
    // An earlier update leaves a /Prev to the section before it.
    for (QByteArray t = trailer; t.contains("/Prev");) {
        const qint64 prev = number(t, "/Prev\\s+(\\d+)");
        const QByteArray section = readAt(pdf, prev, _size - prev);
        const qsizetype at = section.indexOf("trailer");
        if (at < 0)
            throw Failure{"no trailer"};
        readXref(pdf, prev, prev + at, _offsets);
        t = section.mid(at, section.indexOf("startxref", at) - at);
    }
}

std::vector<qint64> PdfUpdate::objectNumbers() const
{
    std::vector<qint64> numbers;
    for (const auto& [n, offset] : _offsets)
        numbers.push_back(n);
    for (const auto& [n, body] : _changes)
        if (!_offsets.count(n))
            numbers.push_back(n);
    return numbers;
}

// 32 bytes more are read to cover the "N 0 obj" in front, so the result for an object in the file
// can be a little longer than `length`, and for a short object it can run past its end.
QByteArray PdfUpdate::objectStart(qint64 number, qint64 length) const
{
    const auto changed = _changes.find(number);
    if (changed != _changes.end())
        return changed->second.left(length);
    const auto at = _offsets.find(number);
    if (at == _offsets.end())
        throw Failure{"object not in the cross-reference table"};
    const QByteArray text = readAt(_pdf, at->second, length + 32);
    const qsizetype start = text.indexOf("obj");
    if (start < 0)
        throw Failure{"object not readable"};
    return text.mid(start + 3).trimmed();
}

QByteArray PdfUpdate::object(qint64 number) const
{
    const auto changed = _changes.find(number);
    if (changed != _changes.end())
        return changed->second;
    const auto at = _offsets.find(number);
    if (at == _offsets.end())
        throw Failure{"object not in the cross-reference table"};
    // Looks for the end in 64 KiB, then 256 KiB, then 1 MiB and so on, reading from the object's
    // start each time, and gives up once the range asked for reaches the end of the file.
    for (qint64 length = 1 << 16;; length *= 4) {
        const QByteArray text = readAt(_pdf, at->second, length);
        const qsizetype start = text.indexOf("obj");
        const qsizetype end = text.indexOf("endobj");
        if (start >= 0 && end > start)
            return text.mid(start + 3, end - start - 3).trimmed();
        if (at->second + length >= _size)
            throw Failure{"object not readable"};
    }
}

void PdfUpdate::replace(qint64 number, const QByteArray& body)
{
    _changes[number] = body;
}

// The new number is the document's /Size, which then grows by one: with /Size 12 the object is 12
// and the trailer will say 13. The body can be left empty and set later with replace().
qint64 PdfUpdate::add(const QByteArray& body)
{
    const qint64 n = _objects++;
    _changes[n] = body;
    return n;
}

void PdfUpdate::write()
{
    if (_changes.empty())
        return;
    QByteArray update = "\n";
    std::map<qint64, qint64> at;
    for (const auto& [n, body] : _changes) {
        // Taken before the object is appended, so it is the offset of its "N 0 obj"; the leading
        // newline is counted too.
        at[n] = _size + update.size();
        update += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qint64 xrefAt = _size + update.size();
    update += "xref\n0 1\n0000000000 65535 f \n";
    for (auto it = at.begin(); it != at.end();) {
        // One subsection per run of consecutive numbers.
        auto end = it;
        qint64 count = 0;
        // Objects 3, 4 and 7 give the subsections "3 2" and "7 1".
        while (end != at.end() && end->first == it->first + count) {
            ++end;
            ++count;
        }
        update += QByteArray::number(it->first) + ' ' + QByteArray::number(count) + '\n';
        for (; it != end; ++it)
            update += xrefEntry(it->second);
    }
    update += "trailer\n<<\n/Size " + QByteArray::number(_objects) + "\n/Root " + QByteArray::number(_root) + " 0 R\n";
    if (!_info.isEmpty())
        update += _info + "\n";
    if (!_id.isEmpty())
        update += _id + "\n";
    // /Prev leads readers to the old table for the objects left unchanged.
    update += "/Prev " + QByteArray::number(_prev) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    if (!_pdf.seek(_size) || _pdf.write(update) != update.size())
        throw Failure{"cannot append"};
}

QByteArray PdfUpdate::streamBody(const QByteArray& data)
{
    return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray PdfUpdate::streamData(const QByteArray& body)
{
    const qsizetype dictEnd = body.indexOf("stream");
    if (dictEnd < 0 || body.left(dictEnd).contains("/Filter"))
        throw Failure{"not a plain stream"};
    // /Length has to be a direct number and the last key, as streamBody writes it; "/Length 12 0
    // R" is refused.
    const qint64 length = number(body.left(dictEnd), "/Length\\s+(\\d+)\\s*>>");
    // Steps over "stream" and one line end, no more, since the data may begin with a newline
    // itself.
    qsizetype start = dictEnd + 6;
    if (body.mid(start, 2) == "\r\n")
        start += 2;
    else if (body.mid(start, 1) == "\n")
        start += 1;
    if (start + length > body.size())
        throw Failure{"short stream"};
    return body.mid(start, length);
}

QByteArray pdfTextString(const QString& text)
{
    QByteArray hex = "<FEFF";
    // Four digits per UTF-16 unit, so a character beyond the plane takes two groups; "é" gives
    // FEFF00E9.
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

}
