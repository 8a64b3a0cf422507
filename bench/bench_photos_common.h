#pragma once

// What the photo benchmarks share: timings, the machine's load, and an event loop that sleeps.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

namespace tw::bench {

inline double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Runs the events that come, sleeping between them as the application's loop does (a loop that
// polls would take a core from the threads it times); a tick bounds the sleep.
inline void runEvents()
{
    static QTimer* tick = nullptr;
    if (!tick) {
        tick = new QTimer;
        tick->start(50);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}
