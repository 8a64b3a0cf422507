#include "screens/assistant/AssistantDialog.h"
#include "formats/BidiText.h"

#include "assistant/HistoryQueue.h"
#include "platform/BackgroundPool.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "l10n/Catalog.h"
#include "screens/assistant/CitationDialog.h"
#include "screens/assistant/ConsentDialog.h"
#include "widgets/DialogParts.h"
#include "widgets/FlowRow.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/assistant/TurnColumn.h"
#include "screens/assistant/TurnView.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/Divider.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"
#include "platform/UiContext.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace tw::assistant {

namespace {

// Holds pointers to catalogue getters instead of texts, so the table can be constant while
// rebuildWelcome reads label and question from the catalogue it gets at that moment. The label
// goes on the chip; the question is what is asked.
struct Preset {
    const QString& (l10n::AppLocalizations::*label)() const;
    const QString& (l10n::AppLocalizations::*question)() const;
};

const Preset kPresets[] = {
    {&l10n::AppLocalizations::assistantPresetSummary, &l10n::AppLocalizations::assistantPresetSummaryQuestion},
    {&l10n::AppLocalizations::assistantPresetDates, &l10n::AppLocalizations::assistantPresetDatesQuestion},
    {&l10n::AppLocalizations::assistantPresetAmounts, &l10n::AppLocalizations::assistantPresetAmountsQuestion},
    {&l10n::AppLocalizations::assistantPresetAppointments, &l10n::AppLocalizations::assistantPresetAppointmentsQuestion},
    {&l10n::AppLocalizations::assistantPresetStats, &l10n::AppLocalizations::assistantPresetStatsQuestion},
    {&l10n::AppLocalizations::assistantPresetTone, &l10n::AppLocalizations::assistantPresetToneQuestion},
};

// The field grows from one to four lines with its text; while empty, with its hint, so the hint is
// never cut.
void fitLines(QPlainTextEdit* field)
{
    const int line = field->fontMetrics().lineSpacing();
    // A plain text edit's document layout gives its height in lines, not pixels, so wrapped lines
    // are counted without a division.
    int lines = field->document()->lineCount() > 0 ? int(field->document()->size().height()) : 1;
    if (field->document()->isEmpty()) {
        // The floor of 40 keeps the wrap width usable while the viewport is still very narrow or
        // has no width.
        const int width = std::max(40, field->viewport()->width() - 2 * int(field->document()->documentMargin()));
        lines = field->fontMetrics()
                    .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, field->placeholderText())
                    .height()
            / std::max(1, line);
    }
    // With a line of 20 pixels and a margin of 4, six lines of text are cut to four and give 4 *
    // 20 + 2 * 4 + 6 = 94 pixels; beyond that the field scrolls.
    lines = qBound(1, lines, 4);
    const int height = lines * line + 2 * int(field->document()->documentMargin()) + 6;
    if (field->height() != height || field->minimumHeight() != height)
        field->setFixedHeight(height);
}

// Enter asks; Shift+Enter starts a new line. A new width fits the field's height again.
class EnterAsks : public QObject {
public:
    EnterAsks(QPlainTextEdit* field, std::function<void()> ask)
        : QObject(field)
        , _field(field)
        , _ask(std::move(ask))
    {
        // The filter is a child of the field it watches, so it lives exactly as long and its
        // creator need not keep it.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // Only a new width matters: fitLines changes the height itself, and reacting to that
            // would loop. The fit waits for the next turn because a filter sees the event before
            // the field does, when the viewport still has its old width.
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().width() != resize->size().width())
                QTimer::singleShot(0, _field, [field = _field] { fitLines(field); });
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key and Enter the one on the keypad; both ask. Returning true keeps
        // the key from the field, which would otherwise add a line break.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            _ask();
            return true;
        }
        return false;
    }

private:
    QPlainTextEdit* _field;
    std::function<void()> _ask;
};

}

