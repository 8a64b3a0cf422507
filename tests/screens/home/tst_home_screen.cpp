/*
 * Drives a complete home screen through device scans, backup lists and jobs whose results the
 * tests supply themselves. A new Rig has one scan waiting; the test answers it with
 * rig.scans.finish, and outside a job state().tick() or refreshDevices() asks for the next. What
 * the screen asked for is then read back from the rig, as scanCalls and reports. Tests that look
 * at the focus first wait for the surface to be the active window, since Qt gives no widget the
 * focus in an inactive one. Where a JobController takes part, it is declared before the rigs and
 * so outlives them.
 */
#include "support/HomeScreenRig.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

// The home screen as a whole: the sidebar, the backup page, the pages side by side and the keyboard across them.
class TestHomeScreen : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    SnapshotSettings _plain{QProcessEnvironment()};

private slots:
    void initTestCase() { prepareHomeScreenSuite(); }
    void init() { useOwnPreferences(_dir); }

    // Two polls that find the same two phones must leave the picker alone: replacing the widget
    // would close the list under the user's pointer.
    void anOpenDeviceListSurvivesThePoll()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A"), phone("B")}));
        QComboBox* picker = rig.home->sidebar()->deviceCard()->devicePicker();
        QVERIFY(picker->isVisible());
        picker->showPopup();
        QVERIFY(picker->view()->isVisible());
        // A QPointer turns null when its object is destroyed, so the check after the polls catches
        // a rebuilt picker before the raw pointer is used again.
        const QPointer<QComboBox> before(picker);
        for (int i = 0; i < 2; ++i) {
            rig.home->state().tick();
            rig.scans.finish(found({phone("A"), phone("B")}));
        }
        // One scan from building the rig and one for each of the two ticks: 1 + 2 = 3.
        QCOMPARE(rig.scanCalls, 3);
        QVERIFY(before);
        QVERIFY(picker->view()->isVisible());
        picker->hidePopup();
    }

    void thePagesKeepTheirWidgetsAcrossPolls()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        QPointer<LibraryPage> page = rig.home->libraryPage();
        QVERIFY(page);
        // value(0) gives null for an empty list where an index would assert, so a missing tile
        // fails the check below.
        QPointer<BackupTile> tile = page->tiles().value(0);
        rig.scans.finish(found({phone("A")}));
        rig.home->state().tick();
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page && tile);
        QCOMPARE(rig.home->libraryPage(), page.data());
        // Outside texts are shown as plain text.
        QCOMPARE(tile->title()->text(), QStringLiteral("<i>Phone</i> A"));
    }

    void keyboardFocusShowsOnEveryControl_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        for (const char* what : {"sidebar entry", "encryption switch", "device details"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, light").arg(QLatin1String(what)))) << QString::fromLatin1(what) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, dark").arg(QLatin1String(what)))) << QString::fromLatin1(what) << true;
        }
    }
    void keyboardFocusShowsOnEveryControl()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QWidget* target = what == QLatin1String("sidebar entry") ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Library))
                          : what == QLatin1String("encryption switch")
                              ? static_cast<QWidget*>(rig.home->backupPage()->optionsCard()->encryptionSwitch())
                              : rig.home->sidebar()->deviceCard()->detailsButton();
        QVERIFY(target->focusPolicy() & Qt::TabFocus);
        // Taken before the keyboard is used, as the baseline for the count below.
        const QImage before = target->grab().toImage();
        // The keyboard in use, then the focus moved onto the control as Tab moves it.
        QTest::keyClick(&rig.surface, Qt::Key_Shift);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(hasKeyboardFocus(target));
        QCoreApplication::processEvents();
        const QImage after = target->grab().toImage();
        const QColor accent = QColor::fromRgba(kAccentRgb);
        // Only the accent pixels that the focus adds are counted, since a control may already use
        // that colour: 100 before and 150 after would give 50.
        const int ring = countNear(after, accent, 40) - countNear(before, accent, 40);
        // More than 20 new pixels are needed, so a few that change by chance do not pass for a
        // ring; the message prints the count.
        QVERIFY2(ring > 20, qPrintable(QString::number(ring)));
        // A click takes the mark away.
        QTest::mouseClick(rig.home->sidebar(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!hasKeyboardFocus(target));
    }

    void noFocusMarkAfterMouseOnlyUse()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QTest::mouseClick(rig.home->sidebar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(rig.home->sidebar()->deviceCard()->detailsButton(), Qt::LeftButton);
        QCOMPARE(rig.overlays->depth(), 1);
        // Closed by a press outside it: the focus moves on by itself, with no mark.
        QTest::mouseClick(rig.overlays->top(), Qt::LeftButton, {}, QPoint(5, 5));
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        // findChildren goes through all descendants, so a mark on a widget nobody expected also
        // fails, and its object name is reported.
        for (QWidget* w : rig.surface.findChildren<QWidget*>())
            QVERIFY2(!hasKeyboardFocus(w), qPrintable(w->objectName()));
    }

    // A job outlives the screen: a fresh screen (a language change) shows its progress, keeps the
    // poll paused and the job controls disabled, then shows the outcome.
    void aRunningJobSurvivesAFreshScreen()
    {
        // Declared first and so destroyed last: both rigs below point to it, and the running job
        // has to outlive the first of them.
        JobController jobs;
        auto job = std::make_unique<PreparedJob>(0);
        // start() takes the ownership, so a plain pointer is kept to send the job's signals from
        // the test.
        Job* running = job.get();
        QVERIFY(jobs.start(JobKind::Restore, QStringLiteral("A"), std::move(job)));
        emit running->progress(30);
        {
            Rig first(_plain, &jobs);
            first.scans.finish(found({phone("A")}));
            QVERIFY(first.home->sidebar()->progressPanel()->isVisible());
        }
        Rig rig(_plain, &jobs);
        // A new screen scans once even during a job; the two ticks below add nothing, so the count
        // is still 1 after them.
        QCOMPARE(rig.scanCalls, 1);
        rig.scans.finish(found({phone("A"), phone("B")}));
        rig.home->state().tick();
        rig.home->state().tick();
        QCOMPARE(rig.scanCalls, 1);
        Sidebar* side = rig.home->sidebar();
        QVERIFY(side->progressPanel()->isVisible());
        QCOMPARE(side->progressLabel()->text(), l10n::tr().homeProgressRestore());
        // The second screen was made after progress(30) was sent, so the value has to come from
        // the controller and not from a signal it heard.
        QCOMPARE(side->progressPercent()->text(), l10n::tr().homePercent(30));
        QVERIFY(!side->deviceCard()->devicePicker()->isEnabled());
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        QVERIFY(!rig.home->libraryPage()->tiles()[0]->restoreButton()->isEnabled());
        rig.home->state().go(Page::Settings);
        QVERIFY(!rig.home->settingsScreen()->folderButton()->isEnabled());
        // A second job cannot start beside it.
        QVERIFY(!jobs.start(JobKind::Backup, QStringLiteral("B"), std::make_unique<PreparedJob>(5)));

        // The checks follow without an event loop in between, so the failure has to reach the
        // screen within the emit itself.
        emit running->failed(QStringLiteral("cable pulled"));
        QVERIFY(!side->progressPanel()->isVisible());
        QCOMPARE(rig.home->job().status, l10n::tr().homeStatusFailed(QStringLiteral("cable pulled")));
        QVERIFY(rig.home->settingsScreen()->folderButton()->isEnabled());
        rig.home->state().tick();
        QCOMPARE(rig.scanCalls, 2);
    }

    void theBackupPageStates()
    {
        Rig rig(_plain);
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("plug"));
        DeviceScan locked;
        locked.problemTitle = QStringLiteral("Locked");
        locked.problemDetail = QStringLiteral("Unlock it");
        locked.pairUdid = QStringLiteral("X");
        rig.scans.finish(locked);
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        QCOMPARE(page->problemState()->messageLabel()->text(), QStringLiteral("Unlock it"));
        QVERIFY(page->retryButton());
        QVERIFY(page->pairButton());
        page->retryButton()->click();
        QCOMPARE(rig.scanCalls, 2);
        DeviceScan tools;
        tools.problemTitle = QStringLiteral("Tools");
        tools.problemDetail = QStringLiteral("brew");
        // With this flag the page shows its own text for missing tools in place of the detail
        // "brew", and offers no Retry.
        tools.toolMissing = true;
        rig.scans.finish(tools);
        QCOMPARE(page->problemState()->messageLabel()->text(), l10n::tr().homeMissingToolsLinux());
        QVERIFY(!page->retryButton());

        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        // The page has no Retry in this state, so the scan is asked for directly; finish needs one
        // waiting to answer.
        rig.home->state().refreshDevices();
        // The phone and the listed backup share the id A, which gives the page its read button and
        // the path it opens.
        rig.scans.finish(found({phone("A")}));
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QVERIFY(page->readButton()->isVisible());
        page->readButton()->click();
        QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/A")});
    }

    // Tab goes through every control of the sidebar and the page, each with its mark, and through
    // no container.
    void keyboardWalkOfTheHomePages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            QTest::newRow(dark ? "backup, dark" : "backup, light") << int(Page::Backup) << dark;
            QTest::newRow(dark ? "library, dark" : "library, light") << int(Page::Library) << dark;
            QTest::newRow(dark ? "settings, dark" : "settings, light") << int(Page::Settings) << dark;
        }
    }
    void keyboardWalkOfTheHomePages()
    {
        QFETCH(int, page);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Rig rig(_plain);
        rig.backups = {backup("A", false), backup("B", true)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page(page));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        // The walk starts here, so this entry is left out of the expected stops; it also takes the
        // focus away from each control in turn below.
        NavItem* first = rig.home->sidebar()->navItem(Page::Backup);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Shift);
        const QList<QWidget*> stops = test::tabWalk();
        // Three stops come from the sidebar on every page. With two tiles the library adds Refresh
        // and four tile buttons: 3 + 1 + 4 = 8.
        QList<QWidget*> expected = {rig.home->sidebar()->deviceCard()->detailsButton(), rig.home->sidebar()->navItem(Page::Library),
                                    rig.home->sidebar()->navItem(Page::Settings)};
        if (page == int(Page::Library)) {
            LibraryPage* library = rig.home->libraryPage();
            expected << library->refreshButton();
            for (BackupTile* tile : library->tiles())
                expected << tile->restoreButton() << tile->exploreButton();
        } else if (page == int(Page::Settings)) {
            SettingsScreen* settings = rig.home->settingsScreen();
            expected << settings->languagePicker() << settings->folderButton() << settings->statsSwitch();
            for (QAbstractButton* row : settings->contactRows())
                expected << row;
        } else {
            BackupPage* backupPage = rig.home->backupPage();
            expected << backupPage->backupButton() << backupPage->readButton()
                     << backupPage->optionsCard()->changeFolderButton() << backupPage->optionsCard()->encryptionSwitch();
        }
        // Compared as sets: neither the order nor a repeated stop matters, but a missing control
        // or an extra container fails.
        QCOMPARE(QSet<QWidget*>(stops.begin(), stops.end()), QSet<QWidget*>(expected.begin(), expected.end()));
        for (QWidget* w : stops) {
            w->setFocus(Qt::TabFocusReason);
            // The same control is pictured with the focus and then without it, so only the pixels
            // the mark changes are counted.
            const QImage focused = test::look(w);
            first->setFocus(Qt::TabFocusReason);
            QVERIFY2(test::markPixels(test::look(w), focused) > 20, qPrintable(w->objectName()));
        }
    }

    // Return presses a focused button of every kind, as Space does.
    void returnPressesTheFocusedControl_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("sidebar entry") << "nav";
        QTest::newRow("explore") << "explore";
        QTest::newRow("read messages") << "read";
        QTest::newRow("refresh") << "refresh";
    }
    void returnPressesTheFocusedControl()
    {
        QFETCH(QString, what);
        Rig rig(_plain);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        // The read button is on the backup page, where the screen starts; the other rows run from
        // the library.
        if (what != u"read")
            rig.home->state().go(Page::Library);
        QWidget* target = what == u"nav"       ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Settings))
                          : what == u"explore" ? static_cast<QWidget*>(rig.home->libraryPage()->tiles()[0]->exploreButton())
                          : what == u"read"    ? static_cast<QWidget*>(rig.home->backupPage()->readButton())
                                               : static_cast<QWidget*>(rig.home->libraryPage()->refreshButton());
        QTRY_VERIFY(target->isVisible());
        target->setFocus(Qt::TabFocusReason);
        // Added after the list was loaded, so the library still has one tile and shows two only if
        // Return really refreshed it.
        rig.backups.push_back(backup("B", false));
        QTest::keyClick(target, Qt::Key_Return);
        // Each row has its own proof: the page changed, the list grew to two, or the backup's path
        // was reported once.
        if (what == u"nav")
            QCOMPARE(rig.home->state().page(), Page::Settings);
        else if (what == u"refresh")
            QCOMPARE(rig.home->libraryPage()->tiles().size(), 2);
        else
            QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/A")});
    }

    void duringAJobTheBackupPageKeepsTheProgressAndLocksItsControls()
    {
        JobController jobs;
        Rig rig(_plain, &jobs);
        rig.scans.finish(found({phone("A")}));
        BackupPage* page = rig.home->backupPage();
        rig.home->state().setEncryptionRequested(true);
        QVERIFY(page->optionsCard()->passwordShown());
        QVERIFY(!page->backupButton()->isEnabled());
        rig.home->state().setEncryptionPassword(QStringLiteral("pw"));
        QVERIFY(page->backupButton()->isEnabled());
        QVERIFY(jobs.start(JobKind::Backup, QStringLiteral("A"), std::make_unique<PreparedJob>(40)));
        QVERIFY(!page->optionsCard()->changeFolderButton()->isEnabled());
        QVERIFY(!page->optionsCard()->encryptionSwitch()->isEnabled());
        QVERIFY(!page->optionsCard()->passwordField()->isEnabled());
        // isVisibleTo(page) asks only about the widgets up to the page, so the answer does not
        // depend on whether the page itself is on screen.
        QVERIFY(page->heroCard()->phoneProgress()->isVisibleTo(page));
        QCOMPARE(page->heroCard()->phoneProgress()->progress(), std::optional<qreal>(0.4));
        QVERIFY(!page->backupButton()->isVisibleTo(page));
        // The device leaving does not take the progress away (the poll is off, but a scan may land).
        rig.home->state().refreshDevices();
        // An empty scan: the page would lose its device, but the running job holds it in the
        // device state.
        rig.scans.finish({});
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QCOMPARE(page->heroTitle()->text(), QStringLiteral("iPhone"));
        jobs.cancel();
        rig.home->state().refreshDevices();
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page->heroCard()->resultLabel()->isVisibleTo(page));
        // A cancelled job ends as a failed one. Only the start of the text is compared, by
        // formatting it with an empty detail, so the detail itself stays open.
        QVERIFY(page->heroCard()->resultLabel()->text().startsWith(l10n::tr().homeStatusFailed(QString())));
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
