/*
 * Stands in for the ffmpeg program with a shell script in a temporary folder. Test and script talk
 * only through files in its state folder: the test creates flag files that the script checks as it
 * runs, and the script appends its arguments and process number to logs that the test reads back.
 */
#include "support/FakeFfmpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace tw::test {

namespace {

// The order of the checks decides which flag wins. A call is logged before it can block or fail,
// blocking comes before the failures, and "no-output" exits with 0 before "partial" or "rc" is
// looked at. The input is the argument after "-i", the output the last argument.
const char* kScript = R"SH(#!/bin/sh
S="$(dirname "$0")/state"
[ -f "$S/ignore-term" ] && trap '' TERM
# One write per call, so that children started together never mix their lines.
sep=$(printf '\037'); line=; first=1
for a in "$@"; do if [ $first = 1 ]; then line="$a"; first=0; else line="$line$sep$a"; fi; done
printf '%s\n' "$line" >> "$S/calls.log"
in=; prev=; out=
for a in "$@"; do [ "$prev" = "-i" ] && in="$a"; prev="$a"; out="$a"; done
b=$(basename "$in")
echo $$ >> "$S/pids"
[ -f "$S/write-first" ] && head -c 100 "$S/out.jpg" > "$out"
if [ -f "$S/block" ]; then while [ ! -f "$S/release-$b" ]; do sleep 0.02; done; fi
case "$*" in *"[0:g:0]"*) [ -f "$S/fail-group" ] && exit 1;; esac
case " $* " in *" -ss "*) [ -f "$S/fail-seek" ] && exit 1;; esac
[ -f "$S/no-output" ] && exit 0
if [ -f "$S/partial" ]; then head -c 100 "$S/out.jpg" > "$out"; exit 1; fi
[ -f "$S/rc" ] && exit "$(cat "$S/rc")"
cp "$S/out.jpg" "$out"
exit 0
)SH";

void touch(const QString& path, const QByteArray& bytes = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

}

FakeFfmpeg::FakeFfmpeg()
{
    // The folder must exist before the first file is written there, as opening a file does not
    // create its parents.
    QDir(_dir.path()).mkpath(QStringLiteral("state"));
    touch(program(), kScript);
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    touch(_dir.filePath(QStringLiteral("state/out.jpg")), jpeg);
}

QString FakeFfmpeg::program() const
{
    return _dir.filePath(QStringLiteral("ffmpeg"));
}

// A flag also reaches a script already running if it has not yet come to that check. Clearing
// "block" does not free calls already waiting; they need release().
void FakeFfmpeg::set(const QString& flag, bool on)
{
    const QString path = _dir.filePath(QStringLiteral("state/") + flag);
    if (on)
        touch(path);
    else
        QFile::remove(path);
}

// The code holds for later calls until the "rc" flag is cleared. Even 0 ends the script before it
// copies the image.
void FakeFfmpeg::setExitCode(int code)
{
    touch(_dir.filePath(QStringLiteral("state/rc")), QByteArray::number(code));
}

// The name is the input's file name without its folder. The release file stays, so later calls
// with that input do not wait either.
void FakeFfmpeg::release(const QString& inputName)
{
    touch(_dir.filePath(QStringLiteral("state/release-") + inputName));
}

QList<QStringList> FakeFfmpeg::calls() const
{
    QFile f(_dir.filePath(QStringLiteral("state/calls.log")));
    QList<QStringList> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray log = f.readAll();
    // With no line break at all, lastIndexOf gives -1 and the log is cut to nothing.
    log.truncate(log.lastIndexOf('\n') + 1);  // a line still being written is not a call yet
    for (const QByteArray& line : log.split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line).split(QChar(0x1f));
    return out;
}

// The script logs its arguments before its process number, so a call may already be counted while
// its number is still absent here.
QList<qint64> FakeFfmpeg::pids() const
{
    QFile f(_dir.filePath(QStringLiteral("state/pids")));
    QList<qint64> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << line.trimmed().toLongLong();
    return out;
}

// Keeps one entry per call, empty where "-i" has no value, so positions match those in calls().
QStringList FakeFfmpeg::inputs() const
{
    QStringList out;
    for (const QStringList& args : calls()) {
        const qsizetype i = args.indexOf(QStringLiteral("-i"));
        out << (i >= 0 && i + 1 < args.size() ? QFileInfo(args[i + 1]).fileName() : QString());
    }
    return out;
}

bool FakeFfmpeg::waitForCalls(int n, int timeoutMs) const
{
    // More calls than asked for also satisfy the wait. Events are processed meanwhile, so work
    // driven by the event loop goes on.
    return QTest::qWaitFor([&] { return calls().size() >= n; }, timeoutMs);
}

}
