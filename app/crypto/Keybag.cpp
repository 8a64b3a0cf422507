/*
 * Splits a keybag's bytes into tagged records and sorts them into attributes of the bag and
 * class-key entries. parse does this in one pass; attribute and the integer readers then look
 * values up in the result. A missing integer and one of the wrong size both read as 0, so callers
 * can't tell them from a stored 0.
 */
#include "crypto/Keybag.h"

#include <QtEndian>

namespace tw {

quint32 keybagInteger(const std::optional<QByteArray>& value)
{
    if (!value || value->size() != 4)
        return 0;
    return qFromBigEndian<quint32>(value->constData());
}

quint32 KeybagEntry::protectionClass() const
{
    return keybagInteger(clas);
}

quint32 KeybagEntry::wrapFlags() const
{
    return keybagInteger(wrap);
}

std::optional<QByteArray> Keybag::attribute(const char* tag) const
{
    for (const auto& [t, v] : attributes)
        if (t == tag)
            return v;
    return std::nullopt;
}

quint32 Keybag::integer(const char* tag) const
{
    return keybagInteger(attribute(tag));
}

Keybag Keybag::parse(QByteArrayView bytes)
{
    Keybag bag;
    bool ownUuidSeen = false;
    qsizetype at = 0;
    while (bytes.size() - at >= 8) {
        const QByteArray tag = bytes.sliced(at, 4).toByteArray();
        const quint64 length = qFromBigEndian<quint32>(bytes.data() + at + 4);
        // Compared with what is left rather than added to the position, so a huge length cannot
        // overflow. Records read before it are kept.
        if (length > quint64(bytes.size() - at - 8))
            break;
        QByteArray value = bytes.sliced(at + 8, qsizetype(length)).toByteArray();
        at += 8 + qsizetype(length);

        // The first UUID belongs to the bag and each later one opens an entry: three UUID records
        // give two entries. Their values are not stored.
        if (tag == "UUID") {
            if (ownUuidSeen)
                bag.entries.append(KeybagEntry{});
            ownUuidSeen = true;
            continue;
        }
        if (!bag.entries.isEmpty()) {
            KeybagEntry& e = bag.entries.last();
            std::optional<QByteArray>* field = tag == "CLAS" ? &e.clas
                : tag == "WRAP"                              ? &e.wrap
                : tag == "WPKY"                              ? &e.wpky
                : tag == "KTYP"                              ? &e.ktyp
                : tag == "PBKY"                              ? &e.pbky
                                                             : nullptr;
            if (field) {
                *field = std::move(value);
                continue;
            }
        }
        // Reached by records before the first entry and by tags inside an entry that it has no
        // field for.
        bag.attributes.append({tag, std::move(value)});
    }
    return bag;
}

}
