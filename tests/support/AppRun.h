#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QTemporaryDir;

namespace tw::test {

// How a run of the real application ended.
struct AppRun {
    bool finished = false;  // false: still running at the limit, then killed
    int exitCode = -1;  // -1: killed or crashed
    QProcess::ExitStatus status = QProcess::CrashExit;
    qint64 elapsedMs = 0;
    QByteArray stderrText;
};

// Starts a program (by default the built Tallywick) headless in a private home with the given
// "NAME=value" variables and waits, with the event loop running, until it ends or the limit passes.
// `workingDir` empty: the home. `prepare` may set up the process further before it starts.
AppRun runApplication(const QTemporaryDir& home, const QStringList& variables, int limitMs,
                      const QString& workingDir = {}, const QString& program = {},
                      const std::function<void(QProcess&)>& prepare = {});

}
