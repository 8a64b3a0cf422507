/*
 * Drives the evidence builder as a user would, from its setup page through the run and the review
 * to the written PDF, against an HTTP double in place of the server. Before each test, init()
 * points the process services at a new double and opens a builder inside an overlay; cleanup()
 * takes the widgets down before the services they use. The tests either click and type on the
 * pages or set the builder's state directly and call refresh(), then wait for the step the builder
 * should reach. The double's picks, the counted captures and the recorded request bodies show what
 * the builder sent and kept.
 */
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceReviewPage.h"
#include "screens/evidence/EvidenceSetupPage.h"

#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "services/ProcessServices.h"
#include "support/EvidenceFixtures.h"
#include "support/FakeFileDialogs.h"
#include "support/HttpDouble.h"
#include "support/KeyboardWalk.h"
#include "theme/Theme.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QListWidget>
#include <QtTest>

using namespace tw;
using evidence::EvidenceStep;

namespace {

// Bodies are kept in the order the server lists its requests, so an index is the number of the
// run: bodies[0] belongs to the first run, bodies[2] to the third. Requests to other paths are
// left out and do not shift the indexes.
QList<QByteArray> evidenceBodies(const test::HttpDouble& server)
{
    QList<QByteArray> bodies;
    for (const test::HttpRequest& r : server.requests())
        if (r.path == "/api/ai/evidence")
            bodies << r.body;
    return bodies;
}

}

class TestEvidenceBuilder : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _overlays = nullptr;
    std::unique_ptr<test::HttpDouble> _server;
    // Makes the message rows that the sources in open() hold.
    test::EvidenceRows _rows;
    // A QPointer, since closing the overlay destroys the builder: it then reads as null, which is
    // how the tests see that the dialog is really gone.
    QPointer<EvidenceBuilder> _builder;
    Overlay* _overlay = nullptr;
    // Number of images the builder asked for since open(), whatever the outcome of the build.
    int _captures = 0;
    // One folder for the whole test object, shared by the tests, so each writes a file name of its
    // own.
    QTemporaryDir _dir;

    void open()
    {
        // Both conversations carry the same title, so they are told apart by their first two
        // values; joined by a bar, these make the key "sms|c1" given to the builder below. The
        // WhatsApp one is offered but starts unchosen.
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}, {"whatsapp", "w1", "Marie Dupont", {}}};
        // The double picks messages containing PREUVE. The plain "rien" between the two matches
        // leaves a gap in the numbering, so the picks must come back as 1 and 3, not 1 and 2.
        sources[0].messages = {_rows.addSms("2024-05-01 09:00:00", "PREUVE école"), _rows.addSms("2024-05-02 09:00:00", "rien", true),
                               _rows.addSms("2024-05-03 09:00:00", "PREUVE encore")};
        sources[1].messages = {_rows.addWhatsapp("2024-05-02 12:00:00", "PREUVE whatsapp")};
        _captures = 0;
        // Stands in for the drawing of a message. It answers from a timer, 5 ms later, so the
        // builder gets its image after the call has returned and not from inside it.
        auto capture = [this](const evidence::EvidenceSource&, const report::MessageRow*, EvidenceBuilder::CaptureDone done) {
            ++_captures;
            QTimer::singleShot(5, [done] { done(test::numberedPng(1, 200, 300)); });
        };
        _builder = new EvidenceBuilder(std::move(sources), {"sms|c1"}, capture, [](const QString&) {});
        // The overlay is created around the builder, so the builder can only be told of it
        // afterwards. The connection below is what turns its close request into a closed overlay.
        _overlay = _overlays->open(_builder, EvidenceBuilder::overlayOptions());
        _builder->setOverlay(_overlay);
        connect(_builder, &EvidenceBuilder::closeRequested, _overlay, [o = _overlay] { o->close(); });
    }

    bool waitForStep(EvidenceStep step)
    {
        // The pointer is tested on each pass, as the builder may be destroyed while events are
        // handled. A step already reached returns at once, so callers first make sure that the
        // builder has left it.
        return QTest::qWaitFor([&] { return _builder && _builder->state().step == step; }, 10000);
    }

