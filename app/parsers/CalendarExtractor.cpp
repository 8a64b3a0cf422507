/*
 * Reads the calendar database of a backup into records, one for each event that has a title. A
 * backup without the database gives an empty list, while a query error is logged and passed on to
 * the caller.
 */
#include "parsers/CalendarExtractor.h"

#include "platform/Log.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "formats/SqliteError.h"

namespace tw {

namespace {

// The left joins keep events that have no location or no calendar; inner joins would drop them.
const QString kQuery = QStringLiteral(
    "SELECT ci.summary AS title, ci.start_date AS start_date, ci.end_date AS end_date, ci.all_day AS all_day, "
    "l.title AS location, cal.title AS calendar FROM CalendarItem ci LEFT JOIN Location l ON ci.location_id = l.ROWID "
    "LEFT JOIN Calendar cal ON ci.calendar_id = cal.ROWID ORDER BY ci.start_date DESC");

}

std::vector<CalendarRecord> parseCalendar(Manifest& manifest)
{
    const auto path = manifest.databasePath(QStringLiteral("HomeDomain"), QStringLiteral("Library/Calendar/Calendar.sqlitedb"));
    if (!path)
        return {};
    // Opened outside the try block, so a failure here reaches the caller without the warning
    // below.
    SqlDb db = openRo(*path);

    std::vector<CalendarRecord> records;
    try {
        RowBudget budget(db, rowCap::calendar, {"CalendarItem"});
        SqlStatement q = db.prepare(kQuery);
        const int cTitle = q.column("title"), cStart = q.column("start_date"), cLocation = q.column("location"),
                  cCalendar = q.column("calendar");
        while (q.next()) {
            // Taken before the title is checked, so untitled rows count against the budget too.
            budget.take();
            QString title = q.text(cTitle).trimmed();
            if (title.isEmpty())
                continue;
            records.push_back({appleTime(q.value(cStart)), std::move(title), q.text(cLocation).trimmed(),
                               q.text(cCalendar).trimmed()});
        }
    } catch (const SqliteError&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "calendar could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
