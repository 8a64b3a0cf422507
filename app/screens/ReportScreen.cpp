/*
 * Shows one backup: it reads it on a background thread, keeps the result and the filters in
 * `_state`, and draws the screen from that state. load() starts the read and onLoaded() takes the
 * result, ending either in the loaded page or in fail(). Controls change the state through
 * update(), which then calls refresh() to bring the header, rail, toolbar and body in line. Keys
 * and remembered pointers let refresh() leave parts alone that already show the right content, so
 * code that makes such a part stale must clear its key.
 */
#include "screens/ReportScreen.h"

#include "platform/BackgroundPool.h"
#include "crypto/BackupCrypto.h"
#include "reader/BackupCryptoContent.h"
#include "reader/BackupReadErrors.h"
#include "reader/BackupReader.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "platform/Crypto.h"
#include "platform/Log.h"
#include "platform/SnapshotSettings.h"
#include "screens/capture/ThreadCapture.h"
#include "screens/capture/ThreadCaptureSave.h"
#include "screens/report/ConvoListView.h"
#include "screens/report/ItemListView.h"
#include "screens/report/KindBar.h"
#include "widgets/ProgressRing.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ReportRail.h"
#include "screens/report/ReportToolbar.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadPane.h"
#include "backup/BackupLibrary.h"
#include "errors/Failure.h"
#include "errors/FileSystemError.h"
#include "report/CategoryFailure.h"
#include "telemetry/Telemetry.h"
#include "widgets/Divider.h"
#include "widgets/EmptyState.h"
#include "widgets/Formatters.h"
#include "widgets/IconGlyph.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>


namespace tw {

using namespace report;

namespace {

// Width in pixels of the loaded page below which the rail turns compact: 759 is compact, 760 is
// not.
constexpr int kRailBreakpoint = 760;
// Counted in UTF-16 units, as QString does, without the added ellipsis.
constexpr int kErrorLimit = 300;

QWidget* hairline(Qt::Orientation o, QWidget* parent)
{
    return new Divider(o, 0, parent);
}

}

// The three steps of a read as replaceable functions. load() calls the first two on the UI thread
// and `read` on a background thread, so a replacement for `read` must not touch widgets.
ReportLoader ReportLoader::standard()
{
    ReportLoader l;
    l.findDir = [](const QString& path) { return findBackupDir(path); };
    l.keysFor = [](const QString& folder) { return contentOpenerFor(BackupCrypto::keysFor(folder)); };
    l.read = [](const QString& folder, const EncryptedContentOpener& opener) { return readBackupData(folder, opener); };
    return l;
}

// Shortens a long error for display. A text of 300 units stays whole; one of 301 keeps its first
// 300 plus the ellipsis, or 299 when the 300th unit is the first half of a surrogate pair.
QString ReportScreen::shownError(const QString& text)
{
    if (text.size() <= kErrorLimit)
        return text;
    qsizetype cut = kErrorLimit;
    // Never split a surrogate pair.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

// `_captureSave` is built from `_capture`, so the class must declare `_capture` first. `_media`
// has to exist before the body runs, because the thread pane receives it.
ReportScreen::ReportScreen(QString backupPath, QString deviceName, std::function<void()> onBack, ReportLoader loader,
                           QWidget* parent)
    : QWidget(parent)
    , _backupPath(std::move(backupPath))
    , _deviceName(std::move(deviceName))
    , _onBack(std::move(onBack))
    , _loader(std::move(loader))
    , _pickDay(standardDayPicker())
    , _media(new ThreadMedia(this))
    , _capture(new ThreadCapture(this))
    , _captureSave(new ThreadCaptureSave(this, _capture))
{
    setObjectName(QStringLiteral("reportScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new ReportHeader(_deviceName, this);
    column->addWidget(_header);
    column->addWidget(hairline(Qt::Horizontal, this));
    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);

    // The order matters: the messages page is placed in `_content`, which buildLoadedPage creates,
    // and connectControls needs the widgets of both.
    buildLoadedPage();
    buildMessagesPage();
    connectControls();

    // Ctrl+F goes to the search field from anywhere in the window while the explorer shows, unless
    // a dialog lies over it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        const OverlayHost* host = OverlayHost::of(this);
        if (_body->currentWidget() == _loadedPage && !(host && host->depth() > 0))
            _toolbar->focusSearch();
    });

    // The item rows do not depend on the theme in their key, so the key is cleared to make
    // refresh() set them again.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        _itemsKey.clear();
        refresh();
    });

    auto* ring = new ProgressRing(34, Theme::instance().colors().accent, 3);
    // The loading view goes up before load(), which may fail at once and put the error view in its
    // place.
    showStatus(new EmptyState(ring, l10n::tr().reportLoadingTitle(), l10n::tr().reportLoadingText()));
    refresh();
    load();
}

