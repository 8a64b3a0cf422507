/*
 * Runs the assistant's dialogs in one shown window against a local HTTP double and the stored
 * history, and checks what they show, send and save. The window and its overlay host last for the
 * whole run, while init gives each test a new server double and an empty history, and cleanup lets
 * held jobs finish before it takes the services away. A test builds its inputs, opens a dialog,
 * waits for its answered signal or for settled(), then reads its turns and views. The hold
 * functions put a semaphore into the inputs made after them, so they have to be called before the
 * dialog is opened.
 */
#include "platform/BackgroundPool.h"
#include "assistant/AiHistory.h"
#include "assistant/HistoryQueue.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "net/ServerPost.h"
#include "services/ProcessServices.h"
#include "screens/assistant/AnswerView.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/CitationDialog.h"
#include "screens/assistant/ConsentDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/assistant/TurnView.h"
#include "support/HttpDouble.h"
#include "support/KeyboardWalk.h"
#include "widgets/KeyboardFocus.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>
#include <QScopeGuard>
#include <QThreadPool>
#include <QLayout>
#include <QtTest>

using namespace tw;
using namespace tw::assistant;

namespace {

// The history calls in this file use this one path, so the clear in init removes whatever an
// earlier test stored.
const QString kBackup = QStringLiteral("/backups/00008110-ABC");
const QString kKey = QStringLiteral("+33612345678");

// Messages 1 and 2 are of 5 March and message 3 is of 6 March, so the day a citation leads to
// tells which message it was taken from. The sent message names Marie in its text, so a check that
// "Marie" is not sent covers message texts as well as sender names.
std::vector<ExcerptMessage> conversation()
{
    return {
        {QStringLiteral("2024-03-05 14:20:00"), MessageDirection::Received, kKey, QStringLiteral("Marie Dupont"), QStringLiteral("Tu me dois 40 €")},
        {QStringLiteral("2024-03-05 14:22:00"), MessageDirection::Sent, kKey, {}, QStringLiteral("Oui Marie, demain")},
        {QStringLiteral("2024-03-06 09:00:00"), MessageDirection::Received, kKey, QStringLiteral("Marie Dupont"), QStringLiteral("Merci")},
    };
}

// The answer is made from the question: stored("1", kKey, "old") answers "A old", so a test can
// tell which turn got which answer. The fixed scope is what the turn's meta line must end with.
AiHistoryEntry stored(const QString& id, const QString& key, const QString& question)
{
    AiHistoryEntry e = AiHistoryEntry::stampedNow();
    e.id = id;
    e.convoKey = key;
    e.convoTitle = QStringLiteral("T");
    e.question = question;
    e.answer = QStringLiteral("A ") + question;
    e.scope = QStringLiteral("2 messages analyzed");
    return e;
}

// Keeps the order of the turns, so that one comparison checks which turns there are and how they
// are sorted.
QStringList questions(const std::vector<Turn>& turns)
{
    QStringList out;
    for (const Turn& turn : turns)
        out << turn.question;
    return out;
}

// One call of showInThread. The depth of the overlay host is taken during the call, which proves
// that the dialogs were closed before the thread was shown and not just some time later.
struct Shown {
    QString category, key;
    std::optional<QDate> day;
    int depthAtCall = -1;
};

// Gives nullptr both when no overlay is open and when the top one holds another type, so a check
// on the result also checks which dialog is on top.
template <class T>
T* topDialog(OverlayHost& host)
{
    return host.top() ? qobject_cast<T*>(host.top()->content()) : nullptr;
}

}

class TestAssistantDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _host = nullptr;
    SnackBarHost* _snacks = nullptr;
    // Replaced before each test, so its count of requests and connections starts at zero and a
    // test can compare it with exact numbers.
    std::unique_ptr<test::HttpDouble> _server;
    // Kept for the whole run, so the consent given in one test is still in prefs.json for the next
    // ones. A test that needs the consent not yet given takes another file name.
    QTemporaryDir _prefs;
    std::vector<Shown> _shown;
    // Null unless a test holds the reads. It is shared because the hook given to a dialog keeps
    // its own reference: a job still queued finds its semaphore even after cleanup has reset this
    // member.
    std::shared_ptr<QSemaphore> _readGate;
    std::shared_ptr<QSemaphore> _writeGate;
    // The thread each answer of the dialogs opened after holdHistoryWrites was saved on.
    std::shared_ptr<std::vector<QThread*>> _writers = std::make_shared<std::vector<QThread*>>();

    // History reads of the dialogs opened after this wait until its semaphore is released.
    void holdHistoryReads()
    {
        // The new semaphore starts with no permits, and each held read takes one. Two dialogs
        // opened under the same gate therefore need two releases.
        _readGate = std::make_shared<QSemaphore>();
    }

    // Saves of the answers of the dialogs opened after this wait, before their file replaces the
    // old one, until its semaphore is released.
    void holdHistoryWrites()
    {
        _writeGate = std::make_shared<QSemaphore>();
    }

    // Waits for the history's jobs queued so far (waiting for a future would run its job at once).
    static void drainHistoryQueue()
    {
        // The marker job is queued behind the earlier ones, so its release means that they have
        // run. The calling thread blocks without handling events: a job still held at a gate must
        // be freed first, and results posted to the window are not delivered yet when this
        // returns.
        auto done = std::make_shared<QSemaphore>();
        HistoryQueue::run([done] { done->release(); });
        done->acquire();
    }

    // Describes one conversation of kind sms with a filter set. With autoAsk the dialog asks that
    // question itself when it opens; without it, it waits for the user.
    AssistantInputs inputs(std::optional<QString> autoAsk = std::nullopt)
    {
        AssistantInputs in;
        in.backupPath = kBackup;
        in.kind = QStringLiteral("sms");
        in.convoKey = kKey;
        in.convoTitle = QStringLiteral("Marie Dupont");
        in.payload = AssistantService::prepare(conversation(), kKey, in.convoTitle);
        // The same number as conversation() returns. Together with the filter text it matches the
        // scope expected in a saved answer: "3 messages analyzed · Search: demain".
        in.total = 3;
        in.filtersText = QStringLiteral("Search: demain");
        in.showInThread = [this](const QString& c, const QString& k, const std::optional<QDate>& d) {
            _shown.push_back({c, k, d, _host->depth()});
        };
        in.autoAsk = std::move(autoAsk);
        // The hook is set only if the gate exists at this moment, and it holds the semaphore by
        // value. A gate made after this call has no effect on these inputs.
        if (_readGate)
            in.beforeHistoryRead = [gate = _readGate] { gate->acquire(); };
        if (_writeGate)
            in.beforeHistoryWrite = [gate = _writeGate, writers = _writers] {
                // Noted before the wait, so a test can see which thread does the save while the
                // save is still held.
                writers->push_back(QThread::currentThread());
                // Bounded, so that a save made on the window's thread fails the test rather than hangs it.
                gate->tryAcquire(1, 5000);
            };
        return in;
    }

    // Stores `count` questions of the conversation, Q0 oldest, each with the same long answer, given.
    static QString storeLongAnswers(int count)
    {
        // The line is 57 characters long, so ten give 570 and the loop stops after eleven, at 627
        // characters. Eleven lines per answer make a few dozen turns much higher than the view.
        QString answer;
        while (answer.size() < 600)
            answer += QStringLiteral("Marie viendra samedi, avec les enfants, vers dix heures.\n");
        for (int i = 0; i < count; ++i) {
            AiHistoryEntry e = stored(QString::number(i), kKey, QStringLiteral("Q%1").arg(i));
            // Entries made in quick succession can carry the same time. Adding the index keeps
            // them apart and in order: with the same stamp t, the first three get t, t+1 and t+2.
            // The id is taken from the changed value, so it differs too.
            e.atUs += i;
            e.id = QString::number(e.atUs);
            e.answer = answer;
            AiHistory::add(kBackup, e);
        }
        return answer;
    }

    // Preferences in prefs.json, the server, and English.
    void useServer(const QString& base) const
    {
        // Starts the services again on the same preference file, so stored preferences survive
        // while the server address changes. An empty base stands for having no server. The English
        // texts are set here because several tests compare literal English, such as the scope of
        // an answer.
        ProcessServices::reset({.preferenceFile = _prefs.filePath(QStringLiteral("prefs.json")), .serverBase = base});
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }

private slots:
    void initTestCase()
    {
        Theme::instance().apply(Brightness::Light);
        _surface = std::make_unique<QWidget>();
        _surface->resize(1100, 720);
        _host = new OverlayHost(_surface.get());
        _snacks = new SnackBarHost(_host, 60'000);
        // Shown before the tests run, because a widget counts as visible only when its ancestors
        // are, and several tests ask isVisible() of a turn's view.
        _surface->show();
    }

    void init()
    {
        // The double has to exist before useServer, which takes its address. The history can be
        // cleared from this thread because the cleanup of the test before has already waited for
        // the queue.
        _server = std::make_unique<test::HttpDouble>();
        useServer(_server->baseUrl());
        AiHistory::clear(kBackup);
        _shown.clear();
    }

    void cleanup()
    {
        // Freed before anything is waited for: a held read waits without limit, and
        // drainHistoryQueue would stand behind it for good. A test opens two dialogs at most, so
        // 100 permits are more than enough. The same goes for the saves, although their wait ends
        // by itself.
        if (_readGate)
            _readGate->release(100);
        if (_writeGate)
            _writeGate->release(100);
        platform::backgroundPool().waitForDone();
        drainHistoryQueue();
        _readGate.reset();
        _writeGate.reset();
        _writers->clear();
        // A message may outlast the test that caused it, and the snack bar host is shared, so it
        // is taken down before the next test reads its text.
        _snacks->dismiss();
        _host->closeDownTo(0);
        // A post can still be running when its dialog is closed. Events are handled here until
        // none is left, so that the services are not reset, nor the server double replaced, under
        // a running one.
        QTRY_COMPARE(net::runningPosts(), 0);
        ProcessServices::reset();
    }

    // Relies on being the first test: Qt Test runs the slots in the order they are declared, and
    // prefs.json keeps the consent accepted here for the rest of the run. A refusal stores
    // nothing, so the second call has to ask again.
    void consentIsAskedUntilGiven()
    {
        QVERIFY(!AssistantService::hasConsent());
        std::optional<bool> result;
        ensureAiConsent(_surface.get(), [&](bool ok) { result = ok; });
        auto* consent = topDialog<ConsentDialog>(*_host);
        QVERIFY(consent);
        consent->cancelButton()->click();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
        QVERIFY(!AssistantService::hasConsent());

        result.reset();
        ensureAiConsent(_surface.get(), [&](bool ok) { result = ok; });
        topDialog<ConsentDialog>(*_host)->acceptButton()->click();
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QVERIFY(AssistantService::hasConsent());

        result.reset();
        ensureAiConsent(_surface.get(), [&](bool ok) { result = ok; });
        // Compared without waiting: once the consent is given, the callback runs inside the call
        // and no dialog is opened.
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(_host->depth(), 0);
    }

    // The consent's buttons and the assistant's controls by keyboard: Return presses, Tab shows its
    // mark on every stop, the focus comes back to History when the history closes.
    void theDialogsByKeyboard()
    {
        trackKeyboardFocus();
        // Consent not given yet.
        ProcessServices::reset({.preferenceFile = _prefs.filePath(QStringLiteral("keyboard.json")), .serverBase = _server->baseUrl()});
        _surface->activateWindow();
        // Key presses go to QApplication::focusWidget(), which is null as long as no window of the
        // application is active.
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        std::optional<bool> result;
        ensureAiConsent(_surface.get(), [&](bool ok) { result = ok; });
        auto* consent = topDialog<ConsentDialog>(*_host);
        QVERIFY(consent);
        consent->acceptButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(consent->acceptButton(), Qt::Key_Return);
        QTRY_COMPARE(result, std::optional<bool>(true));

        auto* dialog = AssistantDialog::open(_host, inputs());
        QTRY_VERIFY(!dialog->chips().empty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
        // Only membership is checked on these stops, since more buttons than the four named may be
        // reached. Their order is the matter of tabFollowsTheDialogAndShowsTheTurnItReaches.
        const QList<QWidget*> stops = test::tabWalk();
        for (QWidget* w : {static_cast<QWidget*>(dialog->historyButton()), static_cast<QWidget*>(dialog->closeButton()),
                           static_cast<QWidget*>(dialog->chips().front()), static_cast<QWidget*>(dialog->askButton())})
            QVERIFY(stops.contains(w));
        for (QWidget* w : stops) {
            if (!qobject_cast<QAbstractButton*>(w))
                continue;
            // Takes the button's picture with the focus, moves the focus to History and compares
            // it with the picture without. History is where the focus is parked, so its own two
            // pictures would both show the mark and it is left out of the comparison.
            w->setFocus(Qt::TabFocusReason);
            const QImage focused = test::look(w);
            dialog->historyButton()->setFocus(Qt::TabFocusReason);
            if (w != dialog->historyButton())
                QVERIFY2(test::markPixels(test::look(w), focused) > 20, qPrintable(w->objectName()));
        }
        dialog->historyButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->historyButton(), Qt::Key_Return);
        // The assistant is the first overlay and the history the second. Escape must close the top
        // one alone, which leaves a depth of 1.
        QCOMPARE(_host->depth(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(_host->depth(), 1);
        QCOMPARE(QApplication::focusWidget(), dialog->historyButton());
        QTest::keyClick(dialog->historyButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());
        QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
        QTRY_COMPARE(_host->depth(), 0);
    }

    void anAnswerIsShownAndStoredWithRealNames()
    {
        auto* dialog = AssistantDialog::open(_host, inputs());
        QVERIFY(dialog->welcome());
        // A question made of blanks is dropped before a turn is made. The blanks around a real one
        // are cut off, as the stored question shows further down.
        dialog->ask(QStringLiteral("   "));
        QVERIFY(dialog->turns().empty());
        dialog->ask(QStringLiteral("  Que doit Marie ?  "));
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->askButton()->isEnabled() && !dialog->input()->isEnabled());
        dialog->ask(QStringLiteral("second"));  // refused while the first waits
        QCOMPARE(dialog->turns().size(), std::size_t(1));
        QVERIFY(!dialog->welcome());

        // The spy can be made after ask(): the answer is delivered by the event loop, which does
        // not run again before wait().
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        QVERIFY(!dialog->busy());
        // One request, so the question refused while busy sent nothing. Its body has "Personne A"
        // where the conversation has the name, and the answer on screen and in the history has the
        // real name again.
        QCOMPARE(_server->requests().size(), 1);
        const QByteArray body = _server->requests().constFirst().body;
        QVERIFY(!body.contains("Marie"));
        QVERIFY(body.contains("Personne A"));

        TurnView* view = dialog->turnViews().back();
        QCOMPARE(view->state(), QStringLiteral("answer"));
        QVERIFY(view->answerView()->document()->toPlainText().contains(QStringLiteral("Marie Dupont a écrit")));

        // The answer is shown before its save has ended, so reading the history right after the
        // signal could find it empty.
        QTRY_VERIFY(!dialog->saving());
        const auto history = AiHistory::load(kBackup);
        QCOMPARE(history.size(), std::size_t(1));
        const AiHistoryEntry& e = history.front();
        QCOMPARE(e.question, QStringLiteral("Que doit Marie ?"));
        QVERIFY(e.answer.contains(QStringLiteral("Marie Dupont a écrit")));
        QCOMPARE(e.scope, QStringLiteral("3 messages analyzed · Search: demain"));
        QCOMPARE(e.cat, QStringLiteral("sms"));
        QCOMPARE(e.convoKey, kKey);
        QCOMPARE(e.cited.size(), std::size_t(3));
        QCOMPARE(e.cited.front().second.text.value_or(QString()), QStringLiteral("Tu me dois 40 €"));
    }

    void aCitationShowsItsDayAfterClosingEveryDialog()
    {
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Quand ?")));
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        AnswerView* answer = dialog->turnViews().back()->answerView();
        // Clicking a number that has no message opens nothing: the assistant stays the only
        // overlay.
        answer->clickCitation(1003);  // cited by the answer but not in the excerpt
        QCOMPARE(_host->depth(), 1);
        answer->clickCitation(3);
        auto* citation = topDialog<CitationDialog>(*_host);
        QVERIFY(citation);
        // Message 3 is shown with the two before it; the excerpt has none after it.
        QCOMPARE(citation->shown(), (std::vector<int>{1, 2, 3}));
        QVERIFY(citation->showDayButton());
        citation->showDayButton()->click();
        QCOMPARE(_host->depth(), 0);
        QCOMPARE(_shown.size(), std::size_t(1));
        QCOMPARE(_shown[0].category, QStringLiteral("sms"));
        QCOMPARE(_shown[0].key, kKey);
        // The first message shown is of 5 March. The 6th proves that the day comes from the
        // citation clicked and not from the start of the list.
        QCOMPARE(_shown[0].day, std::optional<QDate>(QDate(2024, 3, 6)));
        QCOMPARE(_shown[0].depthAtCall, 0);
    }

    void closingDropsALateAnswer()
    {
        _server->enqueue("/api/ai", test::HttpBehaviour::reply(200, R"({"answer":"late"})", 400));
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Q")));
        QPointer<AssistantDialog> guard(dialog);
        // Closing before the request has reached the server would test another case. The reply is
        // held back, so from here on the dialog closes while its answer is on the way.
        QTRY_COMPARE(_server->requests().size(), 1);
        dialog->closeButton()->click();
        QCOMPARE(_host->depth(), 0);
        // The overlay is gone at once, but the dialog object is deleted later, when events are
        // handled. The pointer turns null by itself then.
        QTRY_VERIFY(!guard);
        // Longer than the delay of 400 given to the reply, so an answer that was still going to be
        // saved would be in the history by now.
        QTest::qWait(700);
        QVERIFY(AiHistory::load(kBackup).empty());
    }

    void withoutServerTheErrorIsShownAndNothingSent()
    {
        // The double goes on running, so connections() would show an attempt to reach it. The
        // failure arrives through the same answered signal as a reply does.
        useServer(QString());
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Q")));
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        QCOMPARE(dialog->turnViews().back()->state(), QStringLiteral("error"));
        QCOMPARE(dialog->turnViews().back()->errorText(), l10n::tr().assistantErrorNetwork());
        QCOMPARE(_server->connections(), 0);
        QVERIFY(AiHistory::load(kBackup).empty());
        QVERIFY(!dialog->busy());
        dialog->ask(QStringLiteral("Q"));  // the same question can be asked again
        // The failed turn stays in the list and the repeated question becomes a second one.
        QCOMPARE(dialog->turns().size(), std::size_t(2));
    }

    // What came from the server is no reply: the turn shows a failure that says so, never an empty
    // answer, and nothing goes into the history.
    void aReplyThatCannotBeReadIsAFailureAndIsNotStored_data()
    {
        // The first body ends inside a string. The second is complete, but its escape is the first
        // half of a surrogate pair without the other half, so it stands for no character. The
        // third is a web page where JSON was expected.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("cut short") << QByteArray("{\"answer\":\"Personne A viendra sam");
        QTest::newRow("lone surrogate") << QByteArray("{\"answer\":\"Personne A \\ud83d\"}");
        QTest::newRow("not json") << QByteArray("<html><body>Bad gateway</body></html>");
    }
    void aReplyThatCannotBeReadIsAFailureAndIsNotStored()
    {
        QFETCH(QByteArray, body);
        // The status is 200 in the three cases, so it is the body alone that makes the reply a
        // failure.
        _server->enqueue("/api/ai", test::HttpBehaviour::reply(200, body));
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Q")));
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        TurnView* view = dialog->turnViews().back();
        QCOMPARE(view->state(), QStringLiteral("error"));
        QCOMPARE(view->errorText(), l10n::tr().assistantErrorUnreadable());
        // The turn does get an answer object, but one without text. An empty string here would be
        // shown as an empty answer.
        QVERIFY(!dialog->turns().back().answer->text);
        // Saves run on another thread, so one started by mistake would need a moment before load()
        // could see it.
        QTest::qWait(100);
        QVERIFY(AiHistory::load(kBackup).empty());
        QVERIFY(!dialog->busy());
    }

    void earlierAnswersOfTheConversationComeFirst()
    {
        AiHistory::add(kBackup, stored(QStringLiteral("1"), kKey, QStringLiteral("old")));
        // Belongs to another conversation of the same backup, so it must not appear among the
        // turns.
        AiHistory::add(kBackup, stored(QStringLiteral("2"), QStringLiteral("other"), QStringLiteral("elsewhere")));
        AiHistory::add(kBackup, stored(QStringLiteral("3"), kKey, QStringLiteral("newer")));
        auto* dialog = AssistantDialog::open(_host, inputs());
        QTRY_VERIFY(dialog->settled());
        // The dialog lists the oldest turn first, the reverse of what AiHistory::load returns, so
        // that a new question goes to the end.
        QCOMPARE(questions(dialog->turns()), (QStringList{"old", "newer"}));
        QVERIFY(dialog->welcome());
        QCOMPARE(dialog->welcome()->findChild<QLabel*>(QStringLiteral("welcomeTitle"))->text(), l10n::tr().assistantNewQuestion());
        // A turn may have no view yet: the pointer is null until the view is built, so it is
        // waited for before it is used.
        QTRY_VERIFY(dialog->turnViews().front());
        QVERIFY(dialog->turnViews().front()->metaLine().endsWith(QStringLiteral(" · 2 messages analyzed")));
        dialog->chips().front()->click();
        QCOMPARE(dialog->turns().size(), std::size_t(3));
        QCOMPARE(dialog->turns().back().question, l10n::tr().assistantPresetSummaryQuestion());
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
    }

    // The history comes from a worker: a question asked before it arrives stays after the earlier
    // turns and gets its own answer, whichever comes first, and is not shown twice when the read
    // finds it stored.
    void aQuestionAskedBeforeTheHistoryStaysLast_data()
    {
        QTest::addColumn<bool>("answerFirst");
        QTest::newRow("answer before the history") << true;
        QTest::newRow("history before the answer") << false;
    }

    void aQuestionAskedBeforeTheHistoryStaysLast()
    {
        QFETCH(bool, answerFirst);
        AiHistory::add(kBackup, stored(QStringLiteral("1"), kKey, QStringLiteral("old")));
        AiHistory::add(kBackup, stored(QStringLiteral("2"), kKey, QStringLiteral("newer")));
        // The delay picks the row's order of events. With 0 the answer arrives while the read is
        // still held; with 500 the read is released and shown first, and the answer comes into a
        // list that has already grown.
        _server->enqueue("/api/ai", test::HttpBehaviour::reply(200, R"({"answer":"Réponse"})", answerFirst ? 0 : 500));
        holdHistoryReads();
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Et alors ?")));
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        if (answerFirst)
            QVERIFY(answered.wait(5000));
        QVERIFY(!dialog->settled());
        QCOMPARE(questions(dialog->turns()), QStringList{"Et alors ?"});
        _readGate->release();
        QTRY_VERIFY(dialog->settled());
        QCOMPARE(questions(dialog->turns()), (QStringList{"old", "newer", "Et alors ?"}));
        if (!answerFirst)
            QVERIFY(answered.wait(5000));
        // The earlier turns keep their stored answers although two turns were put in front of the
        // waiting one. The new answer has to land in the turn that moved from index 0 to index 2.
        QCOMPARE(dialog->turns()[0].answer->text, std::optional<QString>(QStringLiteral("A old")));
        QCOMPARE(dialog->turns()[2].answer->text, std::optional<QString>(QStringLiteral("Réponse")));
        QCOMPARE(dialog->turnViews().back()->state(), QStringLiteral("answer"));
        QVERIFY(!dialog->welcome());
        QTRY_VERIFY(!dialog->saving());
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(3));
    }

    // Once the user scrolled, a layout pass of the list asks for no build of its own (a scroll or
    // a change of height does): a build after every pass went through the list twice a step.
    void aLayoutPassAfterAScrollBuildsNothing()
    {
        storeLongAnswers(40);
        auto* dialog = AssistantDialog::open(_host, inputs());
        QTRY_VERIFY(dialog->settled());
        QScrollArea* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("assistantTurns"));
        QTRY_VERIFY(dialog->turnViews().back() && dialog->turnViews().back()->isVisible());
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QTRY_VERIFY(dialog->settled());
        QLayout* column = scroll->widget()->layout();
        // Runs the layout again with the geometry it already has. Nothing moved, so settled() has
        // to stay true right away; waiting for it would hide a build that had been asked for.
        column->setGeometry(column->geometry());
        QVERIFY(dialog->settled());
        // A scroll still builds what it brings into view.
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        // The scroll only asks for the build, which runs later from the event loop. That is why
        // the list is not settled straight after it.
        QVERIFY(!dialog->settled());
        QTRY_VERIFY(dialog->settled());
        QTRY_VERIFY(dialog->turnViews().front() && dialog->turnViews().front()->isVisible());
    }

    // A long history opens at its end; only the turns near the view are made.
    void aLongHistoryOpensAtItsEnd()
    {
        const QString answer = storeLongAnswers(60);
        auto* dialog = AssistantDialog::open(_host, inputs());
        QTRY_VERIFY(dialog->settled());
        QCOMPARE(dialog->turns().size(), std::size_t(60));
        QCOMPARE(dialog->turns().front().question, QStringLiteral("Q0"));
        QScrollBar* bar = dialog->findChild<QScrollArea*>(QStringLiteral("assistantTurns"))->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY(dialog->turnViews().back() && dialog->turnViews().back()->isVisible());
        QCOMPARE(dialog->turnViews().back()->answerView()->answerText(), answer);
        // The list is as high as its turns: the last one ends inside it.
        QWidget* last = dialog->turnViews().back();
        // QRect::bottom() is the last row inside the rectangle, so it has to be smaller than the
        // height and not equal to it.
        QVERIFY(last->geometry().bottom() < last->parentWidget()->height());
        // The sixty turns are known, but the first one is far above the view and has no view
        // object.
        QVERIFY(!dialog->turnViews().front());
    }

    // Tab goes through the dialog as it shows: the header, the turns, the ready-made questions, the
    // field and its button; a turn reached by Tab comes into view from its top.
    void tabFollowsTheDialogAndShowsTheTurnItReaches()
    {
        trackKeyboardFocus();
        storeLongAnswers(6);
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        auto* dialog = AssistantDialog::open(_host, inputs());
        QTRY_VERIFY(dialog->settled());
        QWidget* viewport = dialog->findChild<QScrollArea*>(QStringLiteral("assistantTurns"))->viewport();
        dialog->input()->setFocus(Qt::TabFocusReason);
        QStringList kinds;
        std::vector<TurnView*> reached;
        // Starts at the field, so the walk goes round: ask button, header, turns, chips, and back
        // to the field, where it ends. The limit of 40 stops a walk that does not come back.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Lets the scrolling caused by the new focus take place before its position is checked
            // below.
            QCoreApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            if (now == dialog->input())
                break;
            if (now == dialog->askButton() || now == dialog->historyButton() || now == dialog->closeButton()) {
                kinds << now->objectName();
            } else if (std::find(dialog->chips().begin(), dialog->chips().end(), now) != dialog->chips().end()) {
                // Neighbouring stops of one kind are noted once, so the expected list does not
                // depend on how many chips or turns there are. back() needs an entry, which the
                // ask button gives as the first stop after the field.
                if (kinds.back() != QStringLiteral("chip"))
                    kinds << QStringLiteral("chip");
            } else {
                const auto& views = dialog->turnViews();
                const auto turn = std::find_if(views.begin(), views.end(), [&](TurnView* v) { return v && v->isAncestorOf(now); });
                QVERIFY2(turn != views.end(), now->metaObject()->className());
                if (kinds.back() != QStringLiteral("turn"))
                    kinds << QStringLiteral("turn");
                reached.push_back(*turn);
                // Only the top left corner has to be in view, since a long turn may be higher than
                // the viewport.
                QVERIFY2(viewport->rect().contains(now->mapTo(viewport, QPoint(0, 0))), "the top of a turn reached by Tab is out of view");
            }
        }
        QCOMPARE(kinds, (QStringList{"assistantAskButton", "assistantHistoryButton", "assistantClose", "turn", "chip"}));
        QVERIFY(reached.size() >= 2);
        const auto& views = dialog->turnViews();
        auto indexOf = [&](TurnView* v) { return std::find(views.begin(), views.end(), v) - views.begin(); };
        // Strictly rising positions mean that the turns are reached from top to bottom and none is
        // a stop twice.
        for (std::size_t i = 1; i < reached.size(); ++i)
            QVERIFY(indexOf(reached[i - 1]) < indexOf(reached[i]));
        QVERIFY(reached.back() == views.back());
    }

    void closingWhileTheHistoryIsReadShowsNothingLater()
    {
        AiHistory::add(kBackup, stored(QStringLiteral("1"), kKey, QStringLiteral("old")));
        holdHistoryReads();
        QPointer<AssistantDialog> dialog = AssistantDialog::open(_host, inputs());
        // Closed while the read is held, so its result arrives when the dialog is gone. Draining
        // the queue and handling events afterwards gives a late result the chance to do harm.
        dialog->closeButton()->click();
        QTRY_VERIFY(!dialog);
        _readGate->release();
        drainHistoryQueue();
        QCoreApplication::processEvents();
        QCOMPARE(_host->depth(), 0);
        // A dialog opened again shows the history.
        auto* again = AssistantDialog::open(_host, inputs());
        // The gate is still set, so the second dialog's read waits too and needs a permit of its
        // own.
        _readGate->release();
        QTRY_VERIFY(again->settled());
        QCOMPARE(questions(again->turns()), QStringList{"old"});
    }
    // An answer is saved on the history's thread, not the window's: the history opened while it is
    // saved waits for it, then shows it beside the earlier answers.
    void anAnswerIsSavedOffTheWindowsThreadBeforeTheHistoryReadsIt()
    {
        AiHistory::add(kBackup, stored(QStringLiteral("1"), kKey, QStringLiteral("old")));
        holdHistoryWrites();
        auto* dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Que doit Marie ?")));
        QSignalSpy answered(dialog, &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        QCOMPARE(dialog->turnViews().back()->state(), QStringLiteral("answer"));
        // The answer is already on screen while its save waits at the gate, so the user does not
        // wait for the file.
        QVERIFY(dialog->saving());
        QTRY_COMPARE(_writers->size(), std::size_t(1));
        QVERIFY(_writers->front() != QCoreApplication::instance()->thread());

        dialog->historyButton()->click();
        auto* history = topDialog<HistoryDialog>(*_host);
        QVERIFY(history);
        // The read for this dialog stands in the same queue behind the held save. It can show
        // neither the old list nor half of the new one until the gate opens.
        QCOMPARE(history->bodyName(), QStringLiteral("loading"));
        _writeGate->release();
        QTRY_VERIFY(!history->loading());
        QVERIFY(!dialog->saving());
        QCOMPARE(history->entries().size(), std::size_t(2));
        QCOMPARE(history->entries()[0].question, QStringLiteral("Que doit Marie ?"));
        QCOMPARE(history->entries()[1].question, QStringLiteral("old"));
    }

    // An answer whose save cannot be made stays on screen, the failure is said, and the earlier
    // answers stay stored; one whose dialog closed while it was saved is saved all the same.
    void aSaveEndsWhateverTheDialogDoes_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("failed save") << true << false;
        QTest::newRow("dialog closed meanwhile") << false << true;
    }

    void aSaveEndsWhateverTheDialogDoes()
    {
        QFETCH(bool, blocked);
        QFETCH(bool, closed);
        AiHistory::add(kBackup, stored(QStringLiteral("1"), kKey, QStringLiteral("old")));
        // A folder where the save writes its part file.
        const QString part = AiHistory::file(kBackup) + QStringLiteral(".part");
        if (blocked)
            QVERIFY(QDir().mkpath(part));
        // Runs on every way out, also when a check fails and returns early; a folder left behind
        // would block the saves of later tests. If the row made no folder, there is nothing to
        // remove.
        const auto unblock = qScopeGuard([&] { QDir(part).removeRecursively(); });
        holdHistoryWrites();
        QPointer<AssistantDialog> dialog = AssistantDialog::open(_host, inputs(QStringLiteral("Que doit Marie ?")));
        QSignalSpy answered(dialog.data(), &AssistantDialog::answered);
        QVERIFY(answered.wait(5000));
        if (closed) {
            dialog->closeButton()->click();
            QTRY_VERIFY(!dialog);
        }
        _writeGate->release(100);
        drainHistoryQueue();
        if (blocked) {
            QTRY_COMPARE(_snacks->currentText(), l10n::tr().assistantHistoryNotSaved());
            QVERIFY(!dialog->saving());
            QCOMPARE(dialog->turnViews().back()->state(), QStringLiteral("answer"));
        }
        QCoreApplication::processEvents();
        QStringList saved;
        for (const AiHistoryEntry& e : AiHistory::load(kBackup))
            saved << e.question;
        // After a failed save the file still has its earlier entry alone. After a good one the new
        // answer comes first, as the newest.
        QCOMPARE(saved, blocked ? QStringList{"old"} : (QStringList{"Que doit Marie ?", "old"}));
    }

};

QTEST_MAIN(TestAssistantDialog)
#include "tst_assistant_dialog.moc"
