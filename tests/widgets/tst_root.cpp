/*
 * Exercises application start-up and the root widget: the order of start-up work, the purge of
 * decrypted copies, when the home screen is rebuilt, how dark mode is chosen and how large the
 * surface gets. Qt Test runs init before and cleanup after each test function and data row, so the
 * process-wide services and theme start over every time. The services ask a callback for the
 * system's locales, and it reads a list held by the fixture, so a test changes the system's
 * language by assigning that list. Tests that build the root themselves pass a fake system theme,
 * and where needed screenshot variables, to its constructor.
 */
#include "crypto/DecryptedCache.h"
#include "MessageExplorerApp.h"
#include "theme/Theme.h"
#include "entry.h"
#include "l10n/LocaleController.h"
#include "platform/Preferences.h"
#include "platform/SnapshotRun.h"
#include "platform/SystemTheme.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"
#include "support/HttpDouble.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

// Lets a test switch the system's brightness by hand. The root takes ownership, so a test that
// calls set() later keeps a raw pointer, valid only while the root lives.
class FakeSystemTheme final : public SystemTheme {
public:
    explicit FakeSystemTheme(bool dark) : SystemTheme(dark) {}
    void set(bool dark) { setDark(dark); }
};

QString decryptedCopies()
{
    return tw::DecryptedCache::defaultRoot();
}

void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the calling test carries on, though it is
    // already marked as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}

class TestRoot : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    QStringList _systemLocales;

    // A screenshot run made of these variables only.
    static std::unique_ptr<SnapshotRun> runWith(const QList<std::pair<QString, QString>>& variables)
    {
        QProcessEnvironment env;
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        return std::make_unique<SnapshotRun>(SnapshotSettings(env));
    }

    // Preferences of this test's own, the server, and a system that prefers `_systemLocales`.
    void useServices(std::optional<QString> server = std::nullopt)
    {
        _systemLocales = {"en_US"};
        // The file is named after the running test function, so a second call within one test
        // keeps the preferences already written. The locale callback reads the member when it is
        // called, so later assignments count.
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                .serverBase = std::move(server),
                                .preferredLocales = [this] { return _systemLocales; }});
    }

