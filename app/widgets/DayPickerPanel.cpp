/*
 * Shows a month calendar with its buttons and reports the outcome through two signals, picked and
 * cancelled; the panel never closes anything itself. openDayPicker puts it on a surface, an
 * overlay or a dialog, and ties those signals to closing that surface and running the caller's
 * callback. Colours are written into style sheets, palettes, icons and text formats, so restyle
 * runs once at construction and again whenever the theme changes.
 */
#include "widgets/DayPickerPanel.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "widgets/Buttons.h"
#include "widgets/IconFont.h"
#include "widgets/OverlayHost.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// The calendar holds its selection between these two days, so an initial day in 2005 comes up as 1
// January 2007.
const QDate kFirstDay(2007, 1, 1);
const QDate kLastDay(2100, 1, 1);

// Raises the first character only, so "today" becomes "Today". The empty check keeps s[0] from
// reading past the end of an empty string.
QString capitalised(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

}

DayPickerPanel::DayPickerPanel(const QString& title, QDate initial, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dayPicker"));
    const auto& t = l10n::tr();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(appFont(16, QFont::DemiBold));
    _title->setProperty("tone", QStringLiteral("primary"));
    // A hidden label takes no room in the column, so without a title the calendar starts at the
    // top with no gap above it.
    _title->setVisible(!title.isEmpty());
    column->addWidget(_title);

    _calendar = new QCalendarWidget(this);
    // The locale decides the language of the month and day names and the day on which a week
    // starts.
    _calendar->setLocale(QLocale(t.localeName()));
    _calendar->setMinimumDate(kFirstDay);
    _calendar->setMaximumDate(kLastDay);
    _calendar->setSelectedDate(initial);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    _calendar->setGridVisible(false);
    _calendar->setMinimumSize(320, 260);
    column->addWidget(_calendar, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _today = textButton(capitalised(t.fmtToday()), this);
    _today->setObjectName(QStringLiteral("dayPickerToday"));
    _cancel = outlinedButton(t.homeCancel(), this);
    _cancel->setObjectName(QStringLiteral("dayPickerCancel"));
    _choose = filledButton(t.homeChooseFolderButton(), this);
    _choose->setObjectName(QStringLiteral("dayPickerChoose"));
    buttons->addWidget(_today);
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_choose);
    column->addLayout(buttons);

    // Today moves the selection without emitting picked; the user still has to confirm the day.
    connect(_today, &QPushButton::clicked, this, [this] {
        const QDate today = QDate::currentDate();
        _calendar->setSelectedDate(today);
        // Selecting the day that is already selected does nothing, so if today is selected and the
        // user has paged to another month, this call is what brings its month back.
        _calendar->setCurrentPage(today.year(), today.month());
    });
    connect(_cancel, &QPushButton::clicked, this, &DayPickerPanel::cancelled);
    connect(_choose, &QPushButton::clicked, this, [this] { emit picked(_calendar->selectedDate()); });
    // The calendar emits activated on a double click or Enter on a day, which therefore picks it
    // without the Choose button.
    connect(_calendar, &QCalendarWidget::activated, this, [this](QDate day) { emit picked(day); });
    connect(&Theme::instance(), &Theme::changed, this, &DayPickerPanel::restyle);
    restyle();
}

