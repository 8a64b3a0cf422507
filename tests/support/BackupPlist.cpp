/*
 * Encodes property lists, binary through BplistWriter and XML as plain text. Each adding method
 * returns the object's index, which containers and write() take as a reference. Scalars are
 * encoded when added, but containers stay lists of indexes until write(), because the width of a
 * reference depends on the final number of objects.
 */
#include "BackupPlist.h"

#include <QtEndian>

#include <cstring>

namespace tw::test {

namespace {

// Fills from the last byte backwards, so a value too large for the width loses its high bytes.
QByteArray be(quint64 v, int width)
{
    QByteArray out(width, '\0');
    for (int i = width - 1; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

// Gives 1 for 0 to 255, 2 for 256 and 3 for 65536. The test w < 8 also prevents a shift by 64
// bits, which is undefined.
int widthFor(quint64 v)
{
    int w = 1;
    while (w < 8 && (v >> (8 * w)))
        ++w;
    return w;
}

QByteArray header(uchar high, quint64 count)
{
    QByteArray out;
    // The low half of the marker holds counts up to 14; 15 means that the count follows. Data of
    // 20 bytes therefore starts 4F 10 14.
    if (count < 15) {
        out += char((high << 4) | count);
    } else {
        out += char((high << 4) | 0x0F);
        out += bplistCount(count);
    }
    return out;
}

}

QByteArray bplistCount(quint64 n)
{
    int log2 = 0;
    // Integer objects have widths of 1, 2, 4 or 8 bytes, so 70000, which needs three, is written
    // as 12 00 01 11 70.
    while ((1 << log2) < widthFor(n))
        ++log2;
    return char(0x10 | log2) + be(n, 1 << log2);
}

int BplistWriter::add(Object o)
{
    _objects.push_back(std::move(o));
    return int(_objects.size() - 1);
}

int BplistWriter::boolean(bool v) { return scalar(QByteArray(1, v ? '\x09' : '\x08')); }
int BplistWriter::null() { return scalar(QByteArray(1, '\0')); }

int BplistWriter::integer(qint64 v)
{
    // Shorter integers are read as unsigned, so a negative number needs all 8 bytes: -1 is 13 and
    // eight times FF.
    if (v < 0)
        return scalar(char(0x13) + be(quint64(v), 8));
    const int w = widthFor(quint64(v));
    const int log2 = w == 1 ? 0 : w == 2 ? 1 : w <= 4 ? 2 : 3;
    return scalar(char(0x10 | log2) + be(quint64(v), 1 << log2));
}

int BplistWriter::integerBytes(int log2Width, const QByteArray& bigEndian)
{
    // The width is not compared with the bytes, so a test can make the two disagree.
    return scalar(char(0x10 | log2Width) + bigEndian);
}

int BplistWriter::real(double v)
{
    quint64 bits;
    // Copies the bit pattern; be() then puts the high byte first whatever the machine's byte
    // order.
    std::memcpy(&bits, &v, 8);
    return scalar(char(0x23) + be(bits, 8));
}

int BplistWriter::real32(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return scalar(char(0x22) + be(bits, 4));
}

int BplistWriter::date(double s)
{
    quint64 bits;
    std::memcpy(&bits, &s, 8);
    return scalar(char(0x33) + be(bits, 8));
}

int BplistWriter::data(const QByteArray& v) { return scalar(header(0x4, quint64(v.size())) + v); }
int BplistWriter::ascii(const QByteArray& v) { return scalar(header(0x5, quint64(v.size())) + v); }

int BplistWriter::utf16(const QString& v)
{
    // The count is in UTF-16 units, not bytes: an emoji outside the basic plane counts as 2 and
    // takes 4 bytes.
    QByteArray out = header(0x6, quint64(v.size()));
    for (QChar c : v)
        out += be(c.unicode(), 2);
    return scalar(out);
}

int BplistWriter::uid(quint64 v)
{
    const int w = widthFor(v);
    // The marker holds the width less one, so 5 becomes 80 05 and 300 becomes 81 01 2C.
    return scalar(char(0x80 | (w - 1)) + be(v, w));
}

int BplistWriter::raw(const QByteArray& bytes) { return scalar(bytes); }

int BplistWriter::array(const std::vector<int>& refs)
{
    Object o;
    o.container = 'a';
    o.refs = refs;
    return add(o);
}

int BplistWriter::dict(const std::vector<std::pair<int, int>>& entries)
{
    const int ref = add({QByteArray(), 'd', {}});
    setDict(ref, entries);
    return ref;
}

// The references are not checked, and ref must be an index that array() returned.
void BplistWriter::setArray(int ref, const std::vector<int>& refs) { _objects[size_t(ref)].refs = refs; }

void BplistWriter::setDict(int ref, const std::vector<std::pair<int, int>>& entries)
{
    // The format wants all keys before all values: entries (1,2) and (3,4) are stored as 1 3 2 4.
    std::vector<int> refs;
    for (const auto& e : entries)
        refs.push_back(e.first);
    for (const auto& e : entries)
        refs.push_back(e.second);
    _objects[size_t(ref)].refs = refs;
}

// The values exist already, so the key objects get higher indexes than they do.
int BplistWriter::dictOf(const std::vector<std::pair<QByteArray, int>>& entries)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& e : entries)
        pairs.push_back({ascii(e.first), e.second});
    return dict(pairs);
}

QByteArray BplistWriter::write(int top, int offsetSize, int refSize) const
{
    // Sized by the number of objects, not the highest index: 256 objects take two bytes though the
    // last index is 255.
    if (refSize == 0)
        refSize = widthFor(quint64(_objects.size()));
    QByteArray out = "bplist00";
    std::vector<quint64> offsets;
    for (const Object& o : _objects) {
        offsets.push_back(quint64(out.size()));
        if (!o.container) {
            out += o.bytes;
            continue;
        }
        // A dictionary's list holds keys and values, so its count is half the length.
        const quint64 count = o.container == 'a' ? o.refs.size() : o.refs.size() / 2;
        out += header(o.container == 'a' ? 0xA : 0xD, count);
        for (int r : o.refs)
            out += be(quint64(r), refSize);
    }
    // The table starts after the last object, so a width that fits this position fits every
    // offset.
    const quint64 tableStart = quint64(out.size());
    if (offsetSize == 0)
        offsetSize = widthFor(tableStart);
    for (quint64 off : offsets)
        out += be(off, offsetSize);
    // The trailer is 32 bytes: 6 zeros, the two sizes, then three 8-byte numbers.
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    out += be(_objects.size(), 8);
    out += be(quint64(top), 8);
    out += be(tableStart, 8);
    return out;
}

QString xmlEscape(const QString& text)
{
    QString out = text;
    // The & must go first, or the one in "&lt;" would be escaped again.
    out.replace(u'&', u"&amp;"_qs).replace(u'<', u"&lt;"_qs).replace(u'>', u"&gt;"_qs);
    return out;
}

QByteArray xmlPlist(const std::vector<std::pair<QString, QString>>& strings,
                    const std::vector<std::pair<QString, QString>>& dates,
                    const std::vector<std::pair<QString, bool>>& flags)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n<dict>\n");
    // One arg() call fills both places together, so a "%2" inside a key stays as it is.
    for (const auto& [k, v] : strings)
        out += QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n").arg(xmlEscape(k), xmlEscape(v));
    // Dates go in unescaped, so the caller must pass finished XML date text.
    for (const auto& [k, v] : dates)
        out += QStringLiteral("\t<key>%1</key>\n\t<date>%2</date>\n").arg(xmlEscape(k), v);
    for (const auto& [k, v] : flags)
        out += QStringLiteral("\t<key>%1</key>\n\t<%2/>\n").arg(xmlEscape(k), v ? u"true"_qs : u"false"_qs);
    out += QStringLiteral("</dict>\n</plist>\n");
    return out.toUtf8();
}

}
