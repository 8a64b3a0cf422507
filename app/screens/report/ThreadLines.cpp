/*
 * Finds, for the rows on screen, the indexes of their conversation's packed lines; line() follows
 * a pointer that find() sets as its last step, so it may be called only after find() has returned
 * true.
 */
#include "screens/report/ThreadLines.h"

#include "report/PreparedBackup.h"
#include "report/RecordDate.h"

namespace tw::report {

qint64 ThreadLines::dayOf(const MessageRow& row)
{
    return row.civil < 0 ? -1 : civilDay(row.civil);
}

bool ThreadLines::find(const MessageSet& set, const std::vector<qint32>& shown, qsizetype fewest, std::vector<qint32>& at)
{
    _lines = nullptr;
    if (shown.empty())
        return false;
    const qint32 convo = set.rows[size_t(shown.front())].convo;
    if (convo < 0 || size_t(convo) >= set.convos.size())
        return false;
    const ConvoBase& base = set.convos[size_t(convo)];
    const std::vector<qint32>& rows = *base.rows;
    if (qsizetype(rows.size()) < fewest || base.lines.size() != rows.size())
        return false;
    // The shown rows in the conversation's order: one walk along it.
    at.resize(shown.size());
    size_t k = 0;
    // k never goes back and steps past each match, so a row that is repeated, out of order or of
    // another conversation runs it to the end, which gives false.
    for (size_t m = 0; m < shown.size(); ++m, ++k) {
        while (k < rows.size() && rows[k] != shown[m])
            ++k;
        if (k == rows.size())
            return false;
        at[m] = qint32(k);
    }
    _lines = &base.lines;
    return true;
}

}
