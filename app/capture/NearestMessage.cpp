/*
 * Keeps the smallest distance accepted so far, which a message replaces only by being strictly
 * nearer and matching.
 */
#include "capture/NearestMessage.h"

#include "capture/MatchText.h"

#include <cstdlib>

namespace tw {

NearestMessage::NearestMessage(QDateTime at, QString match)
    : _atMs(at.toMSecsSinceEpoch())
    , _match(std::move(match))
{
}

bool NearestMessage::offer(const std::optional<QDateTime>& when, const QString& text)
{
    if (!when || !when->isValid())
        return false;
    // Integer division truncates toward zero, as the whole seconds of the distance do.
    const qint64 distance = std::llabs((when->toMSecsSinceEpoch() - _atMs) / 1000);
    // A message 1999 ms away counts as 1 s, so it does not displace an earlier one at 1000 ms.
    if (_best && distance >= *_best)
        return false;
    if (!_match.isEmpty() && !normaliseMatch(text).contains(_match))
        return false;
    _best = distance;
    return true;
}

}
