/*
 * Builds the camera roll's photo and video records by matching the library's asset rows with the
 * files in the backup. parsePhotos first reads all rows through assetRows, trying a second table
 * name if the first fails. It then loads the DCIM file list into a hash and looks up each row's
 * path there. The small helpers turn raw column values into display texts, with an empty text for
 * a value that is missing or unusable.
 */
#include "parsers/PhotosExtractor.h"

#include "platform/Log.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"
#include "formats/SqliteError.h"

#include <QHash>

namespace tw {

namespace {

// The columns stay raw SqlValues so that the helpers can still tell null, number and text apart.
struct AssetRow {
    SqlValue filename, dir, created, kind, width, height, favorite, lat, lon;
};

// Every row of the asset query on one table; throws when the table cannot be read.
std::vector<AssetRow> assetRows(const SqlDb& db, const QString& table)
{
    // A table name cannot be a bound parameter, so it is pasted into the SQL; callers must pass a
    // fixed name, not data.
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT ZFILENAME AS filename, ZDIRECTORY AS dir, ZDATECREATED AS created, ZKIND AS kind, "
                       "ZWIDTH AS width, ZHEIGHT AS height, ZFAVORITE AS favorite, ZLATITUDE AS lat, "
                       "ZLONGITUDE AS lon FROM %1 ORDER BY ZDATECREATED DESC")
            .arg(table));
    // The order here must match the fields of AssetRow, because each row is filled by position.
    const int cols[] = {q.column("filename"), q.column("dir"),    q.column("created"),
                        q.column("kind"),     q.column("width"),  q.column("height"),
                        q.column("favorite"), q.column("lat"),    q.column("lon")};
    std::vector<AssetRow> rows;
    // One table without a join cannot give more rows than it holds, so the cap alone is enough
    // here.
    RowBudget budget(rowCap::photos);
    while (q.next()) {
        budget.take();
        rows.push_back({q.value(cols[0]), q.value(cols[1]), q.value(cols[2]), q.value(cols[3]), q.value(cols[4]),
                        q.value(cols[5]), q.value(cols[6]), q.value(cols[7]), q.value(cols[8])});
    }
    return rows;
}

bool isNumberZero(const SqlValue& v) { return isNumber(v) && sqlReal(v) == 0; }

// A coordinate that marks a position: not missing, not an empty text, not -180.
bool usableCoordinate(const SqlValue& v)
{
    if (isNull(v))
        return false;
    if (isNumber(v))
        return sqlReal(v) != -180.0;
    const QString t = sqlText(v);
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Text is compared as a number, so "-180" and "-180.000" are both refused.
    const double d = t.trimmed().toDouble(&ok);
    return !ok || d != -180.0;
}

}

QString photoGeo(const SqlValue& latitude, const SqlValue& longitude)
{
    if (!usableCoordinate(latitude) || !usableCoordinate(longitude))
        return {};
    // For example, 48.8583701 and 2.2944813 give "48.85837, 2.29448".
    return QString::number(sqlReal(latitude), 'f', 5) + QStringLiteral(", ") + QString::number(sqlReal(longitude), 'f', 5);
}

QString photoDimensions(const SqlValue& width, const SqlValue& height)
{
    // One unusable side empties the whole result, so a half-known size such as "4032×0" is not
    // shown.
    for (const SqlValue* v : {&width, &height})
        if (isNull(*v) || isNumberZero(*v) || sqlText(*v).isEmpty())
            return {};
    return sqlText(width) + u'×' + sqlText(height);
}

std::vector<PhotoRecord> parsePhotos(Manifest& manifest)
{
    const auto path = manifest.databasePath(QStringLiteral("CameraRollDomain"), QStringLiteral("Media/PhotoData/Photos.sqlite"));
    if (!path)
        return {};
    SqlDb db = openRo(*path);

    std::vector<PhotoRecord> records;
    try {
        std::vector<AssetRow> rows;
        try {
            // rows is assigned only when the whole read succeeds, so a failure partway leaves
            // nothing behind to mix with the second table's rows.
            rows = assetRows(db, QStringLiteral("ZASSET"));
        } catch (const SqliteError&) {
            try {
                rows = assetRows(db, QStringLiteral("ZGENERICASSET"));
            } catch (const SqliteError&) {
                qCWarning(lcParsers) << "the photo library has no asset table:" << currentErrorType();
                throw;
            }
        }

        // Listing the files once and looking them up by relative path avoids a manifest query for
        // each photo.
        QHash<QString, QString> cameraRoll;
        for (BackupFile& f : manifest.find(QStringLiteral("Media/DCIM/%"), QStringLiteral("CameraRollDomain")))
            cameraRoll.insert(std::move(f.relativePath), std::move(f.localPath));

        records.reserve(rows.size());
        for (const AssetRow& row : rows) {
            const QString filename = sqlText(row.filename).trimmed();
            if (filename.isEmpty())
                continue;
            const QString dir = sqlText(row.dir).trimmed();
            // This must have the same form as the manifest's relative paths: "DCIM/100APPLE" and
            // "IMG_0001.JPG" give "Media/DCIM/100APPLE/IMG_0001.JPG".
            const QString relative =
                dir.isEmpty() ? QStringLiteral("Media/") + filename : QStringLiteral("Media/") + dir + u'/' + filename;
            const qsizetype dot = filename.lastIndexOf(u'.');
            const bool favourite = isNumber(row.favorite) ? sqlReal(row.favorite) != 0 : !sqlText(row.favorite).isEmpty();
            const bool video = sqlEquals(row.kind, 1);
            // A photo with no file in the backup keeps its record; the lookup then gives an empty
            // local path.
            records.push_back({appleTime(row.created), filename, cameraRoll.value(relative),
                               dot < 0 ? QString() : filename.mid(dot + 1).toLower(), video ? words::video : words::photo,
                               photoDimensions(row.width, row.height), favourite ? words::favorite : QString(),
                               photoGeo(row.lat, row.lon)});
        }
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "the photo library could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
