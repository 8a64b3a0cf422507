/*
 * Takes the extension from a path and sorts attachments into audio, image, video or plain file.
 */
#include "MediaKind.h"

#include <QStringList>

namespace tw {

// Without a "/" lastIndexOf gives -1, so the segment starts at 0. A dot in a folder name doesn't
// count: "a.b/c" gives an empty text.
QString fileExt(const QString& path)
{
    const QStringView segment = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    return dot < 0 ? QString() : segment.mid(dot + 1).toString().toLower();
}

MediaKind mediaKind(const QString& ext, const QString& mime, const QString& uti)
{
    static const QStringList audio = {u"m4a"_qs, u"caf"_qs, u"amr"_qs, u"opus"_qs, u"mp3"_qs, u"wav"_qs, u"aac"_qs};
    static const QStringList image = {u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"heic"_qs, u"heif"_qs,
                                      u"gif"_qs, u"webp"_qs, u"tif"_qs, u"tiff"_qs};
    static const QStringList video = {u"mov"_qs, u"mp4"_qs, u"m4v"_qs, u"3gp"_qs};
    const QString e = ext.toLower();
    const QString m = mime.toLower();
    const QString u = uti.toLower();
    // One matching hint is enough and audio is asked first, so extension "m4a" with "video/mp4" is
    // Audio.
    if (m.startsWith(u"audio/") || u.contains(u"audio") || audio.contains(e))
        return MediaKind::Audio;
    if (m.startsWith(u"image/") || u.contains(u"image") || image.contains(e))
        return MediaKind::Image;
    if (m.startsWith(u"video/") || u.contains(u"movie") || video.contains(e))
        return MediaKind::Video;
    return MediaKind::File;
}

}
