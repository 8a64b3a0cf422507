/*
 * Holds the one process-wide set of hooks, built on first use, and wraps openDayPicker as a
 * replaceable function.
 */
#include "screens/ReportHooks.h"

#include "widgets/DayPicker.h"

namespace tw {

ReportHooks& reportHooks()
{
    static ReportHooks hooks;
    return hooks;
}

DayPicker standardDayPicker()
{
    return [](QWidget* parent, const QString& title, QDate initial, std::function<void(QDate)> picked) {
        openDayPicker(parent, title, initial, std::move(picked));
    };
}

}
