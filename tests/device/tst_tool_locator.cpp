/*
 * Checks how a tool's program file is found: which folders are searched, how each copy's version
 * is read and compared, and which copy wins or which error is raised. The early slots test parsing
 * and comparing alone; picksTheBestCopy then puts them together with fake copies in up to three
 * folders. A version that cannot be read is {0} throughout, which ranks below the minimum, so such
 * a copy loses to a good one and counts as too old when alone. The last slot tries a real system
 * tool where one is installed.
 */
#include "device/DeviceErrors.h"
#include "device/ToolLocator.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace tw::device;
using tw::test::FakeTools;

class TestToolLocator : public QObject {
    Q_OBJECT
private slots:
    void parsesVersions_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<ToolVersion>("version");
        QTest::newRow("release") << "idevice_id 1.4.0" << ToolVersion{1, 4, 0};
        // The 2 at the end of the name must not be taken for the version; 1.3.0 is expected.
        QTest::newRow("digit in the tool name") << "idevicebackup2 1.3.0" << ToolVersion{1, 3, 0};
        // Everything after the third number is dropped, so a build made after 1.4.0 counts as
        // 1.4.0.
        QTest::newRow("git build") << "ideviceinfo 1.4.0-9-gfa0f791" << ToolVersion{1, 4, 0};
        QTest::newRow("two parts") << "tool 1.4" << ToolVersion{1, 4, 0};
        // Text without a version gives {0} instead of an error, which lets the caller go on to
        // other copies.
        QTest::newRow("nothing") << "usage: idevice_id [OPTIONS]" << ToolVersion{0};
        QTest::newRow("empty") << "" << ToolVersion{0};
    }
    void parsesVersions()
    {
        QFETCH(QString, output);
        QFETCH(ToolVersion, version);
        QCOMPARE(parseVersion(output), version);
    }

    void comparesVersions_data()
    {
        QTest::addColumn<ToolVersion>("a");
        QTest::addColumn<ToolVersion>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("unreadable below minimum") << ToolVersion{0} << ToolVersion{1, 4, 0} << -1;
        // The shorter version is filled up with zeros: 1.4 is compared as 1.4.0, so the two are
        // equal.
        QTest::newRow("missing part is zero") << ToolVersion{1, 4} << ToolVersion{1, 4, 0} << 0;
        QTest::newRow("patch decides") << ToolVersion{1, 4, 1} << ToolVersion{1, 4, 0} << 1;
        // The second part decides, 3 against 4, so the 9 that follows must not count.
        QTest::newRow("minor before patch") << ToolVersion{1, 3, 9} << ToolVersion{1, 4, 0} << -1;
        QTest::newRow("longer with extra part") << ToolVersion{1, 4, 0, 1} << ToolVersion{1, 4, 0} << 1;
    }
    void comparesVersions()
    {
        QFETCH(ToolVersion, a);
        QFETCH(ToolVersion, b);
        QFETCH(int, sign);
        const int c = cmpVersion(a, b);
        // Only the sign of the result matters. The expression reduces any number to -1, 0 or 1:
        // for c = 5 it is 1 - 0 = 1, for c = -3 it is 0 - 1 = -1.
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    // Copies in the executable's folder (app), imdtools (imd) and P\libimobiledevice (pf); each
    // cell is the -v output, "-" for no copy, "noexec" for a copy that cannot be started.
    void picksTheBestCopy_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("imd");
        QTest::addColumn<QString>("pf");
        QTest::addColumn<QString>("winner"); // folder key, or empty when an error is expected
        QTest::addColumn<QString>("error");  // "tooOld:<version>" or "missing"
        // With equal versions the earlier folder in the search order wins.
        QTest::newRow("tie goes to the executable's folder") << "t 1.4.0" << "t 1.4.0" << "-" << "app" << "";
        QTest::newRow("newer later copy wins") << "t 1.3.0" << "-" << "t 1.4.0" << "pf" << "";
        // The winner is neither the first nor the last folder, so stopping at the first copy that
        // is new enough would fail here.
        QTest::newRow("newest of three") << "t 1.4.0" << "t 1.5.2" << "t 1.4.1" << "imd" << "";
        QTest::newRow("git build accepted") << "-" << "t 1.4.0-9-gfa0f791" << "-" << "imd" << "";
        QTest::newRow("old copy elsewhere harmless") << "t 1.4.0" << "-" << "t 1.3.0" << "app" << "";
        QTest::newRow("only copy too old") << "t 1.3.0" << "-" << "-" << "" << "tooOld:1.3.0";
        // A copy that exists but reports no version is too old, with 0 as its version; "missing"
        // is kept for no copy at all.
        QTest::newRow("only copy says nothing") << "garbage" << "-" << "-" << "" << "tooOld:0";
        QTest::newRow("only copy cannot start") << "noexec" << "-" << "-" << "" << "tooOld:0";
        QTest::newRow("unreadable copy beside a good one") << "noexec" << "t 1.4.0" << "-" << "imd" << "";
        QTest::newRow("no copy anywhere") << "-" << "-" << "-" << "" << "missing";
    }
    void picksTheBestCopy()
    {
        QFETCH(QString, app);
        QFETCH(QString, imd);
        QFETCH(QString, pf);
        QFETCH(QString, winner);
        QFETCH(QString, error);

        FakeTools fake;
        const QString programFiles = fake.root() + QStringLiteral("/pf");
        const QMap<QString, QString> dirs = {{QStringLiteral("app"), fake.appDir()},
                                             {QStringLiteral("imd"), fake.appDir() + QStringLiteral("/imdtools")},
                                             {QStringLiteral("pf"), programFiles + QStringLiteral("/libimobiledevice")}};
        const QMap<QString, QString> cells = {{QStringLiteral("app"), app}, {QStringLiteral("imd"), imd}, {QStringLiteral("pf"), pf}};
        // Dereferencing the iterator gives the cell and key() the folder, so both maps must use
        // the same keys.
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            if (*it == u"-")
                continue;
            const bool noexec = *it == u"noexec";
            fake.installTool(dirs[it.key()], QStringLiteral("idevice_id"), noexec ? QString() : *it, !noexec);
        }
        DeviceLinkContext context = fake.context();
        context.environment.insert(QStringLiteral("ProgramFiles"), programFiles);

        const auto& catalog = context.catalog;
        // Either way out is checked: a returned path needs a winner in the row, an exception needs
        // the winner to be empty.
        try {
            const QString path = tool(context, QStringLiteral("idevice_id"));
            QVERIFY2(!winner.isEmpty(), qPrintable(u"unexpected success: "_qs + path));
            QCOMPARE(path, QDir(dirs[winner]).filePath(QStringLiteral("idevice_id")));
        } catch (const ToolError& e) {
            QVERIFY2(winner.isEmpty(), qPrintable(e.message()));
            // Any other error cell starts with "tooOld:", which is seven characters long, so
            // mid(7) turns "tooOld:1.3.0" into "1.3.0".
            if (error == u"missing")
                QCOMPARE(e.message(), catalog.deviceToolNotFoundLinux(QStringLiteral("idevice_id")));
            else
                QCOMPARE(e.message(), catalog.deviceToolTooOldLinux(error.mid(7)));
        }
    }

    void searchesProgramFilesAndThenPath()
    {
        FakeTools fake;
        DeviceLinkContext context = fake.context();
        context.environment.insert(QStringLiteral("ProgramFiles"), QStringLiteral("/pf"));
        context.environment.insert(QStringLiteral("ProgramFiles(x86)"), QStringLiteral("/pfx"));
        // PATH splits into /opt/imd/bin, an empty entry, relative/bin and the executable's folder.
        // Only the first is expected to be added: empty and relative entries are skipped, and the
        // executable's folder already heads the list.
        context.environment.insert(QStringLiteral("PATH"), QStringLiteral("/opt/imd/bin::relative/bin:") + fake.appDir());
        // Order matters, because it settles ties between equal versions. Both libimobiledevice
        // folders come before either Apple folder. Nothing here creates the /pf folders, so they
        // are listed without having to exist.
        const QStringList expected = {fake.appDir(),
                                      fake.appDir() + QStringLiteral("/imdtools"),
                                      QStringLiteral("/pf/libimobiledevice"),
                                      QStringLiteral("/pfx/libimobiledevice"),
                                      QStringLiteral("/pf/Common Files/Apple/Mobile Device Support"),
                                      QStringLiteral("/pfx/Common Files/Apple/Mobile Device Support"),
                                      QStringLiteral("/opt/imd/bin")};
        QCOMPARE(searchDirs(context), expected);
    }

    void hungProbeCountsAsUnreadable()
    {
        FakeTools fake;
        fake.installTool(fake.appDir(), QStringLiteral("idevice_id"), QStringLiteral("hang"));
        DeviceLinkContext context = fake.context();
        context.versionProbeTimeoutMs = 300;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(versionOf(context, fake.appDir() + QStringLiteral("/idevice_id")), ToolVersion{0});
        // The value {0} alone would not show that the time limit was kept. Five seconds against a
        // limit of 300 ms leaves room for a slow machine.
        QVERIFY(timer.elapsed() < 5000);
    }

    void decodesUtf8Output()
    {
        // The bytes e2 80 99 are U+2019 in UTF-8; read as Latin-1 they would become three
        // characters. The letter s ends the escape because it is not a hexadecimal digit.
        QCOMPARE(decodeToolOutput("Anna\xe2\x80\x99s iPhone"), QStringLiteral("Anna\u2019s iPhone"));
    }

    // The Debian tools installed by tools/setup, when present: 1.3.0 is found on PATH and refused.
    void realSystemToolIsTooOld()
    {
        if (!QFileInfo(QStringLiteral("/usr/bin/idevice_id")).isExecutable())
            QSKIP("libimobiledevice-utils not installed");
        DeviceLinkContext context = DeviceLinkContext::current();
        // Points the first search folder away from the test program, so that a copy lying beside
        // it cannot be picked instead of the system one.
        context.appDir = QDir::tempPath();
        context.environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        const ToolVersion version = versionOf(context, QStringLiteral("/usr/bin/idevice_id"));
        if (cmpVersion(version, kMinimumToolVersion) >= 0)
            QSKIP("system tools are recent enough");
        // The extra parentheses are needed: without them the macro would take the commas inside
        // the braces as separators between its arguments.
        QCOMPARE(version, (ToolVersion{1, 3, 0}));
        QVERIFY_THROWS_EXCEPTION(ToolError, tool(context, QStringLiteral("idevice_id")));
    }
};

QTEST_GUILESS_MAIN(TestToolLocator)
#include "tst_tool_locator.moc"
