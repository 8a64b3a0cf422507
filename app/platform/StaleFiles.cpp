/*
 * Gives the tools for clearing what an earlier run left on disk: a start time to measure file ages
 * against, a test whether a process id is alive, and the removal of files older than a given
 * moment. The start time is taken once, while the module's static objects are initialised, and
 * stays fixed from then on.
 */
#include "platform/StaleFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <limits>
#endif

namespace tw {

namespace {

const QDateTime kProgramStart = QDateTime::currentDateTimeUtc();

}

QDateTime programStart()
{
    return kProgramStart;
}

bool processIsRunning(qint64 pid)
{
    // Zero and negative ids stop here because kill() reads them as process groups, not as one
    // process.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // "Access denied" proves that the process exists, so it counts as running; another error
    // counts as not running.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // A larger id would change its value in the cast to pid_t and could name a different process.
    if (pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only asks; a process of another user answers "not permitted".
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

void removeFilesWrittenBefore(const QString& folder, const QStringList& filters, const QDateTime& before,
                              bool recursive, const QRegularExpression& exact)
{
    QDirIterator it(folder, filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The default `exact` has an empty pattern, which switches this test off.
        if (!exact.pattern().isEmpty() && !exact.match(info.fileName()).hasMatch())
            continue;
        if (info.lastModified() < before)
            QFile::remove(info.filePath());
    }
}

}
