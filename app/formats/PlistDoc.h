#pragma once

// Internal storage of parsed property lists, shared by the binary and XML readers.

#include "formats/Plist.h"

#include <QHash>

#include <variant>
#include <vector>

namespace tw::detail {

struct PlistList {
    std::vector<quint32> items;
};

struct PlistMap {
    std::vector<QString> keys;
    std::vector<quint32> values;
};

// Fills a map in which a repeated key keeps its first place and takes the last value.
class PlistMapBuilder {
public:
    void put(const QString& key, quint32 value)
    {
        const auto it = _seen.constFind(key);
        if (it != _seen.cend()) {
            _map.values[*it] = value;
            return;
        }
        _seen.insert(key, _map.keys.size());
        _map.keys.push_back(key);
        _map.values.push_back(value);
    }
    PlistMap take() { return std::move(_map); }

private:
    PlistMap _map;
    QHash<QString, size_t> _seen;
};

using PlistNode = std::variant<std::monostate, bool, qint64, double, PlistDate, QByteArray, QString, PlistUid,
                               PlistList, PlistMap>;

// Every value of one document lives in `nodes`; containers refer to their elements by index, so
// self-references are plain indices and cost neither recursion nor reference cycles.
struct PlistDoc : std::enable_shared_from_this<PlistDoc> {
    QByteArray input;  // kept alive for binary data values, which point into it
    std::vector<PlistNode> nodes;
    quint32 root = 0;

    PlistValue handle(quint32 index) const { return PlistValue(shared_from_this(), index); }
    quint32 add(PlistNode node)
    {
        nodes.push_back(std::move(node));
        return quint32(nodes.size() - 1);
    }
};

}
