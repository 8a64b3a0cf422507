/*
 * Turns the note store of a backup into note records. parseNotes locates and opens the database,
 * then steps one joined query, and each row's stored data goes through extractBody to
 * noteBodyText. A backup without a note store gives an empty list, while an error during the read
 * is logged and passed on to the caller.
 */
#include "parsers/NotesExtractor.h"

#include "platform/Log.h"
#include "parsers/NotesBody.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"

namespace tw {

namespace {

// The LEFT JOIN keeps a titled note that has no stored data. The WHERE drops the table's rows that
// have neither title nor data.
const QString kQuery = QStringLiteral(
    "SELECT n.ZTITLE1 AS title, n.ZMODIFICATIONDATE1 AS modified, n.ZCREATIONDATE1 AS created, d.ZDATA AS data "
    "FROM ZICCLOUDSYNCINGOBJECT n LEFT JOIN ZICNOTEDATA d ON d.ZNOTE = n.Z_PK "
    "WHERE n.ZTITLE1 IS NOT NULL OR d.ZDATA IS NOT NULL ORDER BY n.ZMODIFICATIONDATE1 DESC");

}

QString extractBody(const SqlValue& data)
{
    const auto* bytes = std::get_if<QByteArray>(&data);
    return bytes ? noteBodyText(*bytes) : QString();
}

std::vector<NoteRecord> parseNotes(Manifest& manifest)
{
    const std::optional<BackupFile> store =
        manifest.findDatabase(QStringLiteral("%NoteStore.sqlite"), QStringLiteral("AppDomainGroup-group.com.apple.notes"));
    if (!store)
        return {};
    SqlDb db = openRo(manifest.local(store->localPath));

    std::vector<NoteRecord> records;
    try {
        // Repeated ZNOTE values would multiply the joined rows; the budget then throws once they
        // outnumber the rows of both tables together.
        RowBudget budget(db, rowCap::notes, {"ZICCLOUDSYNCINGOBJECT", "ZICNOTEDATA"});
        SqlStatement q = db.prepare(kQuery);
        const int cTitle = q.column("title"), cModified = q.column("modified"), cCreated = q.column("created"),
                  cData = q.column("data");
        while (q.next()) {
            budget.take();
            QString title = q.text(cTitle).trimmed();
            QString body = extractBody(q.value(cData));
            if (title.isEmpty() && body.isEmpty())
                continue;
            // The creation date stands in when the modification date gives no text. The order
            // still follows the modification date, and SQLite puts nulls last when descending.
            QString datetime = appleTime(q.value(cModified));
            if (datetime.isEmpty())
                datetime = appleTime(q.value(cCreated));
            records.push_back({std::move(datetime), title.isEmpty() ? words::noTitle : std::move(title), std::move(body)});
        }
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "notes could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
