// bench_read [--messages N] [--whatsapp W] [--photos P] [--dir D] [--runs R] [--only-read]
// Generates a backup with N messages (default 1,000,000), W WhatsApp messages (default 200,000) and
// P camera-roll assets (default 50,000), reused when D already holds one; then times readBackupData
// against SQLite running the same two message queries and reading every column, times the WhatsApp
// and photo extractors alone, reports the peak memory the read adds per message, then times the
// explorer's preparation of the records. Times are the best of R runs (default 3), SQLite's and
// ours taken in turn, so that a busy machine weighs on both alike. Every figure has the machine's
// load beside it.

#include "BenchRun.h"
#include "report/PreparedBackup.h"
#include "parsers/PhotosExtractor.h"
#include "support/ProcessMemory.h"
#include "parsers/WhatsappExtractor.h"
#include "reader/BackupReader.h"
#include "backup/Manifest.h"
#include "support/BackupBuilder.h"
#include "support/BackupSample.h"
#include "bench_load.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

const char* kMessages =
    "SELECT m.ROWID AS id, m.date AS date, m.text AS text, m.attributedBody AS attributed_body, "
    "m.is_from_me AS is_from_me, m.service AS service, h.id AS handle, c.display_name AS chat_name, "
    "c.chat_identifier AS chat_id FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID "
    "LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID LEFT JOIN chat c ON c.ROWID = cmj.chat_id "
    "ORDER BY m.date ASC";
const char* kAttachments =
    "SELECT maj.message_id AS id, a.filename, a.mime_type, a.uti, a.transfer_name FROM message_attachment_join maj "
    "JOIN attachment a ON a.ROWID = maj.attachment_id WHERE a.filename IS NOT NULL "
    "AND a.filename NOT LIKE '%.pluginPayloadAttachment' AND coalesce(a.uti, '') NOT LIKE 'dyn.%' "
    "ORDER BY maj.message_id, a.ROWID";

// Runs a query to the end, touching every column's bytes as a reader would.
qint64 drain(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    qint64 rows = 0, bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: bytes += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: bytes += qint64(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: bytes += sqlite3_column_bytes(st, i) + (sqlite3_column_text(st, i) != nullptr); break;
            case SQLITE_BLOB: bytes += sqlite3_column_bytes(st, i) + (sqlite3_column_blob(st, i) != nullptr); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows + (bytes & 1);
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_read [--messages N] [--whatsapp N] [--photos N] [--dir DIR] [--runs N] [--only-read]\n  DIR keeps the generated backup for a next run\n",
                              {{"--messages", Value::Whole}, {"--whatsapp", Value::Whole}, {"--photos", Value::Whole}, {"--dir", Value::Text}, {"--runs", Value::Whole}, {"--only-read"}});
    const tw::bench::RunFolder runFolder("bench_read");
    QCoreApplication app(argc, argv);
    qint64 messages = 1'000'000;
    qint64 whatsapp = 200'000;
    qint64 photos = 50'000;
    int runs = 3;
    QString dir;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--messages")
            messages = args[i + 1].toLongLong();
        else if (args[i] == u"--whatsapp")
            whatsapp = args[i + 1].toLongLong();
        else if (args[i] == u"--photos")
            photos = args[i + 1].toLongLong();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    const QString backup = QDir(dir).filePath(QStringLiteral("backup/") + QLatin1String(tw::test::kSampleUdid));
    const bool onlyRead = args.contains(u"--only-read"_qs);
    if (!QFileInfo::exists(QDir(backup).filePath(QStringLiteral("Manifest.db")))) {
        QElapsedTimer gen;
        gen.start();
        tw::test::SampleOptions options{messages, 7};
        options.whatsappMessages = whatsapp;
        options.photos = photos;
        tw::test::writeSampleBackup(dir, options);
        std::printf("generated %lld messages, %lld WhatsApp messages, %lld photos in %.1f s\n", messages, whatsapp,
                    photos, gen.elapsed() / 1000.0);
    }

    // SQLite alone: the same two queries on the same file, opened the same way.
    QElapsedTimer t;
    qint64 rows = 0;
    double sqliteMs = 0, readMs = 0, prepareMs = 0;
    qint64 peakKb = 0;
    tw::BackupResult result;
    for (int run = 0; run < runs; ++run) {
        if (!onlyRead) {
            tw::Manifest manifest(backup);
            const QString smsDb = *manifest.filePath(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs);
            const QByteArray uri = tw::immutableDatabaseUri(QFileInfo(smsDb).absoluteFilePath());
            sqlite3* db = nullptr;
            sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            if (run == 0)
                drain(db, kMessages);  // warm the page cache
            t.start();
            rows = drain(db, kAttachments);
            rows = drain(db, kMessages);
            sqlite3_close(db);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            sqliteMs = run == 0 ? ms : std::min(sqliteMs, ms);
        }

        result = tw::BackupResult();
        tw::test::resetPeakMemory();
        const qint64 before = tw::test::statusKb("VmRSS:");
        t.start();
        result = tw::readBackupData(backup);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        readMs = run == 0 ? ms : std::min(readMs, ms);
        if (run == 0)  // later runs reuse the heap the first one left
            peakKb = tw::test::statusKb("VmHWM:") - before;

        if (!onlyRead) {
            t.start();
            const std::unique_ptr<tw::report::PreparedBackup> prepared = tw::report::prepareBackup(std::move(result));
            const double pms = double(t.nsecsElapsed()) / 1e6;
            prepareMs = run == 0 ? pms : std::min(prepareMs, pms);
            result = std::move(prepared->result);
        }
    }
    const qint64 records = qint64(result.sms.size());

    std::printf("message rows: %lld, sms records: %lld\n", rows, records);
    const std::string load = tw::bench::loadNote();
    std::printf("sqlite3 queries: %.0f ms %s\n", sqliteMs, load.c_str());
    std::printf("readBackupData:  %.0f ms (ratio %.2f) %s\n", readMs, readMs / sqliteMs, load.c_str());
    std::printf("whatsapp records: %zu, photo records: %zu\n", result.whatsapp.size(), result.photos.size());
    {
        tw::Manifest manifest(backup);
        t.start();
        const size_t wa = tw::parseWhatsapp(manifest).size();
        const double waMs = double(t.nsecsElapsed()) / 1e6;
        t.start();
        const size_t ph = tw::parsePhotos(manifest).size();
        const double phMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("parseWhatsapp: %.0f ms for %zu records; parsePhotos: %.0f ms for %zu records %s\n", waMs, wa, phMs, ph,
                    tw::bench::loadNote().c_str());
    }
    std::printf("peak memory added: %.1f MiB, %.0f bytes per message\n", peakKb / 1024.0,
                records ? peakKb * 1024.0 / double(records) : 0.0);
    if (!onlyRead)
        std::printf("prepareBackup:   %.0f ms; read + prepare %.0f ms (ratio %.2f) %s\n", prepareMs, readMs + prepareMs,
                    (readMs + prepareMs) / sqliteMs, load.c_str());
    return 0;
}
