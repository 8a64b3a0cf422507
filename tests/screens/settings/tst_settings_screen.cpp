/*
 * Drives the settings page inside a whole home screen and checks where each action ends up: in the
 * rig's desktop, which records what was asked or opened, in the preference file, and in the
 * running language, statistics and output folder. A test that touches the page builds a Rig, goes
 * to Page::Settings and only then asks for the settings screen. Preferences are set up again
 * before each test, and two tests make them unwritable to see what the page keeps and what it
 * reports.
 */
#include "support/HomeScreenRig.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

// The settings page: its actions and its three settings, saved or not.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Built from an empty process environment, so no variable of the machine running the tests can
    // change the outcome.
    SnapshotSettings _plain{QProcessEnvironment()};

private slots:
    void initTestCase() { prepareHomeScreenSuite(); }
    // Qt Test calls this before each test function and before each data row, so rows of one test
    // get their preferences set up anew too.
    void init() { useOwnPreferences(_dir); }

    void theFolderPickerSavesAndLists()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        QVERIFY(settings);
        // A picker that returns no folder must leave the output folder at its default.
        rig.desktop.folder = std::nullopt;
        settings->folderButton()->click();
        QCOMPARE(rig.home->state().outputDir(), HomeScreenState::defaultOutputDir());
        rig.desktop.folder = QStringLiteral("/elsewhere");
        settings->folderButton()->click();
        // The first entry belongs to the click that chose nothing, so the folder after the bar is
        // still the default one.
        QCOMPARE(rig.desktop.asked.first(), l10n::tr().homeChooseFolderButton() + QLatin1Char('|') + HomeScreenState::defaultOutputDir());
        QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        QCOMPARE(Preferences::read(prefs::outputDir), QStringLiteral("/elsewhere"));
        QCOMPARE(settings->folderText()->text(), QStringLiteral("/elsewhere"));
    }

    void theSettingsActions()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        settings->email();
        settings->share();
        // The links are compared fully encoded, so a space has to appear as %20. The order of the
        // two calls above decides the index: the email is entry 0, the share entry 1.
        QCOMPARE(rig.desktop.opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:") + MakerContact::email() + QStringLiteral("?subject=Contact%20Tallywick"));
        const QString shared = rig.desktop.opened[1].toString(QUrl::FullyEncoded);
        // The shared link has no recipient, so the question mark follows mailto: directly. Only
        // its start and end are checked; the words between them may change freely.
        QVERIFY(shared.startsWith(QStringLiteral("mailto:?subject=Tallywick&body=Tallywick%20")));
        QVERIFY(shared.endsWith(QStringLiteral("%20https%3A%2F%2Ftallywick.app")));

        QVERIFY(settings->statsSwitch()->isChecked());
        settings->statsSwitch()->click();
        QVERIFY(!Telemetry::enabled());
        QVERIFY(!Preferences::read(tw::prefs::statsEnabled));
    }

    void anUnsavedLanguageKeepsTheRunningOne()
    {
        // This comes before the rig is built, so the page works with unwritable preferences from
        // the start.
        unwritablePreferences(_dir);
        Rig rig(_plain);
        auto* snacks = new SnackBarHost(rig.overlays, 60'000);
        rig.home->state().go(Page::Settings);
        QComboBox* picker = rig.home->settingsScreen()->languagePicker();
        // The spy is set up after the page is shown, so it counts only changes caused by the pick
        // below.
        QSignalSpy changes(&l10n::LocaleController::instance(), &l10n::LocaleController::valueChanged);
        const int german = picker->findData(QStringLiteral("de"));
        // The expectation must be registered before the write that logs it. Qt Test also fails the
        // test if the message never comes, so this line checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: ui\\.locale AccessError$")));
        picker->setCurrentIndex(german);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand after the index has moved.
        emit picker->activated(german);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(l10n::LocaleController::instance().value(), QString());
        // The picker goes back from German to entry 0, the one for the empty locale value, so it
        // keeps showing the language in use.
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
    }

    // Every other writer from the page meets the failure the same way: it holds for the run, and says so.
    void anUnsavedSwitchOrFolderHoldsForTheRun()
    {
        unwritablePreferences(_dir);
        Rig rig(_plain);
        auto* snacks = new SnackBarHost(rig.overlays, 60'000);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: stats\\.enabled")));
        settings->statsSwitch()->click();
        QVERIFY(!Telemetry::enabled());
        // Unlike the language picker, the switch keeps its new position, because the choice does
        // take effect for this run.
        QVERIFY(!settings->statsSwitch()->isChecked());
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
        // Without this, the last check could pass on the message left over from the switch.
        snacks->dismiss();
        rig.desktop.folder = QStringLiteral("/elsewhere");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: outputDir")));
        settings->folderButton()->click();
        QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
    }

    // The page writes its settings to the preference table, and what uses each follows the table:
    // a write made there, by the page or elsewhere, reaches the language, the statistics and the
    // backup folder of the running program.
    void aSettingWrittenToTheTableReachesWhatUsesIt_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("language") << "language";
        QTest::newRow("statistics") << "statistics";
        QTest::newRow("backup folder") << "folder";
    }
    void aSettingWrittenToTheTableReachesWhatUsesIt()
    {
        QFETCH(QString, setting);
        Rig rig(_plain);
        l10n::LocaleController& locale = l10n::LocaleController::instance();
        if (setting == u"language") {
            QSignalSpy changes(&locale, &l10n::LocaleController::valueChanged);
            QVERIFY(Preferences::write(prefs::uiLocale, QStringLiteral("de")));
            QCOMPARE(locale.value(), QStringLiteral("de"));
            QCOMPARE(changes.count(), 1);
            // The locale controller is a single instance that outlives the rig, so the empty value
            // is written back, which also tests the return from a chosen language.
            QVERIFY(Preferences::write(prefs::uiLocale, QString()));
            QCOMPARE(locale.value(), QString());
        } else if (setting == u"statistics") {
            QVERIFY(Telemetry::enabled());
            QVERIFY(Preferences::write(prefs::statsEnabled, false));
            QVERIFY(!Telemetry::enabled());
            QVERIFY(Preferences::write(prefs::statsEnabled, true));
            QVERIFY(Telemetry::enabled());
        } else {
            QVERIFY(Preferences::write(prefs::outputDir, QStringLiteral("/elsewhere")));
            QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        }
    }

    void theLanguagePickerSavesTheChoice()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        QComboBox* picker = rig.home->settingsScreen()->languagePicker();
        QCOMPARE(picker->currentIndex(), 0);
        emit picker->activated(1);
        QCOMPARE(Preferences::read(prefs::uiLocale), QStringLiteral("fr"));
        emit picker->activated(0);
        // Choosing entry 0 stores an empty value and does not remove the key. The file is read
        // directly because the value alone would not tell the two apart.
        QVERIFY(QSettings(Preferences::filePath(), QSettings::IniFormat).contains(QStringLiteral("ui.locale")));
        QCOMPARE(Preferences::read(prefs::uiLocale), QString());
    }

    // Tab from the sidebar into a page scrolled away from its first control, and Shift+Tab back into its
    // last one from the sidebar's first: the focused control is scrolled into view.
    void theFocusedControlOfAScrolledPageShows_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab into the top") << true;
        QTest::newRow("Shift+Tab into the bottom") << false;
    }
    void theFocusedControlOfAScrolledPageShows()
    {
        QFETCH(bool, forward);
        Rig rig(_plain);
        rig.surface.resize(1000, 420);
        // The Shift+Tab row starts from the details button of the sidebar's device card, so a scan
        // with one phone is finished first.
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page::Settings);
        rig.surface.activateWindow();
        // QApplication::focusWidget() gives a widget only while a window of the program is active,
        // so the focus checks need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        SettingsScreen* settings = rig.home->settingsScreen();
        auto* area = settings->findChild<QScrollArea*>();
        QVERIFY(area);
        // The scroll range is known only after layout, hence the retry. A range above 200 makes
        // sure the page really scrolls at this window height.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 200);
        QScrollBar* bar = area->verticalScrollBar();
        // The page starts at the end away from the target: at the bottom for the language picker,
        // at the top for the last contact row.
        bar->setValue(forward ? bar->maximum() : 0);
        QWidget* from = forward ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Settings))
                                : static_cast<QWidget*>(rig.home->sidebar()->deviceCard()->detailsButton());
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* target = forward ? static_cast<QWidget*>(settings->languagePicker()) : settings->contactRows().last();
        QCOMPARE(QApplication::focusWidget(), target);
        // The control's rectangle is mapped into the viewport's coordinates, so a control that is
        // only partly visible fails as well.
        const QRect shown(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
        QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    }

};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
