#pragma once

#include <QString>

namespace tw::media {

// Extensions are lower case without the dot, as in the media maps and photo records.

// Images the window draws unchanged.
bool isDrawableImage(const QString& ext);
// Videos, for thumbnails only.
bool isVideo(const QString& ext);
// Audio the system's player takes unchanged.
bool isPlayableAudio(const QString& ext);
// HEIC/HEIF pictures (by extension).
bool isHeif(const QString& ext);
// Programs, scripts, shortcuts and installers: never handed to the desktop to open.
bool isLaunchBlocked(const QString& ext);

// The extension as it may appear in a cache file name: lower-cased, at most 10 letters and digits;
// anything else gives an empty text.
QString cacheExtension(const QString& ext);

}