// The dialog goes into the host before any work starts. An automatic question is asked without
// waiting for the history, so showEarlier must cope with a turn that is already there.
AssistantDialog* AssistantDialog::open(OverlayHost* host, AssistantInputs inputs)
{
    auto* dialog = new AssistantDialog(std::move(inputs));
    host->open(dialog, surfaceSizedDialog(0.7, 560, 860, 0.86));
    dialog->loadHistory();
    if (dialog->_in.autoAsk)
        dialog->ask(*dialog->_in.autoAsk);
    // While an automatic question is pending the field is disabled and cannot take the focus;
    // answer() gives it the focus once the reply is in.
    dialog->_input->setFocus(Qt::OtherFocusReason);
    return dialog;
}

AssistantDialog::AssistantDialog(AssistantInputs inputs)
    : _in(std::move(inputs))
    , _scroll(new QScrollArea)
    , _list(new QWidget)
    , _listLayout(new TurnColumn(_list))
{
    setObjectName(QStringLiteral("assistantDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(new Divider);

    _listLayout->setContentsMargins(24, 18, 24, 18);
    _listLayout->setSpacing(18);
    // A pass may come after the last build gave up on a list not laid out yet; positions are sound
    // only after one. While the end is kept in view, each pass may bring turns into it. Once the
    // user scrolls, the scroll asks for the builds (a build after every pass as well went through
    // the list twice a step); a pass then orders the stops by their new places.
    _listLayout->setOnPlaced([this] {
        if (_awaitingPass || _pinned)
            buildNearbyLater();
        else
            orderTabsLater();
    });
    _list->setAutoFillBackground(false);
    _scroll->setObjectName(QStringLiteral("assistantTurns"));
    _scroll->setFocusPolicy(Qt::NoFocus);  // a container: its controls are the stops
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    // The list already has its column as layout here, which a scroll area needs in order to size
    // its widget.
    _scroll->setWidget(_list);
    // Views that settle their height after the scroll to the end keep the end in view, until the
    // user scrolls.
    QScrollBar* bar = _scroll->verticalScrollBar();
    _scrolling = new QPropertyAnimation(bar, "value", this);
    _scrolling->setDuration(250);
    _scrolling->setEasingCurve(QEasingCurve::OutCubic);
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        // The correction is made here because the bar accepts the larger value only once its range
        // has grown. At 600, with 60 pixels gained above, the bar moves to 660 and the same text
        // stays in view; the exchange clears the sum so that it is applied once.
        if (!_pinned) {
            // Turns built above the view took their real height: what was in view stays there.
            if (_shift != 0)
                bar->setValue(bar->value() + std::exchange(_shift, 0));
            buildNearbyLater();
            return;
        }
        // The end stays in view: what turns built above it gained needs no making up.
        _shift = 0;
        // A running animation would overwrite a value set here, so its target is moved instead.
        if (_scrolling->state() == QAbstractAnimation::Running)
            _scrolling->setEndValue(max);
        else
            bar->setValue(max);
        buildNearbyLater();
    });
    connect(bar, &QScrollBar::valueChanged, this, &AssistantDialog::buildNearbyLater);
    // Setting the value from code, as the animation and the range handler do, does not emit
    // actionTriggered, so only the user's own scrolling lets go of the end.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { _pinned = false; });
    layout->addWidget(_scroll, 1);
    layout->addWidget(new Divider);
    layout->addWidget(questionRow());
    rebuildWelcome();
}

AssistantDialog::~AssistantDialog()
{
    // The column is destroyed with the child widgets, after this class's members are gone; without
    // the callback, a late pass cannot reach them.
    _listLayout->setOnPlaced({});
    // The reply callback holds a bare pointer to this dialog, so the call is cancelled before the
    // dialog goes.
    _call.cancel();
}

