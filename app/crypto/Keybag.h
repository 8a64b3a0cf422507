#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace tw {

// One class-key entry of a backup keybag: the records after one of its UUID records.
struct KeybagEntry {
    std::optional<QByteArray> clas;
    std::optional<QByteArray> wrap;
    std::optional<QByteArray> wpky;
    std::optional<QByteArray> ktyp;
    std::optional<QByteArray> pbky;

    quint32 protectionClass() const;
    quint32 wrapFlags() const;
    bool wrappedWithPassword() const { return (wrapFlags() & 2u) != 0; }
};

// A backup keybag: records of a 4-character tag, a big-endian 32-bit length and the value.
struct Keybag {
    QList<std::pair<QByteArray, QByteArray>> attributes; // in file order, repeats kept
    QList<KeybagEntry> entries;

    // The first attribute with this tag.
    std::optional<QByteArray> attribute(const char* tag) const;
    // An attribute read as a big-endian unsigned 32-bit integer; 0 unless it is exactly 4 bytes.
    quint32 integer(const char* tag) const;

    // Reads records while 8 bytes remain; a record running past the end ends the parse.
    static Keybag parse(QByteArrayView bytes);
};

// A keybag integer value: big-endian unsigned, 0 unless exactly 4 bytes.
quint32 keybagInteger(const std::optional<QByteArray>& value);

}
