#include "media/AttachmentNames.h"

#include "l10n/Catalog.h"
#include "media/SafeFileName.h"

namespace tw::media {

QString mediaWord(const QString& kind)
{
    const auto& t = l10n::tr();
    if (kind == QLatin1String("audio"))
        return t.reportFileWordVoice();
    if (kind == QLatin1String("image"))
        return t.reportFileWordPhoto();
    if (kind == QLatin1String("video"))
        return t.reportFileWordVideo();
    if (kind == QLatin1String("file"))
        return t.reportFileWordFile();
    return t.reportFileWordMedia();
}

QString mediaFileName(const std::optional<QDateTime>& when, bool sent, const MediaItem& media)
{
    const auto& t = l10n::tr();
    QString date;
    if (when) {
        const QDate d = when->date();
        const QTime h = when->time();
        date = QStringLiteral("%1-%2-%3_%4%5%6")
                   .arg(d.year())
                   .arg(d.month(), 2, 10, QLatin1Char('0'))
                   .arg(d.day(), 2, 10, QLatin1Char('0'))
                   .arg(h.hour(), 2, 10, QLatin1Char('0'))
                   .arg(h.minute(), 2, 10, QLatin1Char('0'))
                   .arg(h.second(), 2, 10, QLatin1Char('0'));
    } else {
        date = t.reportFileNoDate();
    }
    QString word = mediaWord(media.kind);
    if (media.kind == QLatin1String("file") && !media.name.isEmpty())
        word = baseOfName(media.name);
    const QString direction = sent ? t.reportFileWordSent() : t.reportFileWordReceived();
    QString name = safeName(date + u'_' + direction + u'_' + word);
    const QString ext = safeExtension(media.ext);
    if (!ext.isEmpty())
        name += u'.' + ext;
    return name;
}

}