QWidget* AssistantDialog::header()
{
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    const int rows = int(_in.payload.messages.size());
    // The total is the count before the payload was prepared. With 800 rows out of 1200 the
    // partial text names both numbers; with equal counts the plain text is used.
    const QString count = rows < _in.total ? t.assistantMessagesAnalyzedPartial(rows, _in.total)
                                           : t.assistantMessagesAnalyzed(rows);
    auto* subtitle = new ElidedLabel(isolatedIn(_in.convoTitle) + QStringLiteral(" · ") + count);
    subtitle->setObjectName(QStringLiteral("assistantSubtitle"));
    subtitle->setTextFont(appFont(12.5));
    subtitle->setColor(&AppColors::textSecondary);

    _historyButton = textButton(t.assistantHistory());
    _historyButton->setObjectName(QStringLiteral("assistantHistoryButton"));
    _historyButton->setIcon(glyphIcon(QStringLiteral("history"), 18, c.accent));
    connect(_historyButton, &QPushButton::clicked, this, [this] {
        if (OverlayHost* host = OverlayHost::of(this))
            HistoryDialog::open(host, _in.backupPath, _in.showInThread);
    });
    // dialogHeader fills in _close through its last argument, so the button can be named only
    // after this call.
    QWidget* bar = dialogHeader(this, QStringLiteral("auto_awesome"), t.assistantTitle(), subtitle, _historyButton, &_close);
    _close->setObjectName(QStringLiteral("assistantClose"));
    return bar;
}

QWidget* AssistantDialog::questionRow()
{
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    _input = new QPlainTextEdit;
    _input->setObjectName(QStringLiteral("assistantInput"));
    _input->setPlaceholderText(t.assistantInputHint());
    _input->setFont(appFont(14));
    _input->setTabChangesFocus(true);
    _input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // This first fit comes before the layout has given the field its width; the filter installed
    // below fits it again when that width arrives.
    fitLines(_input);
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { fitLines(_input); });
    new EnterAsks(_input, [this] { ask(_input->toPlainText()); });
    row->addWidget(_input, 1);
    _askButton = filledButton(t.assistantAsk());
    _askButton->setObjectName(QStringLiteral("assistantAskButton"));
    _askButton->setIcon(glyphIcon(QStringLiteral("send"), 18, Qt::white));
    connect(_askButton, &QPushButton::clicked, this, [this] { ask(_input->toPlainText()); });
    row->addWidget(_askButton, 0, Qt::AlignBottom);
    column->addLayout(row);
    QLabel* disclaimer = plainLabel(t.assistantDisclaimer(), appFont(11.5), c.textTertiary);
    disclaimer->setObjectName(QStringLiteral("assistantDisclaimer"));
    column->addWidget(disclaimer);
    return block;
}

namespace {

// Stored turns are built within a view height of what is shown, those in view first. A pass stops
// when it has used this much time and goes on at the next turn of the event loop, so that the
// window keeps painting and answering while a long history fills in.
constexpr qint64 kBuildBudgetMs = 12;

}

AssistantDialog::Earlier AssistantDialog::readEarlier(const QString& backupPath, const QString& kind,
                                                      const QString& convoKey, const std::function<void()>& beforeRead)
{
    if (beforeRead)
        beforeRead();
    const std::vector<AiHistoryEntry> entries = AiHistory::load(backupPath);
    Earlier earlier;
    // The entries are walked from the back, so the turns come out in the reverse of the stored
    // order, and showEarlier places them from top to bottom as they stand here.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // The history holds other conversations too; both the kind and the key have to match.
        if (it->cat != kind || it->convoKey != convoKey)
            continue;
        const AiAnswer answer{it->answer, std::nullopt};
        earlier.heights.push_back(estimatedTurnHeight(it->question, true, answer));
        earlier.turns.push_back({it->question, answer, *it});
    }
    return earlier;
}

void AssistantDialog::loadHistory()
{
    _historyPending = true;
    // The job takes copies of its inputs and no pointer to the dialog, so the read does not depend
    // on the dialog staying open.
    thenOnUi(HistoryQueue::run([path = _in.backupPath, kind = _in.kind, key = _in.convoKey, before = _in.beforeHistoryRead] {
                 return readEarlier(path, kind, key, before);
             }),
             this, [](AssistantDialog& dialog, Earlier earlier) { dialog.showEarlier(std::move(earlier)); });
}

