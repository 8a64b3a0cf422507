/*
 * Cross-compiles a set of sources into one Windows program with mingw-w64 and runs it under wine.
 * The outcome records how far the run got, and the failure text records what went wrong on the
 * way. A missing compiler or a missing wine ends the run early with an empty failure text, so a
 * caller must look at the outcome to tell a pass from a probe that did not run.
 */
#include "WindowsProbe.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tw::test {

namespace {

// Names are tried in order, so an earlier one wins. Without `paths` the search goes through PATH;
// with them it looks in those folders only.
QString firstExecutable(std::initializer_list<const char*> names, const QStringList& paths = {})
{
    for (const char* name : names) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name), paths);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}

WindowsProbeRun buildAndRunWindowsProbe(const QStringList& sources)
{
    WindowsProbeRun run;
    const QString compiler = firstExecutable({"x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++"});
    if (compiler.isEmpty())
        return run;

    const QString src = QStringLiteral(TW_SOURCE_DIR);
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("probe.exe"));
    QStringList args{QStringLiteral("-std=c++20"), QStringLiteral("-O1"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
                     QStringLiteral("-Werror"), QStringLiteral("-static"), QStringLiteral("-I") + src + QStringLiteral("/app")};
    for (const QString& s : sources)
        args << src + u'/' + s;
    args << QStringLiteral("-o") << exe;
    QProcess cc;
    // The compiler's diagnostics come on standard error; merging the channels puts them into the
    // failure text below.
    cc.setProcessChannelMode(QProcess::MergedChannels);
    cc.start(compiler, args);
    if (!cc.waitForFinished(240000) || cc.exitStatus() != QProcess::NormalExit || cc.exitCode() != 0
        || !QFileInfo::exists(exe)) {
        run.outcome = WindowsProbeRun::Compiled;
        run.failure = QStringLiteral("compiling failed: ") + QString::fromLocal8Bit(cc.readAll());
        return run;
    }
    run.outcome = WindowsProbeRun::Compiled;

    const QString wine = firstExecutable({"wine64", "wine"}, {QStringLiteral("/usr/lib/wine"), QStringLiteral("/usr/bin")});
    if (wine.isEmpty())
        return run;
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A prefix inside the temporary folder leaves the user's own wine settings untouched.
    env.insert(QStringLiteral("WINEPREFIX"), dir.filePath(QStringLiteral("prefix")));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Disabling these two DLLs keeps wine from offering to install Mono and Gecko in the new
    // prefix.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    probe.setProcessEnvironment(env);
    probe.start(wine, {exe});
    run.outcome = WindowsProbeRun::Ran;
    if (!probe.waitForFinished(240000)) {
        run.failure = QStringLiteral("the probe did not finish");
        return run;
    }
    run.output = probe.readAllStandardOutput();
    if (probe.exitCode() != 0 || !run.output.contains("all checks passed"))
        run.failure = QString::fromLocal8Bit(run.output);
    return run;
}

}
