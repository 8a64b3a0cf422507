#pragma once

// What every benchmark does first: checks its command line (usage for -h/--help, exit 2 for what it
// does not take) and gives the run a temporary folder of its own, made the run's TMPDIR so that every
// temporary folder of the benchmark and its children lies in it. The folder goes at the end, and on
// SIGINT, SIGTERM or SIGHUP too.

#include "../tools/ToolUsage.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace tw::bench {

using tools::Option;
using tools::Value;

// Stops the process (with the code the usage gives) unless the command line is one the benchmark takes.
inline void checkArguments(int argc, char** argv, const char* usage, std::initializer_list<Option> options)
{
    if (const auto stop = tools::checkArguments(tools::argumentsOf(argc, argv), usage, options))
        std::exit(*stop);
}

class RunFolder {
public:
    explicit RunFolder(const char* name)
        : _dir(QDir::temp().filePath(QLatin1String(name) + QStringLiteral("-XXXXXX")))
    {
        if (!_dir.isValid() || pipe2(signalPipe, O_CLOEXEC) != 0)
            return;
        qputenv("TMPDIR", QFile::encodeName(_dir.path()));
        // The handler only writes the signal's number; this thread removes the folder, then ends the
        // process as the signal would have.
        std::thread([path = _dir.path()] {
            int sig = 0;
            while (read(signalPipe[0], &sig, sizeof sig) != sizeof sig) {
            }
            // The benchmark's other threads may still be writing into it: what they add before the
            // end goes with a cleaner that waits for this process to be gone.
            const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.05; done; rm -rf -- \"$0\"")
                                       .arg(getpid());
            QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, path});
            QDir(path).removeRecursively();
            signal(sig, SIG_DFL);
            kill(getpid(), sig);
        }).detach();
        struct sigaction action {};
        action.sa_handler = [](int sig) {
            const int saved = errno;
            [[maybe_unused]] const ssize_t n = write(signalPipe[1], &sig, sizeof sig);
            errno = saved;
        };
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaction(sig, &action, nullptr);
        // A benchmark started by a benchmark (its cases in a child each) ends with it, taking its
        // folder along, also when it started after the signal that ended its parent.
        bool started = false;
        const qint64 parent = qEnvironmentVariableIntValue("TW_BENCH_PARENT", &started);
        if (started) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                kill(getpid(), SIGTERM);
        }
        qputenv("TW_BENCH_PARENT", QByteArray::number(qint64(getpid())));
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    static inline int signalPipe[2] = {-1, -1};
    QTemporaryDir _dir;
};

}