void AssistantDialog::showEarlier(Earlier earlier)
{
    // Going from the last index to the first keeps the indexes still to be checked valid after an
    // erase. The decrement sits in the condition because an unsigned index cannot go below zero:
    // two turns are visited as 1, then 0.
    _historyPending = false;
    // An answer stored since the read began may be in it; it is on screen already, as asked.
    for (std::size_t i = earlier.turns.size(); i-- > 0;) {
        if (std::find(_storedIds.begin(), _storedIds.end(), earlier.turns[i].entry->id) != _storedIds.end()) {
            earlier.turns.erase(earlier.turns.begin() + qsizetype(i));
            earlier.heights.erase(earlier.heights.begin() + qsizetype(i));
        }
    }
    const std::size_t n = earlier.turns.size();
    if (n == 0) {
        buildNearbyLater();
        return;
    }
    // All n turns go in front of whatever was asked meanwhile, in the three lists and in the
    // column alike. The null views mark them as not built yet, which is what buildNearby looks
    // for.
    _turns.insert(_turns.begin(), std::make_move_iterator(earlier.turns.begin()), std::make_move_iterator(earlier.turns.end()));
    _views.insert(_views.begin(), n, nullptr);
    _heights.insert(_heights.begin(), earlier.heights.begin(), earlier.heights.end());
    for (std::size_t i = 0; i < n; ++i)
        _listLayout->insertStandIn(int(i), earlier.heights[i]);
    // A question still waiting for its reply has moved down by n: at index 0, with five earlier
    // turns put in front, it is now at 5. Otherwise answer() would fill the wrong turn.
    if (_busy)
        _waiting += n;
    // This has to follow the insertions: the block's title depends on whether there are turns, and
    // its place in the column on the size of _views.
    rebuildWelcome();
    // The list opens at its end, without sweeping over the earlier turns.
    _pinned = true;
    buildNearbyLater();
}

void AssistantDialog::buildNearbyLater()
{
    if (_buildQueued)
        return;
    _buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the build, so that a pass which runs out of time can queue
        // the next one. The tab order comes last, as the build may have added or removed stops.
        _buildQueued = false;
        buildNearby();
        orderTabs();
    });
}

