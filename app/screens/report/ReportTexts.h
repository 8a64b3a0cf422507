#pragma once

#include "exports/RecordLabels.h"
#include "report/PreparedBackup.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::report {

using exports::mediaLabel;
using exports::valueLabel;
using exports::directionLabel;

// A message as one line of text: its own text, else the label of its first attachment.
QString messageSummary(const MessageRow& row);
// The kind bar label of a kind; an unknown kind as it stands.
QString kindLabel(const QString& kind);

// Up to two initials from the first two words that start with a Latin letter; empty when none.
QString initials(const QString& name);
// A conversation's last time: today → time; another year → short date; else month and day.
QString shortWhen(const QDateTime& now, const std::optional<QDateTime>& when);
// The month abbreviation of a calendar page: "MMM" without dots, upper case.
QString monthAbbrev(QDate date);
// Seconds as m:ss, rounded to whole seconds.
QString mmss(double seconds);
// "date · time" of a record, empty without a date.
QString whenText(const std::optional<QDateTime>& when);
// A date with a CLDR skeleton in the catalog's language.
QString formatSkeleton(const QDateTime& value, const char* skeleton);

}
