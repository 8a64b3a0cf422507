/*
 * Shows the stored questions and answers of one backup: a searchable list on the left, the
 * displayed entry on the right. Entries are loaded through the history queue, and each change of
 * entries, query or selection ends in refresh(), which works out the matching rows and the page to
 * show. The rows are pointers into the loaded entries, so they have to be worked out again
 * whenever the entries are replaced. Deleting and clearing do not touch the list directly; they
 * change the store and then load it again.
 */
#include "screens/assistant/HistoryDialog.h"

#include "assistant/HistoryQueue.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "l10n/Catalog.h"
#include "screens/assistant/AnswerView.h"
#include "screens/assistant/ChoiceDialog.h"
#include "screens/assistant/CitationDialog.h"
#include "widgets/DialogParts.h"
#include "screens/assistant/HistoryList.h"
#include "screens/assistant/TurnView.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/Divider.h"
#include "widgets/EmptyState.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/OverlayHost.h"
#include "widgets/ProgressRing.h"
#include "widgets/SnackBarHost.h"
#include "platform/UiContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::assistant {

namespace {

QWidget* centred(QWidget* content)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}

HistoryDialog* HistoryDialog::open(OverlayHost* host, const QString& backupPath, ShowInThread showInThread)
{
    auto* dialog = new HistoryDialog(backupPath, std::move(showInThread));
    // Opened before the load is asked for, so the loading page is what shows until the entries
    // arrive.
    host->open(dialog, surfaceSizedDialog(0.8, 640, 1040, 0.86));
    dialog->reload();
    return dialog;
}

HistoryDialog::HistoryDialog(QString backupPath, ShowInThread showInThread)
    : _backupPath(std::move(backupPath))
    , _showInThread(std::move(showInThread))
{
    setObjectName(QStringLiteral("historyDialog"));
    const l10n::AppLocalizations& t = l10n::tr();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(new Divider);

    _body = new QStackedWidget;
    _loadingPage = centred(new report::ProgressRing(32, Theme::instance().colors().accent));
    _loadingPage->setObjectName(QStringLiteral("historyLoading"));
    _body->addWidget(_loadingPage);
    _emptyPage = centred(new EmptyState(new IconGlyph(QStringLiteral("history"), 40, &AppColors::textTertiary),
                                        t.assistantHistoryEmptyTitle(), t.assistantHistoryEmptyText()));
    _emptyPage->setObjectName(QStringLiteral("historyEmpty"));
    _body->addWidget(_emptyPage);

    // Built now, although it is not shown yet: refresh() uses the search field, the list, the
    // model and the right-hand stack without checking them.
    _body->addWidget(columnsPage());
    _body->setCurrentWidget(_loadingPage);
    layout->addWidget(_body, 1);
}

QWidget* HistoryDialog::columnsPage()
{
    _columnsPage = new QWidget;
    auto* columns = new QHBoxLayout(_columnsPage);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stretches 36 and 64 share the width up to the column's maximum: about 800 gives the list
    // some 288, while at 1000 its share would be 360 and it stops at 320.
    columns->addWidget(listColumn(), 36);
    columns->addWidget(new Divider(Qt::Vertical));
    _right = new QStackedWidget;
    _noMatch = centred(new EmptyState(nullptr, l10n::tr().assistantHistoryNoMatch()));
    _noMatch->setObjectName(QStringLiteral("historyNoMatch"));
    _right->addWidget(_noMatch);
    columns->addWidget(_right, 64);
    return _columnsPage;
}

QWidget* HistoryDialog::listColumn()
{
    // The list takes about a third of the width, up to 320 pixels, so the detail keeps its room in a
    // narrow window.
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("historyListColumn"));
    left->setMinimumWidth(220);
    left->setMaximumWidth(320);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(12, 12, 12, 12);
    leftColumn->setSpacing(8);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("historySearch"));
    _search->setPlaceholderText(l10n::tr().assistantSearchHint());
    _search->addAction(glyphIcon(QStringLiteral("search"), 18, Theme::instance().colors().textTertiary),
                       QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, &HistoryDialog::setQuery);
    leftColumn->addWidget(_search);
    _model = new HistoryListModel(this);
    _list = new HistoryListView;
    _list->setObjectName(QStringLiteral("historyList"));
    _list->setModel(_model);
    _list->setItemDelegate(new HistoryRowDelegate(_list));
    // Lets the view measure one row and use its size for all, so the delegate must give every row
    // the same height.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setMouseTracking(true);
    // The view keeps no selection of its own. The displayed row comes from the id passed to the
    // model in refresh(), which may differ from the last one clicked when a query hides that one.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        select(index.data(HistoryListModel::IdRole).toString());
    });
    connect(_list, &HistoryListView::chosen, this, &HistoryDialog::select);
    leftColumn->addWidget(_list, 1);
    return left;
}

