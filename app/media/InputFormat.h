#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tw::media {

// The ffmpeg demuxer that reads one media file of its own and opens nothing else, chosen from the
// file's leading bytes; none when they are not one of the containers known here. A playlist or a
// list of files (HLS, a concat list, DASH, SMIL, PLS) gives none.
std::optional<QString> formatFromLeadingBytes(QByteArrayView lead);

// Whether the leading bytes are those of a playlist or a list naming other files.
bool looksLikeFileList(QByteArrayView lead);

// The same demuxer by extension, for a file whose leading bytes say nothing.
std::optional<QString> formatFromExtension(const QString& ext);

// The demuxer ffmpeg is told to read a stored file with: by its leading bytes, else by its
// extension. None when the file is not a regular file (a named pipe, a device, a link), cannot be
// read, or holds a playlist or list. Opened without blocking, so a pipe in its place costs nothing.
std::optional<QString> ffmpegInputFormat(const QString& path, const QString& ext);

// How many leading bytes the choice reads.
inline constexpr int kLeadingBytes = 512;

}