void ReportScreen::buildLoadedPage()
{
    // The loaded layout: rail | column of toolbar, kind bar and the body.
    _loadedPage = new QWidget(_body);
    auto* row = new QHBoxLayout(_loadedPage);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _rail = new ReportRail(_loadedPage);
    row->addWidget(_rail);
    row->addWidget(hairline(Qt::Vertical, _loadedPage));
    auto* main = new QVBoxLayout;
    main->setSpacing(0);
    _toolbar = new ReportToolbar(_loadedPage);
    main->addWidget(_toolbar);
    _kindBar = new KindBar(_loadedPage);
    main->addWidget(_kindBar);
    _kindDivider = hairline(Qt::Horizontal, _loadedPage);
    main->addWidget(_kindDivider);
    _content = new QStackedWidget(_loadedPage);
    main->addWidget(_content, 1);
    row->addLayout(main, 1);
    _body->addWidget(_loadedPage);
    // The page's resize events arrive in eventFilter, which picks the compact or the full rail.
    _loadedPage->installEventFilter(this);
}

// Fills `_content` with its three lasting pages: conversations beside a thread, the item list, and
// an empty placeholder for the photos that refreshPhotos swaps for the library's page.
void ReportScreen::buildMessagesPage()
{
    _messagesPage = new QWidget(_content);
    auto* messages = new QHBoxLayout(_messagesPage);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(0);
    _convoList = new ConvoListView(_messagesPage);
    _convoList->setFixedWidth(270);
    messages->addWidget(_convoList);
    messages->addWidget(hairline(Qt::Vertical, _messagesPage));
    _thread = new ThreadPane(_media, _messagesPage);
    messages->addWidget(_thread, 1);
    _content->addWidget(_messagesPage);
    _itemList = new ItemListView(_content);
    _content->addWidget(_itemList);
    _photosPage = new QWidget(_content);
    _content->addWidget(_photosPage);
}

// Joins the controls to the screen. Header actions leave as signals for others to handle, while
// the rail, kind bar, list and toolbar change the state through update().
void ReportScreen::connectControls()
{
    connect(_header, &ReportHeader::back, this, [this] {
        if (_onBack)
            _onBack();
    });
    connect(_header, &ReportHeader::askAi, this, [this] { emit assistantRequested(QString()); });
    connect(_header, &ReportHeader::evidence, this, &ReportScreen::evidenceRequested);
    connect(_header, &ReportHeader::exportCsv, this, &ReportScreen::csvExportRequested);
    connect(_header, &ReportHeader::exportPdf, this, &ReportScreen::pdfExportRequested);
    connect(_header, &ReportHeader::exportMedia, this, &ReportScreen::mediaExportRequested);
    connectThread();
    // The camera button saves the thread; the owner may listen too.
    connect(this, &ReportScreen::threadCaptureRequested, _captureSave, &ThreadCaptureSave::captureThread);
    connect(_rail, &ReportRail::chosen, this,
            [this](Category c) { update([&](ReportScreenState& s) { s.setCategory(c); }); });
    connect(_kindBar, &KindBar::chosen, this,
            [this](const QString& k) { update([&](ReportScreenState& s) { s.chooseKind(k); }); });
    connect(_convoList, &ConvoListView::chosen, this,
            [this](const QString& key) { update([&](ReportScreenState& s) { s.chooseConvo(key); }); });
    connect(_toolbar, &ReportToolbar::queryEdited, this,
            [this](const QString& t) { update([&](ReportScreenState& s) { s.typeQuery(t); }); });
    connect(_toolbar, &ReportToolbar::clearQuery, this,
            [this] { update([](ReportScreenState& s) { s.clearQuery(); }); });
    connect(_toolbar, &ReportToolbar::clearDates, this,
            [this] { update([](ReportScreenState& s) { s.clearDates(); }); });
    connect(_toolbar, &ReportToolbar::pickFrom, this, [this] { pickDate(true); });
    connect(_toolbar, &ReportToolbar::pickTo, this, [this] { pickDate(false); });
}

