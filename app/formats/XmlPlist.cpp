/*
 * Turns an XML property list into a PlistDoc in one forward pass over the stream. Each element
 * becomes a node added to the document and is known from then on by its index; arrays and
 * dictionaries recurse into their children and store the child indexes. Malformed input ends the
 * parse with an exception, so no partial document is returned.
 */
#include "formats/Plist.h"

#include "formats/PlistDoc.h"
#include "formats/PlistFormatError.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

namespace tw {

using detail::PlistDoc;
using detail::PlistList;
using detail::PlistMap;
using detail::PlistMapBuilder;
using detail::PlistNode;

namespace {

constexpr int kMaxDepth = 64;

[[noreturn]] void bad() { throw PlistFormatError(QStringLiteral("plist XML illisible")); }

// Every read method expects the stream on a start element and must leave it on the matching end
// element, or the loops of the enclosing array or dictionary lose their place.
class XmlPlistReader {
public:
    XmlPlistReader(PlistDoc& doc, const QByteArray& bytes) : _doc(doc), _xml(bytes) {}

    quint32 readDocument()
    {
        // A root other than plist is read as the value itself. Only the first value counts; an
        // empty plist or a stream error before any value ends in bad().
        while (!_xml.atEnd()) {
            if (_xml.readNext() == QXmlStreamReader::StartElement) {
                if (_xml.name() != u"plist")
                    return readValue(0);
                while (_xml.readNextStartElement())
                    return readValue(0);
                bad();
            }
        }
        bad();
    }

private:
    // Reads the element the reader stands on (a start element) and leaves it on its end element.
    quint32 readValue(int depth)
    {
        // Bounds the recursion, so that deeply nested input cannot exhaust the stack. The root is
        // at depth 0.
        if (depth > kMaxDepth)
            throw PlistFormatError(QStringLiteral("plist trop imbriqué"));
        const QStringView name = _xml.name();
        if (name == u"dict")
            return readDict(depth);
        if (name == u"array")
            return readArray(depth);
        if (name == u"true" || name == u"false") {
            const bool v = name == u"true";
            _xml.skipCurrentElement();
            return _doc.add(v);
        }
        const QString text = _xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (_xml.hasError())
            bad();
        if (name == u"string")
            return _doc.add(text);
        if (name == u"integer") {
            bool ok = false;
            const QString t = text.trimmed();
            // Hexadecimal is kept away from the decimal parse: ok stays false and the next block
            // reads it, so "-0x1F" drops three characters, parses 1F and gives -31.
            qint64 v = t.startsWith(u"0x") || t.startsWith(u"-0x") ? 0 : t.toLongLong(&ok);
            if (!ok && (t.startsWith(u"0x") || t.startsWith(u"-0x"))) {
                const bool neg = t.startsWith(u'-');
                v = t.mid(neg ? 3 : 2).toLongLong(&ok, 16);
                if (neg)
                    v = -v;
            }
            // Decimals above the signed range keep their 64 bits: 18446744073709551615 is stored
            // as -1.
            if (!ok) {
                const quint64 u = t.toULongLong(&ok);
                v = qint64(u);
            }
            if (!ok)
                bad();
            return _doc.add(v);
        }
        if (name == u"real") {
            bool ok = false;
            const double v = text.trimmed().toDouble(&ok);
            if (!ok)
                bad();
            return _doc.add(v);
        }
        if (name == u"date") {
            const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!dt.isValid())
                bad();
            // Seconds counted from 2001-01-01 UTC, with milliseconds as the fraction:
            // 2001-01-01T00:01:00Z gives 60.0.
            return _doc.add(PlistDate{double(dt.toMSecsSinceEpoch()) / 1000.0 - 978307200.0});
        }
        if (name == u"data") {
            QByteArray compact = text.toLatin1();
            // Line breaks and indentation inside the element must go first, since the strict
            // decoding below rejects them.
            compact.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw PlistDataError(QStringLiteral("données Base64 invalides"));
            return _doc.add(*decoded);
        }
        bad();
    }

    quint32 readArray(int depth)
    {
        // The node is added before its children, so a container's index comes before theirs; it is
        // filled by index once they are all read.
        const quint32 index = _doc.add(PlistList{});
        std::vector<quint32> items;
        while (_xml.readNextStartElement())
            items.push_back(readValue(depth + 1));
        // The loop ends the same way on the closing tag and on a stream error; only this check
        // tells a complete array from a truncated one.
        if (_xml.hasError())
            bad();
        std::get<PlistList>(_doc.nodes[index]).items = std::move(items);
        return index;
    }

    quint32 readDict(int depth)
    {
        const quint32 index = _doc.add(PlistMap{});
        PlistMapBuilder map;
        while (_xml.readNextStartElement()) {
            if (_xml.name() != u"key")
                bad();
            const QString key = _xml.readElementText();
            // A key with no value after it fails here, as does an error while reading the key's
            // text.
            if (!_xml.readNextStartElement())
                bad();
            const quint32 v = readValue(depth + 1);
            map.put(key, v);
        }
        if (_xml.hasError())
            bad();
        _doc.nodes[index] = map.take();
        return index;
    }

    PlistDoc& _doc;
    QXmlStreamReader _xml;
};

}

PlistValue parseXmlPlist(const QByteArray& bytes)
{
    auto doc = std::make_shared<PlistDoc>();
    XmlPlistReader reader(*doc, bytes);
    doc->root = reader.readDocument();
    return doc->handle(doc->root);
}

}
