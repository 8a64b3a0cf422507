#pragma once

// Internal storage of parsed property lists, shared by the binary and XML readers.

#include "formats/Plist.h"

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
