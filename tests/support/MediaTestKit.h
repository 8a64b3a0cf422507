#pragma once

#include "platform/DesktopLauncher.h"
#include "support/AppEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QTest>

namespace tw::test {

// Waits for a future while the event loop runs, then gives its result (rethrowing its failure).
// `timeoutMs` is for a quiet machine; a busy one waits slowdown() times as long.
template <class T>
T await(QFuture<T> future, int timeoutMs = 30000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs * slowdown()))
        qFatal("future did not finish");
    return future.result();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files below a folder, relative to it, sorted.
inline QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Records what would have been handed to the desktop.
class RecordingLauncher : public platform::DesktopLauncher {
public:
    RecordingLauncher() { setCurrent(this); }
    ~RecordingLauncher() override { setCurrent(nullptr); }
    void openUrl(const QUrl& url) override { opened << url.toLocalFile(); }
    void openFolder(const QString& folder) override { folders << folder; }
    void reveal(const QString& file) override { revealed << file; }

    QStringList opened;
    QStringList folders;
    QStringList revealed;
};

}
