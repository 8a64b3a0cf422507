/*
 * Checks the report screen from the read of a backup to what its widgets show: the outcome of good
 * and failed reads, the layout at its width limits, search, dates and kinds, long texts, cards and
 * small text helpers. open() shows a screen around a given read function and waits until the read
 * has loaded or failed; the tests then act through the widgets or through update() and compare the
 * state with the screen. Telemetry goes to a local HTTP double, and cleanup() waits until no post
 * is pending, because load() counts requests and a late one from another test would spoil its
 * count.
 */
#include "reader/BackupReadErrors.h"
#include "backup/Manifest.h"
#include "formats/QueryAbort.h"
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/report/ConvoListView.h"
#include "screens/report/ItemCard.h"
#include "screens/report/ItemListView.h"
#include "screens/report/KindBar.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ReportRail.h"
#include "screens/report/ReportTexts.h"
#include "screens/report/ReportToolbar.h"
#include "screens/report/ThreadPane.h"
#include "screens/home/Sidebar.h"
#include "theme/Theme.h"
#include "support/TextRecorder.h"
#include "errors/FileSystemError.h"
#include "records/RecordWords.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"
#include "support/HttpDouble.h"
#include "widgets/EmptyState.h"
#include "widgets/ElidedLabel.h"

#include "support/ReportLoaderDouble.h"
#include "support/BackupBuilder.h"
#include "support/HostileFixtures.h"
#include "reader/BackupReader.h"
#include "formats/TextCut.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace tw;
using namespace tw::report;

namespace {

using Read = std::function<BackupResult()>;

// An error type the screen has no text for: its own message is shown, and the event carries its
// type name.
class PlainError : public Error {
    TW_ERROR_TYPE(PlainError, "PlainError")
public:
    using Error::Error;
};

SmsRecord sms(const QString& when, const QString& contact, const QString& text, bool sent = false, MediaList media = {})
{
    return test::smsFrom(when, contact, text, sent, std::move(media));
}

ReportLoader loaderOf(Read read)
{
    return test::loaderOf(std::move(read));
}

// The properties of the last event posted, without the common ones, as compact JSON.
QByteArray ownProperties(const test::HttpDouble& server)
{
    // The ordered variant keeps the properties as they were sent, so the comparison also fixes
    // their order; the plain one would sort them by name. There must be at least one request,
    // since the last one is taken without a check.
    auto body = nlohmann::ordered_json::parse(server.requests().constLast().body.toStdString());
    auto props = body["properties"];
    // These three come with the event whatever it reports, so they are taken out before the
    // comparison.
    for (const char* common : {"source", "version", "plateforme"})
        props.erase(common);
    return QByteArray::fromStdString(body["name"].get<std::string>() + " " + props.dump());
}

// The sample behind most counts below: three messages in two conversations, two texts with +1 (one
// received, one sent) and one video from +2, on three days in a row.
BackupResult messages()
{
    BackupResult r;
    r.sms = {sms("2024-03-01 10:00:00", "+1", "hello"), sms("2024-03-02 10:00:00", "+1", "again", true),
             sms("2024-03-03 10:00:00", "+2", "Vidéo", false, {MediaItem{MediaKind::Video, "/v", "mov", "v.mov", {}}})};
    return r;
}

}

class TestReportScreen : public QObject {
    Q_OBJECT
private:
    test::HttpDouble _server;

    std::unique_ptr<ReportScreen> open(Read read, QSize size = QSize(1200, 800))
    {
        auto screen = std::make_unique<ReportScreen>(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {},
                                                     loaderOf(std::move(read)));
        screen->resize(size);
        screen->show();
        QSignalSpy done(screen.get(), &ReportScreen::loaded);
        QSignalSpy failed(screen.get(), &ReportScreen::failed);
        // On failure QTRY_VERIFY returns without a value from the function it stands in, which
        // does not compile in one that returns a screen. The lambda takes that return; after a
        // timeout the test is marked as failed and goes on with the screen as it is.
        if (done.isEmpty() && failed.isEmpty())
            [&] { QTRY_VERIFY(!done.isEmpty() || !failed.isEmpty()); }();
        return screen;
    }

private slots:
    void initTestCase()
    {
        // The services get the double's address before Telemetry is loaded, so its events arrive
        // at this test's own server.
        ProcessServices::reset({.serverBase = _server.baseUrl()});
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Telemetry::load();
    }
    void cleanup() { QTRY_COMPARE(Telemetry::pendingPosts(), 0); }

    void load_data();
    void load();
    void closingDuringTheReadLeavesNoTrace();
    void theWindowRepaintsWhileTheBackupIsRead();
    void errorTextIsCut_data();
    void errorTextIsCut();
    void headerBreakpoint_data();
    void headerBreakpoint();
    void railBreakpoint_data();
    void railBreakpoint();
    void aSearchLeavesTheRailUnpaintedAndALanguageRelabelsIt();
    void emptyConversationCategoryDisablesActions();
    void onlyEndDateShowsClearButton();
    void toolbarFitsTheSmallestWindow_data();
    void toolbarFitsTheSmallestWindow();
    void kindBarChips();
    void emptyStates_data();
    void emptyStates();
    void failedCategoryShowsItsReason_data();
    void failedCategoryShowsItsReason();
    void hugeNameIsCutBeforeLayout();
    void hugeTitlesTheReaderKeepsAreCutBeforeLayout_data();
    void hugeTitlesTheReaderKeepsAreCutBeforeLayout();
    void itemListLimit_data();
    void itemListLimit();
    void cards_data();
    void cards();
    void textHelpers();
    void cardPartsKeepTheirOrder();
    void searchFieldFollowsTheState();
};