QWidget* HistoryDialog::header()
{
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    _subtitle = plainLabel(t.assistantLoading(), appFont(12.5), c.textSecondary);
    _subtitle->setObjectName(QStringLiteral("historySubtitle"));
    _clearAll = textButton(t.assistantClearAll());
    _clearAll->setObjectName(QStringLiteral("historyClearAll"));
    _clearAll->setIcon(glyphIcon(QStringLiteral("cleaning_services"), 18, c.accent));
    // Stays hidden until refresh() knows that there are entries to clear.
    _clearAll->hide();
    connect(_clearAll, &QPushButton::clicked, this, &HistoryDialog::clearAll);
    // Filled in by dialogHeader, and named just below.
    QToolButton* close = nullptr;
    QWidget* bar = dialogHeader(this, QStringLiteral("history"), t.assistantHistoryTitle(), _subtitle, _clearAll, &close);
    close->setObjectName(QStringLiteral("historyClose"));
    return bar;
}

void HistoryDialog::reload()
{
    // Each load carries its own number, and a result is used only if no later load has been asked
    // for. With loads 1 and 2 under way, the result of 1 finds the counter at 2 and is dropped, so
    // an older list cannot replace a newer one.
    thenOnUi(HistoryQueue::load(_backupPath), this, [read = ++_reloads](HistoryDialog& dialog, std::vector<AiHistoryEntry> entries) {
        if (read == dialog._reloads)
            dialog.loaded(std::move(entries));
    });
}

void HistoryDialog::loaded(std::vector<AiHistoryEntry> entries)
{
    // Cleared first, because refresh() returns at once while loading.
    _loading = false;
    // This invalidates the pointers in _shown, which refer to the old entries. Nothing may read
    // them, through displayed() for instance, before refresh() below has rebuilt them.
    _entries = std::move(entries);
    // The selection survives a reload if its entry still exists. After the selected entry was
    // deleted the first one takes over, and an empty history leaves no selection.
    const bool kept = _selectedId && std::any_of(_entries.begin(), _entries.end(),
                                                 [this](const AiHistoryEntry& e) { return e.id == *_selectedId; });
    if (!kept)
        _selectedId = _entries.empty() ? std::nullopt : std::optional<QString>(_entries.front().id);
    refresh();
}

// Serves both typing and calls from code. Setting the field's text emits textChanged and enters
// this method again; by then the texts are equal, so the nested call only refreshes and the
// recursion ends there.
void HistoryDialog::setQuery(const QString& query)
{
    _query = query;
    if (_search->text() != query)
        _search->setText(query);
    refresh();
}

void HistoryDialog::select(const QString& id)
{
    // The id is kept even if the current query hides its entry; displayed() deals with that case.
    _selectedId = id;
    refresh();
}

// The result keeps the order of the entries and points into them. A blank query matches
// everything; otherwise the title, the question or the answer must contain the trimmed query,
// whatever the case.
std::vector<const AiHistoryEntry*> HistoryDialog::matching() const
{
    const QString q = _query.trimmed();
    std::vector<const AiHistoryEntry*> out;
    if (q.isEmpty()) {
        out.reserve(_entries.size());
        for (const AiHistoryEntry& e : _entries)
            out.push_back(&e);
        return out;
    }
    // The query never holds a line break, so it is found in one of the three texts or nowhere.
    for (const AiHistoryEntry& e : _entries)
        if (e.convoTitle.contains(q, Qt::CaseInsensitive) || e.question.contains(q, Qt::CaseInsensitive)
            || e.answer.contains(q, Qt::CaseInsensitive))
            out.push_back(&e);
    return out;
}

std::vector<const AiHistoryEntry*> HistoryDialog::shown() const
{
    return _shown;
}

