#pragma once

#include <QDateTime>
#include <QString>

namespace tw {

// Formatters in the language of the current catalog. Date patterns come from CLDR skeletons, so each
// language gets its own field order and punctuation.

// An ISO-8601 date or date-time, in local time: "yMMMd", with the time ("Hm") when withTime. Returns
// the text unchanged when it is no such date.
QString fmtDate(const QString& text, bool withTime = true);
// How long ago the date was, counted in calendar days up to now's date; empty when it is no date.
QString fmtAgo(const QString& text, const QDateTime& now = QDateTime::currentDateTime());
// Bytes in decimal units: "1.0 GB" below ten, "12 GB" from ten, "999 MB" below one gigabyte.
QString fmtGb(qint64 bytes);
// The number with the language's digit grouping.
QString fmtCount(qint64 value);
// The value's own date and time fields, without any time-zone conversion.
QString fmtDayShort(const QDateTime& value);
QString fmtDayLong(const QDateTime& value);
QString fmtTime(const QDateTime& value);
// The value's own date and time fields under a CLDR skeleton ("Md", "MMM", …).
QString fmtSkeleton(const QDateTime& value, const char* skeleton);

}