// Each row gives a read, what the screen must show for it and the one event it must send. Reads
// that succeed, in whole or in part, send lecture_sauvegarde with counts; failed ones send
// lecture_echec with a reason.
void TestReportScreen::load_data()
{
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("shown");  // category, or the error text
    QTest::addColumn<QByteArray>("event");

    QTest::newRow("sms empty, whatsapp not") << Read([] {
        // With no SMS the screen opens on a category that has records, here WhatsApp; with no
        // records at all, as in the next row, it stays on sms. The WhatsApp chat does not enter
        // the event's conversations, which remain 0.
        BackupResult r;
        r.whatsapp = {WhatsappRecord{"2024-01-01 10:00:00", MessageDirection::Received, "w", {}, "x", {}, {}}};
        r.sms = {};
        return r;
    }) << "whatsapp"
       << QByteArray(R"(lecture_sauvegarde {"chiffree":false,"sms":0,"whatsapp":1,"appels":0,"contacts":0,"conversations":0})");
    QTest::newRow("everything empty") << Read([] { return BackupResult(); }) << "sms"
                                      << QByteArray(R"(lecture_sauvegarde {"chiffree":false,"sms":0,"whatsapp":0,"appels":0,"contacts":0,"conversations":0})");
    QTest::newRow("two category errors report the first") << Read([] {
        BackupResult r = messages();
        r.encrypted = true;
        // The event counts both errors but names just the first, as the category's key and its
        // code: calls : sqlite 11.
        r.errors = {{Category::Calls, "sqlite 11"}, {Category::Notes, "PlistFormatError"}};
        return r;
    }) << "sms"
       << QByteArray(R"(lecture_sauvegarde {"chiffree":true,"erreurs":2,"erreur":"calls : sqlite 11","sms":3,"whatsapp":0,"appels":0,"contacts":0,"conversations":2})");
    // The return type has to be written out. A lambda that only throws is deduced to return void,
    // which does not fit a function that yields a BackupResult.
    QTest::newRow("encrypted and locked") << Read([]() -> BackupResult {
        throw EncryptedBackupError(QStringLiteral("/backup/Manifest.db"));
    }) << l10n::tr().reportEncryptedBackup()
       << QByteArray(R"(lecture_echec {"chiffree":true,"erreur":"chiffree"})");
    // The text shown depends on the exact error, the event does not: this row and the damaged
    // backup below have different texts, yet both send FileSystemError.
    QTest::newRow("no backup") << Read([]() -> BackupResult {
        throw NoBackupError(QStringLiteral("/backup"));
    }) << l10n::tr().reportNoBackupFound()
       << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"FileSystemError"})");
    QTest::newRow("damaged backup") << Read([]() -> BackupResult {
        throw DamagedBackupError(QStringLiteral("/backup"));
    }) << l10n::tr().reportDamagedBackup()
       << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"FileSystemError"})");
    // The reason given to the error turns up twice, inside the text shown and as the event's
    // erreur, where it replaces the type name.
    QTest::newRow("unreadable manifest") << Read([]() -> BackupResult {
        throw UnreadableManifestError(QStringLiteral("sqlite 14"), QStringLiteral("/backup"));
    }) << l10n::tr().reportManifestUnreadable(QStringLiteral("sqlite 14"))
       << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"sqlite 14"})");
    // A read in which every category failed is a failure, not an empty backup; one failure is not.
    QTest::newRow("every category failed") << Read([] {
        // Sms alone gets code 26 and the other categories 11, so the row also settles whose code
        // stands for the whole failure.
        BackupResult r;
        for (Category c : kCategories)
            r.errors.push_back({c, c == Category::Sms ? "sqlite 26" : "sqlite 11"});
        return r;
    }) << l10n::tr().reportNothingReadable(QStringLiteral("sqlite 26"))
       << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"sqlite 26"})");
    QTest::newRow("one category failed") << Read([] {
        BackupResult r;
        r.errors.push_back({Category::Calendar, "QueryTooLong"});
        return r;
    }) << "sms"
       << QByteArray(R"(lecture_sauvegarde {"chiffree":false,"erreurs":1,"erreur":"calendar : QueryTooLong","sms":0,"whatsapp":0,"appels":0,"contacts":0,"conversations":0})");
    // Told apart by type: the same words in another file error give that type's text, not its own.
    QTest::newRow("another file error shows its type's text") << Read([]() -> BackupResult {
        throw FileSystemError(QStringLiteral("Sauvegarde chiffrée"), QStringLiteral("/backup"));
    }) << l10n::tr().reportFileFailed()
       << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"FileSystemError"})");
    QTest::newRow("any other error") << Read([]() -> BackupResult { throw PlainError(QStringLiteral("damaged")); })
                                     << "damaged" << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"PlainError"})");
    // An exception from outside the program's own error types: its what() text is shown, but the
    // event says plain Error and not the type, unlike PlainError above.
    QTest::newRow("a foreign exception") << Read([]() -> BackupResult { throw std::runtime_error("boom"); })
                                         << "boom" << QByteArray(R"(lecture_echec {"chiffree":false,"erreur":"Error"})");
}