private slots:
    void init() { useServices(); }

    void cleanup()
    {
        ProcessServices::reset();
        // The theme is a process-wide singleton; without this a test that ends dark would hand its
        // look to the next one.
        Theme::instance().apply(Brightness::Light);
    }

    void startsInItsFixedOrder()
    {
        // Written before useServices() runs again below; the file name stays the same, so the
        // saved "de" is still there at start-up.
        QVERIFY(Preferences::write(prefs::uiLocale, QStringLiteral("de")));
        writeFile(decryptedCopies() + QStringLiteral("/x/y"));
        test::HttpDouble server;
        useServices(server.baseUrl());

        bool checked = false;
        QMainWindow window;
        QCOMPARE(startApplication(&window, [&](AppNavigator&) {
                     // Everything before the first screen has happened by the time it is built.
                     checked = true;
                     // The check macros leave with a bare return, which the outer lambda cannot do
                     // because it returns a widget. This inner void lambda takes the return, and a
                     // widget is still handed back after a failed check.
                     [&] {
                         QVERIFY(!QFileInfo::exists(decryptedCopies()));
                         QVERIFY(Preferences::read(tw::prefs::statsLaunched));
                         QCOMPARE(Telemetry::pendingPosts(), 1);
                         QCOMPARE(l10n::tr().localeName(), QStringLiteral("de"));
                     }();
                     return new QWidget;
                 }),
                 0);
        // Without this the test would pass if the builder, and the checks inside it, never ran.
        QVERIFY(checked);
        QVERIFY(qobject_cast<MessageExplorerApp*>(window.centralWidget()));
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().constFirst().body.contains("\"premier\":true"));
    }

    void purgeNeverFollowsALinkedFolder()
    {
        const QString outside = _dir.filePath(QStringLiteral("keep/mine.txt"));
        writeFile(outside);
        // rmdir removes only an empty folder, and link() fails when the name is taken, so a folder
        // left with content stops the test at the next line.
        QDir().rmdir(decryptedCopies());
        QVERIFY(QFile::link(QFileInfo(outside).path(), decryptedCopies()));
        purgeDecryptedCopies();
        QVERIFY(QFileInfo::exists(outside));
    }

    void homeIsKeyedByTheEffectiveLocale()
    {
        auto& locale = l10n::LocaleController::instance();
        int built = 0;
        MessageExplorerApp root(std::make_unique<FakeSystemTheme>(false), [&](AppNavigator&) {
            ++built;
            return new QWidget;
        });
        QCOMPARE(root.homeKey(), QStringLiteral("en"));
        // QPointer turns null once the widget is deleted, which is how the end of the old home
        // screen is seen below.
        QPointer<QWidget> first = root.home();

        // Automatic and English give the same effective locale: the home screen stays.
        QVERIFY(locale.set(QStringLiteral("en")));
        // Runs the event loop for a moment, so a rebuild that was merely queued would show up in
        // the count.
        QTest::qWait(20);
        QCOMPARE(root.home(), first.data());
        QCOMPARE(built, 1);

        QVERIFY(locale.set(QStringLiteral("de")));
        QTRY_COMPARE(built, 2);
        QCOMPARE(root.homeKey(), QStringLiteral("de"));
        QCOMPARE(l10n::tr().localeName(), QStringLiteral("de"));
        QCOMPARE(QLocale().language(), QLocale::German);
        // Qt's own controls speak the language too.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&R\u00FCckg\u00E4ngig"));
        QTRY_VERIFY(!first);

        // An empty choice means automatic again. The system now prefers de_DE, so the effective
        // locale stays "de" and the count stays at 2.
        _systemLocales = {"de_DE"};
        QVERIFY(locale.set(QString()));
        QTest::qWait(20);
        QCOMPARE(built, 2);
        QCOMPARE(QSettings(Preferences::filePath(), QSettings::IniFormat).value("ui.locale").toString(), QString());
    }

    void darkVariableForcesTheDarkThemeOutsideTheMode()
    {
        auto system = std::make_unique<FakeSystemTheme>(false);
        FakeSystemTheme* fake = system.get();
        MessageExplorerApp root(std::move(system), {}, std::nullopt, runWith({{"ZQ_DARK", "1"}}));
        QVERIFY(Theme::instance().isDark());
        QCOMPARE(root.surface()->palette().color(QPalette::Window), AppColors::dark().background);
        fake->set(false);
        QVERIFY(Theme::instance().isDark());
    }

    void followsTheSystemThemeWithATransition()
    {
        auto system = std::make_unique<FakeSystemTheme>(false);
        FakeSystemTheme* fake = system.get();
        MessageExplorerApp root(std::move(system));
        root.resize(400, 300);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(!Theme::instance().isDark());

        fake->set(true);
        QVERIFY(Theme::instance().isDark());
        QCOMPARE(root.surface()->palette().color(QPalette::Window), AppColors::dark().background);
        // The old look fades out over the new one, then goes.
        QCOMPARE(root.surface()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1);
        // Direct children only, so labels deeper inside the home screen are not counted.
        QTRY_COMPARE_WITH_TIMEOUT(root.surface()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 0, 1000);
    }

    void surfaceSize_data()
    {
        QTest::addColumn<bool>("mode");
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fills the window") << false << QByteArray("1280x800") << QSize(400, 300);
        QTest::newRow("fixed in the mode") << true << QByteArray("1280x800") << QSize(1280, 800);
        // The trailing "px" spoils the whole value: it is not read as 1280x800, and the surface
        // fills the 400x300 window instead.
        QTest::newRow("invalid size in the mode") << true << QByteArray("1280x800px") << QSize(400, 300);
    }

    void surfaceSize()
    {
        QFETCH(bool, mode);
        QFETCH(QByteArray, size);
        QFETCH(QSize, expected);
        QList<std::pair<QString, QString>> variables{{"ZQ_SIZE", QString::fromLatin1(size)}};
        // Naming a snapshot file is what turns the mode on; ZQ_SIZE alone leaves the surface at
        // the window's size.
        if (mode)
            variables.append({"ZQ_SNAPSHOT", _dir.filePath(QStringLiteral("x.png"))});
        MessageExplorerApp root(std::make_unique<FakeSystemTheme>(false), {}, std::nullopt, runWith(variables));
        root.resize(400, 300);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QCOMPARE(root.surface()->size(), expected);
        QCOMPARE(root.surface()->pos(), QPoint(0, 0));
    }
};

QTEST_MAIN(TestRoot)
#include "tst_root.moc"
