/*
 * Picks the folder a dialog opens in, from the last choice or from the kind of content.
 * dialogContentOf() sorts a file name into that kind by its extension, and dialogStartFolder()
 * maps the kind to a user folder.
 */
#include "platform/DialogStartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tw {

DialogContent dialogContentOf(const QString& fileName)
{
    static const QStringList pictures = {
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("mov"), QStringLiteral("mp4"),
        QStringLiteral("m4v")};
    // Only the part after the last dot counts, in any case: "IMG.HEIC" is a picture,
    // "photo.png.zip" and a name without extension are documents.
    return pictures.contains(QFileInfo(fileName).suffix().toLower()) ? DialogContent::Picture
                                                                    : DialogContent::Document;
}

QString dialogStartFolder(const QString& lastChosen, DialogContent content)
{
    if (!lastChosen.isEmpty() && QFileInfo(lastChosen).isDir())
        return lastChosen;
    const QString preferred = QStandardPaths::writableLocation(
        content == DialogContent::Picture ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    // The system may name a folder that does not exist, hence the second test.
    if (!preferred.isEmpty() && QFileInfo(preferred).isDir())
        return preferred;
    return QDir::homePath();
}

}
