/*
 * Turns property-list bytes into a PlistDoc and answers questions about its values. parsePlist
 * picks the reader by prefix; for binary input, BplistReader follows references from the top
 * object and appends one node per object it reaches, recording the node's index so that later
 * references share it. A PlistValue is the document plus such an index, and its accessors look the
 * node up on each call. The document must be owned by a shared_ptr before reading starts, because
 * making a handle calls shared_from_this.
 */
#include "formats/Plist.h"

#include "formats/PlistDoc.h"
#include "formats/PlistFormatError.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <cstring>

namespace tw {

using detail::PlistDoc;
using detail::PlistList;
using detail::PlistMap;
using detail::PlistMapBuilder;
using detail::PlistNode;

std::optional<qint64> PlistDate::microsecondsSinceEpoch() const
{
    const double us = std::round(secondsSince2001 * 1e6);
    // NaN fails no comparison, so it needs its own test. The bound leaves qint64 room for the
    // shift below, which adds about 9.8e14.
    if (!std::isfinite(us) || std::fabs(us) > 4.0e18)
        return std::nullopt;
    return qint64(us) + qint64(978307200) * 1000000;
}

QString PlistDate::toIsoUtc() const
{
    const auto us = microsecondsSinceEpoch();
    if (!us)
        return {};
    qint64 secs = *us / 1000000;
    qint64 frac = *us % 1000000;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 µs gives secs 0 and
    // frac -1, which become -1 and 999999, or 23:59:59.999999 on the day before.
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (!dt.isValid())
        return {};
    QString out = dt.toString(u"yyyy-MM-ddTHH:mm:ss");
    // Padding keeps the place value: 5000 µs is written ".005000", not ".5000".
    if (frac)
        out += u'.' + QString::number(frac).rightJustified(6, u'0');
    return out + u'Z';
}

// ---- PlistValue

namespace {

const PlistNode kNone;

}

// Both arms are const lvalues, so this names the stored node itself without a copy, and
// std::get_if can take its address. A default-constructed value reads as none.
#define TW_NODE (_doc ? _doc->nodes[_index] : kNone)

// The variant's index is cast directly, so PlistValue::Type and the alternatives of PlistNode must
// keep the same order.
PlistValue::Type PlistValue::type() const { return Type(TW_NODE.index()); }

bool PlistValue::toBool() const
{
    auto p = std::get_if<bool>(&TW_NODE);
    return p && *p;
}

qint64 PlistValue::toInteger() const
{
    auto p = std::get_if<qint64>(&TW_NODE);
    return p ? *p : 0;
}

double PlistValue::toReal() const
{
    auto p = std::get_if<double>(&TW_NODE);
    return p ? *p : 0;
}

PlistDate PlistValue::toDate() const
{
    auto p = std::get_if<PlistDate>(&TW_NODE);
    return p ? *p : PlistDate{};
}

QByteArrayView PlistValue::bytesView() const
{
    auto p = std::get_if<QByteArray>(&TW_NODE);
    return p ? QByteArrayView(*p) : QByteArrayView();
}

QByteArray PlistValue::toBytes() const { return bytesView().toByteArray(); }

QString PlistValue::toText() const
{
    auto p = std::get_if<QString>(&TW_NODE);
    return p ? *p : QString();
}

PlistUid PlistValue::toUid() const
{
    auto p = std::get_if<PlistUid>(&TW_NODE);
    return p ? *p : PlistUid{};
}

qsizetype PlistValue::size() const
{
    const PlistNode& n = TW_NODE;
    if (auto l = std::get_if<PlistList>(&n))
        return qsizetype(l->items.size());
    if (auto m = std::get_if<PlistMap>(&n))
        return qsizetype(m->keys.size());
    return 0;
}

PlistValue PlistValue::at(qsizetype i) const
{
    auto l = std::get_if<PlistList>(&TW_NODE);
    if (!l || i < 0 || size_t(i) >= l->items.size())
        return {};
    return _doc->handle(l->items[size_t(i)]);
}

QString PlistValue::keyAt(qsizetype i) const
{
    auto m = std::get_if<PlistMap>(&TW_NODE);
    if (!m || i < 0 || size_t(i) >= m->keys.size())
        return {};
    return m->keys[size_t(i)];
}

PlistValue PlistValue::valueAt(qsizetype i) const
{
    auto m = std::get_if<PlistMap>(&TW_NODE);
    if (!m || i < 0 || size_t(i) >= m->values.size())
        return {};
    return _doc->handle(m->values[size_t(i)]);
}

std::optional<PlistValue> PlistValue::value(const QString& key) const
{
    auto m = std::get_if<PlistMap>(&TW_NODE);
    if (!m)
        return std::nullopt;
    // A linear search; PlistMapBuilder keeps keys unique, so the first match is the only one.
    for (size_t i = 0; i < m->keys.size(); ++i)
        if (m->keys[i] == key)
            return _doc->handle(m->values[i]);
    return std::nullopt;
}

// Containers give a fixed mark instead of their contents, so a list that contains itself cannot
// recurse here. Different values may share a form: real 2.0 and integer 2 both give "2".
QString PlistValue::textForm() const
{
    switch (type()) {
    case Type::None: return QStringLiteral("null");
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer: return QString::number(toInteger());
    case Type::Real: return QString::number(toReal(), 'g', QLocale::FloatingPointShortest);
    case Type::Date: return toDate().toIsoUtc();
    case Type::Bytes: return QString::fromLatin1(bytesView().toByteArray().toBase64());
    case Type::Text: return toText();
    case Type::Uid: return QStringLiteral("PlistUid(%1)").arg(toUid().value);
    case Type::List: return QStringLiteral("[…]");
    case Type::Map: return QStringLiteral("{…}");
    }
    return {};
}

#undef TW_NODE

// ---- binary reader

namespace {

[[noreturn]] void truncated() { throw PlistFormatError(QStringLiteral("plist binaire tronqué")); }

constexpr int kMaxDepth = 64;
constexpr qint32 kUnread = -1;

class BplistReader {
public:
    BplistReader(PlistDoc& doc) : _doc(doc), _p(reinterpret_cast<const uchar*>(doc.input.constData())),
                                   _len(quint64(doc.input.size())) {}

