/*
 * Starts the current test program again as a child with one function name as its argument, and
 * hands it the fixture folder through an environment variable that memoryLimitedFixture() reads
 * back there.
 */
#include "support/MemoryLimitedRun.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>

namespace tw::test {

namespace {

const char* const kFixtureVariable = "TW_MEMORY_LIMITED_FIXTURE";

}

int runTestFunctionWithMemoryLimit(const QString& function, const QString& fixture, qint64 bytes, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFixtureVariable), fixture);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs in the child between fork and exec, so the limit binds the new program and leaves this
    // process alone. Soft and hard limits are equal, so an unprivileged child cannot raise it
    // again.
    child.setChildProcessModifier([bytes] {
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString memoryLimitedFixture()
{
    return qEnvironmentVariable(kFixtureVariable);
}

}
