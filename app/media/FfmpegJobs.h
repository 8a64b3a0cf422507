#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw::media {

// The optional ffmpeg: "ffmpeg/ffmpeg.exe" beside the running program; on Linux also
// "ffmpeg/ffmpeg" there, then `ffmpeg` on PATH.
std::optional<QString> findFfmpeg(const QString& programDir);

// The scale filter that shrinks a picture to fit a square of `size`, keeping its proportions and
// never enlarging it.
QString scaleFilter(int size);

enum class FrameSource { Picture, TiledPicture, Video };

// The input of a run: `source` read by the demuxer `format` only (ffmpeg probes nothing), through
// the file protocol only, so that a file's content never makes ffmpeg open another file.
QStringList inputArguments(const QString& source, const QString& format);

// The argument lists of the attempts to take one frame as a JPEG, in the order they are tried, the
// one that works for that input first: for a picture the default stream, then the first stream
// group; for a tiled picture (HEIC) the stream group first; for a video a frame half a second in,
// then the first frame.
std::vector<QStringList> jpegAttempts(const QString& source, const QString& format, const QString& output, int size,
                                      FrameSource kind);

// The arguments of an audio-only AAC copy at 96 kb/s.
QStringList aacArguments(const QString& source, const QString& format, const QString& output);

// How long one run may take before it is ended: a thumbnail's a few seconds; a copy's more the
// larger its source. Past it the child is asked to terminate, and killed after kFfmpegGraceMs.
inline constexpr int kThumbnailDeadlineMs = 8000;
inline constexpr int kFfmpegGraceMs = 500;
int conversionDeadlineMs(qint64 sourceBytes);

}
