/*
 * Formats the dates of excerpt rows and computes the statistics text that goes with them. Rows
 * arrive with the weekday that withDay inserted, so excerptStats takes it out again before
 * parseLocal reads the date. A single pass over the rows fills the counters and the reply delays,
 * carrying the previous author and the last readable time from row to row. The lines are then
 * written in a fixed order, with authors and months in order of first appearance.
 */
#include "assistant/ExcerptStats.h"

#include "platform/IsoDateTime.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace tw::assistant {

namespace {

// A record time as written (first blank taken as "T"): its civil date and time, and the moment.
// A local time in a daylight-saving gap keeps its date and hour.
struct RecordTime {
    QDate date;
    QTime time;
    QDateTime moment;
};

// Plain civil times are matched here first; other forms, such as those with a zone offset, go to
// the ISO parser.
std::optional<RecordTime> parseLocal(const QString& datetime)
{
    if (datetime.isEmpty())
        return std::nullopt;
    // Seconds are optional and a fraction is accepted but dropped. When the seconds are absent
    // their capture is empty and toInt() gives 0, so "14:22" reads as 14:22:00.
    static const QRegularExpression civil(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)[T ](\\d\\d):(\\d\\d)(?::(\\d\\d)(?:[.,]\\d+)?)?$"));
    if (const auto m = civil.match(datetime); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return RecordTime{date, time, QDateTime(date, time)};
    }
    QString text = datetime;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        text[blank] = QLatin1Char('T');
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    return RecordTime{parsed->date(), parsed->time(), *parsed};
}

// Counts per key in order of first appearance.
class Counts {
public:
    void add(const QString& key)
    {
        // A linear search over a list rather than a hash, because text() must give the keys in the
        // order they were first added.
        for (auto& [k, n] : _items)
            if (k == key) {
                ++n;
                return;
            }
        _items.append({key, 1});
    }
    bool isEmpty() const { return _items.isEmpty(); }
    // "Moi 3, Personne A 2"
    QString text() const
    {
        QStringList parts;
        for (const auto& [k, n] : _items)
            parts.append(k + QLatin1Char(' ') + QString::number(n));
        return parts.join(QStringLiteral(", "));
    }

private:
    QList<QPair<QString, int>> _items;
};

QString minutesText(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    // The remainder is padded to two digits: 125 minutes gives "2 h 05", while 59 stays "59 min".
    return QStringLiteral("%1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}

QString withDay(const QString& datetime)
{
    static const char* const kDays[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
    const std::optional<RecordTime> parsed = parseLocal(datetime);
    const QString cut = datetime.left(16);
    if (!parsed || cut.size() < 16)
        return cut;
    // dayOfWeek() runs from 1 to 7 for a valid date, so day - 1 stays within the seven names.
    const int day = parsed->date.dayOfWeek();  // 1 = Monday
    return cut.left(10) + QLatin1Char(' ') + QLatin1String(kDays[day - 1]) + QLatin1Char(' ') + cut.mid(11);
}

QString excerptStats(const std::vector<ExcerptRow>& rows)
{
    if (rows.empty())
        return {};
    // Turns "2024-03-05 mar. 14:22" back into "2024-03-05 14:22"; with the weekday left in,
    // parseLocal would not recognise the date.
    static const QRegularExpression weekday(QStringLiteral(" [a-z]{3}\\. "));
    static const QStringList kMedia = {QStringLiteral("Photo"), QStringLiteral("Message vocal"),
                                       QStringLiteral("Vidéo"), QStringLiteral("Fichier")};

    Counts perAuthor;
    QList<QPair<QString, Counts>> perMonth;
    Counts night;
    Counts media;
    QList<QPair<QString, std::vector<qint64>>> delays;
    std::optional<QDateTime> lastDate;
    std::optional<QString> lastAuthor;

    for (const ExcerptRow& row : rows) {
        const QString date = QString(row.date).replace(weekday, QStringLiteral(" "));
        perAuthor.add(row.author);
        // Rows whose date is too short to hold "YYYY-MM" are counted together under "?".
        const QString month = date.size() < 7 ? QStringLiteral("?") : date.left(7);
        auto monthIt = std::find_if(perMonth.begin(), perMonth.end(), [&](const auto& m) { return m.first == month; });
        if (monthIt == perMonth.end()) {
            perMonth.append({month, Counts()});
            // append may move the list's storage, so the iterator is taken anew.
            monthIt = std::prev(perMonth.end());
        }
        monthIt->second.add(row.author);

        const std::optional<RecordTime> parsed = parseLocal(date);
        if (parsed) {
            const int hour = parsed->time.hour();
            // The night wraps past midnight, hence "or": 22:00 to 23:59 and 00:00 to 05:59 count,
            // 06:00 doesn't.
            if (hour >= 22 || hour < 6)
                night.add(row.author);
        }
        // Counts only when the whole text is one of the labels; a sentence that contains "Photo"
        // is not an attachment.
        if (kMedia.contains(row.text))
            media.add(row.text);
        // A delay is recorded only where the author changes, and belongs to the one who replies.
        // With A at 10:00 and 10:05, then B at 10:20 and 10:30, B gets a single delay of 15
        // minutes, measured from A's last message.
        if (lastAuthor && *lastAuthor != row.author && parsed && lastDate) {
            const qint64 minutes = lastDate->msecsTo(parsed->moment) / 60000;
            auto it = std::find_if(delays.begin(), delays.end(), [&](const auto& d) { return d.first == row.author; });
            if (it == delays.end())
                delays.append({row.author, {minutes}});
            else
                it->second.push_back(minutes);
        }
        if (parsed)
            lastDate = parsed->moment;
        lastAuthor = row.author;
    }

    QString out;
    auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
    line(QStringLiteral("- Période : du ") + rows.front().date + QStringLiteral(" au ") + rows.back().date);
    line(QStringLiteral("- Messages : %1 (").arg(rows.size()) + perAuthor.text() + QLatin1Char(')'));
    for (auto& [author, list] : delays) {
        // A list is created with its first delay, so it is never empty here. With an even count
        // the upper of the two middle values is taken: 2, 5, 9, 30 gives index 2, that is 9.
        std::sort(list.begin(), list.end());
        line(QStringLiteral("- Délai médian de réponse de ") + author + QStringLiteral(" : ")
             + minutesText(list[list.size() / 2]));
    }
    if (!night.isEmpty())
        line(QStringLiteral("- Messages entre 22 h et 6 h : ") + night.text());
    if (!media.isEmpty())
        line(QStringLiteral("- Pièces jointes : ") + media.text());
    line(QStringLiteral("- Messages par mois :"));
    for (const auto& [month, counts] : perMonth)
        line(QStringLiteral("  ") + month + QStringLiteral(" : ") + counts.text());
    return out.trimmed();
}

}
