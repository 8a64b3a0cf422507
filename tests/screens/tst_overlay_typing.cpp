// Typing into the text fields of the overlays, key by key (press and release) with events running
// between the keys as they do when a person types: every key lands in the field and nothing else opens or closes.
#include "assistant/AiHistory.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "services/ProcessServices.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceReviewPage.h"
#include "screens/evidence/EvidenceSetupPage.h"
#include "screens/home/EncryptionDialog.h"
#include "screens/home/RestoreDialog.h"
#include "screens/home/UnlockDialog.h"
#include "support/EvidenceFixtures.h"
#include "support/HttpDouble.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;

namespace {

// Capitals, accents, digits, spaces and punctuation are mixed so that a shortcut bound to one of
// these bare keys would swallow its character and fail the text comparison in type(). Every
// character must stay within Latin-1, because type() derives the key codes from the characters.
const QString kSentence = QStringLiteral("Quand Zoé a-t-elle écrit ? Le 3 mai, vers 9 h.");
const QString kBackup = QStringLiteral("/backups/typing");

QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    // A widget of another kind yields this marker instead of an empty string, so a failed
    // comparison names the cause.
    return QStringLiteral("<not a text field>");
}

}

class TestOverlayTyping : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<test::HttpDouble> _server;
    std::unique_ptr<QWidget> _window;
    // Owned through the surface inside _window; it dangles from cleanup() until the next init().
    OverlayHost* _host = nullptr;
    test::EvidenceRows _rows;

    // Focuses the field as a click would, then sends each key to whatever holds the focus.
    void type(QWidget* field, int depth)
    {
        // A failed check here leaves only type(), not the test that called it; the failure is
        // still recorded and the caller goes on with its next line.
        QVERIFY(field);
        QVERIFY(field->isVisible());
        if (!field->window()->isActiveWindow())
            field->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field->window()));
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        QTest::qWait(1);
        QCOMPARE(QApplication::focusWidget(), field);
        for (const QChar c : kSentence) {
            // The focus is read again for each character. If a key moves the focus, the rest of
            // the sentence follows it there, as it would for a person, and the field ends up
            // short.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus, "nothing has the focus");
            // Latin-1 characters are their own key codes in upper case.
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            // Runs the event loop between keys, so that work queued by one key takes effect before
            // the next arrives.
            QTest::qWait(1);
        }
        QTest::qWait(5);
        QCOMPARE(textOf(field), kSentence);
        QCOMPARE(QApplication::focusWidget(), field);
        // The depth is the number of open overlays, so a key that closed the dialog or opened
        // another shows up here even when the text is right.
        QCOMPARE(_host->depth(), depth);
    }

