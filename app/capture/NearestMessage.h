#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw {

// Finds the message nearest in time to a moment among the messages offered, in the order offered.
// A message qualifies when it has a date and, with a match text, its normalised text contains it.
// The distance is in whole seconds, truncated; on an equal distance the first one offered stays.
class NearestMessage {
public:
    // `match` is already normalised (normaliseMatch); empty: any message.
    NearestMessage(QDateTime at, QString match);

    // True when this message is now the nearest.
    bool offer(const std::optional<QDateTime>& when, const QString& text);

    bool found() const { return _best.has_value(); }
    // The nearest distance in seconds; 0 before any message qualified.
    qint64 distanceSeconds() const { return _best.value_or(0); }

private:
    qint64 _atMs;
    QString _match;
    std::optional<qint64> _best;
};

}
