/*
 * Opens, unlocks, restores and comes back from backups on the library page of a complete home
 * screen. A test puts entries in rig.backups and calls loadBackups() to get tiles, or hands an
 * entry straight to explore(). A plain backup goes on to the report at once; an encrypted one
 * first raises an unlock dialog, whose attempt stays open until the test answers it through
 * rig.unlocks. Paths that reach the report collect in rig.reports, and password attempts in
 * rig.unlockCalls as path, bar and password.
 */
#include "support/HomeScreenRig.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

// The library page: its tiles, opening a backup (with the unlock dialog), restoring, and coming back from the explorer.
class TestLibraryPage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Made from an empty environment, so no password is prepared and the dialogs wait for the
    // user; one test below brings settings of its own.
    SnapshotSettings _plain{QProcessEnvironment()};

private slots:
    void initTestCase() { prepareHomeScreenSuite(); }
    void init() { useOwnPreferences(_dir); }

    void theLibraryTiles()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", true), backup("B", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        LibraryPage* page = rig.home->libraryPage();
        QCOMPARE(page->tiles().size(), 2);
        QVERIFY(page->tiles()[0]->encryptedBadge());
        QVERIFY(!page->tiles()[1]->encryptedBadge());
        QVERIFY(!page->emptyState()->isVisible());
        // No device chosen yet: restore disabled with its tooltip, explore enabled.
        QVERIFY(!page->tiles()[0]->restoreButton()->isEnabled());
        QCOMPARE(page->tiles()[0]->restoreButton()->toolTip(), l10n::tr().homeRestoreNeedsDevice());
        QVERIFY(page->tiles()[0]->exploreButton()->isEnabled());
        // The scan alone changes the tiles: with a phone chosen Restore is enabled and loses its
        // tooltip, without the list being loaded again.
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page->tiles()[0]->restoreButton()->isEnabled());
        QCOMPARE(page->tiles()[0]->restoreButton()->toolTip(), QString());
        QCOMPARE(rig.home->sidebar()->navItem(Page::Library)->badge(), QStringLiteral("2"));
    }

    void anEmptyFolderLeadsToTheBackupPage()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Library);
        LibraryPage* page = rig.home->libraryPage();
        QVERIFY(page->emptyState()->isVisible());
        // Found by its object name; with another name findChild returns null and the click
        // crashes, so the two have to change together.
        page->findChild<QPushButton*>(QStringLiteral("backUpButton"))->click();
        QCOMPARE(rig.home->state().page(), Page::Backup);
        QVERIFY(rig.home->backupPage());
    }

    void aPlainBackupOpensWithoutTheDialog()
    {
        Rig rig(_plain);
        // The entry goes straight to explore() without being listed, and the screen still ends up
        // on the library page.
        rig.home->explore(backup("B", false));
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/B")});
        QCOMPARE(rig.home->state().page(), Page::Library);
    }

    void anEncryptedBackupAsksOnceThenOpens()
    {
        Rig rig(_plain);
        const BackupListEntry b = backup("A", true);
        rig.home->explore(b);
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        QVERIFY(dialog);
        QVERIFY(!dialog->unlockButton()->isEnabled());
        // Enter on an empty field does nothing.
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QVERIFY(rig.unlockCalls.isEmpty());
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("secret"));
        QVERIFY(dialog->unlockButton()->isEnabled());
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QCOMPARE(rig.unlockCalls, QStringList{b.path + QStringLiteral("|secret")});
        // While the keys are derived: Cancel, Escape and the barrier do nothing.
        QVERIFY(dialog->isWorking());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(!dialog->passwordField()->isEnabled());
        QTest::keyClick(rig.overlays->top(), Qt::Key_Escape);
        QTest::mouseClick(rig.overlays->top(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(rig.overlays->depth(), 1);
        // The derived keys arrive: only now does the dialog close and the report open.
        rig.unlocks.finish(BackupKeys());
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.reports, QStringList{b.path});

        // From here the backup counts as unlocked, so exploring it again skips the dialog: two
        // reports in the end, but still one unlock call.
        rig.unlocked.insert(b.path);
        rig.home->state().go(Page::Library);
        rig.home->explore(b);
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.unlockCalls.size(), 1);
        QCOMPARE(rig.reports.size(), 2);
    }

    void unlockFailuresShowTheirTextAndAllowAnotherTry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password") << 0 << l10n::tr().homeUnlockWrongPassword();
        QTest::newRow("unsupported") << 1 << l10n::tr().homeUnlockUnsupported();
        QTest::newRow("crypto failure") << 2 << l10n::tr().homeUnlockUnsupported();
        // Told apart by its type, whatever the name it gives itself.
        QTest::newRow("wrong password of a kind of its own") << 3 << l10n::tr().homeUnlockWrongPassword();
    }

    void unlockFailuresShowTheirTextAndAllowAnotherTry()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Rig rig(_plain);
        rig.home->explore(backup("A", true));
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        dialog->passwordField()->setText(QStringLiteral("guess"));
        dialog->unlock();
        // Kind 2 falls to the last branch: a plain std::runtime_error, which shows the same text
        // as an unsupported backup.
        if (kind == 0)
            rig.unlocks.fail(WrongBackupPassword());
        else if (kind == 1)
            rig.unlocks.fail(UnsupportedBackup(QStringLiteral("no keybag")));
        else if (kind == 3)
            rig.unlocks.fail(WrongLegacyPassword());
        else
            rig.unlocks.fail(std::runtime_error("bad"));
        QCOMPARE(rig.overlays->depth(), 1);
        QCOMPARE(dialog->error(), std::optional<QString>(text));
        QVERIFY(!dialog->isWorking());
        // The rejected password stays in the field, so a typing mistake can be corrected.
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("guess"));
        QVERIFY(dialog->cancelButton()->isEnabled());
        dialog->cancelButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        QVERIFY(rig.reports.isEmpty());
    }

    void aPreparedPasswordUnlocksByItselfOnce()
    {
        // ZQ_PASSWORD gives the dialog its password, so exploring is enough to start an attempt
        // with pw; nothing is typed.
        SnapshotSettings zq(environment({"ZQ_SNAPSHOT=/tmp/x.png", "ZQ_PASSWORD=pw", "ZQ_PAGE=report"}));
        Rig rig(zq);
        rig.backups = {backup("A", true)};
        rig.home->state().loadBackups();
        rig.home->explore(rig.backups[0]);
        Pending<int>::settle();
        QCOMPARE(rig.unlockCalls, QStringList{QStringLiteral("/backups/backup/A|pw")});
        // A wrong prepared password would fail the same way each time, so trying it again after an
        // error would repeat without end.
        rig.unlocks.fail(WrongBackupPassword());
        Pending<int>::settle();
        // The error shows: no second attempt by itself.
        QCOMPARE(rig.unlockCalls.size(), 1);
    }

    // Space twice on Restore while the Find My check runs: the button turns busy and keeps the
    // focus near it, so the second press opens nothing.
    void aSecondPressOnABusyRestoreGoesNowhere()
    {
        JobController jobs;
        Rig rig(_plain, &jobs);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page::Library);
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        BackupTile* tile = rig.home->libraryPage()->tiles()[0];
        QTRY_VERIFY(tile->restoreButton()->isVisible());
        tile->restoreButton()->setFocus(Qt::TabFocusReason);
        // Space starts the check, which is left running; the button is disabled from the first
        // press on.
        QTest::keyClick(tile->restoreButton(), Qt::Key_Space);
        QVERIFY(!tile->restoreButton()->isEnabled());
        // Qt moves the focus off a control that gets disabled. It has to stay on the tile or in
        // it, but not on Explore, where the second Space would open the report.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == tile || tile->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(rig.reports.isEmpty());
        QCOMPARE(rig.overlays->depth(), 0);
        // Tab goes on from there to the tile's Explore.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile->exploreButton());
    }

    // The navigator makes the explorer and the screen places it beside the sidebar; back from it, on
    // the library, the focus is on the Explore of the backup that was open, with its mark (also when
    // Read messages of the backup page opened it).
    void backFromTheReportTheFocusIsOnItsOpener_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tile");
        QTest::newRow("library, first tile") << int(Page::Library) << 0;
        QTest::newRow("library, second tile") << int(Page::Library) << 1;
        // The phone is A and A is the first backup listed, so Read messages leads back to tile 0.
        QTest::newRow("backup page") << int(Page::Backup) << 0;
    }
    void backFromTheReportTheFocusIsOnItsOpener()
    {
        QFETCH(int, page);
        QFETCH(int, tile);
        FakeNavigator nav;
        Rig rig(_plain, &nav.jobController);
        // Both this and follow() are needed: the first has the navigator make the report, the
        // second lets its homeShown signal lead back from it.
        rig.reportScreens = HomeScreenDeps::reportScreensOf(nav);
        rig.home->follow(nav);
        rig.backups = {backup("A", false), backup("B", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page(page));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QPushButton* opener = page == int(Page::Library) ? rig.home->libraryPage()->tiles()[tile]->exploreButton()
                                                         : rig.home->backupPage()->readButton();
        QTRY_VERIFY(opener->isVisible());
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        QCOMPARE(nav.made, QStringList{rig.backups[tile].path});
        QWidget* reportScreen = rig.home->framedReport();
        QVERIFY(reportScreen);
        QCOMPARE(rig.home->content(), reportScreen);
        QVERIFY(reportScreen->isVisible());
        // Compared in the home screen's coordinates. QRect::right() is the last column inside, so
        // a sidebar 240 wide at 0 gives 239 and a report starting at 240 passes.
        QVERIFY(reportScreen->mapTo(rig.home, QPoint(0, 0)).x() > rig.home->sidebar()->geometry().right());
        // The focus goes into the report first, so finding it on Explore later shows that it was
        // put there and not just left behind.
        reportScreen->findChild<QPushButton*>()->setFocus(Qt::TabFocusReason);

        emit nav.homeShown(rig.home);
        QVERIFY(!rig.home->state().openedBackup());
        QVERIFY(!rig.home->framedReport());
        QVERIFY(rig.home->libraryPage());
        // Looked up again after the return, as the tile from before may be gone; for the backup
        // page row the opener was another button altogether.
        QWidget* back = rig.home->libraryPage()->tiles()[tile]->exploreButton();
        QTRY_COMPARE(QApplication::focusWidget(), back);
        QVERIFY(hasKeyboardFocus(back));
    }

    // The second click of a double click on Explore lands on the unlock dialog's layer: the password
    // field keeps the focus and takes what is typed.
    void aDoubleClickOnExploreLeavesTheFocusInThePassword()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", true)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        // Once the page's cross-fade is over (its picture takes the clicks while it fades), however
        // long a busy machine makes it.
        auto fading = [&] {
            // A fading page is recognised by a label with a graphics effect, the picture laid over
            // it.
            const QList<QLabel*> labels = rig.home->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->graphicsEffect() != nullptr; });
        };
        // The fixed wait comes first because the check alone could pass before the fade has begun.
        QTest::qWait(HomeScreen::kCrossFadeMs + 50);
        QTRY_VERIFY(!fading());
        QPushButton* explore = rig.home->libraryPage()->tiles()[0]->exploreButton();
        const QPoint at = explore->mapTo(&rig.surface, explore->rect().center());
        // Sent to the window and not to the button, so each press goes to whatever lies under the
        // pointer at that moment; sent to the widget, both clicks would reach Explore.
        QTest::mouseDClick(rig.surface.windowHandle(), Qt::LeftButton, {}, at);
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        QVERIFY(dialog);
        QCOMPARE(rig.overlays->depth(), 1);
        QCOMPARE(QApplication::focusWidget(), dialog->passwordField());
        // Typed into whatever has the focus, so the text arrives in the password field only if the
        // focus is really there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("secret"));
        // Cancelled: the focus is back on Explore.
        dialog->cancelButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(QApplication::focusWidget(), explore);
    }

};

QTEST_MAIN(TestLibraryPage)
#include "tst_library_page.moc"
