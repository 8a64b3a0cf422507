/*
 * Supplies a DayPicker that forwards its arguments to openDayPicker and keeps no state itself.
 */
#include "screens/DayPicker.h"

#include "widgets/DayPickerPanel.h"

namespace tw {

DayPicker standardDayPicker()
{
    return [](QWidget* parent, const QString& title, QDate initial, std::function<void(QDate)> picked) {
        openDayPicker(parent, title, initial, std::move(picked));
    };
}

}
