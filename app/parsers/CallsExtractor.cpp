/*
 * Reads the call history of a backup into records, deriving the direction from two flags and
 * formatting the duration as text. Column values may be stored as different SQL types, so the
 * small helpers accept integers, reals, text and blobs instead of relying on one. A failure to
 * open or query the database is logged and rethrown.
 */
#include "parsers/CallsExtractor.h"

#include "platform/Log.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"

#include <cmath>

namespace tw {

namespace {

const QString kQuery = QStringLiteral(
    "SELECT ZDATE AS date, ZDURATION AS duration, ZORIGINATED AS originated, ZANSWERED AS answered, "
    "ZADDRESS AS address, ZSERVICE_PROVIDER AS provider FROM ZCALLRECORD ORDER BY ZDATE ASC");

// Missing, 0, "" and "0" are not set; any other value is.
bool isSet(const SqlValue& v)
{
    if (isNull(v))
        return false;
    if (auto i = std::get_if<qint64>(&v))
        return *i != 0;
    if (auto d = std::get_if<double>(&v))
        return *d != 0;
    if (auto s = std::get_if<QString>(&v))
        return !s->isEmpty() && *s != u"0";
    // What is left, such as a blob, counts as set whatever it holds.
    return true;
}

QString addressText(const SqlValue& v)
{
    if (auto b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b).trimmed();
    return sqlText(v).trimmed();
}

// The duration in seconds with any fraction cut off, so 75.9 gives 75. A missing value is 0, while
// text that is no number gives nothing, which fmtDuration turns into an empty string.
std::optional<qint64> wholeSeconds(const SqlValue& v)
{
    if (isNull(v))
        return 0;
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    double d = 0;
    if (auto r = std::get_if<double>(&v)) {
        d = *r;
    } else {
        bool ok = false;
        d = sqlText(v).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    d = std::trunc(d);
    // Not a number, or too large to count in seconds.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return qint64(d);
}

}

QString fmtDuration(const SqlValue& value)
{
    const auto secs = wholeSeconds(value);
    if (!secs)
        return {};
    qint64 minutes = *secs / 60;
    qint64 rest = *secs % 60;
    if (rest < 0)
        rest += 60;
    // The seconds are padded to two digits: 65 gives 1 and 5, hence "1:05". Minutes are not split
    // into hours, so 3600 gives "60:00".
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

std::vector<CallRecord> parseCalls(Manifest& manifest)
{
    auto path = manifest.filePath(QStringLiteral("HomeDomain"),
                                  QStringLiteral("Library/CallHistoryDB/CallHistory.storedata"));
    if (!path) {
        // Not at its usual place: take a database found by the end of its path instead, and give
        // an empty list only if there is none either.
        const std::optional<BackupFile> found = manifest.findDatabase(QStringLiteral("%CallHistory.storedata"));
        if (!found)
            return {};
        path = manifest.local(found->localPath);
    }

    std::vector<CallRecord> records;
    try {
        SqlDb db = openRo(*path);
        RowBudget budget(rowCap::calls);
        SqlStatement q = db.prepare(kQuery);
        const int cDate = q.column("date"), cDuration = q.column("duration"), cOriginated = q.column("originated"),
                  cAnswered = q.column("answered"), cAddress = q.column("address");
        while (q.next()) {
            budget.take();
            CallRecord r;
            r.datetime = appleTime(q.value(cDate));
            // The order matters: an outgoing call stays Outgoing even if nobody answered, and only
            // a call neither originated nor answered is Missed.
            r.direction = isSet(q.value(cOriginated))  ? CallDirection::Outgoing
                          : isSet(q.value(cAnswered)) ? CallDirection::Incoming
                                                       : CallDirection::Missed;
            r.number = addressText(q.value(cAddress));
            r.duration = fmtDuration(q.value(cDuration));
            records.push_back(std::move(r));
        }
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "calls could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
