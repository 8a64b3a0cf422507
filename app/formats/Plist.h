#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

// A reference into a keyed archive's "$objects" list.
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid&) const = default;
};

// A property-list date: seconds since 2001-01-01T00:00:00Z.
struct PlistDate {
    double secondsSince2001 = 0;
    // To the nearest microsecond; none when not finite or beyond ±2^62 µs.
    std::optional<qint64> microsecondsSinceEpoch() const;
    // ISO-8601 UTC, with the fraction of the second only when it is not zero; empty when unrepresentable.
    QString toIsoUtc() const;
};

namespace detail {
struct PlistDoc;
}

// One value of a parsed property list. Values are handles into their document: copying one is cheap,
// a list or map may contain itself, and every handle keeps the whole document alive.
class PlistValue {
public:
    enum class Type { None, Bool, Integer, Real, Date, Bytes, Text, Uid, List, Map };

    PlistValue() = default;  // none

    Type type() const;
    bool isNone() const { return type() == Type::None; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isDate() const { return type() == Type::Date; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isText() const { return type() == Type::Text; }
    bool isUid() const { return type() == Type::Uid; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Each returns a default value when the type differs.
    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const;
    PlistDate toDate() const;
    QByteArrayView bytesView() const;  // valid while this value lives; binary data is not copied
    QByteArray toBytes() const;        // a copy
    QString toText() const;
    PlistUid toUid() const;

    // Entries of a list or map; 0 for any other type.
    qsizetype size() const;
    // A list's element, or none when out of range.
    PlistValue at(qsizetype i) const;
    // A map's keys in their first order, the value at an entry, and the value of a key.
    QString keyAt(qsizetype i) const;
    PlistValue valueAt(qsizetype i) const;
    std::optional<PlistValue> value(const QString& key) const;

    // The same node of the same document (identity, not equality).
    bool isSameAs(const PlistValue& other) const { return _doc == other._doc && _index == other._index; }

    // The text form used where a text is needed (map keys that are not texts).
    QString textForm() const;

private:
    friend struct detail::PlistDoc;
    PlistValue(std::shared_ptr<const detail::PlistDoc> doc, quint32 index) : _doc(std::move(doc)), _index(index) {}
    std::shared_ptr<const detail::PlistDoc> _doc;
    quint32 _index = 0;
};

// Reads a complete binary property list (bplist00); throws PlistFormatError with a French message.
PlistValue parseBplist(const QByteArray& bytes);

// Reads an XML property list; throws PlistFormatError.
PlistValue parseXmlPlist(const QByteArray& bytes);

// Binary when the bytes begin with "bplist", XML otherwise.
PlistValue parsePlist(const QByteArray& bytes);

}
