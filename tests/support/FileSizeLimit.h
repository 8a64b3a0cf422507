#pragma once

#include <QtGlobal>

class QProcess;

namespace tw::test {

// While it lives, the files this process writes may grow to `bytes` at most: a write past it fails
// with "File too large" as one fails on a full disk (SIGXFSZ is ignored, so the process lives on).
// The limit and the signal's handling are put back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 _soft = 0;
    void (*_handler)(int) = nullptr;
};

// The same limit for a child process, set between its fork and its exec.
void limitChildFileSize(QProcess& process, qint64 bytes);

}