void AssistantDialog::buildNearby()
{
    // Positions come from the list's last layout pass, at its width; none before the first.
    const int width = _listLayout->geometry().width();
    // Leaving the flag set makes the next layout pass queue a build, even when the end is not
    // pinned.
    _awaitingPass = !_scroll->isVisible() || width <= 0;
    if (_awaitingPass)
        return;
    // Stored turns more than three view heights away go back to stand-ins, so that what a pass
    // moves stays bounded.
    const int top = _scroll->verticalScrollBar()->value();
    const int page = _scroll->viewport()->height();
    // With the bar at 3000 and a view height of 600, views that end above 1200 or begin below 5400
    // are dropped. Building reaches only one view height out, and the gap between the two limits
    // keeps small scrolls from dropping and rebuilding the same turn. Turns without an entry,
    // those asked in this dialog, keep their views, which answer() relies on.
    for (std::size_t i = 0; i < _views.size(); ++i) {
        TurnView* view = _views[i];
        const QRect at = _listLayout->itemRect(int(i));
        if (!view || !_turns[i].entry || !view->isVisible() || at.isNull() || (at.bottom() >= top - 3 * page && at.top() <= top + 4 * page))
            continue;
        _heights[i] = view->height();
        _listLayout->replaceWithStandIn(int(i), _heights[i]);
        // The view has left the column but lives until the event loop deletes it; hiding it keeps
        // it from being painted at its old place meanwhile.
        view->hide();
        view->deleteLater();
        _views[i] = nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    // With the bar at 3000 and a view height of 600, the first round covers 3000 to 3600 and the
    // second 2400 to 4200; what the first has built is skipped in the second.
    for (const auto& [from, to] : {std::pair{top, top + page}, std::pair{top - page, top + 2 * page}}) {
        for (std::size_t i = 0; i < _views.size(); ++i) {
            const QRect at = _listLayout->itemRect(int(i));
            if (_views[i] || at.isNull() || at.bottom() < from || at.top() > to)
                continue;
            TurnView* view = storedTurnView(i, at.width());
            _views[i] = view;
            _listLayout->replaceWidget(int(i), view);
            // Shown at once: a hidden widget's later changes of height do not reach the column.
            view->show();
            if (at.bottom() < top)
                _shift += view->layout()->totalHeightForWidth(at.width()) - at.height();
            // The clock is read after a view is built, so every pass that finds something to build
            // makes progress, however slow a single turn is.
            if (clock.elapsed() >= kBuildBudgetMs) {
                buildNearbyLater();
                return;
            }
        }
    }
}

void AssistantDialog::orderTabsLater()
{
    // A queued build orders the stops itself when it is done, so a second request would be wasted.
    if (_buildQueued || _orderQueued)
        return;
    _orderQueued = true;
    QTimer::singleShot(0, this, [this] {
        _orderQueued = false;
        orderTabs();
    });
}

void AssistantDialog::orderTabs()
{
    // Installing the same filter again does not make it run twice, so stops kept from an earlier
    // pass need no check.
    for (QWidget* stop : orderTabsByLayout(this))
        if (_list->isAncestorOf(stop))
            stop->installEventFilter(this);
}

bool AssistantDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Watched: the stops inside the list (orderTabs).
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* stop = static_cast<QWidget*>(watched);
        // Focus from a click must not scroll, since the user already sees the place. When tabbing,
        // the pin and the animation have to go first, or the next range change would pull the view
        // back to the end.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            _pinned = false;
            _scrolling->stop();
            // Its top, where the caret is, rather than the middle of a long answer.
            constexpr int kMargin = 24;
            const QPoint at = stop->mapTo(_list, QPoint(0, 0));
            // ensureVisible takes a centre and a margin, so the part to show is given as its
            // middle and half its height. In a viewport of 600, a stop 1000 tall shows 552: centre
            // 276 below its top, margin 300, which fills the viewport exactly and leaves 24 above
            // the stop.
            const int shown = std::clamp(_scroll->viewport()->height() - 2 * kMargin, 0, stop->height());
            _scroll->ensureVisible(at.x(), at.y() + shown / 2, 0, shown / 2 + kMargin);
        }
    }
    return QWidget::eventFilter(watched, event);
}

TurnView* AssistantDialog::storedTurnView(std::size_t index, int width)
{
    const Turn& turn = _turns[index];
    // The turn must have both an entry and an answer. That holds for the turns from readEarlier,
    // and the others never have a null view for buildNearby to fill.
    const AiHistoryEntry& entry = *turn.entry;
    auto* view = new TurnView(turn.question, fmtDate(entry.atText(), true) + QStringLiteral(" · ") + entry.scope, width);
    // The click handler keeps its own copy, because the turn it comes from can move when _turns
    // grows.
    const CitedMessages cited = entry.cited;
    view->showAnswer(*turn.answer, cited, [this, cited](int n) { showCitation(cited, n); });
    return view;
}

TurnView* AssistantDialog::addWaitingTurnView(const QString& question)
{
    auto* view = new TurnView(question, QString());
    view->showWaiting();
    // The caller adds the view to _views only afterwards, so the size is still the index of the
    // new turn: with three turns it goes in at 3.
    _listLayout->insertWidget(int(_views.size()), view);
    return view;
}