void TestReportScreen::load()
{
    QFETCH(Read, read);
    QFETCH(QString, shown);
    QFETCH(QByteArray, event);
    // Taken before the screen opens. Requests of earlier rows remain in the server's list, so only
    // the difference counts.
    const qsizetype before = _server.requests().size();
    auto screen = open(read);
    // The state decides which checks run, not the row. A read that ended the wrong way still
    // fails, because the error text is then compared with a category key such as sms, or the other
    // way round.
    if (screen->state().error) {
        QCOMPARE(*screen->state().error, shown);
        QVERIFY(!screen->state().data);
        QCOMPARE(screen->bodyName(), QStringLiteral("error"));
        QCOMPARE(screen->statusView()->messageLabel()->text(), shown);
        QVERIFY(screen->header()->csvButton()->isHidden());
    } else {
        QCOMPARE(categoryKey(screen->state().filters.category), shown);
        QVERIFY(!screen->header()->csvButton()->isHidden());
    }
    // Waits for exactly one more request. The event is posted after the screen has its result, and
    // the next line needs it to be the last in the list.
    QTRY_COMPARE(_server.requests().size(), before + 1);
    QCOMPARE(ownProperties(_server), event);
}

void TestReportScreen::closingDuringTheReadLeavesNoTrace()
{
    auto gate = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<QSemaphore>();
    const qsizetype before = _server.requests().size();
    {
        // The read goes on after the screen is gone, so it holds its semaphores by shared pointer
        // and not by reference to this function's variables.
        ReportScreen screen(QStringLiteral("/b"), QStringLiteral("iPhone"), [] {}, loaderOf([gate, finished] {
                                gate->acquire();
                                finished->release();
                                return messages();
                            }));
        QVERIFY(screen.state().loading());
    }
    // Opened only after the block has destroyed the screen. The destructor therefore must not wait
    // for the read, or the test would never get here.
    gate->release();
    QVERIFY(finished->tryAcquire(1, 5000));
    // Gives a result that is still on its way back to the closed screen time to do harm or to send
    // an event before the requests are counted again.
    QTest::qWait(200);
    QCOMPARE(_server.requests().size(), before);
}

// Qt's painting hands large fills to its global pool and waits for them: the read must leave that
// pool free, or the window (the loading page, a dialog's shade) waits for the read, on a one-core
// machine for all of it.
void TestReportScreen::theWindowRepaintsWhileTheBackupIsRead()
{
    QThreadPool* qtPool = QThreadPool::globalInstance();
    const int threads = qtPool->maxThreadCount();
    const auto restore = qScopeGuard([&] { qtPool->setMaxThreadCount(threads); });
    // One thread, as on a one-core machine: a read placed in this pool would take all of it.
    qtPool->setMaxThreadCount(1);
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    // Declared before the screen, so it runs after the screen has been destroyed. The read stays
    // blocked through all the checks, and is let go also when one of them fails.
    const auto open = qScopeGuard([&] { gate->release(); });
    ReportScreen screen(QStringLiteral("/b"), QStringLiteral("iPhone"), [] {}, loaderOf([gate, started] {
                            started->release();
                            gate->acquire();
                            return messages();
                        }));
    screen.resize(900, 600);
    screen.show();
    QVERIFY(started->tryAcquire(1, 5000));
    QVERIFY(screen.state().loading());
    // The read has started and is held at its gate, so a count of zero proves that it runs outside
    // this pool.
    QCOMPARE(qtPool->activeThreadCount(), 0);
    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer painting;
    painting.start();
    screen.render(&frame);
    QPainter shade(&frame);
    // A half transparent fill of the whole frame, like the shade behind a dialog: the kind of
    // large fill that Qt may share out to its pool.
    shade.fillRect(frame.rect(), QColor(0, 0, 0, 100));
    shade.end();
    // The gate opens only at the end of the test, so painting that waited for the read would not
    // come back at all; the limit catches painting that is merely far too slow.
    QVERIFY(painting.elapsed() < 5000);
    QVERIFY(screen.state().loading());
}

void TestReportScreen::errorTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("300 whole") << QString(300, 'a') << QString(300, 'a');
    // The first length past the limit: 300 characters are kept and the ellipsis comes on top, so
    // the text shown is 301 long.
    QTest::newRow("301 cut") << QString(301, 'a') << QString(300, 'a') + QStringLiteral("…");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, the 300th and the 301st. A cut at 300 would keep half of
    // it, so the cut moves back to 299 before the ellipsis is added.
    QTest::newRow("no half emoji") << QString(299, 'a') + emoji + QStringLiteral("b")
                                   << QString(299, 'a') + QStringLiteral("…");
}

void TestReportScreen::errorTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReportScreen::shownError(text), expected);
}

void TestReportScreen::headerBreakpoint_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    // 720 is the first width with the full header; one pixel less gives the compact one.
    QTest::newRow("719") << 719 << true;
    QTest::newRow("720") << 720 << false;
}

void TestReportScreen::headerBreakpoint()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    auto screen = open(&messages, QSize(width, 700));
    // Makes sure the header really has the width asked for; a minimum size that forced it wider
    // would put the test on the wrong side of the limit.
    QCOMPARE(screen->header()->width(), width);
    QCOMPARE(screen->header()->isCompact(), compact);
    QPushButton* csv = screen->header()->csvButton();
    QCOMPARE(csv->text(), compact ? QString() : QStringLiteral("CSV"));
    // The compact button has lost its text, so the tooltip must name it; with the text there, a
    // tooltip would only repeat it.
    QCOMPARE(csv->toolTip(), compact ? QStringLiteral("CSV") : QString());
    QCOMPARE(screen->header()->askAiButton()->toolTip(), compact ? l10n::tr().reportAskAi() : QString());
}

