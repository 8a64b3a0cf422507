#pragma once

// A minimal binary property-list writer for encrypted-backup fixtures: Manifest.plist and the
// keyed-archive `file` blobs of Manifest.db.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <variant>

namespace tw::test {

struct PlistUidRef {
    quint64 value;
};

struct PlistNodeW;
using PlistItems = QList<PlistNodeW>;
using PlistEntries = QList<std::pair<QString, PlistNodeW>>;

// One value to write: bool, integer, data, ASCII text, UID, list or map (entries in order).
struct PlistNodeW {
    std::variant<bool, qint64, QByteArray, QString, PlistUidRef, std::shared_ptr<PlistItems>,
                 std::shared_ptr<PlistEntries>>
        v;

    PlistNodeW(bool b) : v(b) {}
    PlistNodeW(int i) : v(qint64(i)) {}
    PlistNodeW(qint64 i) : v(i) {}
    PlistNodeW(QByteArray data) : v(std::move(data)) {}
    PlistNodeW(QString text) : v(std::move(text)) {}
    PlistNodeW(const char* text) : v(QString::fromLatin1(text)) {}
    PlistNodeW(PlistUidRef uid) : v(uid) {}
    PlistNodeW(PlistItems items) : v(std::make_shared<PlistItems>(std::move(items))) {}
    PlistNodeW(PlistEntries entries) : v(std::make_shared<PlistEntries>(std::move(entries))) {}
};

QByteArray writeBplist(const PlistNodeW& root);

// An XML property list with the keys as <data>, Base64 wrapped at 68 columns and tab-indented.
QByteArray xmlPlistWithData(const QList<std::pair<QString, QByteArray>>& dataEntries, bool encrypted);

}
