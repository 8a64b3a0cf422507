/*
 * Reads and resets the kernel's memory figures for this process through /proc/self.
 */
#include "support/ProcessMemory.h"

#include <QFile>
#include <QList>

namespace tw::test {

qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // With "VmRSS:", a line holding "5120 kB" after the field gives 5120.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

}
