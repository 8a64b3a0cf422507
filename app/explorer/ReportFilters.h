#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tw::report {

// The part of the explorer state that decides what is listed.
struct ReportFilters {
    QString category = QStringLiteral("sms");
    QString query;
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString kindFilter = QStringLiteral("all");

    bool hasDates() const { return from || to; }
};

// The six kinds in bar order.
const QStringList& kindOrder();

}
