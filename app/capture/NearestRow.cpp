/*
 * Offers each row of the conversations to one NearestMessage and remembers the last one accepted.
 * The result points into the conversations, so it must not outlive them.
 */
#include "capture/NearestRow.h"

#include "capture/NearestMessage.h"
#include "report/RecordDate.h"

namespace tw {

std::optional<NearestRow> nearestRow(const report::ConvoList& convos, const QDateTime& at, const QString& match)
{
    NearestMessage nearest(at, match);
    std::optional<NearestRow> best;
    for (const report::Convo* convo : convos)
        for (qsizetype k = 0; k < convo->size(); ++k) {
            const report::MessageRow& row = convo->row(k);
            if (nearest.offer(report::recordDateTime(row.datetime()), row.text()))
                best = NearestRow{convo, &row, 0};
        }
    // Only the final distance matters, hence the 0 until here.
    if (best)
        best->distanceSeconds = nearest.distanceSeconds();
    return best;
}

}