private slots:
    void init()
    {
        _server = std::make_unique<test::HttpDouble>();
        // The double must exist first, since its address is what the services are given.
        ProcessServices::reset({.serverBase = _server->baseUrl()});
        // Fixes the language, as a later test compares a suggested file name written in English.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
        _surface = std::make_unique<QWidget>();
        _surface->resize(1200, 860);
        _overlays = new OverlayHost(_surface.get());
        _surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(_surface.get()));
        open();
    }

    void cleanup()
    {
        // The surface goes first and takes the builder with it, so no page is left using the
        // server or the services when they are reset.
        _surface.reset();
        _server.reset();
        ProcessServices::reset();
    }

    void runReviewsTheServersPicks()
    {
        // This reference points into the builder and is valid only while the builder lives.
        auto& state = _builder->state();
        QCOMPARE(state.chosen().size(), size_t(1));
        // A chosen conversation is not enough: without a theme or a goal there is nothing to look
        // for, and the run stays disabled.
        QVERIFY(!_builder->setupPage()->runButton()->isEnabled());
        state.setTheme(EvidenceSetupPage::themes()[1], true);
        // The state was changed directly and not through the page, so refresh() has to bring the
        // button up to date.
        _builder->refresh();
        QVERIFY(_builder->setupPage()->runButton()->isEnabled());
        QTest::mouseClick(_builder->setupPage()->runButton(), Qt::LeftButton);
        // The step changes within the click itself. The later wait for Review therefore cannot be
        // satisfied by an older step.
        QCOMPARE(state.step, EvidenceStep::Running);
        // Neither Escape nor a click beside the dialog closes it while it runs.
        QTest::keyClick(_builder, Qt::Key_Escape);
        QTest::mouseClick(_overlay, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(_builder);
        QVERIFY(!_overlay->isClosing());
        QVERIFY(waitForStep(EvidenceStep::Review));
        // The double picks both PREUVE messages, repeats the first and adds an unknown number.
        QCOMPARE(state.items().size(), size_t(2));
        QCOMPARE(state.items()[0].id, 1);
        QCOMPARE(state.items()[1].id, 3);
        QCOMPARE(_builder->reviewPage()->list()->model()->rowCount(), 2);
        // Typed without its accent, the word still finds "PREUVE école", one row of the two.
        _builder->reviewPage()->search()->setText("ecole");
        QCOMPARE(_builder->reviewPage()->list()->model()->rowCount(), 1);

        // Back and again without a change: the same excerpt; a new period: a new one.
        QTest::mouseClick(_builder->findChild<QPushButton*>("evidenceBack"), Qt::LeftButton);
        QCOMPARE(state.step, EvidenceStep::Setup);
        QTest::mouseClick(_builder->setupPage()->runButton(), Qt::LeftButton);
        QVERIFY(waitForStep(EvidenceStep::Review));
        // Goes back by setting the step directly this time; the end date then leaves out the
        // message of 3 May, and with it the second PREUVE.
        state.step = EvidenceStep::Setup;
        state.setTo(QDate(2024, 5, 2));
        _builder->refresh();
        QTest::mouseClick(_builder->setupPage()->runButton(), Qt::LeftButton);
        QVERIFY(waitForStep(EvidenceStep::Review));
        const QList<QByteArray> bodies = evidenceBodies(*_server);
        // Three runs make three requests: the unchanged one is sent again, with an identical body,
        // and is not answered from memory.
        QCOMPARE(bodies.size(), 3);
        QCOMPARE(bodies[1], bodies[0]);
        QVERIFY(bodies[2] != bodies[0]);
        // The new result replaces the earlier two items. Only "PREUVE école" of 1 May is left to
        // pick.
        QCOMPARE(state.items().size(), size_t(1));
    }

    void failedRunReturnsToSetup()
    {
        // Queued before the run, so that this reply is served in place of the double's usual
        // picks.
        _server->enqueue("/api/ai/evidence", test::HttpBehaviour::reply(413, "{}"));
        // A goal alone, with no theme, is enough to enable the run.
        _builder->state().setGoal("menaces");
        _builder->refresh();
        QTest::mouseClick(_builder->setupPage()->runButton(), Qt::LeftButton);
        QVERIFY(waitForStep(EvidenceStep::Setup));
        QVERIFY(_builder->state().error);
        // The 413 status reaches the state as the code "too_long", although the reply's body is an
        // empty object.
        QCOMPARE(_builder->state().error->error, QStringLiteral("too_long"));
    }

    void buildWritesThePdfOrReturnsToReview()
    {
        test::FakeFileDialogs dialogs;
        auto& state = _builder->state();
        state.setGoal("menaces");
        _builder->run();
        QVERIFY(waitForStep(EvidenceStep::Review));
        // A path that cannot be written: back to the review with the reason.
        dialogs.file = _dir.filePath("missing/evidence");
        QTest::mouseClick(_builder->reviewPage()->generateButton(), Qt::LeftButton);
        QCOMPARE(state.step, EvidenceStep::Building);
        // isVisibleTo() asks whether the button would show within the builder, so the answer does
        // not depend on the window itself being visible.
        QVERIFY(!_builder->findChild<QWidget*>("evidenceClose")->isVisibleTo(_builder));
        QTest::keyClick(_builder, Qt::Key_Escape);
        QVERIFY(!_overlay->isClosing());
        QVERIFY(waitForStep(EvidenceStep::Review));
        QVERIFY(!_builder->buildError().isEmpty());
        // The double gives the second pick a force of 2: it is not kept.
        QCOMPARE(_captures, 1);
        QCOMPARE(dialogs.suggestions, QStringList{"Message record - Marie Dupont.pdf"});
        // Then a good one; ".pdf" is added.
        dialogs.file = _dir.filePath("evidence");
        QTest::mouseClick(_builder->reviewPage()->generateButton(), Qt::LeftButton);
        QVERIFY(waitForStep(EvidenceStep::Done));
        QCOMPARE(state.savedPath, _dir.filePath("evidence.pdf"));
        QVERIFY(QFileInfo::exists(_dir.filePath("evidence.pdf")));
        // The reason left by the failed build must be cleared by the one that succeeds.
        QVERIFY(_builder->buildError().isEmpty());
    }

    // The chosen theme rings when focused, as the others do, and keeps its size (the row does not move).
    void theChosenThemeRingsInPlace()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        trackKeyboardFocus();
        // Focus is given to widgets of the active window, so the picture comparisons below need
        // this wait.
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        auto* chosen = _builder->findChild<QPushButton*>(QStringLiteral("evidenceTheme1"));
        auto* next = _builder->findChild<QPushButton*>(QStringLiteral("evidenceTheme2"));
        QVERIFY(chosen && next);
        chosen->click();
        QVERIFY(chosen->isChecked());
        QPushButton* run = _builder->setupPage()->runButton();
        run->setFocus(Qt::TabFocusReason);
        // Shift alone neither presses the button nor moves the focus, but it is a key event for
        // the focus tracking to see.
        QTest::keyClick(run, Qt::Key_Shift);
        QCoreApplication::processEvents();
        // Taken once the theme is chosen, so that the two pictures differ by the focus and not by
        // the checked look.
        const QImage unfocused = test::look(chosen);
        const QSize size = chosen->sizeHint();
        const QPoint nextAt = next->pos();
        chosen->setFocus(Qt::TabFocusReason);
        QVERIFY(hasKeyboardFocus(chosen));
        const QImage focused = test::look(chosen);
        QVERIFY(test::markPixels(unfocused, focused) > 20);
        QCOMPARE(chosen->sizeHint(), size);
        // Carries out a pending layout now; otherwise a row about to move would still report its
        // old position.
        _builder->layout()->activate();
        QCOMPARE(next->pos(), nextAt);
    }

    // By keyboard: every stop of the setup page shows its mark, Return runs, and the review page
    // that replaces the running view takes the focus; Return on its generate button builds.
    void theBuilderByKeyboard()
    {
        // As the application root sets it up.
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        trackKeyboardFocus();
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        auto& state = _builder->state();
        state.setGoal("menaces");
        _builder->refresh();
        QPushButton* run = _builder->setupPage()->runButton();
        run->setFocus(Qt::TabFocusReason);
        QTest::keyClick(run, Qt::Key_Shift);
        const QList<QWidget*> stops = test::tabWalk();
        QVERIFY(stops.contains(_builder->findChild<QToolButton*>("evidenceClose")));
        // The walk comes round (Tab leaves the goal's box, typing nothing) past the conversations.
        QVERIFY2(stops.size() < 80, "the focus stayed in one place");
        QCOMPARE(state.goal(), QStringLiteral("menaces"));
        auto* sources = _builder->findChild<QListWidget*>("evidenceSources");
        QVERIFY(stops.contains(sources));
        // Space ticks the conversation the list's focus is on.
        sources->setFocus(Qt::TabFocusReason);
        QVERIFY(sources->count() > 0);
        sources->setCurrentRow(0);
        const Qt::CheckState before = sources->item(0)->checkState();
        QTest::keyClick(sources, Qt::Key_Space);
        QTRY_VERIFY(sources->item(0)->checkState() != before);
        // The second Space restores the choice, so the run further down starts from the same
        // conversations as before.
        QTest::keyClick(sources, Qt::Key_Space);
        QTRY_COMPARE(sources->item(0)->checkState(), before);
        const QImage ringed = test::look(sources);
        QCOMPARE(sources->currentRow(), 0);
        // Moving the focus to the page itself gives the unmarked picture to compare with, while
        // the list keeps its current row.
        _builder->setupPage()->setFocus(Qt::OtherFocusReason);
        QVERIFY(test::markPixels(test::look(sources), ringed) > 20);
        // Buttons are compared one by one, with and without focus; the object name in the message
        // tells which one lacks its mark.
        for (QWidget* w : stops) {
            if (!qobject_cast<QAbstractButton*>(w))
                continue;
            w->setFocus(Qt::TabFocusReason);
            const QImage focused = test::look(w);
            _builder->setupPage()->setFocus(Qt::OtherFocusReason);
            QVERIFY2(test::markPixels(test::look(w), focused) > 20, qPrintable(w->objectName()));
        }
        run->setFocus(Qt::TabFocusReason);
        QTest::keyClick(run, Qt::Key_Return);
        QCOMPARE(state.step, EvidenceStep::Running);
        QVERIFY(waitForStep(EvidenceStep::Review));
        // The run button had the focus and its page has been replaced, so the focus must have been
        // handed to something inside the review page.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && _builder->reviewPage()->isAncestorOf(focus));
        test::FakeFileDialogs dialogs;
        dialogs.file = _dir.filePath("keyboard");
        _builder->reviewPage()->generateButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(_builder->reviewPage()->generateButton(), Qt::Key_Return);
        QCOMPARE(state.step, EvidenceStep::Building);
    }

    // On the setup page only the close button closes the builder; Escape and a click beside it keep
    // the choices.
    void onlyTheCloseButtonCloses()
    {
        _builder->state().setGoal("menaces");
        QTest::mouseClick(_overlay, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(_builder->setupPage(), Qt::Key_Escape);
        // Leaves time for a wrongly started closing to show before the checks.
        QTest::qWait(20);
        QVERIFY(_builder);
        QVERIFY(!_overlay->isClosing());
        QCOMPARE(_builder->state().goal(), QStringLiteral("menaces"));
        QTest::mouseClick(_builder->findChild<QToolButton*>("evidenceClose"), Qt::LeftButton);
        // Closing ends with the builder destroyed, which may take several turns of the event loop.
        QVERIFY(QTest::qWaitFor([&] { return !_builder; }, 5000));
    }
};

QTEST_MAIN(TestEvidenceBuilder)
#include "tst_evidence_builder.moc"
