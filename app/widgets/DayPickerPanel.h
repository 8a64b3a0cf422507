#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace tw {

// The month calendar of the date filters, in the theme's colours: a title, the days without week
// numbers (weekends like the other days), and Today, Cancel and Choose buttons sized to their texts.
class DayPickerPanel : public QWidget {
    Q_OBJECT
public:
    DayPickerPanel(const QString& title, QDate initial, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return _calendar; }
    QPushButton* todayButton() const { return _today; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* chooseButton() const { return _choose; }

signals:
    void picked(QDate day);
    void cancelled();

private:
    void restyle();

    QLabel* _title;
    QCalendarWidget* _calendar;
    QPushButton* _today;
    QPushButton* _cancel;
    QPushButton* _choose;
};

// Opens the picker without blocking: as an overlay of the surface that holds `anchor`, or as a dialog
// where there is none. `picked` runs only when a day is chosen.
void openDayPicker(QWidget* anchor, const QString& title, QDate initial, std::function<void(QDate)> picked);

}
