#include "screens/DayPicker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace tw {

DayPicker standardDayPicker()
{
    return [](QWidget* parent, QDate initial, std::function<void(QDate)> picked) {
        auto* dialog = new QDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(dialog);
        auto* calendar = new QCalendarWidget(dialog);
        calendar->setMinimumDate(QDate(2007, 1, 1));
        calendar->setMaximumDate(QDate(2100, 1, 1));
        calendar->setSelectedDate(initial);
        column->addWidget(calendar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        column->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
        QObject::connect(dialog, &QDialog::accepted, dialog, [calendar, picked] { picked(calendar->selectedDate()); });
        dialog->open();
    };
}

}
