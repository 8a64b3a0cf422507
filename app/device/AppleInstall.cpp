/*
 * Asks winget to install one Microsoft Store package, then asks reg for the Store's URL scheme;
 * the first of the two to exit with 0 decides the result. When neither does, or an exception cuts
 * the sequence short, the answer is itunes.
 */
#include "device/AppleInstall.h"

#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QStandardPaths>

namespace tw::device {

namespace {

// The program's exit code, or -1 when it is not on the search path or cannot be started.
int runByName(const QProcessEnvironment& environment, const QString& name, const QStringList& arguments)
{
    QStringList dirs;
    // A relative entry such as "tools" would resolve against the current directory, so what runs
    // would depend on where the application was started.
    for (const QString& dir : environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    const QString program = QStandardPaths::findExecutable(name, dirs);
    if (program.isEmpty())
        return -1;
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = environment;
    const platform::ProcessResult run = platform::runProcess(request);
    // Without a start there is no exit code to read; -1 differs from 0, the one value the caller
    // tests for.
    return run.started ? run.exitCode : -1;
}

}

AppleInstall installAppleDevices(const QProcessEnvironment& environment)
{
    try {
        const QStringList install = {
            QStringLiteral("install"), QStringLiteral("--id"), QStringLiteral("9NP83LWLPZ9K"),
            QStringLiteral("--source"), QStringLiteral("msstore"), QStringLiteral("--silent"),
            QStringLiteral("--accept-package-agreements"), QStringLiteral("--accept-source-agreements"),
            QStringLiteral("--disable-interactivity")};
        if (runByName(environment, QStringLiteral("winget"), install) == 0)
            return AppleInstall::installed;
        if (runByName(environment, QStringLiteral("reg"), {QStringLiteral("query"), QStringLiteral("HKCR\\ms-windows-store")}) == 0)
            return AppleInstall::store;
    } catch (...) {
        // Falls through to the itunes answer, which keeps the function free of exceptions for its
        // caller.
        Failure::caught(lcDevice(), "starting the Apple Devices install");
    }
    return AppleInstall::itunes;
}

}