    quint32 readTop()
    {
        // 40 is the 8-byte header plus the 32-byte trailer; the test also keeps the subtraction
        // below from wrapping.
        if (_len < 40 || !doc().input.startsWith("bplist"))
            throw PlistFormatError(QStringLiteral("pas un plist binaire"));
        const quint64 t = _len - 32;
        _offsetSize = _p[t + 6];
        _refSize = _p[t + 7];
        _count = be(t + 8, 8);
        const quint64 top = be(t + 16, 8);
        _tableStart = be(t + 24, 8);
        // Every object needs an entry of the offset table inside the bytes (and at least one byte):
        // refuse a table that cannot fit before allocating anything for it.
        if (_tableStart > _len || _count > _len
            || (_offsetSize && _count > (_len - _tableStart) / _offsetSize))
            truncated();
        // One slot per object; _count is at most the input's length by now, which bounds this
        // allocation.
        _slots.assign(size_t(_count), kUnread);
        return read(top, 0);
    }

private:
    PlistDoc& doc() { return _doc; }

    void need(quint64 pos, quint64 n) const
    {
        // Testing pos first lets the length be compared by subtraction; pos + n could wrap for
        // huge values from the file.
        if (pos > _len || n > _len - pos)
            truncated();
    }

    // An unsigned big-endian integer of n bytes; wider values saturate (and then fail the caller's
    // bounds or table test).
    quint64 be(quint64 pos, quint64 n) const
    {
        need(pos, n);
        quint64 v = 0;
        for (quint64 i = 0; i < n; ++i) {
            // A set top byte would be lost by another shift. Leading zeros do no harm: nine bytes
            // ending in 01 give 1, while 01 followed by eight zeros saturates.
            if (v >> 56)
                return ~quint64(0);
            v = (v << 8) | _p[pos + i];
        }
        return v;
    }