// Replaces each themed part in full, so it can run any number of times. The parts inside
// QCalendarWidget are reached by the object names Qt gives them; where a lookup finds nothing,
// that part is skipped and keeps its look.
void DayPickerPanel::restyle()
{
    const AppColors& c = Theme::instance().colors();
    const QString accent = Theme::instance().colors().accent.name();
    _calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       " QCalendarWidget QToolButton { color: %2; background: transparent; border: 2px solid transparent;"
                       " border-radius: 8px; padding: 4px 8px; font-size: 10.5pt; font-weight: 600; }"
                       " QCalendarWidget QToolButton:hover { background: %3; }"
                       " QCalendarWidget QToolButton:focus { border-color: %4; }"
                       " QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
                       " QCalendarWidget QMenu { background: %1; color: %2; }"
                       " QCalendarWidget QAbstractItemView { background: %1; color: %2; outline: 0;"
                       " border: 2px solid transparent; border-radius: 8px;"
                       " selection-background-color: %4; selection-color: #ffffff; }"
                       // The days are a stop of their own: the keyboard's ring goes round them.
                       " QCalendarWidget QAbstractItemView[keyFocus=\"true\"] { border-color: %4; }"
                       " QCalendarWidget QAbstractItemView:disabled { color: %5; }")
            .arg(c.panel.name(), c.textPrimary.name(), c.hover.name(), accent, c.textTertiary.name()));
    // The year field keeps the style's own arrows, which a style sheet would squeeze out of it; its
    // colours come from the palette.
    if (auto* year = _calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"))) {
        // Starting from the field's present palette leaves the roles not named below as they were.
        QPalette p = year->palette();
        p.setColor(QPalette::Base, c.field);
        p.setColor(QPalette::Button, c.field);
        p.setColor(QPalette::Text, c.textPrimary);
        p.setColor(QPalette::ButtonText, c.textPrimary);
        p.setColor(QPalette::Highlight, c.accent);
        p.setColor(QPalette::HighlightedText, Qt::white);
        year->setPalette(p);
    }
    // The glyph's colours are fixed when the icon is made, so a theme change needs new icons for
    // both arrows.
    auto chevron = [&](const char* name, const QString& glyph) {
        if (auto* b = _calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            b->setIcon(glyphIcon(glyph, 20, c.textPrimary, c.textTertiary));
            b->setIconSize(QSize(20, 20));
        }
    };
    chevron("qt_calendar_prevmonth", QStringLiteral("chevron_left"));
    chevron("qt_calendar_nextmonth", QStringLiteral("chevron_right"));
    // Weekends read like the other days; the day names above them are secondary text.
    QTextCharFormat day;
    // Qt gives Saturday and Sunday a red text format by default; this one replaces it.
    day.setForeground(c.textPrimary);
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday})
        _calendar->setWeekdayTextFormat(d, day);
    QTextCharFormat header;
    header.setForeground(c.textSecondary);
    header.setBackground(c.panel);
    _calendar->setHeaderTextFormat(header);
}

// Returns at once, before a day is chosen, so the handlers keep their own copy of `picked`. That
// function must not be empty, as it is called without a check.
void openDayPicker(QWidget* anchor, const QString& title, QDate initial, std::function<void(QDate)> picked)
{
    // Created without a parent: the overlay or the dialog's layout takes it in below.
    auto* panel = new DayPickerPanel(title, initial);
    if (OverlayHost* host = OverlayHost::of(anchor)) {
        OverlayOptions options;
        options.maxWidth = 480;
        Overlay* overlay = host->open(panel, options);
        QObject::connect(panel, &DayPickerPanel::cancelled, overlay, &Overlay::close);
        // The overlay is the connection's context, so the handler cannot run once the overlay is
        // gone. It closes before the callback runs, so whatever the callback opens does not
        // compete with the picker.
        QObject::connect(panel, &DayPickerPanel::picked, overlay, [overlay, picked](QDate day) {
            overlay->close();
            picked(day);
        });
        return;
    }
    auto* dialog = new QDialog(anchor);
    // Accepting or rejecting closes the dialog, which then deletes itself and the panel inside it;
    // nobody else has to keep the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(panel);
    QObject::connect(panel, &DayPickerPanel::cancelled, dialog, &QDialog::reject);
    QObject::connect(panel, &DayPickerPanel::picked, dialog, [dialog, picked](QDate day) {
        dialog->accept();
        picked(day);
    });
    // Unlike exec, open starts no nested event loop: the dialog blocks its parent window while
    // this function returns.
    dialog->open();
}

}
