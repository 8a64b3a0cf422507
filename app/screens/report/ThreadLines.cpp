#include "screens/report/ThreadLines.h"

#include "platform/ParallelParts.h"
#include "report/PreparedBackup.h"
#include "report/RecordDate.h"
#include "screens/report/BubbleLayout.h"

namespace tw::report {

qint64 ThreadLines::dayOf(const MessageRow& row)
{
    return row.civil < 0 ? -1 : civilDay(row.civil);
}

bool ThreadLines::find(const MessageSet& set, const std::vector<qint32>& shown, bool isGroup, qsizetype fewest,
                       std::vector<qint32>& at)
{
    if (shown.empty())
        return false;
    const qint32 convo = set.rows[size_t(shown.front())].convo;
    if (convo < 0 || size_t(convo) >= set.convos.size())
        return false;
    const std::shared_ptr<const std::vector<qint32>>& rows = set.convos[size_t(convo)].rows;
    if (qsizetype(rows->size()) < fewest)
        return false;
    if (rows != _rows || isGroup != _isGroup) {
        _rows.reset();
        _lines.assign(rows->size(), Line());
        runPieces(rows->size(), kPieceItems, partsForThisMachine(), [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                const MessageRow& row = set.rows[size_t((*rows)[k])];
                Line& line = _lines[k];
                line.day = dayOf(row);
                line.who = row.handleId() * 2 + (row.isSent() ? 1 : 0);
                line.units = qint32(set.textUnits(row));
                line.kinds = row.kinds();
                line.named = isGroup && showsSender(row, ThreadItemRole{false, false, true});
            }
        });
        _rows = rows;
        _isGroup = isGroup;
    }
    // The shown rows in the conversation's order: one walk along it.
    at.resize(shown.size());
    size_t k = 0;
    for (size_t m = 0; m < shown.size(); ++m, ++k) {
        while (k < _rows->size() && (*_rows)[k] != shown[m])
            ++k;
        if (k == _rows->size())
            return false;
        at[m] = qint32(k);
    }
    return true;
}

}
