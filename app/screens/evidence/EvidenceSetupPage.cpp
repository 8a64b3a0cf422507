/*
 * Collects what a run needs, namely conversations, themes, a goal and a period, and keeps all of
 * it in the shared state. A changed choice is written to the state first, then refresh() reads the
 * state back into the controls. Since refresh() alters the same controls whose signals lead to it,
 * it blocks their signals or, for the list, relies on _filling; otherwise one change would set off
 * further rounds. The search for conversations is not part of the state and only refills the list.
 * The run button just emits runRequested.
 */
#include "screens/evidence/EvidenceSetupPage.h"
#include "formats/BidiText.h"

#include "assistant/AiErrorText.h"
#include "l10n/Catalog.h"
#include "screens/evidence/EvidenceSourceList.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/FlowRow.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/Notice.h"
#include "widgets/SectionLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tw {

using evidence::EvidenceSource;

QString evidenceErrorText(const assistant::AiAnswer& answer)
{
    return assistant::aiErrorText(answer, l10n::tr().evidenceTooLong());
}

// The order matters: chips are created from this list, and refresh() pairs chip i with text i. The
// catalog text is also the key by which the state knows a chosen theme.
QStringList EvidenceSetupPage::themes()
{
    const auto& t = l10n::tr();
    return {t.evidenceThemeInsults(),     t.evidenceThemeThreats(),  t.evidenceThemeVisits(),
            t.evidenceThemeDenigration(), t.evidenceThemePromises(), t.evidenceThemeMoney(),
            t.evidenceThemeAdmissions(),  t.evidenceThemeFavor()};
}

EvidenceSetupPage::EvidenceSetupPage(evidence::EvidenceState& state, PickDay pickDay, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _pickDay(std::move(pickDay))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(intro());
    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    columns->addLayout(conversationsColumn(), 1);
    columns->addWidget(lookForColumn(), 1);
    column->addLayout(columns, 1);
    _errorSlot = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(_errorSlot);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_errorSlot);
    column->addLayout(statusRow());
    // Comes last because it uses widgets from all the sections above.
    refresh();
}