// The watcher is a child and is deleted later, in the base destructor. Disconnecting it here keeps
// onLoaded from running on a screen whose members are gone. A read under way uses its own captured
// values, not the screen.
ReportScreen::~ReportScreen()
{
    if (_watcher)
        _watcher->disconnect(this);
}

void ReportScreen::setThreadMedia(ThreadMedia* media)
{
    // The same pane, with the new services.
    _media = media;
    _thread->setMedia(_media);
    // Forgetting what is shown makes the comparison in refreshThread fail, so the same
    // conversation is shown again with the new media.
    _shownConvo = nullptr;
    _shownRows.reset();
    refresh();
}

void ReportScreen::connectThread()
{
    connect(_thread, &ThreadPane::captureRequested, this, &ReportScreen::threadCaptureRequested);
    // The state keeps a copy of the day at the top of the thread, updated as the view reports a
    // change.
    connect(_thread->view(), &ThreadView::stickyDayChanged, this,
            [this] { _state.stickyDay = _thread->view()->stickyDay(); });
}

// Clearing the key makes refreshPhotos ask the new library for a page even if the filters have not
// changed. Before the data arrives the library is just stored, and the first refresh uses it.
void ReportScreen::setPhotoLibrary(PhotoLibrary library)
{
    _photoLibrary = std::move(library);
    _photosKey.clear();
    if (_state.data)
        refresh();
}

// Finds the folder and its keys here, then reads and prepares the backup on the pool. The job
// captures copies rather than `this`, so it can outlast the screen. Errors thrown before the job
// starts go to fail() from here; those thrown inside it come out in onLoaded.
void ReportScreen::load()
{
    try {
        const std::optional<QString> folder = _loader.findDir(_backupPath);
        // A missing folder gets an empty opener and is reported from the job, so it takes the same
        // path as a failed read.
        const EncryptedContentOpener opener = folder ? _loader.keysFor(*folder) : EncryptedContentOpener();
        _watcher = new QFutureWatcher<std::shared_ptr<PreparedBackup>>(this);
        connect(_watcher, &QFutureWatcherBase::finished, this, &ReportScreen::onLoaded);
        auto read = _loader.read;
        const QString path = _backupPath;
        // The folder is looked for once, here; the reader is given what was found.
        _watcher->setFuture(QtConcurrent::run(&platform::backgroundPool(), [read, path, folder, opener]() -> std::shared_ptr<PreparedBackup> {
            if (!folder)
                throw NoBackupError(path);
            // Lives until the job returns, so it covers both the reading and the preparing.
            CryptoThreadScope scope;
            return std::shared_ptr<PreparedBackup>(prepareBackup(read(*folder, opener)));
        }));
    } catch (...) {
        fail(std::current_exception());
    }
}

