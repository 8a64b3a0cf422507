/*
 * Builds the file name of an attachment from its time, direction and kind, with the words taken
 * from the current catalog, so the same attachment is named differently in another interface
 * language.
 */
#include "media/AttachmentNames.h"

#include "l10n/Catalog.h"
#include "media/SafeFileName.h"

namespace tw::media {

QString mediaWord(MediaKind kind)
{
    const auto& t = l10n::tr();
    switch (kind) {
    case MediaKind::Audio: return t.reportFileWordVoice();
    case MediaKind::Image: return t.reportFileWordPhoto();
    case MediaKind::Video: return t.reportFileWordVideo();
    case MediaKind::File: break;
    }
    return t.reportFileWordFile();
}

QString mediaFileName(const std::optional<QDateTime>& when, bool sent, const MediaItem& media)
{
    const auto& t = l10n::tr();
    QString date;
    if (when) {
        const QDate d = when->date();
        const QTime h = when->time();
        // Zero padding keeps the parts at a fixed width, so names sort by time: 9:05:03 becomes
        // 090503.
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
    // A document without a name keeps the general word for files.
    if (media.kind == MediaKind::File && !media.name.isEmpty())
        word = baseOfName(media.name);
    const QString direction = sent ? t.reportFileWordSent() : t.reportFileWordReceived();
    // The name is made safe before the extension is added, and the extension is cleaned
    // separately.
    return withSafeExtension(safeName(date + u'_' + direction + u'_' + word), safeExtension(media.ext));
}

}
