/*
 * Turns a tree of nodes into the bytes of a binary property list, and a list of data entries into
 * an XML one. On the binary path each value becomes a numbered object with its own byte string,
 * and containers refer to their children by number. Offsets are therefore needed only at the end,
 * when the strings are joined behind the magic and followed by the offset table and the trailer.
 */
#include "support/EncryptedPlist.h"

#include <QtEndian>

namespace tw::test {

namespace {

class Writer {
public:
    QList<QByteArray> objects;

    int add(const PlistNodeW& node)
    {
        // Reserving the slot before the children are added makes the root object 0, the top object
        // named in the trailer. The bytes go in by index at the end, because the recursion grows
        // the list and would invalidate a reference to the slot.
        const int index = int(objects.size());
        objects.append(QByteArray());
        QByteArray out;
        if (auto b = std::get_if<bool>(&node.v)) {
            out.append(char(*b ? 0x09 : 0x08));
        } else if (auto i = std::get_if<qint64>(&node.v)) {
            out.append(char(0x13));
            out.append(be(quint64(*i), 8));
        } else if (auto d = std::get_if<QByteArray>(&node.v)) {
            out.append(header(0x40, d->size()));
            out.append(*d);
        } else if (auto t = std::get_if<QString>(&node.v)) {
            // Marker 0x50 means ASCII at one byte per character, so the text must hold nothing
            // beyond ASCII.
            const QByteArray ascii = t->toLatin1();
            out.append(header(0x50, ascii.size()));
            out.append(ascii);
        } else if (auto u = std::get_if<PlistUidRef>(&node.v)) {
            // The low digit of a UID marker is its byte count less one, so 0x81 announces two
            // bytes and the value must stay below 65536.
            out.append(char(0x81));
            out.append(be(u->value, 2));
        } else if (auto l = std::get_if<std::shared_ptr<PlistItems>>(&node.v)) {
            QList<int> refs;
            for (const PlistNodeW& item : **l)
                refs.append(add(item));
            out.append(header(0xA0, refs.size()));
            for (int r : refs)
                out.append(be(quint64(r), 2));
        } else if (auto m = std::get_if<std::shared_ptr<PlistEntries>>(&node.v)) {
            // Keys are objects too, and all key references precede all value references. Nothing
            // is shared: a string used twice is written twice.
            QList<int> keys, values;
            for (const auto& [k, v] : **m) {
                keys.append(add(PlistNodeW(k)));
                values.append(add(v));
            }
            out.append(header(0xD0, keys.size()));
            for (int r : keys)
                out.append(be(quint64(r), 2));
            for (int r : values)
                out.append(be(quint64(r), 2));
        }
        objects[index] = out;
        return index;
    }

    static QByteArray be(quint64 v, int width)
    {
        QByteArray b(width, '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8)
            b[i] = char(v & 0xff);
        return b;
    }

    // Counts up to 14 sit in the marker's low half: five characters give 0x55. From 15 on the half
    // is 0xF and an eight-byte integer follows, so 20 characters give 5F 13 and then the count.
    static QByteArray header(int marker, qsizetype count)
    {
        QByteArray h;
        if (count < 15) {
            h.append(char(marker | int(count)));
        } else {
            h.append(char(marker | 0x0F));
            h.append(char(0x13));
            h.append(be(quint64(count), 8));
        }
        return h;
    }
};

}

QByteArray writeBplist(const PlistNodeW& root)
{
    Writer w;
    w.add(root);
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& o : w.objects) {
        // Offsets count from the start of the file, so the first object is at 8, just after the
        // magic.
        offsets.append(quint32(out.size()));
        out.append(o);
    }
    const quint64 tableStart = quint64(out.size());
    for (quint32 off : offsets)
        out.append(Writer::be(off, 4));
    // The trailer must be exactly 32 bytes, since readers find it from the end of the file: 6
    // zeros, two sizes, then object count, top object and table start at 8 bytes each.
    out.append(QByteArray(6, '\0'));
    out.append(char(4)); // offset size
    out.append(char(2)); // reference size
    out.append(Writer::be(quint64(w.objects.size()), 8));
    out.append(Writer::be(0, 8));
    out.append(Writer::be(tableStart, 8));
    return out;
}

QByteArray xmlPlistWithData(const QList<std::pair<QString, QByteArray>>& dataEntries, bool encrypted)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, data] : dataEntries) {
        xml += "\t<key>" + key.toUtf8() + "</key>\n\t<data>\n";
        const QByteArray b64 = data.toBase64();
        // 100 bytes of data make 136 Base64 characters and so two full lines; empty data adds no
        // line.
        for (qsizetype i = 0; i < b64.size(); i += 68)
            xml += "\t" + b64.mid(i, 68) + "\n";
        xml += "\t</data>\n";
    }
    xml += "\t<key>IsEncrypted</key>\n\t" + QByteArray(encrypted ? "<true/>" : "<false/>") + "\n";
    xml += "</dict>\n</plist>\n";
    return xml;
}

}
