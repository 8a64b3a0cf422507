#include <QtTest>

// Builds the Windows CNG realisation of the crypto primitives with the mingw-w64 cross compiler as
// a Qt-free unit, and runs the result when a Windows loader (wine) is installed.
class TestCryptoWinBuild : public QObject {
    Q_OBJECT
private slots:
    void crossCompilesAndRuns()
    {
        QString compiler;
        for (const char* name : {"x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++"}) {
            compiler = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!compiler.isEmpty())
                break;
        }
        if (compiler.isEmpty())
            QSKIP("no mingw-w64 cross compiler installed");

        const QString src = QStringLiteral(TW_SOURCE_DIR);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("crypto_win_probe.exe"));
        QProcess cc;
        cc.setProcessChannelMode(QProcess::MergedChannels);
        cc.start(compiler, {QStringLiteral("-std=c++20"), QStringLiteral("-O1"), QStringLiteral("-Wall"),
                            QStringLiteral("-Wextra"), QStringLiteral("-Werror"), QStringLiteral("-static"),
                            QStringLiteral("-I") + src + QStringLiteral("/app"),
                            src + QStringLiteral("/app/platform/Crypto_win.cpp"),
                            src + QStringLiteral("/app/platform/CryptoPrimitives.cpp"),
                            src + QStringLiteral("/tests/platform/crypto_win_probe.cpp"), QStringLiteral("-o"), exe});
        QVERIFY(cc.waitForFinished(240000));
        QVERIFY2(cc.exitStatus() == QProcess::NormalExit && cc.exitCode() == 0, cc.readAll().constData());
        QVERIFY(QFileInfo::exists(exe));

        QString wine;
        for (const char* name : {"wine64", "wine"}) {
            wine = QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/lib/wine"), QStringLiteral("/usr/bin")});
            if (!wine.isEmpty())
                break;
        }
        if (wine.isEmpty())
            QSKIP("compiled; no wine to run the Windows build");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), dir.filePath(QStringLiteral("prefix")));
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        run.setProcessEnvironment(env);
        run.start(wine, {exe});
        QVERIFY(run.waitForFinished(240000));
        const QByteArray out = run.readAllStandardOutput();
        QVERIFY2(run.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("all checks passed"), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCryptoWinBuild)
#include "tst_crypto_win_build.moc"