    // The count of a data, string or container object at `pos` (its marker); moves `pos` to the content.
    quint64 count(quint64& pos) const
    {
        const uchar low = _p[pos] & 0x0F;
        pos += 1;
        // A low nibble of 15 means that an integer object holds the count. After marker 5F, the
        // bytes 10 14 give width 1 and count 20, and the content starts three bytes after the
        // marker.
        if (low != 0x0F)
            return low;
        need(pos, 1);
        const quint64 width = quint64(1) << (_p[pos] & 0x0F);
        const quint64 c = be(pos + 1, width);
        pos += 1 + width;
        return c;
    }

    quint32 read(quint64 ref, int depth)
    {
        if (ref >= _count)
            throw PlistFormatError(QStringLiteral("référence hors table"));
        // Tested before the depth, so a reference back to an enclosing container ends here instead
        // of recursing.
        if (_slots[ref] != kUnread)
            return quint32(_slots[ref]);
        // Bounds the call stack: the top object has depth 0, and an unread object at depth 65 is
        // refused.
        if (depth > kMaxDepth)
            throw PlistFormatError(QStringLiteral("plist trop imbriqué"));
        quint64 pos = be(_tableStart + ref * _offsetSize, _offsetSize);
        need(pos, 1);
        const uchar marker = _p[pos];
        const uchar high = marker >> 4, low = marker & 0x0F;
        PlistNode node;
        switch (high) {
        case 0x0:
            if (marker == 0x08)
                node = false;
            else if (marker == 0x09)
                node = true;
            // Other markers of this group, null (0x00) included, leave the node none.
            break;
        case 0x1: {
            const quint64 n = quint64(1) << low;
            need(pos + 1, n);
            // A 16-byte integer keeps only its low 8 bytes. Byte FF alone gives 255, but eight FF
            // bytes give -1.
            const quint64 start = n > 8 ? pos + 1 + n - 8 : pos + 1;
            const quint64 v = be(start, n > 8 ? 8 : n);
            node = qint64(v);  // 1 to 4 bytes unsigned, 8 (or the last 8) signed
            break;
        }
        case 0x2: {
            if (low == 2) {
                const quint32 bits = quint32(be(pos + 1, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                node = double(f);
            } else {
                node = real64(pos + 1);
            }
            break;
        }
        case 0x3:
            node = PlistDate{real64(pos + 1)};
            break;
        case 0x4: {
            const quint64 c = count(pos);
            need(pos, c);
            // No copy: the array points into the document's input, which must therefore stay
            // unmodified for as long as the document lives.
            node = QByteArray::fromRawData(reinterpret_cast<const char*>(_p + pos), qsizetype(c));
            break;
        }
        case 0x5: {
            const quint64 c = count(pos);
            need(pos, c);
            QString s(qsizetype(c), Qt::Uninitialized);
            QChar* out = s.data();
            // The format's single-byte strings are ASCII; a byte from 0x80 up becomes U+FFFD.
            for (quint64 i = 0; i < c; ++i)
                out[i] = _p[pos + i] < 0x80 ? QChar(_p[pos + i]) : QChar(0xFFFD);
            node = std::move(s);
            break;
        }
        case 0x6: {
            const quint64 c = count(pos);
            // Counts are UTF-16 units of two bytes each; dividing the room left avoids a wrap in 2
            // * c.
            if (c > (_len - std::min(pos, _len)) / 2)
                truncated();
            QString s(qsizetype(c), Qt::Uninitialized);
            QChar* out = s.data();
            for (quint64 i = 0; i < c; ++i)
                out[i] = QChar(char16_t((_p[pos + 2 * i] << 8) | _p[pos + 2 * i + 1]));
            node = std::move(s);
            break;
        }
        case 0x8: {
            // The low nibble is the length less one: 81 01 02 gives 258. Beyond 8 bytes the low 64
            // bits remain, where be() would saturate.
            const quint64 n = quint64(low) + 1;
            need(pos + 1, n);
            quint64 v = 0;
            for (quint64 i = 0; i < n; ++i)
                v = (v << 8) | _p[pos + 1 + i];
            node = PlistUid{v};
            break;
        }
        case 0xA:
        case 0xC:
            // Containers fill their own slot before reading their children, so they skip the
            // common ending below.
            return readList(ref, pos, depth);
        case 0xD:
            return readMap(ref, pos, depth);
        default:
            throw PlistFormatError(QStringLiteral("type de plist inconnu 0x") + QString::number(marker, 16));
        }
        const quint32 index = _doc.add(std::move(node));
        _slots[ref] = qint32(index);
        return index;
    }

    double real64(quint64 pos) const
    {
        const quint64 bits = be(pos, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // The references of a container: `n` reference-size integers from `pos`, bounds-checked first.
    // With a reference size of 0 the references take no room, so the count alone is bounded.
    void needRefs(quint64 pos, quint64 n) const
    {
        if (n > 2 * _len || (_refSize && n > (_len - std::min(pos, _len)) / _refSize))
            truncated();
        if (pos > _len)
            truncated();
    }

    quint32 readList(quint64 ref, quint64 pos, int depth)
    {
        const quint64 c = count(pos);
        needRefs(pos, c);
        const quint32 index = _doc.add(PlistList{});
        // Set before any child is read, so that a child referring back to this list finds its
        // index.
        _slots[ref] = qint32(index);
        // Gathered apart because read() may grow _doc.nodes and move its elements; a reference
        // into it held across the loop would dangle.
        std::vector<quint32> items;
        items.reserve(size_t(c));
        for (quint64 i = 0; i < c; ++i)
            items.push_back(read(be(pos + i * _refSize, _refSize), depth + 1));
        std::get<PlistList>(_doc.nodes[index]).items = std::move(items);
        return index;
    }

    quint32 readMap(quint64 ref, quint64 pos, int depth)
    {
        const quint64 c = count(pos);
        // Keeps 2 * c from wrapping: a count of 2^63 would double to 0 and pass needRefs.
        if (c > _len)
            truncated();
        needRefs(pos, 2 * c);
        const quint32 index = _doc.add(PlistMap{});
        _slots[ref] = qint32(index);
        PlistMapBuilder map;
        for (quint64 i = 0; i < c; ++i) {
            const quint32 k = read(be(pos + i * _refSize, _refSize), depth + 1);
            // All key references come first, then all value references: with 3 entries and 1-byte
            // references, entry 1 has its key at pos + 1 and its value at pos + 4.
            const quint32 v = read(be(pos + (c + i) * _refSize, _refSize), depth + 1);
            // Taken only after both reads, since either may reallocate the nodes.
            const PlistNode& kn = _doc.nodes[k];
            // A key that is not a text is converted, so integer 1 and text "1" meet in one entry,
            // which takes the later value.
            const QString key = std::holds_alternative<QString>(kn) ? std::get<QString>(kn) : _doc.handle(k).textForm();
            map.put(key, v);
        }
        _doc.nodes[index] = map.take();
        return index;
    }

    PlistDoc& _doc;
    const uchar* _p;
    quint64 _len;
    quint64 _offsetSize = 0, _refSize = 0, _count = 0, _tableStart = 0;
    // Node index by object reference, or kUnread.
    std::vector<qint32> _slots;
};

}

PlistValue parseBplist(const QByteArray& bytes)
{
    auto doc = std::make_shared<PlistDoc>();
    // Must precede the reader, whose constructor takes the input's pointer and length.
    doc->input = bytes;
    BplistReader reader(*doc);
    doc->root = reader.readTop();
    return doc->handle(doc->root);
}

PlistValue parsePlist(const QByteArray& bytes)
{
    // Anything without the prefix, empty input included, goes to the XML reader.
    return bytes.startsWith("bplist") ? parseBplist(bytes) : parseXmlPlist(bytes);
}

}
