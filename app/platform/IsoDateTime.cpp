/*
 * Turns ISO date text into a local QDateTime in stages: one pattern checks the shape, then QDate,
 * QTime and the offset limits check the values. Any stage that fails gives nothing.
 */
#include "platform/IsoDateTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tw {

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?)"
        R"((Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (m.hasCaptured(4)) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        if (m.hasCaptured(6))
            second = m.captured(6).toInt();
        // Padding then cutting gives milliseconds without rounding: "5" becomes 500, "1239"
        // becomes 123.
        if (m.hasCaptured(7))
            msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    }
    // Refuses values the pattern lets through, such as hour 24 or second 60.
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    // A zone needs a time: "2024-01-02Z" matches the pattern but is refused here.
    if (!m.hasCaptured(4) && !zone.isEmpty())
        return std::nullopt;

    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return local;
    }
    int offset = 0;
    if (zone != QStringLiteral("Z")) {
        // Without the colon, "+05:30" and "+0530" read alike; "+05" has no minutes.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "+05:30" gives 19800, "-03:30" gives -12600.
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    if (!utc.isValid())
        return std::nullopt;
    return utc.toLocalTime();
}

}