void AssistantDialog::rebuildWelcome()
{
    if (_welcome) {
        _listLayout->removeWidget(_welcome);
        // A preset chip's click leads here through ask(), so the chip is still inside its own
        // signal and must not be deleted at once. The list of chips is emptied too, because
        // setBusy goes through it.
        _welcome->deleteLater();
        _welcome = nullptr;
        _chips.clear();
    }
    // Once a question has been asked here the block does not come back, even when the history
    // arrives later.
    if (_askedHere)
        return;
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    const bool hasTurns = !_turns.empty();
    _welcome = new QWidget;
    _welcome->setObjectName(QStringLiteral("assistantWelcome"));
    auto* column = new QVBoxLayout(_welcome);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (hasTurns)
        column->addWidget(new Divider);
    QLabel* title = plainLabel(hasTurns ? t.assistantNewQuestion() : t.assistantWelcomeTitle(),
                               appFont(hasTurns ? 15 : 17, QFont::Bold), c.textPrimary);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    column->addWidget(title);
    column->addWidget(plainLabel(t.assistantWelcomeText(), appFont(13.5), c.textSecondary));
    auto* chipsBox = new QWidget;
    auto* flow = new FlowRow(8, chipsBox);
    for (const Preset& preset : kPresets) {
        QPushButton* chip = outlinedButton((t.*preset.label)());
        chip->setObjectName(QStringLiteral("assistantPreset"));
        chip->setIcon(glyphIcon(QStringLiteral("auto_awesome"), 16, c.accent));
        chip->setEnabled(!_busy);
        const QString question = (t.*preset.question)();
        connect(chip, &QPushButton::clicked, this, [this, question] { ask(question); });
        flow->addWidget(chip);
        _chips.push_back(chip);
    }
    column->addSpacing(6);
    column->addWidget(chipsBox);
    _listLayout->insertWidget(int(_views.size()), _welcome);
}

QString AssistantDialog::scope() const
{
    // This text is stored with the answer, and storedTurnView shows it after the date when the
    // turn is read back.
    QString text = l10n::tr().assistantMessagesAnalyzed(qint64(_in.payload.messages.size()));
    if (!_in.filtersText.isEmpty())
        text += QStringLiteral(" · ") + _in.filtersText;
    return text;
}

void AssistantDialog::setBusy(bool busy)
{
    // ask() refuses to start while this is set, so there is at most one open question and a single
    // _waiting index is enough.
    _busy = busy;
    _input->setEnabled(!busy);
    _askButton->setEnabled(!busy);
    for (QPushButton* chip : _chips)
        chip->setEnabled(!busy);
}

void AssistantDialog::ask(const QString& text)
{
    const QString question = text.trimmed();
    if (question.isEmpty() || _busy)
        return;
    // Set before rebuildWelcome, which then only removes the block, leaving the new turn as the
    // last item in the column.
    _askedHere = true;
    _turns.push_back({question, std::nullopt, std::nullopt});
    rebuildWelcome();
    _views.push_back(addWaitingTurnView(question));
    _heights.push_back(0);
    // The index and the busy state are in place before the service is called, so the reply finds
    // them however soon it comes.
    _waiting = _turns.size() - 1;
    setBusy(true);
    _input->clear();
    toBottom();
    _call = AssistantService::ask(question, _in.payload, _in.isWhatsApp, this,
                                  [this](const AiAnswer& reply) { replied(reply); });
}

void AssistantDialog::replied(const AiAnswer& reply)
{
    // A reply without text has no citations to look up and is shown directly. Otherwise the lookup
    // runs in the pool on copies of the text and the numbered messages, and the dialog stays busy
    // until its result is back.
    if (!reply.text) {
        answer(reply, {});
        return;
    }
    thenOnUi(QtConcurrent::run(&platform::backgroundPool(), &citedOf, *reply.text, _in.payload.numbered), this,
             [reply](AssistantDialog& dialog, const CitedMessages& cited) { dialog.answer(reply, cited); });
}

void AssistantDialog::answer(const AiAnswer& reply, const CitedMessages& cited)
{
    // Looked up by index only now, since earlier turns may have been put in front while the
    // question was out.
    Turn& turn = _turns[_waiting];
    turn.answer = reply;
    _views[_waiting]->showAnswer(reply, cited, [this, cited](int n) { showCitation(cited, n); });
    setBusy(false);
    toBottom();
    // A failed reply stays on screen but is not stored.
    if (reply.text)
        save(turn.question, reply, cited);
    // This has to come after setBusy(false): a disabled field cannot take the focus.
    _input->setFocus(Qt::OtherFocusReason);
    emit answered();
}

