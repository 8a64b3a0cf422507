#pragma once

#include "records/Category.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tw::report {

// The part of the explorer state that decides what is listed.
struct ReportFilters {
    Category category = Category::Sms;
    QString query;
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString kindFilter = QStringLiteral("all");

    bool hasDates() const { return from || to; }
};

// The six kinds in bar order.
const QStringList& kindOrder();

}
