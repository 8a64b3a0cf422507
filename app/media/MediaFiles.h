#pragma once

#include "media/ScaledImage.h"

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace tw {
class ProcessServices;
}

namespace tw::media {

using MaybePath = std::optional<QString>;

// Turns an attachment or a photo of a backup into a file that the window, the default application
// or the system's player can use: decrypted on demand (BackupCrypto::materialize), converted by the
// optional ffmpeg (HEIC/HEIF through libheif on Linux), and kept in the media cache (MediaCache).
// Every child process runs asynchronously; the answers complete on the UI thread. The first request
// for a source as it is (its path, size and modification time: sourceKey) decides the answer of
// display, large, thumbnail and playable copies for the rest of the run, failures included; a file
// replaced during the run is a new source. Cache files are written under a temporary name, their
// writes checked (a full disk publishes nothing), and renamed; an entry that is empty or does not
// decode counts as absent and is made again. A cached copy carries a stamp of its source's size and
// modification time in its name: a backup that replaces a file gets new copies. ffmpeg is given a
// stored file only as the one media file it is (the demuxer chosen here, no other file opened; a
// playlist, a list of files or what is not a regular file is not converted), and each of its runs
// has a deadline, past which it is ended and the item is not previewable.
class MediaFiles {
public:
    static constexpr int kDisplaySize = 1200;
    static constexpr int kLargeSize = 2400;
    static constexpr int kThumbnailSize = 360;
    static constexpr int kThumbnailSlots = 4;
    static constexpr int kThumbnailThreads = 4;

    // A file the window can draw: the file itself for JPEG, PNG, GIF, WebP and BMP, else a JPEG of at
    // most 1200 pixels; none when it cannot be converted.
    static QFuture<MaybePath> displayable(const QString& path, const QString& ext);
    // The same with at most 2400 pixels.
    static QFuture<MaybePath> large(const QString& path, const QString& ext);
    // A JPEG of at most 360 pixels (a video's frame); without a converter the drawable image itself.
    // Pictures this process reads are scaled on the thumbnail threads, in the order asked; what
    // needs ffmpeg waits for one of four slots, the newest request served first.
    static QFuture<MaybePath> thumbnail(const QString& path, const QString& ext);
    // The thumbnail's picture fitted to `box` (inside it, or covering it: a grid's tile in device
    // pixels), for a grid; null when there is none. A picture scaled now comes from memory as soon
    // as it is decoded, before its file is written; else the file is decoded on the thumbnail
    // threads. The picture is not kept.
    static QFuture<QImage> thumbnailPicture(const QString& path, const QString& ext, QSize box,
                                            BoxFit fit = BoxFit::Inside);
    // A copy for the system's player: MP3, M4A and WAV keep their format, others become AAC (m4a)
    // when ffmpeg is there, else a copy with their own extension.
    static QFuture<QString> playable(const QString& path, const QString& ext);
    // A copy that carries the extension.
    static QFuture<QString> withExt(const QString& path, const QString& ext);
    // Opens a copy with the extension in the default application; a program, script or shortcut
    // type is shown in the file manager instead. Gives the path handed over.
    static QFuture<QString> open(const QString& path, const QString& ext);

    // At the program's start: removes the part files that earlier runs left in the media cache, and
    // makes the program's end run endRun.
    static void startRun();
    // Ends the ffmpeg children still running (terminated, killed after a short grace), waits for
    // the conversions on threads, and removes the part files they leave.
    static void endRun();
    static constexpr int kQuitGraceMs = 500;

    // The key of `path`'s file as it is now: the path with a stamp of its size and modification time.
    // Every answer, on disk or in memory, is kept under it.
    static QString sourceKey(const QString& path);

    // Whether opening a file of that extension must not launch it.
    static bool mustReveal(const QString& ext);

    // The ffmpeg in use, looked for once.
    static std::optional<QString> ffmpeg();

    // Whether a thumbnail of that extension waits for a slot first (videos, pictures this process
    // does not read); a picture it reads takes one only when it falls back to ffmpeg.
    static bool thumbnailTakesSlot(const QString& ext);
    // Whether a thumbnail of that extension may need a whole decode of the picture (a HEIF photo
    // without a thumbnail image of its own), which runs one at a time.
    static bool thumbnailMayDecodeWhole(const QString& ext);
    // Thumbnail conversions holding a slot and waiting for one.
    static int convertingThumbnails();
    static int waitingThumbnails();

private:
    friend class tw::ProcessServices;
    // Forgets every answer and slot, and uses `ffmpeg` (an empty MaybePath: none); unset, ffmpeg is
    // looked for again.
    static void reset(std::optional<MaybePath> ffmpeg);
};

}
