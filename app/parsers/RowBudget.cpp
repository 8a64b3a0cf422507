/*
 * Sets a query's row budget to the smaller of its cap and the rows its tables hold together.
 */
#include "parsers/RowBudget.h"

#include <algorithm>

namespace tw {

RowBudget::RowBudget(const SqlDb& db, qint64 cap, std::initializer_list<const char*> tables) : _left(cap)
{
    qint64 held = 0;
    for (const char* table : tables) {
        try {
            SqlStatement q = db.prepare(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(table)));
            if (q.next())
                held += std::max<qint64>(0, sqlInteger(q.value(q.column("n"))).value_or(0));
        } catch (const ReadAborted&) {
            // Without this earlier handler, the general one below would swallow an aborted read.
            throw;
        } catch (const std::exception&) {
            // A missing table: the query that needs it fails on its own.
        }
    }
    // With a cap of 100,000 and tables of 300 and 280 rows, the 581st take() throws.
    _left = std::min(cap, held);
}

}
