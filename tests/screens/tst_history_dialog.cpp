/*
 * Checks the history dialog against real history files kept for one test backup: listing, search,
 * deletion, failed writes, keyboard use, and closing while work is pending. The window, its
 * overlay host and its snack bars are shared by the tests; init() empties the history and the
 * recorded calls, and cleanup() closes the dialogs and lets the queued jobs finish. The dialog
 * reads and changes the history through a queue, so results arrive later through the event loop.
 * Tests therefore wait with QTRY checks, hold the queue with a gate to see the state in between,
 * or drain it to prove that nothing more is coming.
 */
#include "assistant/AiHistory.h"
#include "assistant/HistoryQueue.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/ChoiceDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/assistant/HistoryList.h"
#include "theme/Theme.h"
#include "support/KeyboardWalk.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QToolButton>
#include <QtTest>

using namespace tw;
using namespace tw::assistant;

namespace {

const QString kBackup = QStringLiteral("/backups/history-test");

// The conversation key is derived from the id, so entry "7" gets "key-7" and a test can tell from
// the key which entry was opened.
AiHistoryEntry entry(const QString& id, const QString& title, const QString& question, const QString& answer,
                     const QString& cat = QStringLiteral("sms"))
{
    AiHistoryEntry e = AiHistoryEntry::stampedNow();
    e.id = id;
    e.cat = cat;
    e.convoKey = QStringLiteral("key-") + id;
    e.convoTitle = title;
    e.question = question;
    e.answer = answer;
    e.scope = QStringLiteral("4 messages analyzed");
    return e;
}

// Null when no overlay is open or when the top one holds another kind of dialog, so a check on the
// result also checks which dialog came up.
template <class T>
T* topDialog(OverlayHost& host)
{
    return host.top() ? qobject_cast<T*>(host.top()->content()) : nullptr;
}

// Keeps the order of the entries, so that comparing two lists checks the sorting as well as the
// contents.
QStringList ids(const std::vector<const AiHistoryEntry*>& entries)
{
    QStringList out;
    for (const AiHistoryEntry* e : entries)
        out << e->id;
    return out;
}

}

class TestHistoryDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _host = nullptr;
    SnackBarHost* _snacks = nullptr;
    // One request to show a conversation. The depth is the number of overlays open at the moment
    // of the call, which a check made afterwards could not tell.
    struct Call {
        QString cat, key;
        std::optional<QDate> day;
        int depth;
    };
    std::vector<Call> _calls;

    ShowInThread recorder()
    {
        return [this](const QString& c, const QString& k, const std::optional<QDate>& d) {
            _calls.push_back({c, k, d, _host->depth()});
        };
    }

    // Returns without waiting for the read, so the dialog may still be loading. Each entry differs
    // in title, question, answer and, for "2", category, which lets a search word single it out.
    HistoryDialog* openWithThree()
    {
        // Added oldest first: the file lists the newest first.
        AiHistory::add(kBackup, entry(QStringLiteral("1"), QStringLiteral("Zoé"), QStringLiteral("Les dates ?"), QStringLiteral("Le 5 mars")));
        AiHistory::add(kBackup, entry(QStringLiteral("2"), QStringLiteral("Ana"), QStringLiteral("Un résumé"), QStringLiteral("Il est question de banane"),
                                      QStringLiteral("whatsapp")));
        AiHistory::add(kBackup, entry(QStringLiteral("3"), QStringLiteral("Maxime"), QStringLiteral("Le devis ?"), QStringLiteral("Reçu le 1er juin")));
        return HistoryDialog::open(_host, kBackup, recorder());
    }

    HistoryDialog* openWithThreeLoaded()
    {
        HistoryDialog* dialog = openWithThree();
        // QVERIFY returns without a value and cannot be used in a function that has one, so a
        // timeout is reported as null for the caller to check.
        if (!QTest::qWaitFor([dialog] { return !dialog->loading(); }, 5000))
            return nullptr;
        return dialog;
    }

    // The history's jobs queued after this one wait until the gate opens.
    static std::shared_ptr<QSemaphore> holdHistoryQueue()
    {
        // Starts with no permit, so the job below blocks until the test releases one. It is shared
        // because the job may still hold it after the test has returned.
        auto gate = std::make_shared<QSemaphore>();
        // The wait ends by itself after 10 seconds: a test that fails before it opens the gate
        // must not leave the queue blocked for cleanup(), which drains it.
        HistoryQueue::run([gate] { gate->tryAcquire(1, 10000); });
        return gate;
    }

    // Waits for the jobs queued so far (a future's wait would run a job not yet started at once,
    // ahead of the others).
    static void drainHistoryQueue()
    {
        auto done = std::make_shared<QSemaphore>();
        HistoryQueue::run([done] { done->release(); });
        // Blocks this thread without handling its events. What the finished jobs send to the
        // dialog is delivered later, which is why callers that check the dialog run
        // processEvents() next.
        done->acquire();
    }