void ReportScreen::onLoaded()
{
    try {
        // result() throws again here whatever the job threw, which is why the whole method sits in
        // a try block.
        std::shared_ptr<PreparedBackup> data = _watcher->future().result();
        // Every category failed: a failure, not an empty backup.
        if (data && everyCategoryFailed(data->result)) {
            // Needs at least one entry in `errors`, so everyCategoryFailed must not be true for an
            // empty list.
            const CategoryError& first = data->result.errors.front();
            fail(l10n::tr().reportNothingReadable(report::failureReason(first)), first.code, false);
            return;
        }
        // The steps build on each other: applyStart and the load event read the data just set,
        // refresh() needs the starting category, and focusLoaded needs the page that refresh()
        // puts up. `loaded` comes last so that listeners find the screen filled.
        _state.setData(std::move(data));
        applyStart();
        sendLoadEvent();
        refresh();
        focusLoaded();
        emit loaded();
    } catch (...) {
        fail(std::current_exception());
    }
}

void ReportScreen::focusLoaded()
{
    // The explorer opened: the focus goes into its list, unless the person already moved it inside or
    // a dialog holds it.
    const QWidget* focus = QApplication::focusWidget();
    const OverlayHost* host = OverlayHost::of(this);
    if ((focus && _loadedPage->isAncestorOf(focus)) || (host && host->depth() > 0) || !isVisible())
        return;
    QWidget* list = _state.isMessaging() ? static_cast<QWidget*>(_convoList) : nullptr;
    // The photos page belongs to the library, so its list is searched for by type and may be null
    // if the page has no scroll area.
    if (_state.filters.category == Category::Photos)
        list = _photosPage->findChild<QAbstractScrollArea*>();
    else if (!_state.isMessaging())
        list = _itemList;
    focusInto(_loadedPage, list);
}

// Picks the first category that has records, so the explorer does not open on an empty list when
// another has content. It needs the data to be set.
void ReportScreen::applyStart()
{
    ReportFilters& f = _state.filters;
    f.kindFilter = QStringLiteral("all");
    f.category = firstCategoryWithRecords(*_state.data);
}

// Sends counts and error codes, not record contents. The error fields are added only if a category
// failed, and just the first one is named, as category key, colon and code.
void ReportScreen::sendLoadEvent()
{
    const BackupResult& r = _state.data->result;
    Telemetry::Properties p;
    p["chiffree"] = r.encrypted;
    if (!r.errors.empty()) {
        p["erreurs"] = qint64(r.errors.size());
        const CategoryError& first = r.errors.front();
        p["erreur"] = (categoryKey(first.category) + QStringLiteral(" : ") + first.code).toStdString();
    }
    p["sms"] = qint64(r.sms.size());
    p["whatsapp"] = qint64(r.whatsapp.size());
    p["appels"] = qint64(r.calls.size());
    p["contacts"] = qint64(r.contacts.size());
    p["conversations"] = qint64(_state.data->sms.convos.size());
    Telemetry::send(QStringLiteral("lecture_sauvegarde"), std::move(p));
}

// Turns an exception into a text and a type name. The rethrow serves one purpose, to learn whether
// the backup was encrypted; any other type is swallowed there because its text has already been
// taken.
void ReportScreen::fail(std::exception_ptr error)
{
    const Failure failure = Failure::caught(lcReport(), "reading the backup", error);
    bool encrypted = false;
    try {
        std::rethrow_exception(Failure::unwrapped(error));
    } catch (const EncryptedBackupError&) {
        encrypted = true;
    } catch (...) {
    }
    fail(failure.text, failure.typeName, encrypted);
}

// Puts the screen in its error state. `_state.error` keeps the full text while the view gets the
// shortened one. With the data gone, refresh() does no more than clear the header, so the error
// view stays up.
void ReportScreen::fail(const QString& text, const QString& typeName, bool encrypted)
{
    Telemetry::Properties p;
    p["chiffree"] = encrypted;
    p["erreur"] = encrypted ? std::string("chiffree") : typeName.toStdString();
    Telemetry::send(QStringLiteral("lecture_echec"), std::move(p));
    const auto& t = l10n::tr();
    // A failure after the data arrived (while starting up) leaves no half-loaded state.
    _state.setData(nullptr);
    _state.error = text;
    auto* icon = new IconGlyph(QStringLiteral("error_outline"), 48, &AppColors::danger);
    showStatus(new EmptyState(icon, t.reportReadError(), shownError(*_state.error)));
    refresh();
    emit failed();
}

