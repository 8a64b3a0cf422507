/*
 * Runs the built application in a private environment and stretches its time limits to suit the
 * machine. slowdown() multiplies the build's fixed factor by a measured one; appEnvironment()
 * applies it to ZQ_WAIT and runApp() to its limit, so both grow together.
 */
#include "support/AppEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tw::test {

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// How much longer than its processor time a short busy loop takes: the share of a core this
// process gets.
double busyLoopStretch()
{
    // The loop uses 30 ms of processor time. A thread that gets half a core needs about 60 ms for
    // it, which gives 2.0.
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuMs();
    // volatile keeps the compiler from removing the loop's work.
    volatile quint64 sink = 0;
    while (threadCpuMs() - cpuStart < 30)
        for (int i = 0; i < 10000; ++i)
            sink = sink + quint64(i) * 2654435761u;
    return double(wall.nsecsElapsed()) / 1e6 / std::max(1.0, threadCpuMs() - cpuStart);
}

int machineSlowdown()
{
    double load[1] = {0};
    const double perCore = getloadavg(load, 1) == 1 ? load[0] / std::max(1, QThread::idealThreadCount()) : 0;
    // The load counts this suite's own runs too: only a load well above the cores counts.
    const double measured = std::max(perCore - 0.5, busyLoopStretch());
    // A load of 20 on 8 cores gives 2.5 - 0.5 = 2.0, and ceil(1.75) = 2. A stretch of up to 1.25
    // still counts as 1.
    return std::clamp(int(std::ceil(measured - 0.25)), 1, 8);
}

}

int slowdown()
{
    static const int factor = kSlowdown * machineSlowdown();
    return factor;
}

QProcessEnvironment appEnvironment(const QTemporaryDir& home, const QStringList& variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QStringLiteral("ZQ_")))
            env.remove(key);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("TALLYWICK_SERVER_BASE"), QString());
    // These come last, so a caller can override the defaults above. Only the first '=' splits, so
    // a value may contain more of them.
    for (const QString& variable : variables) {
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        const QString name = variable.left(eq);
        QString value = variable.mid(eq + 1);
        bool number = false;
        const int seconds = value.toInt(&number);
        if (name == QLatin1String("ZQ_WAIT") && number && seconds > 0)
            value = QString::number(seconds * slowdown());
        env.insert(name, value);
    }
    return env;
}

int runApp(const QTemporaryDir& home, const QStringList& variables, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(appEnvironment(home, variables));
    process.start(QStringLiteral(TW_BINARY_DIR "/Tallywick"), {});
    // This wait blocks the thread without running its event loop; runApplication() is for tests
    // that must answer meanwhile. A program that fails to start also gives -1.
    if (!process.waitForStarted(10000) || !process.waitForFinished(limitMs * slowdown())) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}