void TestReportScreen::railBreakpoint_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rail");
    QTest::newRow("759") << 759 << 62;
    QTest::newRow("760") << 760 << 208;
}

void TestReportScreen::railBreakpoint()
{
    QFETCH(int, width);
    QFETCH(int, rail);
    auto screen = open(&messages, QSize(width, 700));
    QTRY_COMPARE(screen->rail()->width(), rail);
    RailItem* item = screen->rail()->item(Category::Sms);
    // The wide rail needs no tooltip. The narrow one puts the category's name and its count there,
    // here 3 messages.
    QCOMPARE(item->toolTip().isEmpty(), rail == 208);
    if (rail == 62)
        QCOMPARE(item->toolTip(), l10n::tr().reportCatMessages() + QStringLiteral(" · 3"));
    // An empty category is dimmed and cannot be chosen.
    RailItem* calendar = screen->rail()->item(Category::Calendar);
    QVERIFY(!calendar->isEnabled());
    // Clicks on the disabled item all the same, to show that the category stays where it was.
    QTest::mouseClick(calendar, Qt::LeftButton);
    QCOMPARE(screen->state().filters.category, Category::Sms);
}

namespace {

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        // False lets the event go on to the widget, which must still paint as usual while it is
        // being counted.
        return false;
    }
};

}

void TestReportScreen::aSearchLeavesTheRailUnpaintedAndALanguageRelabelsIt()
{
    auto screen = open(&messages, QSize(1100, 700));
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    RailItem* item = screen->rail()->item(Category::Sms);
    PaintCount paints;
    item->installEventFilter(&paints);
    // The window settles first: no paint for a while.
    for (int round = 0; round < 20; ++round) {
        paints.count = 0;
        QTest::qWait(100);
        if (paints.count == 0)
            break;
    }
    // Fails here if the window was never quiet in 20 rounds of 100 ms. Without this, the zero
    // after the typing would prove nothing.
    QCOMPARE(paints.count, 0);
    screen->toolbar()->searchField()->setFocus();
    QTest::keyClicks(screen->toolbar()->searchField(), QStringLiteral("he"));
    // A widget's update() only queues a paint. The queue has to be worked off before the count can
    // show that the search caused none.
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    // Brings English back also when a check fails, since later tests compare English texts.
    const auto restore = qScopeGuard([] { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); });
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("de"))));
    screen->refresh();
    QCOMPARE(item->accessibleName(), l10n::tr().reportCatMessages());
    // The expected label comes from the same German texts, so this makes sure that it differs from
    // the English one and the item really was relabelled.
    QVERIFY(item->accessibleName() != QStringLiteral("Messages"));
    // Also shows that the counter works: the same filter that saw no paint during the search does
    // see the one for the new label.
    QTRY_VERIFY(paints.count > 0);
}

void TestReportScreen::emptyConversationCategoryDisablesActions()
{
    auto screen = open(&messages);
    ReportHeader* h = screen->header();
    QVERIFY(h->askAiButton()->isEnabled() && h->csvButton()->isEnabled() && h->mediaButton()->isEnabled());
    screen->toolbar()->searchField()->setFocus();
    QTest::keyClicks(screen->toolbar()->searchField(), QStringLiteral("zzz"));
    // Read straight after the typing, without a wait: the field must pass each key on to the state
    // at once.
    QCOMPARE(screen->state().filters.query, QStringLiteral("zzz"));
    QCOMPARE(screen->bodyName(), QStringLiteral("empty"));
    QVERIFY(!h->askAiButton()->isEnabled());
    QVERIFY(!h->csvButton()->isEnabled());
    QVERIFY(!h->pdfButton()->isEnabled());
    QVERIFY(!h->mediaButton()->isEnabled());
    // Stays on, because unlike the others it does not depend on what the current filters leave in
    // view.
    QVERIFY(h->evidenceButton()->isEnabled());
    QCOMPARE(screen->toolbar()->countLabel()->text(), l10n::tr().reportConversationCount(0));
}

void TestReportScreen::onlyEndDateShowsClearButton()
{
    auto screen = open(&messages);
    // Replaces the calendar dialog with one that answers at once, so the date is already in the
    // state when the click returns.
    screen->setDayPicker(
        [](QWidget*, const QString&, QDate, std::function<void(QDate)> picked) { picked(QDate(2024, 3, 1)); });
    ReportToolbar* bar = screen->toolbar();
    QVERIFY(bar->clearDatesButton()->isHidden());
    QTest::mouseClick(bar->toChip(), Qt::LeftButton);
    QCOMPARE(screen->state().filters.to, std::optional<QDate>(QDate(2024, 3, 1)));
    QVERIFY(!screen->state().filters.from);
    QVERIFY(!bar->clearDatesButton()->isHidden());
    QVERIFY(bar->toChip()->property("highlighted").toBool());
    QVERIFY(!bar->fromChip()->property("highlighted").toBool());
    QCOMPARE(bar->fromChip()->text(), l10n::tr().reportFromEmpty());
    // The end date takes in its whole day: the message of 1 March at 10:00 stays, those of 2 and 3
    // March go, and only the conversation with +1 is left.
    QCOMPARE(screen->toolbar()->countLabel()->text(), l10n::tr().reportConversationCount(1));
    QTest::mouseClick(bar->clearDatesButton(), Qt::LeftButton);
    QVERIFY(!screen->state().filters.to);
    QVERIFY(bar->clearDatesButton()->isHidden());
}

