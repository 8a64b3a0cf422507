/*
 * Starts the current test program again as a child that runs one function without root's hold over
 * file permissions, its fixture folder passed in the environment.
 */
#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>

#include <sched.h>
#include <unistd.h>

namespace tw::test {

namespace {

const char* const kFixtureVariable = "TW_UNPRIVILEGED_FIXTURE";

}

int runTestFunctionUnprivileged(const QString& function, const QString& fixture)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFixtureVariable), fixture);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Any other user is already bound by permission bits and needs no namespace.
    if (::geteuid() == 0)
        child.setChildProcessModifier([] {
            // _exit() ends the forked child without running the exit handlers it inherited; its
            // code reaches the caller through exitCode().
            if (::unshare(CLONE_NEWUSER) != 0)
                ::_exit(kNoUserNamespace);
        });
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForFinished(120000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString unprivilegedFixture()
{
    return qEnvironmentVariable(kFixtureVariable);
}

}