private slots:
    void initTestCase()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        // Built once for the whole class, so dialogs and snack bars left by one test would be seen
        // by the next.
        _surface = std::make_unique<QWidget>();
        _surface->resize(1200, 800);
        _host = new OverlayHost(_surface.get());
        _snacks = new SnackBarHost(_host, 60'000);
        _surface->show();
    }

    void init()
    {
        // Runs before each data row too, so each row starts from an empty history.
        AiHistory::clear(kBackup);
        _calls.clear();
    }

    void cleanup()
    {
        _host->closeDownTo(0);
        // A job still queued could otherwise write to the history after the next test has cleared
        // it.
        drainHistoryQueue();
    }

    void searchFiltersTheListNotTheCount_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("body");
        QTest::newRow("none") << "" << QStringList{"3", "2", "1"} << "entries";
        // Capitals and surrounding blanks are ignored: "  BANANE " finds "banane" in the answer of
        // entry 2.
        QTest::newRow("answer word, case and blanks") << "  BANANE " << QStringList{"2"} << "entries";
        QTest::newRow("title") << "zoé" << QStringList{"1"} << "entries";
        QTest::newRow("question") << "devis" << QStringList{"3"} << "entries";
        // A search without result has a body of its own, "noMatch", distinct from the "empty" of a
        // history with no entries.
        QTest::newRow("nothing") << "kiwi" << QStringList{} << "noMatch";
    }

    void searchFiltersTheListNotTheCount()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QFETCH(QString, body);
        HistoryDialog* dialog = openWithThreeLoaded();
        QVERIFY(dialog);
        // With nothing chosen yet, the newest entry is the selected one.
        QCOMPARE(*dialog->selectedId(), QStringLiteral("3"));
        dialog->searchField()->setText(query);
        QCOMPARE(ids(dialog->shown()), shown);
        QCOMPARE(dialog->list()->model()->rowCount(), shown.size());
        // The subtitle counts the whole history: it says 3 even when the search shows one entry or
        // none.
        QCOMPARE(dialog->subtitle()->text(), l10n::tr().assistantHistorySubtitle(3));
        QCOMPARE(dialog->bodyName(), body);
        // What is displayed follows the search while the selection does not: with "zoé", entry 1
        // is displayed and 3 stays selected.
        if (!shown.isEmpty())
            QCOMPARE(dialog->displayed()->id, shown.front());
        QCOMPARE(*dialog->selectedId(), QStringLiteral("3"));  // a hidden selection is kept
    }

    void deletingAsksAndShowsTheNewestRemaining()
    {
        HistoryDialog* dialog = openWithThreeLoaded();
        QVERIFY(dialog);
        dialog->select(QStringLiteral("2"));
        dialog->deleteButton()->click();
        auto* confirm = topDialog<ChoiceDialog>(*_host);
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        // A cancelled deletion must queue nothing. Draining the queue and then delivering its
        // events gives a wrong one the time to show, both in the dialog and in the file.
        drainHistoryQueue();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->entries().size(), std::size_t(3));
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(3));

        dialog->deleteButton()->click();
        topDialog<ChoiceDialog>(*_host)->acceptButton()->click();
        // The deletion goes through the queue, so the list changes some time after the click.
        // Without entry 2, the display moves to the newest one left, 3.
        QTRY_COMPARE(ids(dialog->shown()), (QStringList{"3", "1"}));
        QCOMPARE(dialog->displayed()->id, QStringLiteral("3"));

        dialog->clearAllButton()->click();
        topDialog<ChoiceDialog>(*_host)->acceptButton()->click();
        // Clearing ends in the "empty" body, and the button goes away as there is nothing left to
        // clear.
        QTRY_COMPARE(dialog->bodyName(), QStringLiteral("empty"));
        QVERIFY(dialog->clearAllButton()->isHidden());
        QVERIFY(AiHistory::load(kBackup).empty());
        QCOMPARE(dialog->subtitle()->text(), l10n::tr().assistantHistorySubtitle(0));
    }

    // A folder where the history writes (the file for a clear, its part file for a delete): the
    // change fails, the list stays as it was and a snack bar says so.
    void aFailedChangeIsShown_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<QString>("blocked");
        // The two changes write to different places, so each row blocks the path that its own
        // change needs.
        QTest::newRow("delete") << false << AiHistory::file(kBackup) + QStringLiteral(".part");
        QTest::newRow("clear all") << true << AiHistory::file(kBackup);
    }

    void aFailedChangeIsShown()
    {
        QFETCH(bool, clearAll);
        QFETCH(QString, blocked);
        // Must come before the path is blocked: the entries have to be written and read while the
        // file is still usable.
        HistoryDialog* dialog = openWithThreeLoaded();
        QVERIFY(dialog);
        // A folder cannot be made where a file of that name exists. In the "clear all" row this
        // removes the history file itself, so the three entries expected below are those the
        // dialog holds in memory.
        QFile::remove(blocked);
        QVERIFY(QDir().mkpath(blocked));
        // Also runs when a check fails and returns early; a folder left behind would make the
        // history fail in the tests that follow.
        const auto unblock = qScopeGuard([&] { QDir(blocked).removeRecursively(); });
        dialog->select(QStringLiteral("2"));
        // The conditional needs one common type, so one button is cast to the base class and the
        // other converts to it.
        QAbstractButton* change = clearAll ? static_cast<QAbstractButton*>(dialog->clearAllButton()) : dialog->deleteButton();
        change->click();
        topDialog<ChoiceDialog>(*_host)->acceptButton()->click();
        QTRY_COMPARE(_snacks->currentText(), l10n::tr().assistantHistoryNotSaved());
        // Lets a late reload or removal reach the dialog before the list is checked, so that an
        // unchanged list means something.
        drainHistoryQueue();
        QCoreApplication::processEvents();
        QCOMPARE(ids(dialog->shown()), (QStringList{"3", "2", "1"}));
        QCOMPARE(dialog->displayed()->id, QStringLiteral("2"));
        // The snack bar host outlives this row. The next row waits for the same text, and an old
        // message would satisfy it before its own failure happened.
        _snacks->dismiss();
    }

    // Reached by Tab, the list marks its current row, the displayed one; the arrows display the
    // entry they move to, from the displayed one, and Return keeps it.
    void theListByKeyboard()
    {
        trackKeyboardFocus();
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        HistoryDialog* dialog = openWithThreeLoaded();
        QVERIFY(dialog);
        // Puts the current row in the middle of 3, 2, 1, so there is an entry to move to on either
        // side.
        dialog->select(QStringLiteral("2"));
        QListView* list = dialog->list();
        const QImage before = test::look(list);
        dialog->searchField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->searchField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(test::markPixels(before, test::look(list)) > 20);
        // From 2, Down leads to 1, the last row; two Ups then go back through 2 to 3, in row 0.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(dialog->displayed()->id, QStringLiteral("1"));
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(dialog->displayed()->id, QStringLiteral("3"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dialog->displayed()->id, QStringLiteral("3"));
        QCOMPARE(list->currentIndex().row(), 0);
    }

    void openingTheConversationClosesTheAssistantToo()
    {
        AssistantInputs in;
        in.backupPath = kBackup;
        in.kind = QStringLiteral("sms");
        // The assistant is opened on an SMS conversation while the stored entry belongs to a
        // WhatsApp one, so the recorded call shows whose category and key were used.
        in.convoKey = QStringLiteral("key-x");
        in.payload = AssistantService::prepare({{QStringLiteral("2024-01-01 10:00:00"), MessageDirection::Received, {}, {}, QStringLiteral("x")}},
                                               QStringLiteral("key-x"), QStringLiteral("X"));
        in.total = 1;
        in.showInThread = recorder();
        AiHistory::add(kBackup, entry(QStringLiteral("7"), QStringLiteral("Ana"), QStringLiteral("Q"), QStringLiteral("A"), QStringLiteral("whatsapp")));
        auto* assistant = AssistantDialog::open(_host, in);
        assistant->historyButton()->click();
        auto* history = topDialog<HistoryDialog>(*_host);
        QVERIFY(history);
        QCOMPARE(_host->depth(), 2);
        // The button is absent until an entry is displayed, which has to wait for the read.
        QTRY_VERIFY(history->openButton());
        history->openButton()->click();
        QCOMPARE(_host->depth(), 0);
        QCOMPARE(_calls.size(), std::size_t(1));
        QCOMPARE(_calls[0].cat, QStringLiteral("whatsapp"));
        QCOMPARE(_calls[0].key, QStringLiteral("key-7"));
        QVERIFY(!_calls[0].day);
        // Both dialogs were already closed when the conversation was asked for, not merely by the
        // time of this check.
        QCOMPARE(_calls[0].depth, 0);
    }
    // The history is read off the window's thread: the dialog shows at once with its progress
    // ring and no count, and the entries when the read arrives.
    void theDialogShowsBeforeTheHistoryIsRead()
    {
        // The gate has to be in place before the dialog opens, since its read must queue up behind
        // it.
        const auto gate = holdHistoryQueue();
        HistoryDialog* dialog = openWithThree();
        QCOMPARE(dialog->bodyName(), QStringLiteral("loading"));
        QVERIFY(dialog->loading() && !dialog->settled());
        QCOMPARE(dialog->subtitle()->text(), l10n::tr().assistantLoading());
        QVERIFY(dialog->clearAllButton()->isHidden());
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("historyLoading"))->isVisible());
        // A search typed meanwhile applies to what arrives.
        dialog->searchField()->setText(QStringLiteral("banane"));
        QCOMPARE(dialog->bodyName(), QStringLiteral("loading"));
        gate->release();
        QTRY_VERIFY(!dialog->loading());
        QCOMPARE(dialog->bodyName(), QStringLiteral("entries"));
        QCOMPARE(dialog->subtitle()->text(), l10n::tr().assistantHistorySubtitle(3));
        QCOMPARE(ids(dialog->shown()), QStringList{"2"});
        // The selection is the newest entry of the whole history, 3, although the search typed
        // earlier shows only 2.
        QCOMPARE(*dialog->selectedId(), QStringLiteral("3"));
    }

    // A dialog closed while its read or its deletion waits: nothing arrives into it, and the
    // deletion asked for is still made.
    void closingWhileTheHistoryWorksShowsNothingLater_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("reading") << false;
        QTest::newRow("deleting") << true;
    }

    void closingWhileTheHistoryWorksShowsNothingLater()
    {
        QFETCH(bool, deleting);
        std::shared_ptr<QSemaphore> gate;
        // Becomes null when the dialog is destroyed, which the test waits for below.
        QPointer<HistoryDialog> dialog;
        if (deleting) {
            dialog = openWithThreeLoaded();
            QVERIFY(dialog);
            dialog->select(QStringLiteral("2"));
            // Held only after the loading is done, so that it is the deletion that waits. In the
            // other case the gate comes first and stops the read.
            gate = holdHistoryQueue();
            dialog->deleteButton()->click();
            topDialog<ChoiceDialog>(*_host)->acceptButton()->click();
        } else {
            gate = holdHistoryQueue();
            dialog = openWithThree();
        }
        // The confirmation has closed and the history dialog is the one overlay left, with its job
        // still pending.
        QCOMPARE(_host->depth(), 1);
        dialog->findChild<QToolButton*>(QStringLiteral("historyClose"))->click();
        // The dialog has to be gone before the gate opens, so the job finishes with no dialog to
        // report to.
        QTRY_VERIFY(!dialog);
        gate->release();
        drainHistoryQueue();
        QCoreApplication::processEvents();
        QCOMPARE(_host->depth(), 0);
        // Read from the file: the deletion went through without its dialog and leaves 2 entries,
        // while a mere read leaves the 3.
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(deleting ? 2 : 3));
    }

};

QTEST_MAIN(TestHistoryDialog)
#include "tst_history_dialog.moc"