QLabel* EvidenceSetupPage::intro()
{
    auto* intro = new QLabel(l10n::tr().evidenceIntro(), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setFont(appFont(13));
    setTextColor(intro, Theme::instance().colors().textSecondary);
    return intro;
}

QVBoxLayout* EvidenceSetupPage::conversationsColumn()
{
    const AppColors& c = Theme::instance().colors();
    auto* left = new QVBoxLayout;
    // Kept so that refresh() can put a new heading at the top of this column.
    _leftColumn = left;
    left->setSpacing(8);
    _who = new SectionLabel(QString(), this);
    left->addWidget(_who);
    _search = new QLineEdit(this);
    _search->setPlaceholderText(l10n::tr().evidenceSearchHint());
    _search->addAction(glyphIcon(QStringLiteral("search"), 18, c.textSecondary), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(false);
    left->addWidget(_search);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("evidenceSources"));
    _list->setItemDelegate(new EvidenceSourceDelegate(_list));
    // Lets the view measure one row and use its size for the rest, which holds because the
    // delegate gives each row the same fixed height.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    left->addWidget(_list, 1);
    // Choices live in the state, so a conversation that the search takes off the list stays
    // chosen.
    connect(_search, &QLineEdit::textChanged, this, [this] { fillSources(); });
    connect(_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // fillSources() sets check states and data on items already in the list, and that emits
        // this signal too. Without the check, filling the list would write to the state and queue
        // another refresh.
        if (_filling)
            return;
        // The row carries a bare pointer that came from the state's listing and owns nothing, so
        // the sources must stay in place as long as rows refer to them.
        const auto* source = static_cast<const EvidenceSource*>(item->data(EvidenceSourceDelegate::kSourceRole).value<void*>());
        _state.setChosen(source, item->checkState() == Qt::Checked);
        // Redrawn from the event loop: the list may not change under its own signal.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    return left;
}

QScrollArea* EvidenceSetupPage::lookForColumn()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a container: its controls are the stops
    scroll->setObjectName(QStringLiteral("evidenceWhatScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column wraps to its width: it scrolls down, never sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget() below makes the scroll area its owner.
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 4, 0);
    rightColumn->setSpacing(8);
    rightColumn->addWidget(new SectionLabel(l10n::tr().evidenceWhat(), right));
    rightColumn->addLayout(themeChips(right));
    addGoalField(rightColumn, right);
    rightColumn->addWidget(new SectionLabel(l10n::tr().evidencePeriod(), right));
    rightColumn->addLayout(periodRow(right));
    rightColumn->addStretch(1);
    scroll->setWidget(right);
    // On the dialog's own background, in either theme.
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns this property on, so it can be turned off only afterwards.
    right->setAutoFillBackground(false);
    return scroll;
}

FlowRow* EvidenceSetupPage::themeChips(QWidget* parent)
{
    auto* chips = new FlowRow(6);
    const QStringList names = themes();
    for (int i = 0; i < names.size(); ++i) {
        auto* chip = outlinedButton(names[i], parent);
        chip->setCheckable(true);
        // Names count from 1: the first chip is evidenceTheme1, the eighth evidenceTheme8.
        chip->setObjectName(QStringLiteral("evidenceTheme%1").arg(i + 1));
        chips->addWidget(chip);
        // The text is captured by value, because the local list of names is gone by the time a
        // chip is toggled.
        connect(chip, &QPushButton::toggled, this, [this, text = names[i]](bool on) {
            _state.setTheme(text, on);
            refresh();
        });
        _chips << chip;
    }
    return chips;
}

void EvidenceSetupPage::addGoalField(QVBoxLayout* column, QWidget* parent)
{
    _goal = new QPlainTextEdit(parent);
    _goal->setObjectName(QStringLiteral("evidenceGoal"));
    // Tab moves on to the next control instead of typing a tab into the goal.
    _goal->setTabChangesFocus(true);
    _goal->setPlaceholderText(l10n::tr().evidenceGoalHint());
    _goal->setFont(appFont(13));
    // Room for three lines plus the document's margin above and below and 6 pixels more. With a
    // line spacing of 20 and a margin of 4 that is 60 + 8 + 6 = 74.
    const int lines = QFontMetrics(_goal->font()).lineSpacing() * 3;
    _goal->setFixedHeight(lines + 2 * int(_goal->document()->documentMargin()) + 6);
    column->addWidget(_goal);
    _counter = new QLabel(parent);
    _counter->setObjectName(QStringLiteral("evidenceGoalCounter"));
    _counter->setAlignment(Qt::AlignRight);
    _counter->setFont(appFont(11));
    setTextColor(_counter, Theme::instance().colors().textTertiary);
    column->addWidget(_counter);
    connect(_goal, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _goal->toPlainText();
        // The field has no length limit of its own, so typed or pasted text is cut here. Signals
        // are blocked because setPlainText() would call this handler again, and the cursor is
        // moved because that call puts it at the start.
        if (text.size() > evidence::kGoalMaxLength) {
            const QSignalBlocker block(_goal);
            text.truncate(evidence::kGoalMaxLength);
            _goal->setPlainText(text);
            _goal->moveCursor(QTextCursor::End);
        }
        _state.setGoal(text);
        refresh();
    });
}

QHBoxLayout* EvidenceSetupPage::periodRow(QWidget* parent)
{
    auto* period = new QHBoxLayout;
    period->setSpacing(8);
    _from = outlinedButton(QString(), parent);
    _to = outlinedButton(QString(), parent);
    for (QPushButton* b : {_from, _to})
        b->setIcon(glyphIcon(QStringLiteral("calendar_today"), 16, Theme::instance().colors().textSecondary));
    _clear = textButton(QStringLiteral("×"), parent);
    _clear->setToolTip(l10n::tr().commonClose());
    period->addWidget(_from);
    period->addWidget(_to);
    period->addWidget(_clear);
    period->addStretch(1);
    // The flag tells the two ends apart all the way through pick(): true is the start of the
    // period, false its end.
    connect(_from, &QPushButton::clicked, this, [this] { pick(true); });
    connect(_to, &QPushButton::clicked, this, [this] { pick(false); });
    connect(_clear, &QPushButton::clicked, this, [this] {
        _state.clearPeriod();
        refresh();
    });
    return period;
}

QHBoxLayout* EvidenceSetupPage::statusRow()
{
    auto* bottom = new QHBoxLayout;
    _status = new QLabel(this);
    _status->setTextFormat(Qt::PlainText);
    _status->setFont(appFont(12.5));
    _status->setWordWrap(true);
    setTextColor(_status, Theme::instance().colors().textSecondary);
    bottom->addWidget(_status, 1);
    _run = filledButton(l10n::tr().evidenceRun(), this);
    _run->setObjectName(QStringLiteral("evidenceRun"));
    _run->setIcon(glyphIcon(QStringLiteral("auto_awesome"), 18, Qt::white));
    bottom->addWidget(_run);
    connect(_run, &QPushButton::clicked, this, &EvidenceSetupPage::runRequested);
    return bottom;
}

// Rebuilds the list from the state and the search text. _filling must be set before the first
// change and cleared after the last, as the itemChanged handler depends on it.
void EvidenceSetupPage::fillSources()
{
    const auto& t = l10n::tr();
    _filling = true;
    const int scroll = _list->verticalScrollBar() ? _list->verticalScrollBar()->value() : 0;
    // The conversation the keyboard is on stays current when it is listed again.
    const QListWidgetItem* was = _list->currentItem();
    // Read before clear(), which deletes the item that `was` points to. The address is only
    // compared with the new sources and never followed.
    const void* current = was ? was->data(EvidenceSourceDelegate::kSourceRole).value<void*>() : nullptr;
    _list->clear();
    for (const EvidenceSource* s : _state.listed(_search->text())) {
        // Giving the list as parent adds the item at once, so each setter below already emits
        // itemChanged.
        auto* item = new QListWidgetItem(s->title, _list);
        if (s == current)
            _list->setCurrentItem(item);
        // Leaves out the selectable and editable flags: a row can only be ticked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(_state.isChosen(s) ? Qt::Checked : Qt::Unchecked);
        item->setData(EvidenceSourceDelegate::kSubtitleRole,
                      isolatedIn(s->sourceLabel()) + QStringLiteral(" · ") + t.evidenceMessageCount(qint64(s->messages.size())));
        item->setData(EvidenceSourceDelegate::kWhatsappRole, s->whatsapp());
        // The role holds a plain void pointer, so const is cast away for storing; the itemChanged
        // handler reads it back as a pointer to a const source.
        item->setData(EvidenceSourceDelegate::kSourceRole, QVariant::fromValue(const_cast<void*>(static_cast<const void*>(s))));
    }
    _list->verticalScrollBar()->setValue(scroll);
    _filling = false;
}

// The day may arrive after this call has returned, when the page could be gone. The QPointer turns
// null once the page is deleted, and the answer is then dropped.
void EvidenceSetupPage::pick(bool start)
{
    QPointer<EvidenceSetupPage> self(this);
    _pickDay(start, _state.pickerDay(start), [self, start](QDate day) {
        if (!self)
            return;
        start ? self->_state.setFrom(day) : self->_state.setTo(day);
        self->refresh();
    });
}

void EvidenceSetupPage::refresh()
{
    const auto& t = l10n::tr();
    fillSources();
    const int chosen = int(_state.chosen().size());
    // The heading is built anew for each count. Deleting the old one removes it from the column,
    // so index 0 is again the place above the search field.
    delete _who;
    _who = new SectionLabel(t.evidenceWho() + QStringLiteral(" · ") + t.evidenceChosenCount(chosen), this);
    _leftColumn->insertWidget(0, _who);
    const QStringList names = themes();
    for (int i = 0; i < _chips.size(); ++i) {
        // setChecked() emits toggled on a change, and that handler would write to the state and
        // call refresh() from within refresh().
        const QSignalBlocker block(_chips[i]);
        _chips[i]->setChecked(_state.chosenThemes().contains(names[i]));
    }
    // Setting the text would move the cursor to the start and clear the undo history, so a goal
    // that already matches, as it does during typing, is not set again.
    if (_goal->toPlainText() != _state.goal()) {
        const QSignalBlocker block(_goal);
        _goal->setPlainText(_state.goal());
    }
    _counter->setText(QStringLiteral("%1/%2").arg(_state.goal().size()).arg(evidence::kGoalMaxLength));
    const auto& p = _state.period();
    // Noon only serves to make a date and time for the formatter. It also avoids midnight, which
    // some time zones skip on the day the clocks change.
    _from->setText(p.from ? fmtDayShort(QDateTime(*p.from, QTime(12, 0))) : t.reportFromEmpty());
    _to->setText(p.to ? fmtDayShort(QDateTime(*p.to, QTime(12, 0))) : t.evidenceToEmpty());
    _clear->setVisible(p.isSet());
    delete _error;
    _error = nullptr;
    // The error is read from the state, so it is shown again on each refresh until the state drops
    // it.
    if (_state.error) {
        _error = new Notice(QStringLiteral("info"), evidenceErrorText(*_state.error), true, _errorSlot);
        _errorSlot->layout()->addWidget(_error);
    }
    _errorSlot->setVisible(_error != nullptr);
    // Asked once, so that the status text and the button cannot disagree.
    const bool ready = _state.ready();
    _status->setText(ready ? t.evidenceSelection(chosen, t.evidenceMessageCount(_state.messageCount()))
                           : t.evidenceNeedSelection());
    _run->setEnabled(ready);
}

}
