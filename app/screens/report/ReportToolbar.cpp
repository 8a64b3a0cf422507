/*
 * Holds the report's search and date filter controls and keeps them on one row or two, depending
 * on the width. Typing and clicks only emit signals; the owner applies the change and calls
 * setState, which writes the resulting query, dates and count back into the controls. The row
 * choice is made again after each setState and each resize, because both the texts and the room
 * can change.
 */
#include "screens/report/ReportToolbar.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "widgets/Buttons.h"
#include "widgets/EmojiLineEdit.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/ThemedIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tw::report {

namespace {

// The layouts and the width sum in arrange share this gap; if they differed, the switch to two
// rows would come at the wrong width.
constexpr int kGap = 8;

}

ReportToolbar::ReportToolbar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportToolbar"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 10, 16, 10);
    rows->setSpacing(kGap);
    _first = new QHBoxLayout;
    _first->setSpacing(kGap);
    _second = new QHBoxLayout;
    _second->setSpacing(kGap);
    rows->addLayout(_first);
    rows->addLayout(_second);
    QHBoxLayout* row = _first;

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setMinimumWidth(180);
    setThemedIcon(_search->addAction(QIcon(), QLineEdit::LeadingPosition), QStringLiteral("search"), 18,
                  &AppColors::textTertiary);
    _clearSearch = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    setThemedIcon(_clearSearch, QStringLiteral("close"), 16, &AppColors::textSecondary);
    _clearSearch->setVisible(false);
    connect(_clearSearch, &QAction::triggered, this, &ReportToolbar::clearQuery);
    // textEdited reports typing by the user but not setText, so a query written by setState does
    // not come back as a new edit.
    connect(_search, &QLineEdit::textEdited, this, &ReportToolbar::queryEdited);
    // The filter lets the toolbar see Escape before the field does.
    _search->installEventFilter(this);
    keepEmojiWhole(_search);
    // The field takes the room the chips and the count leave.
    row->addWidget(_search, 1);

    _from = chipButton(QString(), this);
    _from->setObjectName(QStringLiteral("fromChip"));
    _to = chipButton(QString(), this);
    _to->setObjectName(QStringLiteral("toChip"));
    for (QPushButton* chip : {_from, _to}) {
        chip->setIconSize(QSize(16, 16));
        row->addWidget(chip);
    }
    connect(_from, &QPushButton::clicked, this, &ReportToolbar::pickFrom);
    connect(_to, &QPushButton::clicked, this, &ReportToolbar::pickTo);

    _clearDates = new QToolButton(this);
    _clearDates->setObjectName(QStringLiteral("clearDates"));
    _clearDates->setAutoRaise(true);
    setThemedIcon(_clearDates, QStringLiteral("close"), 16, &AppColors::textSecondary);
    _clearDates->setToolTip(l10n::tr().reportClearDates());
    _clearDates->hide();
    connect(_clearDates, &QToolButton::clicked, this, &ReportToolbar::clearDates);
    row->addWidget(_clearDates);

    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("countLabel"));
    _count->setTextFormat(Qt::PlainText);
    _count->setFont(appFont(12.5));
    _count->setProperty("tone", QStringLiteral("secondary"));
    row->addWidget(_count);
}

int ReportToolbar::searchWidthForHint() const
{
    // The room the field keeps beside its text (frame, padding, actions) is what its size hint adds
    // to the seventeen "x" it is measured by.
    const QFontMetrics metrics(_search->font());
    // With a size hint of 170 and an "x" 7 wide, 170 - 119 leaves 51 beside the text. A hint text
    // 140 wide then asks for 51 + 140 + 4 = 195, which is above the minimum of 180.
    const int beside = _search->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    return std::max(_search->minimumWidth(), beside + metrics.horizontalAdvance(_search->placeholderText()) + 4);
}

void ReportToolbar::arrange()
{
    int needed = searchWidthForHint();
    // isHidden tells whether a control was hidden on purpose. Visibility would not do here, since
    // children do not count as visible until the toolbar itself is shown.
    for (QWidget* w : {static_cast<QWidget*>(_from), static_cast<QWidget*>(_to), static_cast<QWidget*>(_clearDates),
                       static_cast<QWidget*>(_count)})
        if (!w->isHidden())
            needed += kGap + w->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    // The sum is that of a single row in either arrangement, so the choice does not depend on the
    // current one and cannot flip back and forth. A toolbar 900 wide has 868 of room between its
    // margins.
    const bool two = needed > width() - margins.left() - margins.right();
    // Resizes are frequent, so the layouts are rebuilt only when the number of rows changes.
    if (two == _twoRows)
        return;
    _twoRows = two;
    // One row: the field, the chips, their clear button and the count. Two rows: the field alone,
    // then the chips and their clear button at the start and the count at the end.
    for (QWidget* w : {static_cast<QWidget*>(_from), static_cast<QWidget*>(_to), static_cast<QWidget*>(_clearDates),
                       static_cast<QWidget*>(_count)}) {
        // Removing a widget from a layout that does not hold it does nothing, so there is no need
        // to know which row it was in. The widgets remain children of the toolbar.
        _first->removeWidget(w);
        _second->removeWidget(w);
    }
    // What remains here is the stretch of an earlier two-row arrangement. takeAt hands over
    // ownership, so the item is deleted; left in place, stretches would pile up with each switch.
    while (QLayoutItem* item = _second->takeAt(0))
        delete item;
    QHBoxLayout* row = two ? _second : _first;
    row->addWidget(_from);
    row->addWidget(_to);
    row->addWidget(_clearDates);
    if (two)
        row->addStretch(1);
    // The count is added last, after the stretch if there is one, which pushes it to the end of
    // the second row.
    row->addWidget(_count);
}

void ReportToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ReportToolbar::focusSearch()
{
    _search->setFocus(Qt::ShortcutFocusReason);
    _search->selectAll();
}

bool ReportToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // Escape empties a search field that holds text; in an empty one it does what it did before.
    if (watched == _search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !_search->text().isEmpty()) {
        // The text is not touched here: the field empties when the owner answers with setState.
        // Returning true keeps this Escape from going any further.
        emit clearQuery();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportToolbar::styleChip(QPushButton* chip, bool set)
{
    const AppColors& c = Theme::instance().colors();
    const QColor ink = set ? c.accent : c.textSecondary;
    // The icon is drawn in a fixed ink, so it has to be made anew whenever the chip changes
    // between set and empty.
    chip->setIcon(glyphIcon(QStringLiteral("calendar_today"), 16, ink));
    setChipHighlighted(chip, set);
}

void ReportToolbar::setState(Category category, const QString& query, const std::optional<QDate>& from,
                             const std::optional<QDate>& to, const QString& count)
{
    const auto& t = l10n::tr();
    _search->setPlaceholderText(t.reportSearchHint(categoryKey(category)));
    // Writing the same text again would move the cursor to the end and drop the selection while
    // the user types.
    if (_search->text() != query) {
        const QSignalBlocker block(_search);
        _search->setText(query);
    }
    _clearSearch->setVisible(!query.isEmpty());
    _from->setText(from ? t.reportFromDate(fmtDayShort(QDateTime(*from, QTime(0, 0)))) : t.reportFromEmpty());
    _to->setText(to ? t.reportUntilDate(fmtDayShort(QDateTime(*to, QTime(0, 0)))) : t.reportUntilEmpty());
    styleChip(_from, from.has_value());
    styleChip(_to, to.has_value());
    _clearDates->setVisible(from || to);
    _count->setText(count);
    // This comes last because the hint, the chip texts, the count and the clear button's
    // visibility all enter the width sum.
    arrange();
}

}