// Swaps the loading or error view. The old view is deleted through the event loop, and the new one
// becomes a child of `_body`. Making it current is also what body() relies on to tell that the
// loaded page is not showing.
void ReportScreen::showStatus(EmptyState* view)
{
    if (_status) {
        _body->removeWidget(_status);
        _status->deleteLater();
    }
    _status = view;
    _status->setParent(_body);
    _body->addWidget(_status);
    _body->setCurrentWidget(_status);
}

// Reads the answer from the widgets on show instead of a separate flag. Outside the loaded page an
// error text separates a failure from loading; inside it, a page that is none of the three lasting
// ones counts as empty.
ReportScreen::Body ReportScreen::body() const
{
    if (_body->currentWidget() != _loadedPage)
        return _state.error ? Body::Error : Body::Loading;
    QWidget* w = _content->currentWidget();
    if (w == _messagesPage)
        return Body::Messages;
    if (w == _itemList)
        return Body::Items;
    if (w == _photosPage)
        return Body::Photos;
    return Body::Empty;
}

QString ReportScreen::bodyName() const
{
    switch (body()) {
    case Body::Loading: return QStringLiteral("loading");
    case Body::Error: return QStringLiteral("error");
    case Body::Messages: return QStringLiteral("messages");
    case Body::Items: return QStringLiteral("items");
    case Body::Photos: return QStringLiteral("photos");
    // Leaves the switch for the return below, which also gives the function a value on every path.
    case Body::Empty: break;
    }
    return QStringLiteral("empty");
}

// Changes the state and redraws in one step, so the widgets cannot lag behind it.
void ReportScreen::update(const std::function<void(ReportScreenState&)>& change)
{
    change(_state);
    refresh();
}

// Returns the page for an empty body, reusing the last one if it says the same thing; the caller
// makes it current. A failed read comes first, then active filters, then a plainly empty category.
QWidget* ReportScreen::noResultView()
{
    // A category whose read failed says so, whatever the filters: its list is empty for that reason.
    const CategoryError* failed = report::categoryFailure(_state.data->result, _state.filters.category);
    const bool filtered = !_state.filters.query.isEmpty() || _state.filters.hasDates();
    const QString key = failed     ? QStringLiteral("categoryFailed")
                        : filtered ? QStringLiteral("noResult")
                                   : QStringLiteral("emptyCategory");
    // The failure reason differs between categories, so the category is part of the identity. The
    // other two pages read the same everywhere and are shared.
    const QString identity = failed ? key + categoryKey(failed->category) : key;
    if (_emptyPage && _emptyKey == identity)
        return _emptyPage;
    if (_emptyPage) {
        _content->removeWidget(_emptyPage);
        _emptyPage->deleteLater();
    }
    const auto& t = l10n::tr();
    _emptyPage = failed ? new EmptyState(new IconGlyph(QStringLiteral("error_outline"), 44, &AppColors::danger),
                                         t.reportCategoryFailed(),
                                         t.reportCategoryFailedReason(report::failureReason(*failed)))
                 : filtered ? new EmptyState(new IconGlyph(QStringLiteral("search_off"), 44, &AppColors::textTertiary),
                                           t.reportNoResult(), t.reportNoResultHint())
                          : new EmptyState(new IconGlyph(QStringLiteral("inbox"), 44, &AppColors::textTertiary),
                                           t.reportEmptyCategory());
    _emptyPage->setObjectName(key);
    _emptyKey = identity;
    _content->addWidget(_emptyPage);
    return _emptyPage;
}

