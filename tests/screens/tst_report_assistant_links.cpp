/*
 * Runs the explorer and the assistant's dialogs together on one surface and checks what passes
 * between them. A request signal from the screen goes through ReportLinks, which opens a dialog on
 * the OverlayHost fed with the conversation and filters on show; in the other direction
 * showInThread rewrites the screen's filters to reach a cited day. The tests share a single
 * screen, loaded once in initTestCase, so cleanup has to bring overlays and filters back to a
 * known state between them.
 */
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "services/ProcessServices.h"
#include "screens/ReportScreen.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/ReportLinks.h"
#include "screens/assistant/HistoryDialog.h"
#include "support/ReportLoaderDouble.h"
#include "telemetry/Telemetry.h"
#include "theme/Theme.h"
#include "widgets/Formatters.h"
#include "widgets/OverlayHost.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;
using namespace tw::assistant;

// QtTest stores data columns by metatype, and this lets addColumn and QFETCH carry the filter
// struct.
Q_DECLARE_METATYPE(tw::report::ReportFilters)

namespace {

// Goes through the application's own formatter, so the expected strings follow its date format
// instead of fixing one here.
QString day(int y, int m, int d)
{
    return fmtDayShort(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

BackupResult backup()
{
    // Two of the three messages contain "pomme" ("une pomme", "deux pommes"), the count the search
    // test expects. The single WhatsApp record lies on another day and lacks that word.
    BackupResult r;
    r.sms = {test::smsFrom("2024-03-01 10:00:00", "+1", "une pomme"), test::smsFrom("2024-03-02 10:00:00", "+1", "une poire", true),
             test::smsFrom("2024-03-03 10:00:00", "+1", "deux pommes")};
    WhatsappRecord w;
    w.datetime = QStringLiteral("2024-04-04 09:30:00");
    w.direction = MessageDirection::Received;
    w.chat = QStringLiteral("ana@s.whatsapp.net");
    w.text = QStringLiteral("salut");
    r.whatsapp = {w};
    return r;
}

// Gives null both when no overlay is open and when the top one holds another type of content, so
// one QVERIFY on the result covers the two cases.
template <class T>
T* topDialog(OverlayHost& host)
{
    return host.top() ? qobject_cast<T*>(host.top()->content()) : nullptr;
}

}

// The explorer opens the assistant on what its thread shows, and the dialogs show places back in it.
class TestReportAssistantLinks : public QObject {
    Q_OBJECT
private:
    // Declared before the surface, so it is destroyed after it: the folder holding the preferences
    // outlives the widgets.
    QTemporaryDir _prefs;
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _host = nullptr;
    ReportScreen* _screen = nullptr;

private slots:
    void initTestCase()
    {
        ProcessServices::reset({.preferenceFile = _prefs.filePath(QStringLiteral("prefs.json"))});
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        QVERIFY(AssistantService::giveConsent());
        _surface = std::make_unique<QWidget>();
        _surface->resize(1200, 800);
        _host = new OverlayHost(_surface.get());
        _screen = new ReportScreen(QStringLiteral("/b"), QStringLiteral("iPhone"), [] {}, test::loaderOf(backup));
        (new QVBoxLayout(_surface.get()))->addWidget(_screen);
        ReportLinks::attach(_screen);
        _surface->show();
        // The spy is attached after show(), so the load must report from the event loop that
        // wait() runs. Every later test relies on this load having finished.
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait(5000));
    }

    void cleanup()
    {
        // Without this a dialog left by one test would break the depth of 0 that
        // noShownMessageOpensNothing expects, and an old query would narrow the next test's
        // thread.
        _host->closeDownTo(0);
        _screen->update([](ReportScreenState& s) { s.showUnfiltered(Category::Sms); });
    }

    void filtersInWords_data()
    {
        QTest::addColumn<report::ReportFilters>("filters");
        QTest::addColumn<QString>("expected");
        const auto& t = l10n::tr();
        report::ReportFilters none;
        QTest::newRow("none") << none << QString();
        report::ReportFilters dayAudio;
        // Equal bounds are worded as a single day, not as a range from a day to itself.
        dayAudio.from = dayAudio.to = QDate(2024, 3, 5);
        dayAudio.kindFilter = QStringLiteral("audio");
        QTest::newRow("one day and a kind") << dayAudio << t.reportFilterDay(day(2024, 3, 5)) + " · " + t.reportFilterKind("audio");
        report::ReportFilters range;
        range.from = QDate(2024, 3, 1);
        range.to = QDate(2024, 3, 9);
        // The capital and the trailing space are deliberate: the wording must quote the query as
        // typed.
        range.query = QStringLiteral("Pomme ");
        QTest::newRow("range and search") << range << t.reportFilterRange(day(2024, 3, 1), day(2024, 3, 9)) + " · " + t.reportFilterSearch("Pomme ");
        report::ReportFilters from;
        from.from = QDate(2024, 3, 1);
        QTest::newRow("from") << from << t.reportFilterFrom(day(2024, 3, 1));
        report::ReportFilters until;
        until.to = QDate(2024, 3, 9);
        QTest::newRow("until") << until << t.reportFilterUntil(day(2024, 3, 9));
    }

    void filtersInWords()
    {
        QFETCH(report::ReportFilters, filters);
        QFETCH(QString, expected);
        QCOMPARE(ReportLinks::aiFilters(filters), expected);
    }

    void theAssistantGetsOnlyTheSearchedMessages()
    {
        _screen->update([](ReportScreenState& s) { s.typeQuery(QStringLiteral("pomme")); });
        // The empty question is what makes autoAsk false below: the dialog opens on the messages
        // without asking anything.
        emit _screen->assistantRequested(QString());
        auto* dialog = topDialog<AssistantDialog>(*_host);
        QVERIFY(dialog);
        QCOMPARE(dialog->inputs().total, 2);
        QCOMPARE(dialog->inputs().convoKey, QStringLiteral("+1"));
        QCOMPARE(dialog->inputs().kind, QStringLiteral("sms"));
        QVERIFY(dialog->inputs().filtersText.endsWith(l10n::tr().reportFilterSearch(QStringLiteral("pomme"))));
        QVERIFY(!dialog->inputs().autoAsk);
    }

    void noShownMessageOpensNothing()
    {
        _screen->update([](ReportScreenState& s) { s.typeQuery(QStringLiteral("kiwi")); });
        emit _screen->assistantRequested(QStringLiteral("Q"));
        QCOMPARE(_host->depth(), 0);
    }

    void aWhatsappCitationSwitchesTheCategory()
    {
        // Both filters would hide the cited message "salut", so showInThread has to drop them as
        // well as change the category.
        _screen->update([](ReportScreenState& s) {
            s.chooseKind(QStringLiteral("text"));
            s.typeQuery(QStringLiteral("pomme"));
        });
        emit _screen->aiHistoryRequested();
        QVERIFY(topDialog<HistoryDialog>(*_host));
        ReportLinks::showInThread(_screen, QStringLiteral("whatsapp"), QStringLiteral("ana@s.whatsapp.net"), QDate(2024, 4, 4));
        // Bound after showInThread has run, so the checks below read the filters it left.
        const report::ReportFilters& f = _screen->state().filters;
        QCOMPARE(f.category, Category::Whatsapp);
        QCOMPARE(f.kindFilter, QStringLiteral("all"));
        QCOMPARE(f.from, std::optional<QDate>(QDate(2024, 4, 4)));
        QCOMPARE(f.to, f.from);
        QVERIFY(f.query.isEmpty());
        QCOMPARE(_screen->state().openConvo()->key, QStringLiteral("ana@s.whatsapp.net"));
    }
};

QTEST_MAIN(TestReportAssistantLinks)
#include "tst_report_assistant_links.moc"
