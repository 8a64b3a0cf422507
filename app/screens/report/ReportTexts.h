#pragma once

#include "explorer/PreparedBackup.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::report {

// A stored record value in the interface language ("manqué" → missed, "(sans nom)" → no name…);
// any other value unchanged.
QString valueLabel(const QString& value);
// The label of a media kind in message summaries; an unknown kind is shown as it stands.
QString mediaLabel(const QString& kind);
// A message as one line of text: its own text, else the label of its first attachment.
QString messageSummary(const MessageRow& row);
// The kind bar label of a kind; an unknown kind as it stands.
QString kindLabel(const QString& kind);
// The rail label of a category key.
QString categoryLabel(const QString& category);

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