// Redraws everything from the state and may be called at any time. Without data it clears the
// header and leaves the status view alone. Otherwise it updates the header and controls first,
// then hands over to the refresh method of the current category.
void ReportScreen::refresh()
{
    if (!_state.data) {
        _header->setActions({});
        _header->setSubtitle({});
        return;
    }
    const ReportFilters& f = _state.filters;
    const bool messaging = _state.isMessaging();
    const Convo* open = messaging ? _state.openConvo() : nullptr;
    std::shared_ptr<const std::vector<qint32>> threadRows;
    // Rows are looked up once and passed on, so the header's export action and the thread work
    // from the same list. They stay null outside messaging or without an open conversation.
    if (open)
        threadRows = _state.model.threadRows(*open, f.query);
    refreshHeader(open, threadRows.get());
    refreshControls();

    if (_body->currentWidget() != _loadedPage)
        _body->setCurrentWidget(_loadedPage);
    // A key is set only once the photos have been shown, so a page never used is not replaced.
    if (f.category != Category::Photos && !_photosKey.isEmpty())
        dropPhotosPage();
    if (messaging)
        refreshMessages(open, threadRows);
    else if (f.category == Category::Photos)
        refreshPhotos();
    else
        refreshItems();
}

// Without device details the subtitle keeps its earlier text. Either part may be missing, and the
// dot appears only between two.
void ReportScreen::refreshHeader(const Convo* open, const std::vector<qint32>* threadRows)
{
    const auto& t = l10n::tr();
    const BackupResult& r = _state.data->result;
    if (r.device) {
        QStringList parts;
        if (!r.device->productVersion.isEmpty())
            parts << QStringLiteral("iOS ") + r.device->productVersion;
        if (!r.device->lastBackupDate.isEmpty())
            parts << t.reportBackupOf(fmtDate(r.device->lastBackupDate));
        _header->setSubtitle(parts.join(QStringLiteral(" · ")));
    }
    const bool messaging = _state.isMessaging();
    // Exports follow what is listed: in messaging, a query that matches no message of the open
    // conversation turns them off even though the conversation itself is listed.
    const bool exports = messaging ? (threadRows && !threadRows->empty()) : !_state.rows().empty();
    _header->setActions({true, messaging, open != nullptr, exports, messaging && !_state.convos().empty()});
}

void ReportScreen::refreshControls()
{
    const auto& t = l10n::tr();
    const ReportFilters& f = _state.filters;
    const bool messaging = _state.isMessaging();
    // Counts go in the order of categoryTable, which the rail must share. They come from the data
    // rather than the filtered state, so typing a query does not change them.
    std::vector<qint64> counts;
    for (const CategoryTraits& c : categoryTable())
        counts.push_back(_state.data->count(c.category));
    _rail->setState(counts, f.category, _railCompact);

    const QString count = messaging ? t.reportConversationCount(qint64(_state.convos().size()))
                                    : t.reportItemCount(qint64(_state.rows().size()));
    _toolbar->setState(f.category, f.query, f.from, f.to, count);

    _kindBar->setVisible(messaging);
    if (messaging)
        _kindBar->setState(_state.kindCounts(), f.kindFilter);
}

void ReportScreen::dropPhotosPage()
{
    // Leaving the photos discards the library and its state.
    QWidget* blank = new QWidget(_content);
    // The blank page joins the stack before the old one leaves, so `_photosPage` always points to
    // a widget in the stack.
    _content->addWidget(blank);
    _content->removeWidget(_photosPage);
    _photosPage->deleteLater();
    _photosPage = blank;
    _photosKey.clear();
}

void ReportScreen::refreshMessages(const Convo* open, std::shared_ptr<const std::vector<qint32>> threadRows)
{
    const ConvoList& convos = _state.convos();
    if (convos.empty()) {
        _content->setCurrentWidget(noResultView());
        // Nothing is shown now, so the state must not keep the rows of the previous thread.
        _state.shownRows.reset();
        return;
    }
    _convoList->setConvos(convos, open->key, _state.generation);
    _content->setCurrentWidget(_messagesPage);
    refreshThread(open, std::move(threadRows));
}

