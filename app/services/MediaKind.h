#pragma once

#include <QString>

namespace tw {

enum class MediaKind { Audio, Image, Video, File };

// The kind's word in a media map: "audio", "image", "video", "file".
QString mediaKindName(MediaKind kind);
// The text of a message that has only media of this kind: "Message vocal", "Photo", "Vidéo", "Fichier".
QString mediaPlaceholder(MediaKind kind);

// The lower-case part after the last "." of the last "/"-separated segment; empty without a ".".
QString fileExt(const QString& path);

// The kind of an attachment from its extension, MIME type and type identifier (either may be empty).
MediaKind mediaKind(const QString& ext, const QString& mime = {}, const QString& uti = {});

}