void TestReportScreen::toolbarFitsTheSmallestWindow_data()
{
    QTest::addColumn<QString>("lang");
    for (const char* lang : {"de", "en", "es", "fr", "it", "pt"})
        QTest::newRow(lang) << QString::fromLatin1(lang);
}

// In the smallest window (900 by 600, the sidebar beside the explorer) with both dates set, no
// control of the toolbar covers another, the chips show their dates whole and the field its hint.
void TestReportScreen::toolbarFitsTheSmallestWindow()
{
    QFETCH(QString, lang);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(lang)));
    Theme::instance().apply(Brightness::Light);  // the chips' padding and the field's, as the window has them
    // The screen alone is opened, at the width that remains for it beside the sidebar in a window
    // 900 wide.
    auto screen = open(&messages, QSize(900 - Sidebar::kWidth, 600));
    screen->setDayPicker([](QWidget*, const QString&, QDate initial, std::function<void(QDate)> picked) {
        picked(initial.isValid() && initial.month() > 6 ? QDate(2024, 12, 31) : QDate(2024, 1, 1));
    });
    ReportToolbar* bar = screen->toolbar();
    QTest::mouseClick(bar->fromChip(), Qt::LeftButton);
    screen->setDayPicker([](QWidget*, const QString&, QDate, std::function<void(QDate)> picked) { picked(QDate(2024, 12, 31)); });
    QTest::mouseClick(bar->toChip(), Qt::LeftButton);
    QCOMPARE(screen->state().filters.from, std::optional<QDate>(QDate(2024, 1, 1)));
    QCOMPARE(screen->state().filters.to, std::optional<QDate>(QDate(2024, 12, 31)));
    // The chips have just received longer texts; the layout must have taken them in before
    // positions are compared.
    QApplication::processEvents();
    QTRY_VERIFY(!bar->clearDatesButton()->isHidden());

    const QList<QWidget*> controls{bar->searchField(), bar->fromChip(), bar->toChip(), bar->clearDatesButton(), bar->countLabel()};
    // Checks that each control lies inside the bar, and compares it only with those after it, so
    // each pair is tested once and no control against itself.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect r = controls[i]->geometry();
        QVERIFY2(bar->rect().contains(r), qPrintable(controls[i]->objectName()));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!r.intersects(controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + QStringLiteral(" over ") + controls[j]->objectName()));
    }
    // A control narrower than its size hint would show its text cut, even though it covers no
    // neighbour.
    for (QWidget* w : {static_cast<QWidget*>(bar->fromChip()), static_cast<QWidget*>(bar->toChip()),
                       static_cast<QWidget*>(bar->countLabel())})
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
    QVERIFY(bar->toChip()->text().contains(QStringLiteral("2024")));
    // Paints the bar into a recorder of the texts drawn. A hint too long for its field would be
    // drawn shortened, and the whole text would then be missing from the list.
    test::TextRecorder drawn(bar->size());
    bar->render(&drawn);
    QVERIFY2(drawn.texts().contains(bar->searchField()->placeholderText()), qPrintable(drawn.texts().join(u'|')));
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
}

void TestReportScreen::kindBarChips()
{
    auto screen = open(&messages);
    auto labels = [&] {
        QStringList l;
        for (QPushButton* chip : screen->kindBar()->chips())
            l << chip->text();
        return l.join(QLatin1Char('|'));
    };
    // No voice message: no audio chip.
    QCOMPARE(labels(), QStringLiteral("All  3|Text  2|Videos  1"));
    // A start date later than every message empties the view. The chips of kinds that have none go
    // away, and only All remains, with 0.
    screen->update([](ReportScreenState& s) { s.pickFrom(QDate(2030, 1, 1)); });
    QCOMPARE(labels(), QStringLiteral("All  0"));
    screen->update([](ReportScreenState& s) { s.clearDates(); });
    // Index 2 is the Videos chip in the order checked above, so the dates must be cleared first to
    // bring it back.
    QTest::mouseClick(screen->kindBar()->chips()[2], Qt::LeftButton);
    QCOMPARE(screen->state().filters.kindFilter, QStringLiteral("video"));
    // Sms is already the current category. Choosing it again in the rail still sets the kind back
    // to all.
    QTest::mouseClick(screen->rail()->item(Category::Sms), Qt::LeftButton);
    QCOMPARE(screen->state().filters.kindFilter, QStringLiteral("all"));
}

void TestReportScreen::emptyStates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    // The sample has no voice message, so the audio kind alone leaves nothing to show.
    QTest::newRow("kind alone empties the list") << "audio" << "" << l10n::tr().reportEmptyCategory();
    QTest::newRow("a search empties it") << "all" << "nothing" << l10n::tr().reportNoResult();
}

