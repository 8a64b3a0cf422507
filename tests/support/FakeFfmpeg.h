#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tw::test {

// A shell script standing in for ffmpeg. It logs each call's arguments and process ID, then, by the flags set,
// fails the stream-group attempt ("[0:g:0]") or the seek attempt ("-ss"), exits 0 without writing,
// exits with a code, or waits until its input is released; otherwise it writes a small JPEG to its
// last argument (the output).
class FakeFfmpeg {
public:
    FakeFfmpeg();

    QString program() const;

    // Flags: "fail-group", "fail-seek", "no-output", "block", "partial" (writes half a file, exits 1),
    // "write-first" (writes part of the output before anything else), "ignore-term" (a termination
    // request does not end it, as for a child blocked in a system call).
    void set(const QString& flag, bool on = true);
    void setExitCode(int code);
    // Lets a blocked call whose input has this file name go on.
    void release(const QString& inputName);

    // Each call's arguments, in call order.
    QList<QStringList> calls() const;
    // The process ID of each call.
    QList<qint64> pids() const;
    // The file name of each call's input.
    QStringList inputs() const;
    // Waits (running the event loop) until at least `n` calls were made.
    bool waitForCalls(int n, int timeoutMs = 20000) const;

private:
    QTemporaryDir _dir;
};

}
