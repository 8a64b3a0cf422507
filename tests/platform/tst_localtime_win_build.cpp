#include "support/WindowsProbe.h"

#include <QtTest>

using tw::test::WindowsProbeRun;

// Builds the local-time conversion with its Windows realisation of the UTC offset with the mingw-w64
// cross compiler, and runs the result when a Windows loader (wine) is installed.
class TestLocalTimeWinBuild : public QObject {
    Q_OBJECT
private slots:
    void crossCompilesAndRuns()
    {
        const WindowsProbeRun run = tw::test::buildAndRunWindowsProbe(
            {u"app/platform/LocalTime.cpp"_qs, u"app/platform/UtcOffset_win.cpp"_qs, u"tests/platform/localtime_win_probe.cpp"_qs});
        if (run.outcome == WindowsProbeRun::NoCompiler)
            QSKIP("no mingw-w64 cross compiler installed");
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        if (run.outcome == WindowsProbeRun::Compiled)
            QSKIP("compiled; no wine to run the Windows build");
    }
};

QTEST_GUILESS_MAIN(TestLocalTimeWinBuild)
#include "tst_localtime_win_build.moc"
