#include "support/WindowsProbe.h"

#include <QtTest>

using tw::test::WindowsProbeRun;

// Builds the Windows CNG realisation of the crypto primitives with the mingw-w64 cross compiler as
// a Qt-free unit, and runs the result when a Windows loader (wine) is installed.
class TestCryptoWinBuild : public QObject {
    Q_OBJECT
private slots:
    void crossCompilesAndRuns()
    {
        const WindowsProbeRun run = tw::test::buildAndRunWindowsProbe(
            {u"app/platform/Crypto_win.cpp"_qs, u"app/platform/CryptoPrimitives.cpp"_qs, u"tests/platform/crypto_win_probe.cpp"_qs});
        if (run.outcome == WindowsProbeRun::NoCompiler)
            QSKIP("no mingw-w64 cross compiler installed");
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        if (run.outcome == WindowsProbeRun::Compiled)
            QSKIP("compiled; no wine to run the Windows build");
    }
};

QTEST_GUILESS_MAIN(TestCryptoWinBuild)
#include "tst_crypto_win_build.moc"