void ReportScreen::refreshPhotos()
{
    const ReportFilters& f = _state.filters;
    // A failed read shows its reason instead of the library. The key is cleared so the library is
    // asked again once a photos page is due.
    if (report::categoryFailure(_state.data->result, f.category)) {
        _photosKey.clear();
        _content->setCurrentWidget(noResultView());
        return;
    }
    const auto& rows = _state.rows();
    const QString key = categoryKey(f.category) + f.query + dateKey(f.from) + dateKey(f.to);
    // The library is asked for a page only when the query or dates differ from those last shown.
    if (key != _photosKey && _photoLibrary) {
        QWidget* page = _photoLibrary(*this, rows);
        if (!page)
            page = new QWidget;
        // The library may keep its page (and its state) for new rows.
        if (page != _photosPage) {
            _content->removeWidget(_photosPage);
            _photosPage->deleteLater();
            _photosPage = page;
            _content->addWidget(_photosPage);
        }
    }
    // Recorded even when no library is set yet; setPhotoLibrary clears it again so that the page
    // still gets built.
    _photosKey = key;
    _content->setCurrentWidget(_photosPage);
}

void ReportScreen::refreshItems()
{
    const ReportFilters& f = _state.filters;
    const auto& rows = _state.rows();
    if (rows.empty()) {
        // The empty page replaces the list, so the next non-empty result must set the rows afresh.
        _itemsKey.clear();
        _content->setCurrentWidget(noResultView());
        return;
    }
    const QString key = categoryKey(f.category) + QLatin1Char('|') + f.query + dateKey(f.from) + dateKey(f.to);
    if (key != _itemsKey) {
        _itemList->setRows(&_state.data->result, rows);
        _itemsKey = key;
    }
    _content->setCurrentWidget(_itemList);
}

// Shows the open conversation, or a slice of it during a capture, and does nothing more if the
// pane already shows the same thing.
void ReportScreen::refreshThread(const Convo* open, std::shared_ptr<const std::vector<qint32>> rows)
{
    const qsizetype total = qsizetype(rows->size());
    const auto& w = _state.captureWindow;
    // A window from 100 to 140 shows 40 rows, with `end` left out, while `total` still carries the
    // full count. It is ignored for another conversation or when the rows have become fewer than
    // its end. The slice is a new list on each call, so the comparison below never skips it.
    if (w && w->key == open->key && total >= w->end) {
        auto slice = std::make_shared<std::vector<qint32>>(rows->begin() + w->first, rows->begin() + w->end);
        rows = std::move(slice);
    }
    _thread->setCapturing(_state.capturing);
    _thread->setPillSuppressed(w.has_value());
    // Compares the list pointers, not their contents, so work is saved only when the model hands
    // out the same list again.
    const bool same = open == _shownConvo && rows == _shownRows && _shownQuery == _state.filters.query;
    _state.shownRows = rows;
    if (same)
        return;
    _shownConvo = open;
    _shownRows = rows;
    _shownQuery = _state.filters.query;
    _thread->show(*open, rows, total, open->set->category == Category::Whatsapp, _state.filters.query);
    // Read directly as well, so the state has the new thread's day without waiting for a change
    // signal.
    _state.stickyDay = _thread->view()->stickyDay();
}

void ReportScreen::pickDate(bool from)
{
    // The picker does not block, so the answer may come after the screen has closed.
    QPointer<ReportScreen> self(this);
    const QString title = from ? _toolbar->fromChip()->text() : _toolbar->toChip()->text();
    _pickDay(this, title, _state.pickerDay(from), [self, from](QDate day) {
        if (!self)
            return;
        self->update([&](ReportScreenState& s) { from ? s.pickFrom(day) : s.pickTo(day); });
    });
}

bool ReportScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _loadedPage && event->type() == QEvent::Resize) {
        const bool compact = static_cast<QResizeEvent*>(event)->size().width() < kRailBreakpoint;
        // Acts only when the width crosses the breakpoint, not on each step of a drag. Before the
        // data is there the flag is just remembered, and the first refresh passes it to the rail.
        if (compact != _railCompact) {
            _railCompact = compact;
            if (_state.data)
                refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}
