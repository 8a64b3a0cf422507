/*
 * Finds the Safari history database in a backup and turns its visits into records, latest first.
 * safariHistoryPath tries the places in turn and returns the first usable path, and parseSafari
 * opens it and steps one query. Without a history the result is an empty list, but a history that
 * is listed and has no stored file is an error.
 */
#include "parsers/SafariExtractor.h"

#include "platform/Log.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "formats/SqliteError.h"

namespace tw {

namespace {

// The LEFT JOIN also returns visits whose history item is gone; their URL is null, so the
// empty-URL check below skips them.
const QString kQuery = QStringLiteral(
    "SELECT v.visit_time AS visit_time, v.title AS title, i.url AS url, i.visit_count AS visit_count "
    "FROM history_visits v LEFT JOIN history_items i ON v.history_item = i.ROWID ORDER BY v.visit_time DESC");

const QString kHomePath = QStringLiteral("Library/Safari/History.db");

}

std::optional<QString> safariHistoryPath(Manifest& manifest)
{
    // A listed history whose file is missing fails the category unless another place has one.
    std::optional<StoredFileMissing> missing;
    try {
        if (const auto group = manifest.findDatabase(QStringLiteral("%History.db"),
                                                     QStringLiteral("AppDomainGroup-group.com.apple.safari")))
            return manifest.local(group->localPath);
    } catch (const StoredFileMissing& e) {
        // The error is held back so that the other places still get their turn; a later one
        // replaces it.
        missing = e;
    }
    try {
        if (auto home = manifest.databasePath(QStringLiteral("HomeDomain"), kHomePath))
            return home;
    } catch (const StoredFileMissing& e) {
        missing = e;
    }
    // LIKE ignores case; only the exact path counts.
    for (const BackupFile& f : manifest.find(kHomePath))
        if (f.relativePath == kHomePath)
            return manifest.local(f.localPath);
    // Reached only when no place gave a path. Returning none here would make a missing file look
    // like a phone without history.
    if (missing)
        throw *missing;
    return std::nullopt;
}

std::vector<SafariRecord> parseSafari(Manifest& manifest)
{
    const auto path = safariHistoryPath(manifest);
    if (!path)
        return {};
    SqlDb db = openRo(*path);

    std::vector<SafariRecord> records;
    try {
        // history_items need not be counted: its ROWID is unique, so the join gives at most one
        // row per visit.
        RowBudget budget(db, rowCap::safari, {"history_visits"});
        SqlStatement q = db.prepare(kQuery);
        const int cTime = q.column("visit_time"), cTitle = q.column("title"), cUrl = q.column("url");
        while (q.next()) {
            // Rows are counted before the URL check, so skipped visits use up the budget too.
            budget.take();
            QString url = q.text(cUrl).trimmed();
            if (url.isEmpty())
                continue;
            records.push_back({appleTime(q.value(cTime)), q.text(cTitle).trimmed(), std::move(url)});
        }
    } catch (const SqliteError&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "Safari history could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
