/*
 * Copies what the layout needs of each message into one packed entry, line k standing for rows[k].
 */
#include "report/ConvoLines.h"

#include "report/PreparedBackup.h"
#include "report/RecordDate.h"

namespace tw::report {

std::vector<ConvoLine> convoLines(const MessageSet& set, const std::vector<qint32>& rows)
{
    std::vector<ConvoLine> lines(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const MessageRow& row = set.rows[size_t(rows[k])];
        ConvoLine& line = lines[k];
        line.day = row.civil < 0 ? -1 : civilDay(row.civil);
        // Handle id 3 gives 7 when sent and 6 when received; without a handle (-1) the values are
        // -1 and -2.
        line.who = row.handleId() * 2 + (row.isSent() ? 1 : 0);
        line.units = qint32(set.textUnits(row));
        line.kinds = row.kinds();
        // A name or a handle, from their ids: the record is not read.
        line.labelled = !row.isSent() && (row.nameId >= 0 || row.handleId() >= 0);
    }
    return lines;
}

}
