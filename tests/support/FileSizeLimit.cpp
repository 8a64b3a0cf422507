/*
 * Caps file growth by lowering only the soft limit, which an unprivileged process may raise again
 * while the hard limit stays.
 */
#include "support/FileSizeLimit.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace tw::test {

namespace {

void setSoftLimit(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    _soft = qint64(limit.rlim_cur);
    _handler = std::signal(SIGXFSZ, SIG_IGN);
    setSoftLimit(rlim_t(bytes));
}

FileSizeLimit::~FileSizeLimit()
{
    setSoftLimit(rlim_t(_soft));
    std::signal(SIGXFSZ, _handler);
}

void limitChildFileSize(QProcess& process, qint64 bytes)
{
    process.setChildProcessModifier([bytes] {
        // An ignored signal stays ignored across exec, and the limit is kept too, so both reach
        // the child's program.
        std::signal(SIGXFSZ, SIG_IGN);
        setSoftLimit(rlim_t(bytes));
    });
}

}
