#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tw::report {

// Messages per kind, the six kinds in bar order.
class KindCounts {
public:
    KindCounts();
    qint64 count(const QString& kind) const;
    void add(const QString& kind, qint64 n = 1);
    const QList<QPair<QString, qint64>>& entries() const { return _entries; }

private:
    QList<QPair<QString, qint64>> _entries;
};

}