void AssistantDialog::save(const QString& question, const AiAnswer& answer, const CitedMessages& cited)
{
    AiHistoryEntry entry = AiHistoryEntry::stampedNow();
    entry.cat = _in.kind;
    entry.convoKey = _in.convoKey;
    entry.convoTitle = _in.convoTitle;
    entry.question = question;
    entry.answer = *answer.text;
    entry.scope = scope();
    entry.cited = cited;
    // Noted before the write is queued, so that showEarlier can recognise this answer if the read
    // of the history already includes it.
    _storedIds.push_back(entry.id);
    ++_saving;
    QPointer<AssistantDialog> self(this);
    // The write may finish after the dialog has closed, hence the guarded pointer; a failure is
    // caught and recorded even then.
    whenDoneOnUi(HistoryQueue::add(_in.backupPath, std::move(entry), _in.beforeHistoryWrite), [self](QFuture<void> done) {
        if (self)
            --self->_saving;
        try {
            // The future has finished, so this does not block; it is called because it throws
            // again whatever exception the write ended with.
            done.waitForFinished();
        } catch (...) {
            // The answer stays on screen; a dialog closed meanwhile has nothing to show it on.
            const Failure failure = Failure::caught(lcAssistant(), "saving an answer");
            if (self)
                SnackBarHost::showOn(self, failure.text);
        }
    });
}

void AssistantDialog::showCitation(const CitedMessages& cited, int number)
{
    OverlayHost* host = OverlayHost::of(this);
    // Copies, so that picking a day in the citation dialog does not depend on this one still being
    // open. Without a handler to show the thread, picking a day does nothing.
    const QString kind = _in.kind;
    const QString key = _in.convoKey;
    ShowInThread show = _in.showInThread;
    CitationDialog::show(host, cited, number, [show, kind, key](const QDateTime& day) {
        if (show)
            show(kind, key, day.date());
    });
}

void AssistantDialog::toBottom()
{
    _pinned = true;
    // The new view gets its height only in a later layout pass, so the bar's maximum is read one
    // turn later. If the range still grows during the animation, the range handler moves its
    // target.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        QScrollBar* bar = _scroll->verticalScrollBar();
        _scrolling->stop();
        _scrolling->setStartValue(bar->value());
        _scrolling->setEndValue(bar->maximum());
        _scrolling->start();
    });
}

void showAssistant(QWidget* context, const EnsureConsent& ensure, const std::optional<QString>& autoAsk, const QString& backupPath,
                   const QString& kind, const QString& convoKey, const QString& partnerKey,
                   const QString& filtersText, const std::vector<ExcerptMessage>& messages,
                   ShowInThread showInThread, const QString& convoTitle, bool isWhatsApp,
                   const std::vector<ExcerptMessage>& participants, const KnownPersonRef& owner)
{
    // Consent may be given later, after the context widget has gone, so the widget is guarded and
    // everything else is captured by value.
    QPointer<QWidget> guard(context);
    ensure(context, [=](bool granted) {
        if (!granted || !guard)
            return;
        OverlayHost* host = OverlayHost::of(guard);
        if (!host)
            return;
        AssistantInputs in;
        in.backupPath = backupPath;
        in.kind = kind;
        in.convoKey = convoKey;
        in.convoTitle = convoTitle;
        // The payload is prepared only once consent is given; a refusal ends above without
        // touching the messages.
        in.payload = AssistantService::prepare(messages, partnerKey, convoTitle, participants, owner);
        // Counted from the full list, so the header can tell when the payload holds fewer
        // messages.
        in.total = int(messages.size());
        in.isWhatsApp = isWhatsApp;
        in.filtersText = filtersText;
        in.showInThread = showInThread;
        in.autoAsk = autoAsk;
        AssistantDialog::open(host, std::move(in));
    });
}

}