void TestReportScreen::emptyStates()
{
    QFETCH(QString, kind);
    QFETCH(QString, query);
    QFETCH(QString, title);
    auto screen = open(&messages);
    screen->update([&](ReportScreenState& s) {
        s.chooseKind(kind);
        s.typeQuery(query);
    });
    QCOMPARE(screen->bodyName(), QStringLiteral("empty"));
    // The page tells the two causes apart: a search that finds nothing gets noResult, while a view
    // that is empty without one gets emptyCategory.
    auto* empty = screen->template findChild<EmptyState*>(query.isEmpty() ? QStringLiteral("emptyCategory") : QStringLiteral("noResult"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->titleLabel()->text(), title);
}

// A category whose read failed shows its failure and reason, also under a search; the others stay
// as they are.
void TestReportScreen::failedCategoryShowsItsReason_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("message");
    const auto& t = l10n::tr();
    // The codes in the errors are not shown here: the reason is worded from the exception that
    // came with them.
    QTest::newRow("past its budget") << int(Category::Calendar) << "" << "empty" << "categoryFailed"
                                     << t.reportCategoryFailedReason(t.reportQueryTooLong());
    QTest::newRow("under a search") << int(Category::Calendar) << "x" << "empty" << "categoryFailed"
                                    << t.reportCategoryFailedReason(t.reportQueryTooLong());
    QTest::newRow("its file missing") << int(Category::Photos) << "" << "empty" << "categoryFailed"
                                      << t.reportCategoryFailedReason(t.reportStoredFileMissing("Media/PhotoData/Photos.sqlite"));
    // This error has a code but no exception, so there is nothing to word a reason from and the
    // code itself is shown.
    QTest::newRow("a code without its error") << int(Category::Notes) << "" << "empty" << "categoryFailed"
                                              << t.reportCategoryFailedReason("sqlite 11");
    // Safari has no records but no error either, so it must get the ordinary empty page and not
    // the failure.
    QTest::newRow("an empty category read whole") << int(Category::Safari) << "" << "empty" << "emptyCategory" << QString();
    QTest::newRow("a read category") << int(Category::Sms) << "" << "messages" << QString() << QString();
}

void TestReportScreen::failedCategoryShowsItsReason()
{
    QFETCH(int, category);
    QFETCH(QString, query);
    QFETCH(QString, body);
    QFETCH(QString, view);
    QFETCH(QString, message);
    auto screen = open([] {
        BackupResult r = messages();
        // Calendar and Photos carry the exception that stopped them, Notes its code alone. The
        // messages were read, so the backup as a whole still opens.
        r.errors = {{Category::Calendar, "QueryTooLong", std::make_exception_ptr(QueryTooLong())},
                    {Category::Photos, "StoredFileMissing",
                     std::make_exception_ptr(StoredFileMissing("Media/PhotoData/Photos.sqlite"))},
                    {Category::Notes, "sqlite 11"}};
        return r;
    });
    screen->update([&](ReportScreenState& s) {
        s.setCategory(Category(category));
        s.typeQuery(query);
    });
    QCOMPARE(screen->bodyName(), body);
    // A category with records shows its messages and has no empty page to look for.
    if (view.isEmpty())
        return;
    auto* empty = screen->template findChild<EmptyState*>(view);
    QVERIFY(empty && empty->isVisible());
    if (view == QLatin1String("categoryFailed")) {
        QCOMPARE(empty->titleLabel()->text(), l10n::tr().reportCategoryFailed());
        QCOMPARE(empty->messageLabel()->text(), message);
    }
}

// A contact whose first name is millions of characters long: the conversation's tile, header and
// avatar lay out a cut of it, and the records copy only a cut; the contact keeps it whole.
void TestReportScreen::hugeNameIsCutBeforeLayout()
{
    QTemporaryDir dir;
    constexpr qsizetype kUnits = 2'000'000;
    test::BackupBuilder b(dir.path());
    test::addContactWithHugeName(b, kUnits, 3, 2);
    // Reads a backup folder through the real reader, because part of the cutting is done there.
    // The path is copied into the lambda, which the screen keeps and calls later.
    auto screen = open([path = dir.path()] { return readBackupData(path); });
    QVERIFY(screen->state().data);
    const BackupResult& r = screen->state().data->result;
    QCOMPARE(r.contacts.front().name.size(), kUnits + 7);  // first and last name
    // Messages and calls take the contact's name when the backup is read. Each would otherwise
    // hold its own copy of two million characters.
    QVERIFY(r.sms.front().name->size() <= kLineTextUnits);
    QVERIFY(r.calls.front().name->size() <= kLineTextUnits);

    QCOMPARE(screen->bodyName(), QStringLiteral("messages"));
    const QString tile = screen->convoList()->listModel()->index(0).data(Qt::DisplayRole).toString();
    QVERIFY(tile.startsWith(QStringLiteral("Élise Élise")));
    QVERIFY(tile.size() <= kLineTextUnits);
    QVERIFY(screen->threadPane()->titleLabel()->text().size() <= kLineTextUnits);
    // repaint() paints before it returns, so laying out the uncut name would take its time right
    // here. The three repaints cover the tile, the thread pane and the contact list.
    screen->convoList()->viewport()->repaint();
    screen->threadPane()->repaint();

    screen->update([](ReportScreenState& s) { s.setCategory(Category::Contacts); });
    QCOMPARE(screen->bodyName(), QStringLiteral("items"));
    screen->itemList()->repaint();
}

// Names and keys the reader hands on whole (a WhatsApp name, a conversation's key from the
// messages database) are cut as the conversation's tile and header lay them out.
void TestReportScreen::hugeTitlesTheReaderKeepsAreCutBeforeLayout_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("a WhatsApp name") << int(Category::Whatsapp);
    QTest::newRow("a messages key") << int(Category::Sms);
}

