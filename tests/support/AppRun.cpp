/*
 * Runs a program in the environment of appEnvironment() and polls it every 50 ms until it ends or
 * the stretched limit passes. If it never starts, the AppRun keeps its defaults.
 */
#include "support/AppRun.h"

#include "support/AppEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace tw::test {

AppRun runApplication(const QTemporaryDir& home, const QStringList& variables, int limitMs, const QString& workingDir,
                      const QString& program, const std::function<void(QProcess&)>& prepare)
{
    QProcess process;
    // This runs before the environment and working directory are set, so the values below replace
    // any that prepare gave for them.
    if (prepare)
        prepare(process);
    process.setProcessEnvironment(appEnvironment(home, variables));
    process.setWorkingDirectory(workingDir.isEmpty() ? home.path() : workingDir);
    QElapsedTimer clock;
    clock.start();
    process.start(program.isEmpty() ? QStringLiteral(TW_BINARY_DIR "/Tallywick") : program, {});
    AppRun run;
    if (!process.waitForStarted(10000))
        return run;
    // The caller's event loop keeps running meanwhile (a server double can answer).
    while (process.state() != QProcess::NotRunning && clock.elapsed() < qint64(limitMs) * slowdown())
        QTest::qWait(50);
    run.elapsedMs = clock.elapsed();
    // Read before the kill, since afterwards a killed process would also count as not running.
    run.finished = process.state() == QProcess::NotRunning;
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.status = process.exitStatus();
    run.exitCode = run.finished && run.status == QProcess::NormalExit ? process.exitCode() : -1;
    run.stderrText = process.readAllStandardError();
    return run;
}

}