// Falls back to the first match when the selected entry is filtered out, without changing the
// selection. With "b" selected and a query matching only "a" and "c", "a" is displayed; once the
// query is cleared, "b" comes back. Null means that nothing matches.
const AiHistoryEntry* HistoryDialog::displayed() const
{
    for (const AiHistoryEntry* e : _shown)
        if (_selectedId && e->id == *_selectedId)
            return e;
    return _shown.empty() ? nullptr : _shown.front();
}

bool HistoryDialog::settled() const
{
    if (_loading)
        return false;
    // An answer may still be filling its view after the entries have arrived, so that has to be
    // finished too.
    const AnswerView* view = _detail ? _detail->findChild<AnswerView*>() : nullptr;
    return !view || view->isFilled();
}

QString HistoryDialog::bodyName() const
{
    if (_loading)
        return QStringLiteral("loading");
    if (_entries.empty())
        return QStringLiteral("empty");
    return displayed() ? QStringLiteral("entries") : QStringLiteral("noMatch");
}

// Brings the whole dialog in line with the entries, the query and the selection. The matches come
// first, since displayed() chooses among them, and the model and the detail follow from that
// choice.
void HistoryDialog::refresh()
{
    if (_loading)
        return;
    _subtitle->setText(l10n::tr().assistantHistorySubtitle(qint64(_entries.size())));
    _clearAll->setVisible(!_entries.empty());
    if (_entries.empty()) {
        _shown.clear();
        _model->setEntries({}, QString());
        _body->setCurrentWidget(_emptyPage);
        return;
    }
    _body->setCurrentWidget(_columnsPage);
    _shown = matching();
    const AiHistoryEntry* shownEntry = displayed();
    _model->setEntries(_shown, shownEntry ? shownEntry->id : QString());
    _list->followDisplayed();
    if (!shownEntry) {
        _right->setCurrentWidget(_noMatch);
        return;
    }
    // While the same entry stays displayed, as when typing a query it matches, its page is kept
    // rather than laid out again. The comparison is by id alone, so new content under the same id
    // would not be redrawn.
    if (_detail && _detailId == shownEntry->id) {
        _right->setCurrentWidget(_detail);
        return;
    }
    if (_detail) {
        // removeWidget only takes the page out of the stack, so it must be deleted separately;
        // deleteLater leaves that to the event loop.
        _right->removeWidget(_detail);
        _detail->deleteLater();
    }
    _detail = detailOf(*shownEntry);
    _detailId = shownEntry->id;
    _right->addWidget(_detail);
    _right->setCurrentWidget(_detail);
}

QHBoxLayout* HistoryDialog::detailHead(const AiHistoryEntry& entry)
{
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(entry.convoTitle, appFont(15, QFont::Bold), c.textPrimary);
    title->setObjectName(QStringLiteral("detailTitle"));
    texts->addWidget(title);
    QString line = entry.cat == QLatin1String("whatsapp") ? QStringLiteral("WhatsApp") : t.assistantSourceMessages();
    line += QStringLiteral(" · ") + fmtDate(entry.atText(), true);
    if (!entry.scope.isEmpty())
        line += QStringLiteral(" · ") + entry.scope;
    QLabel* meta = plainLabel(line, appFont(12), c.textSecondary);
    meta->setObjectName(QStringLiteral("detailMeta"));
    texts->addWidget(meta);
    head->addLayout(texts, 1);
    _open = outlinedButton(t.assistantOpenConversation());
    _open->setObjectName(QStringLiteral("historyOpenConversation"));
    _open->setIcon(glyphIcon(QStringLiteral("chat_bubble_outline"), 16, c.accent));
    // The page can outlive the entry it was built from: a reload replaces the entries but keeps
    // the page of an unchanged id. The button therefore holds a copy, not a reference.
    const AiHistoryEntry copy = entry;
    connect(_open, &QPushButton::clicked, this, [this, copy] { openConversation(copy); });
    head->addWidget(_open, 0, Qt::AlignTop);
    _delete = iconButton(QStringLiteral("delete_outline"), t.assistantDelete(), c.textSecondary);
    _delete->setObjectName(QStringLiteral("historyDelete"));
    connect(_delete, &QToolButton::clicked, this, [this, id = entry.id] { deleteEntry(id); });
    head->addWidget(_delete, 0, Qt::AlignTop);
    return head;
}

