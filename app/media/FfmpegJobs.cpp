/*
 * Builds what a run of ffmpeg needs without starting one: the program's path, the argument lists
 * and the time limit. The lists are joined from shared pieces in the order ffmpeg expects, where
 * options before -i apply to the input and those after it to the output file, which comes last.
 */
#include "media/FfmpegJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tw::media {

std::optional<QString> findFfmpeg(const QString& programDir)
{
    const QDir dir(QDir(programDir).filePath(QStringLiteral("ffmpeg")));
#ifdef Q_OS_WIN
    const QString exe = dir.filePath(QStringLiteral("ffmpeg.exe"));
    if (QFileInfo(exe).isFile())
        return exe;
    return std::nullopt;
#else
    for (const char* name : {"ffmpeg.exe", "ffmpeg"}) {
        const QFileInfo exe(dir.filePath(QLatin1String(name)));
        if (exe.isFile() && exe.isExecutable())
            return exe.absoluteFilePath();
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (!onPath.isEmpty())
        return onPath;
    return std::nullopt;
#endif
}

QString scaleFilter(int size)
{
    // With size 320, a 4000 × 3000 picture gets a 320 × 320 box and comes out as 320 × 240; a 200
    // × 100 one gets a box of its own size and stays as it is. The quotes keep the commas inside
    // min() from ending the filter.
    return QStringLiteral("scale='min(%1,iw)':'min(%1,ih)':force_original_aspect_ratio=decrease").arg(size);
}

QStringList inputArguments(const QString& source, const QString& format)
{
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-format_whitelist"), format,
            QStringLiteral("-f"), format, QStringLiteral("-i"), source};
}

std::vector<QStringList> jpegAttempts(const QString& source, const QString& format, const QString& output, int size,
                                      FrameSource kind)
{
    const QStringList head = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    const QStringList tail = {QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
                              QStringLiteral("3"), output};
    const QString scale = scaleFilter(size);
    const QStringList input = inputArguments(source, format);
    const QStringList plain = input + QStringList{QStringLiteral("-vf"), scale};
    if (kind == FrameSource::Video) {
        // A video shorter than this may give no frame, which is why the second attempt leaves the
        // seek out.
        const QStringList seek = {QStringLiteral("-ss"), QStringLiteral("0.5")};
        return {head + seek + plain + tail, head + plain + tail};
    }
    // The stream group is the labelled input of a complex filter, so the filter's output [o] has
    // to be mapped explicitly.
    const QStringList group = input + QStringList{QStringLiteral("-filter_complex"),
                                                  QStringLiteral("[0:g:0]") + scale + QStringLiteral("[o]"),
                                                  QStringLiteral("-map"), QStringLiteral("[o]")};
    if (kind == FrameSource::TiledPicture)
        return {head + group + tail, head + plain + tail};
    return {head + plain + tail, head + group + tail};
}

QStringList aacArguments(const QString& source, const QString& format, const QString& output)
{
    return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
           inputArguments(source, format) +
           QStringList{QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                       QStringLiteral("96k"), output};
}

int conversionDeadlineMs(qint64 sourceBytes)
{
    // 15 s, and a second more per 2 MB of source.
    constexpr qint64 base = 15'000, bytesPerMs = 2'000;
    // A source of 100,000,000 bytes gets 15,000 + 50,000 = 65,000 ms. A negative size counts as 0,
    // and the cap of one hour keeps the result within an int.
    return int(std::min<qint64>(base + std::max<qint64>(0, sourceBytes) / bytesPerMs, 3'600'000));
}

}
