/*
 * Prints a label, the path's last section, the thread and the milliseconds since the first call to
 * stderr when TW_TRACE is set.
 */
#pragma once
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <cstdio>
inline void tmpTrace(const char* what, const QString& path)
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    if (qEnvironmentVariableIsSet("TW_TRACE"))
        std::fprintf(stderr, "T %.2f %s %s %p\n", t.nsecsElapsed() / 1e6, what, qPrintable(path.section(u'/', -1)), (void*)QThread::currentThreadId());
}