void TestReportScreen::hugeTitlesTheReaderKeepsAreCutBeforeLayout()
{
    QFETCH(int, category);
    // Six characters 400,000 times, 2.4 million in all, so an uncut text is far past the limit
    // wherever it turns up.
    const QString huge = QStringLiteral("Élise ").repeated(400'000);
    auto screen = open([&] {
        BackupResult r;
        // In WhatsApp the long text is the name and the chat's key stays short; for messages the
        // contact itself is the long text.
        if (Category(category) == Category::Whatsapp) {
            WhatsappRecord w;
            w.datetime = QStringLiteral("2024-03-01 10:00:00");
            w.chat = QStringLiteral("33612345678@s.whatsapp.net");
            w.text = QStringLiteral("hello");
            w.name = huge;
            r.whatsapp = {w};
        } else {
            r.sms = {sms("2024-03-01 10:00:00", huge, "hello")};
        }
        return r;
    });
    screen->update([&](ReportScreenState& s) { s.setCategory(Category(category)); });
    QCOMPARE(screen->bodyName(), QStringLiteral("messages"));
    // The start shows that the tile still has the name, the size below that it has only a cut of
    // it.
    const QString tile = screen->convoList()->listModel()->index(0).data(Qt::DisplayRole).toString();
    QVERIFY(tile.startsWith(QStringLiteral("Élise Élise")));
    QVERIFY(tile.size() <= kLineTextUnits);
    QVERIFY(screen->threadPane()->titleLabel()->text().size() <= kLineTextUnits);
    QVERIFY(screen->threadPane()->subtitleLabel()->text().size() <= 2 * kLineTextUnits);
    screen->convoList()->viewport()->repaint();
    screen->threadPane()->repaint();
}

void TestReportScreen::itemListLimit_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("rows");
    QTest::newRow("5000") << 5000 << 5000;
    // The row count equals the number of records only by chance: these are the 5,000 items that
    // fit and one row with the notice, so one record is not listed.
    QTest::newRow("5001") << 5001 << 5001;
}

void TestReportScreen::itemListLimit()
{
    QFETCH(int, records);
    QFETCH(int, rows);
    auto screen = open([records] {
        BackupResult r;
        for (int i = 0; i < records; ++i)
            r.safari.push_back(SafariRecord{"2024-01-01 10:00:00", QStringLiteral("Page %1").arg(i), "https://x"});
        return r;
    });
    // Safari is the only category with records, so the screen opens there without being told to.
    QCOMPARE(screen->state().filters.category, Category::Safari);
    QCOMPARE(screen->bodyName(), QStringLiteral("items"));
    ItemListModel* model = screen->itemList()->listModel();
    QCOMPARE(model->rowCount(), rows);
    const QModelIndex last = model->index(rows - 1);
    // With exactly 5,000 records nothing is left out, so the last row must be an ordinary item.
    QCOMPARE(last.data(ItemListModel::NoticeRole).toBool(), records > 5000);
    if (records > 5000)
        QCOMPARE(last.data().toString(), QStringLiteral("Showing the first 5,000 of 5,001 items. Narrow it down with search or dates."));
}

void TestReportScreen::cards_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("leading");
    // Without a name the number is the card's title. With one, as in the next row, the name takes
    // its place and the number moves to the front of the detail line.
    QTest::newRow("missed call without a name")
        << 0 << "+33 6 11" << "Missed · Mar 5, 2024 · 09:30" << int(ItemCard::Leading::MissedCall);
    QTest::newRow("outgoing call with a name")
        << 1 << "Zoé" << "+33 6 22 · Outgoing · Mar 5, 2024 · 10:00" << int(ItemCard::Leading::OutgoingCall);
    QTest::newRow("contact without a name") << 2 << "(no name)" << "06 12" << int(ItemCard::Leading::Avatar);
    // The event has no date, so the detail holds just its place and calendar, with no empty part
    // or stray dot before them.
    QTest::newRow("undated event") << 3 << "Dentist" << "Paris · Home" << int(ItemCard::Leading::Calendar);
    QTest::newRow("untitled note") << 4 << "(untitled)" << "Mar 5, 2024 · 08:00" << int(ItemCard::Leading::Notes);
    QTest::newRow("page without a title") << 5 << "https://a.b" << "Mar 5, 2024 · 08:00" << int(ItemCard::Leading::Safari);
}

void TestReportScreen::cards()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(int, leading);
    BackupResult r;
    r.calls = {CallRecord{"2024-03-05 09:30:00", CallDirection::Missed, "+33 6 11", "0:00", {}},
               CallRecord{"2024-03-05 10:00:00", CallDirection::Outgoing, "+33 6 22", "1:02", QStringLiteral("Zoé")}};
    // The record holds the reader's placeholder for a missing name; the card must put the
    // interface's own words in its place.
    r.contacts = {ContactRecord{words::noName, "06 12", ""}};
    r.calendar = {CalendarRecord{"", "Dentist", "Paris", "Home"}};
    r.notes = {NoteRecord{"2024-03-05 08:00:00", words::noTitle, "body"}};
    // The page has an empty title, so its address becomes the title and the detail has only the
    // date.
    r.safari = {SafariRecord{"2024-03-05 08:00:00", "", "https://a.b"}};
    auto data = prepareBackup(std::move(r));
    // Must follow the order of the which column. Calls are prepared newest first, so the missed
    // call of 09:30, given first, is row 1 and the outgoing one of 10:00 is row 0.
    const ItemRow* rows[] = {&data->itemSet(Category::Calls)->rows[1], &data->itemSet(Category::Calls)->rows[0],
                             &data->itemSet(Category::Contacts)->rows[0], &data->itemSet(Category::Calendar)->rows[0],
                             &data->itemSet(Category::Notes)->rows[0], &data->itemSet(Category::Safari)->rows[0]};
    const ItemCard card = itemCard(data->result, *rows[which]);
    QCOMPARE(card.title, title);
    QCOMPARE(card.detail, detail);
    QCOMPARE(int(card.leading), leading);
    // The placeholder is not a person's name. Without this rule the avatar would show letters
    // taken from it.
    if (card.leading == ItemCard::Leading::Avatar)
        QCOMPARE(initials(card.avatarName), QString());
    if (card.leading == ItemCard::Leading::Calendar)
        QVERIFY(!card.day);
}

