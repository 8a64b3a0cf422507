/*
 * Sorts an attachment as audio, image, video or plain file from whichever of its extension, MIME
 * type and type identifier gives a hint.
 */
#include "parsers/MediaKind.h"

#include "services/RecordWords.h"

#include <QStringList>

namespace tw {

QString fileExt(const QString& path)
{
    // Only the last segment is searched, so a dot in a folder name does not count: "a.b/IMG" gives
    // an empty text, "a/IMG.JPG" gives "jpg".
    const QStringView segment = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    return dot < 0 ? QString() : segment.mid(dot + 1).toString().toLower();
}

QString mediaKind(const QString& ext, const QString& mimeType, const QString& uti)
{
    static const QStringList audio = {u"m4a"_qs, u"caf"_qs, u"amr"_qs, u"opus"_qs, u"mp3"_qs, u"wav"_qs, u"aac"_qs};
    static const QStringList image = {u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"heic"_qs, u"heif"_qs,
                                      u"gif"_qs, u"webp"_qs, u"tif"_qs, u"tiff"_qs};
    static const QStringList video = {u"mov"_qs, u"mp4"_qs, u"m4v"_qs, u"3gp"_qs};
    const QString mime = mimeType.toLower();
    const QString type = uti.toLower();
    // The first match wins, so an audio MIME type beats a "mov" extension. ext is compared as
    // given and must already be in lower case, as fileExt returns it.
    if (mime.startsWith(u"audio/") || type.contains(u"audio") || audio.contains(ext))
        return words::kindAudio;
    if (mime.startsWith(u"image/") || type.contains(u"image") || image.contains(ext))
        return words::kindImage;
    if (mime.startsWith(u"video/") || type.contains(u"movie") || video.contains(ext))
        return words::kindVideo;
    return words::kindFile;
}

}
