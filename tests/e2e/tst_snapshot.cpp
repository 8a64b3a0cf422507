/*
 * Checks the application's screenshot mode from outside, by exit code, standard error and the
 * pixels of the PNG, and contrasts it with an ordinary start. Each test uses a fresh temporary
 * home, so no settings carry over from one run to the next. Where the network matters, a local
 * HTTP double takes the place of the server: a screenshot run must not connect to it, whereas an
 * ordinary start must report its launch there. The failing runs must end by themselves with code
 * 1.
 */
#include "support/HttpDouble.h"

#include "support/AppEnvironment.h"
#include "support/AppRun.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kApp = QStringLiteral(TW_BINARY_DIR "/Tallywick");

using Run = tw::test::AppRun;

// Takes the program as a parameter because one test starts a copy of it from another folder; the
// others pass kApp.
Run runApp(const QString& program, const QTemporaryDir& home, const QStringList& variables, int limitMs)
{
    return tw::test::runApplication(home, variables, limitMs, {}, program);
}

}

class TestSnapshot : public QObject {
    Q_OBJECT
private slots:
    void capturesTheWindow_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("light") << QStringList{"ZQ_SIZE=1280x800"} << QSize(2560, 1600) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << QStringList{"ZQ_SIZE=1280x800", "ZQ_DARK=1"} << QSize(2560, 1600)
                              << QRgb(0xFF1E1E20);
        // A size the mode does not accept leaves the window's own size (at least the 900 x 600 minimum).
        QTest::newRow("invalid size") << QStringList{"ZQ_SIZE=1280\u00D7800"} << QSize() << QRgb(0xFFFFFFFF);
    }

    void capturesTheWindow()
    {
        QFETCH(QStringList, variables);
        QFETCH(QSize, size);
        QFETCH(QRgb, background);
        QTemporaryDir home;
        // The address of this server is handed to the program, so an attempt to reach the server
        // would be counted here.
        tw::test::HttpDouble server;
        const QString png = home.filePath(QStringLiteral("out.png"));
        variables << QStringLiteral("ZQ_SNAPSHOT=") + png << QStringLiteral("ZQ_WAIT=1")
                  << QStringLiteral("TALLYWICK_SERVER_BASE=") + server.baseUrl();

        const Run run = runApp(kApp, home, variables, 30000);
        QVERIFY2(run.finished, "the screenshot run did not end");
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        // ZQ_WAIT is in seconds: with 1 the run must last at least 1000 ms, which shows that the
        // shot was not taken at once.
        QVERIFY(run.elapsedMs >= 1000);

        QImage image(png);
        QVERIFY(!image.isNull());
        // An invalid QSize in the row means that the exact size is not known beforehand.
        if (size.isValid()) {
            QCOMPARE(image.size(), size);
        } else {
            // The 900 x 600 minimum is drawn with two pixels per unit, which gives at least 1800 x
            // 1200 and an even width and height.
            QVERIFY(image.width() >= 1800 && image.height() >= 1200);
            QCOMPARE(image.width() % 2, 0);
            QCOMPARE(image.height() % 2, 0);
        }
        // An image without an alpha channel passes; one that has it must be opaque near the
        // corner.
        QVERIFY(!image.hasAlphaChannel() || image.pixelColor(image.width() - 4, image.height() - 4).alpha() == 255);
        // Ten pixels in from the corner, to read the plain background and not the very edge.
        QCOMPARE(image.pixel(image.width() - 10, image.height() - 10), background);
        // Top right: the content beside the home screen's sidebar.
        QCOMPARE(image.pixel(image.width() - 10, 10), background);
        QCOMPARE(server.connections(), 0);
    }

    void anUnwritablePathEndsTheRunWithCode1()
    {
        QTemporaryDir home;
        // The folder missing-dir is not created, so the PNG cannot be written there.
        const QString png = home.filePath(QStringLiteral("missing-dir/out.png"));
        const Run run = runApp(kApp, home, {QStringLiteral("ZQ_SNAPSHOT=") + png, QStringLiteral("ZQ_WAIT=0")}, 20000);
        QVERIFY2(run.finished, "a failed capture left the application running");
        QCOMPARE(run.status, QProcess::NormalExit);
        // The wait for the end comes first: a capture that failed without ending the program would
        // show up as an unfinished run, not as a wrong code.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.stderrText.contains("screenshot failed"));
        QVERIFY(!QFileInfo::exists(png));
    }

    // The explorer asked for with no backup to open is a failed run, not the home page's PNG.
    void theReportWithNothingToOpenFails_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty folder") << u"empty"_qs;
        QTest::newRow("missing folder") << u"missing"_qs;
    }

    void theReportWithNothingToOpenFails()
    {
        QFETCH(QString, folder);
        QTemporaryDir home;
        // Created for both rows; in the second, ZQ_DIR names a different folder, which does not
        // exist.
        QVERIFY(QDir(home.path()).mkpath(u"empty"_qs));
        const QString png = home.filePath(QStringLiteral("out.png"));
        const Run run = runApp(kApp, home,
                               {u"ZQ_SNAPSHOT="_qs + png, u"ZQ_WAIT=1"_qs, u"ZQ_PAGE=report"_qs,
                                u"ZQ_DIR="_qs + home.filePath(folder)},
                               60000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        // The message must name the folder that was asked for, so that the reader of a failed run
        // can see which one was searched.
        QVERIFY2(run.stderrText.contains("no backup to open in " + home.filePath(folder).toUtf8()), run.stderrText.constData());
        QVERIFY(!QFileInfo::exists(png));
    }

    // With no display and no platform chosen the mode draws offscreen by itself.
    void withoutADisplayTheModeDrawsOffscreen()
    {
        QTemporaryDir home;
        const QString png = home.filePath(QStringLiteral("out.png"));
        QProcessEnvironment env = tw::test::appEnvironment(home, {u"ZQ_SNAPSHOT="_qs + png, u"ZQ_WAIT=1"_qs, u"ZQ_SIZE=640x480"_qs});
        // All three have to go: a platform named in the environment or a reachable X11 or Wayland
        // display would decide the matter before the mode's own choice.
        for (const QString& name : {u"QT_QPA_PLATFORM"_qs, u"DISPLAY"_qs, u"WAYLAND_DISPLAY"_qs})
            env.remove(name);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kApp, {});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        // 640 x 480 doubles to 1280 x 960. A valid size is taken as asked, even below the 900 x
        // 600 minimum.
        QCOMPARE(QImage(png).size(), QSize(1280, 960));
    }

    void outsideTheModeTheAppKeepsRunningAndReportsItsLaunch()
    {
        QTemporaryDir home;
        tw::test::HttpDouble server;
        // ZQ_SNAPSHOT is missing, so this is an ordinary start despite the other ZQ_ variables.
        // The program is expected to be still running when the limit of 3000 ms is reached.
        const Run run = runApp(kApp, home,
                               {QStringLiteral("ZQ_DARK=1"), QStringLiteral("ZQ_SIZE=1280x800"),
                                QStringLiteral("LC_ALL=fr_FR.UTF-8"),
                                QStringLiteral("TALLYWICK_SERVER_BASE=") + server.baseUrl()},
                               3000);
        QVERIFY2(!run.finished, "the application ended by itself outside the screenshot mode");
        // The launch, then at most the home screen's one report of unusable device tools.
        QVERIFY(server.requests().size() == 1 || server.requests().size() == 2);
        // A second request is tolerated but not required, since it depends on whether the home
        // screen gets to its report within the three seconds.
        if (server.requests().size() == 2)
            QVERIFY(server.requests()[1].body.startsWith("{\"name\":\"iphone_illisible\",\"properties\":{\"cause\":\"outil\""));
        // Compared byte for byte, so the order of the fields counts too. The language follows
        // LC_ALL above, and "premier" is true because the home is new.
        QCOMPARE(server.requests().constFirst().body,
                 QByteArray("{\"name\":\"lancement\",\"properties\":{\"premier\":true,\"langue\":\"fr_FR\","
                            "\"source\":\"installateur\",\"version\":\"1.9.3\",\"plateforme\":\"windows\"}}"));
        // The launch must also be recorded in the settings kept under this home.
        QFile ini(home.filePath(QStringLiteral("config/Orrendel/Tallywick.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("stats.launched=true"));
    }

    void aMissingModuleEndsWithCode1()
    {
        QTemporaryDir home;
        const QString copy = home.filePath(QStringLiteral("Tallywick"));
        // Copies the executable alone. Whatever it normally finds beside itself is absent from the
        // new folder, so loading the module fails.
        QVERIFY(QFile::copy(kApp, copy));
        // No variables are passed: even an ordinary start has to end by itself when the module
        // cannot be loaded.
        const Run run = runApp(copy, home, {}, 20000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.stderrText.contains("cannot load the application module"));
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
