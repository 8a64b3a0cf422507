#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace tw {

// Asks the user for a day between 2007-01-01 and 2100-01-01 without blocking, under a title; `picked`
// runs only when a day is chosen.
using DayPicker =
    std::function<void(QWidget* parent, const QString& title, QDate initial, std::function<void(QDate)> picked)>;
DayPicker standardDayPicker();

}