// Builds the page on the right: the heading with its actions, the question, then the answer with
// its citations. Whatever the citation handler needs later is copied, for the same reason as in
// detailHead().
QWidget* HistoryDialog::detailOf(const AiHistoryEntry& entry)
{
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a container: its controls are the stops
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);

    layout->addLayout(detailHead(entry));
    layout->addWidget(questionBubble(entry.question));
    const CitedMessages cited = entry.cited;
    ShowInThread show = _showInThread;
    // The answer is laid out first at the width it will have (a long one beside the scroll bar it
    // needs), once the dialog has its size.
    int width = 0;
    // Before the dialog has its size the width stays 0. Afterwards a stack 700 wide gives 700 - 24
    // - 24 = 652, less the scroll bar for an answer over 2000 characters, which is taken to need
    // one.
    if (_right->width() > 100 && testAttribute(Qt::WA_Resized)) {
        width = _right->width() - layout->contentsMargins().left() - layout->contentsMargins().right();
        if (entry.answer.size() > 2000)
            width -= scroll->verticalScrollBar()->sizeHint().width();
    }
    // A click on citation n opens the message over this dialog. Its day button then passes on the
    // conversation and the date; the time of day is dropped.
    layout->addWidget(answerBox(entry.answer, cited, [this, cited, show, cat = entry.cat, key = entry.convoKey](int n) {
        CitationDialog::show(OverlayHost::of(this), cited, n, [show, cat, key](const QDateTime& day) {
            if (show)
                show(cat, key, day.date());
        });
    }, width));
    layout->addStretch(1);

    scroll->setObjectName(QStringLiteral("historyDetail"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    scroll->setWidget(column);
    return scroll;
}

// Closes the open dialogs, this one included, before moving to the conversation. No day is passed,
// unlike the path through a citation.
void HistoryDialog::openConversation(const AiHistoryEntry& entry)
{
    if (OverlayHost* host = OverlayHost::of(this))
        host->closeDownTo(0);
    if (_showInThread)
        _showInThread(entry.cat, entry.convoKey, std::nullopt);
}

void HistoryDialog::deleteEntry(const QString& id)
{
    const l10n::AppLocalizations& t = l10n::tr();
    // The dialog may be gone by the time the question is answered, so the handler checks for it
    // before using it.
    QPointer<HistoryDialog> self(this);
    ChoiceDialog::confirm(OverlayHost::of(this), t.assistantDeleteTitle(), t.assistantDeleteText(), t.assistantDelete(),
                          [self, id](bool confirmed) {
                              if (confirmed && self)
                                  self->reloadAfter(HistoryQueue::remove(self->_backupPath, id), "deleting a history entry");
                          });
}

// Follows the same path as deleting one entry: confirm, change the store, load again. If the store
// is then empty, refresh() shows the empty page and hides this button.
void HistoryDialog::clearAll()
{
    const l10n::AppLocalizations& t = l10n::tr();
    QPointer<HistoryDialog> self(this);
    ChoiceDialog::confirm(OverlayHost::of(this), t.assistantClearTitle(), t.assistantClearText(), t.assistantClearAll(),
                          [self](bool confirmed) {
                              if (confirmed && self)
                                  self->reloadAfter(HistoryQueue::clear(self->_backupPath), "clearing the history");
                          });
}

// Waits for a change of the store without blocking the window, then loads the list again, or
// reports the failure and leaves the list alone. `what` is kept as a bare pointer until the change
// ends, so it must be a string that lives that long, such as a literal.
void HistoryDialog::reloadAfter(QFuture<void> change, const char* what)
{
    QPointer<HistoryDialog> self(this);
    whenDoneOnUi(std::move(change), [self, what](QFuture<void> done) {
        try {
            // The future has already finished, so this does not wait; it rethrows the exception
            // the change ended with, if there was one.
            done.waitForFinished();
        } catch (...) {
            // The list stays as it was.
            const Failure failure = Failure::caught(lcAssistant(), what);
            // The failure is recorded above even when the dialog has closed; only the message on
            // screen needs the dialog.
            if (self)
                SnackBarHost::showOn(self, failure.text);
            return;
        }
        // The reload takes a new number, so the result of an earlier load still under way is
        // ignored.
        if (self)
            self->reload();
    });
}

}