// A card's line set from several values reads in the interface's order even when its first value
// is written right to left: each value is an isolate, the line runs left to right.
void TestReportScreen::cardPartsKeepTheirOrder()
{
    BackupResult r;
    r.calendar = {CalendarRecord{"", "Rendez-vous", QStringLiteral("الرياض"), "Home 2"},
                  CalendarRecord{"", "Dentist", "Paris", "Home"}};
    auto data = prepareBackup(std::move(r));
    const ItemCard arabic = itemCard(data->result, data->itemSet(Category::Calendar)->rows[0]);
    // U+2068 opens an isolate and U+2069 closes it. Only the Arabic value gets them here; Home 2
    // stays bare.
    QCOMPARE(arabic.detail, QStringLiteral("\u2068الرياض\u2069 · Home 2"));
    // Letters inside an isolate do not count for the direction of the line, so the first one that
    // does is the H of Home.
    QVERIFY(!arabic.detail.isRightToLeft());
    // Values of left-to-right scripts alone are set as they are.
    QCOMPARE(itemCard(data->result, data->itemSet(Category::Calendar)->rows[1]).detail, QStringLiteral("Paris · Home"));
}

void TestReportScreen::textHelpers()
{
    struct Case {
        QString name, initials;
    };
    // Only the first two words count, and a hyphen does not part them: jean-pierre Roux gives JR.
    // Words that do not start with a letter are passed over, so a phone number gives nothing and 1
    // Zoé gives Z.
    for (const Case& c : {Case{"Marie Anne Curie Sklodowska", "MA"}, Case{"jean-pierre Roux", "JR"},
                          Case{"élise", "É"}, Case{"+33 6 12 - 34", ""}, Case{"  ", ""}, Case{"1 Zoé", "Z"}})
        QCOMPARE(initials(c.name), c.initials);

    // A fixed present, so the results do not depend on the day of the run. The same day gives the
    // time, the same year month and day, an earlier year the full date, and no date an empty text.
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
    QCOMPARE(shortWhen(now, QDateTime(QDate(2024, 6, 15), QTime(8, 5))), QStringLiteral("08:05"));
    QCOMPARE(shortWhen(now, QDateTime(QDate(2024, 2, 3), QTime(8, 5))), QStringLiteral("2/3"));
    QCOMPARE(shortWhen(now, QDateTime(QDate(2023, 12, 31), QTime(8, 5))), QStringLiteral("12/31/2023"));
    QCOMPARE(shortWhen(now, std::nullopt), QString());
    QCOMPARE(monthAbbrev(QDate(2024, 9, 1)), QStringLiteral("SEP"));
    QCOMPARE(mmss(75.4), QStringLiteral("1:15"));
    // Rounds to whole seconds before it splits off the minutes: 59.6 becomes 60 and so 1:00, where
    // splitting first would give 0:60.
    QCOMPARE(mmss(59.6), QStringLiteral("1:00"));

    BackupResult r;
    // A sent voice message whose text is the stored placeholder. The tile must word it in the
    // interface's language and put You: before it.
    r.sms = {sms("2024-01-01 10:00:00", "+1", words::voiceMessage, true, {MediaItem{MediaKind::Audio, "/a", "caf", "a.caf", {}}})};
    auto data = prepareBackup(std::move(r));
    // The model gets a plain pointer; data keeps the ownership and has to stay alive as long as
    // the model is used.
    ReportModel model(data.get());
    QCOMPARE(ConvoTileDelegate::lastLine(*model.convos(ReportFilters{}).front()), QStringLiteral("You: Voice message"));
}

void TestReportScreen::searchFieldFollowsTheState()
{
    auto screen = open(&messages);
    QLineEdit* field = screen->toolbar()->searchField();
    // Only hello contains these letters, so the conversation with +1 stays and the one with +2
    // goes.
    QTest::keyClicks(field, QStringLiteral("hel"));
    QCOMPARE(screen->convoList()->listModel()->rowCount(), 1);
    QVERIFY(screen->toolbar()->clearSearchAction()->isVisible());
    // Clearing must empty the field and the state together; if one kept the old search, the list
    // and the field would disagree.
    screen->toolbar()->clearSearchAction()->trigger();
    QCOMPARE(field->text(), QString());
    QCOMPARE(screen->state().filters.query, QString());
    QCOMPARE(screen->convoList()->listModel()->rowCount(), 2);
    QCOMPARE(field->placeholderText(), QStringLiteral("Search messages…"));
}

QTEST_MAIN(TestReportScreen)
#include "tst_report_screen.moc"