private slots:
    void initTestCase()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
        Theme::instance().apply(Brightness::Light);
        // Code that finds its data folder through this variable then stays inside the temporary
        // directory.
        qputenv("APPDATA", _dir.path().toUtf8());
    }

    void init()
    {
        // The double has to exist before the services are reset, because its base URL is handed to
        // them.
        _server = std::make_unique<test::HttpDouble>();
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("prefs.json")), .serverBase = _server->baseUrl()});
        // As in the program, the overlays' surface is the root widget inside the window, so keys a
        // dialog leaves unhandled travel on past the surface to the window.
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 860);
        auto* surface = new QWidget(_window.get());
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(surface);
        _host = new OverlayHost(surface);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    void cleanup()
    {
        // The window goes first, so the dialogs are destroyed while the server double and the
        // services they may use still exist.
        _window.reset();
        _server.reset();
        ProcessServices::reset();
    }

    void assistantQuestion()
    {
        assistant::AssistantInputs in;
        in.backupPath = kBackup;
        in.kind = QStringLiteral("sms");
        in.convoKey = QStringLiteral("+33612345678");
        in.convoTitle = QStringLiteral("Zoé Martin");
        in.payload = assistant::AssistantService::prepare(
            {{QStringLiteral("2024-05-03 09:00:00"), MessageDirection::Received, in.convoKey, in.convoTitle,
              QStringLiteral("Bonjour")}},
            in.convoKey, in.convoTitle);
        // Matches the single message prepared above.
        in.total = 1;
        auto* dialog = assistant::AssistantDialog::open(_host, std::move(in));
        type(dialog->input(), 1);
        // No turn means that no key of the sentence, the question mark and spaces included, sent
        // the question.
        QVERIFY(dialog->turns().empty());
    }

    void historySearch()
    {
        assistant::AiHistoryEntry entry = assistant::AiHistoryEntry::stampedNow();
        entry.convoKey = QStringLiteral("k");
        entry.convoTitle = QStringLiteral("Zoé");
        entry.question = QStringLiteral("q");
        entry.answer = QStringLiteral("a");
        assistant::AiHistory::add(kBackup, entry);
        auto* dialog = assistant::HistoryDialog::open(_host, kBackup, {});
        // The search field is typed into only once the entries have been loaded, so that the end
        // of loading cannot disturb the focus halfway.
        QTRY_VERIFY(!dialog->loading());
        type(dialog->searchField(), 1);
        // Reached even when type() fails, as its checks return only from type(); the entry does
        // not stay behind.
        assistant::AiHistory::clear(kBackup);
    }

    void evidenceFields()
    {
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
        sources[0].messages = {_rows.addSms("2024-05-01 09:00:00", "PREUVE école"),
                               _rows.addSms("2024-05-03 09:00:00", "PREUVE encore")};
        // The preselected key is the source's first two fields joined by a bar. The capture
        // callback answers at once with an empty result, so the run does not wait for pictures.
        QPointer<EvidenceBuilder> builder = new EvidenceBuilder(
            std::move(sources), {"sms|c1"}, [](const auto&, const auto*, EvidenceBuilder::CaptureDone done) { done({}); },
            [](const QString&) {});
        builder->setOverlay(_host->open(builder, EvidenceBuilder::overlayOptions()));
        type(builder->setupPage()->sourceSearch(), 1);
        // Empties the search again, so that the sentence does not go on filtering the sources when
        // the run starts.
        builder->setupPage()->sourceSearch()->clear();
        type(builder->setupPage()->goalField(), 1);

        QTest::mouseClick(builder->setupPage()->runButton(), Qt::LeftButton);
        // The run finishes asynchronously; the review page's list is used only after the step has
        // changed.
        QVERIFY(QTest::qWaitFor([&] { return builder->state().step == evidence::EvidenceStep::Review; }, 10000));
        QListView* list = builder->reviewPage()->list();
        // Opens the in-place editor of the first row. It is created as a descendant of the list,
        // which is why it is looked up there by its object name.
        list->edit(list->model()->index(0, 0));
        QTest::qWait(1);
        auto* theme = list->findChild<QLineEdit*>(QStringLiteral("evidenceThemeEdit"));
        QVERIFY(theme);
        // type() compares the whole content with the sentence, so text the editor starts with must
        // go first.
        theme->clear();
        type(theme, 1);
        list->closePersistentEditor(list->model()->index(0, 0));
        type(builder->reviewPage()->search(), 1);
    }

    void passwordFields()
    {
        auto* unlock = UnlockDialog::open(_host, QStringLiteral("/b"), {}, std::nullopt, [](bool) {});
        type(unlock->passwordField(), 1);
        // Closes the unlock dialog, so that the next one is again the only overlay and the
        // expected depth stays 1.
        _host->closeDownTo(0);
        auto* encryption = EncryptionDialog::open(_host, QStringLiteral("udid"), QStringLiteral("17.0"), {}, [](EncChoice) {});
        type(encryption->passwordField(), 1);
    }

    void restorePassword()
    {
        RestoreFacts facts;
        facts.backup.path = QStringLiteral("/b");
        // Backup and device share one udid, and the backup is marked encrypted below; these are
        // the facts under which the test expects a visible password field.
        facts.backup.udid = facts.udid = QStringLiteral("udid");
        facts.backup.ios = QStringLiteral("17.0");
        facts.deviceIos = QStringLiteral("17.5");
        facts.backup.encrypted = true;
        facts.findMy = false;
        auto* restore = RestoreDialog::open(_host, facts, {}, [](bool, const QString&) {});
        type(restore->passwordField(), 1);
    }
};

QTEST_MAIN(TestOverlayTyping)
#include "tst_overlay_typing.moc"
