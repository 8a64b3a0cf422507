// bench_big_inputs [--dir D] [--case NAME] [--manifest-rows N] [--attachments N] [--message-mb N]
// Writes backups that are hostile by their size or shape into D (kept and reused; default a temporary
// folder) and times backup-dump on each, with its peak memory:
//   manifest-rows       the sample backup with N more Manifest.db rows (default 2,000,000)
//   attachments         an sms.db of N attachment rows (default 1,000,000) on 100,000 messages, each
//                       attachment listed in Manifest.db
//   message-text        one message of N MB (default 100) in `text`
//   message-body        the same message only in `attributedBody`
//   device-name         an Info.plist whose device name is N/2 MB (default 50 MB)
//   contact-name        a contact whose first name is N/2 million characters (default 50), with
//                       1,000 messages and 500 calls of its number
//   calendar-recursive  a calendar whose CalendarItem is a view that never ends
//   calendar-fanout     a calendar whose CalendarItem joins 3,000 rows with themselves three times
//   sms-printf-view     an sms.db of 24 messages whose `message` is a view giving every fourth one a
//                       text of printf('%.*c', 400000000, 'A')
//   sms-randomblob-view the same view giving every message randomblob(100000000) as attributedBody
// The folders can be opened in the program too: ZQ_DIR=D/<case> ZQ_PAGE=report ...

#include "BenchRun.h"
#include "support/BackupBuilder.h"
#include "support/BackupSample.h"
#include "support/BackupSmsDb.h"
#include "support/BackupSqlite.h"
#include "support/HostileFixtures.h"
#include "support/ProcessMemory.h"

#include "reader/BackupReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>


using namespace tw::test;

namespace {

struct Options {
    qint64 manifestRows = 2'000'000;
    qint64 attachments = 1'000'000;
    qint64 messageMb = 100;
};

const QString kSms = u"Library/SMS/sms.db"_qs;

void manifestRows(const QString& dir, const Options& o)
{
    const QString backup = writeSampleBackup(dir);
    FixtureDb db(QDir(backup).filePath(u"Manifest.db"_qs));
    db.exec(u"BEGIN"_qs);
    auto row = db.prepare(u"INSERT INTO Files (fileID, domain, relativePath, flags, file) VALUES (?, ?, ?, 1, NULL)"_qs);
    for (qint64 i = 0; i < o.manifestRows; ++i)
        row.run({QString::number(i, 16).rightJustified(40, u'0'), u"AppDomain-com.example.app%1"_qs.arg(i % 500),
                 u"Library/Caches/file%1.dat"_qs.arg(i)});
    db.exec(u"COMMIT"_qs);
}

void attachments(const QString& dir, const Options& o)
{
    BackupBuilder b(QDir(dir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid)));
    std::vector<QString> files;
    {
        SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, kSms));
        sms.begin();
        const qint64 handle = sms.handle(u"+33612345678"_qs);
        const qint64 chat = sms.chat(u"+33612345678"_qs);
        const qint64 messages = std::max<qint64>(1, o.attachments / 10);
        auto attachment = sms.db().prepare(u"INSERT INTO attachment (ROWID, filename, mime_type, uti, transfer_name) "
                                           "VALUES (?, ?, 'image/jpeg', 'public.jpeg', ?)"_qs);
        auto join = sms.db().prepare(u"INSERT INTO message_attachment_join (message_id, attachment_id) VALUES (?, ?)"_qs);
        for (qint64 m = 0; m < messages; ++m)
            sms.message(appleNanos(u"2024-01-01T00:00:00Z"_qs) + m * 60'000'000'000LL, u"\uFFFC"_qs, m % 2, handle, {}, chat);
        for (qint64 a = 1; a <= o.attachments; ++a) {
            const QString file = u"Library/SMS/Attachments/%1/%2/IMG_%3.jpeg"_qs.arg(a % 256, 2, 16, QChar(u'0')).arg(a % 16).arg(a);
            attachment.run({a, u"~/"_qs + file, u"IMG_%1.jpeg"_qs.arg(a)});
            join.run({(a - 1) % messages + 1, a});
            files.push_back(file);
        }
        sms.commit();
    }
    for (const QString& f : files)
        b.addRow(BackupBuilder::fileId(u"MediaDomain"_qs, f), u"MediaDomain"_qs, f);
    b.writeManifestDb();
}

void hugeMessage(const QString& dir, const Options& o, bool asBody)
{
    BackupBuilder b(QDir(dir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid)));
    const QString text = u"Un journal collé dans un message, ligne après ligne. "_qs.repeated(int(o.messageMb * 1'000'000 / 54));
    SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, kSms));
    const qint64 handle = sms.handle(u"+33612345678"_qs);
    const qint64 chat = sms.chat(u"+33612345678"_qs);
    const qint64 when = appleNanos(u"2024-01-01T00:00:00Z"_qs);
    sms.message(when, u"Avant"_qs, false, handle, {}, chat);
    sms.message(when + 60'000'000'000LL, asBody ? QVariant() : QVariant(text), false, handle,
                asBody ? QVariant(typedstreamBody(text)) : QVariant(), chat);
    sms.message(when + 120'000'000'000LL, u"Après"_qs, true, handle, {}, chat);
    sms.close();
    b.writeInfoPlist(u"iPhone"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
    b.writeManifestDb();
}

void deviceName(const QString& dir, const Options& o)
{
    const QString backup = writeSampleBackup(dir);
    BackupBuilder(backup).writeInfoPlist(u"é"_qs.repeated(int(o.messageMb * 1'000'000 / 4)), u"17.3"_qs,
                                         u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
}

void contactName(const QString& dir, const Options& o)
{
    BackupBuilder b(QDir(dir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid)));
    addContactWithHugeName(b, o.messageMb * 1'000'000 / 2, 1000, 500);
}

void calendar(const QString& dir, bool recursive)
{
    BackupBuilder b(QDir(dir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid)));
    if (recursive)
        addCalendarRecursiveView(b);
    else
        addCalendarFanOutView(b, 3000);
    SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, kSms));
    sms.message(appleNanos(u"2024-01-01T00:00:00Z"_qs), u"lu"_qs, true, 0);
    sms.close();
    b.writeInfoPlist(u"iPhone"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
    b.writeManifestDb();
}

void computedSms(const QString& dir, ComputedSms kind)
{
    BackupBuilder b(QDir(dir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid)));
    addSmsWithComputedValues(b, kind);
}

// Reads the backup in this process: the time of readBackupData and the memory it adds at its peak.
void readHere(const char* name, const QString& dir)
{
    resetPeakMemory();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    QString outcome;
    try {
        const tw::BackupResult r = tw::readBackupData(dir);
        outcome = QStringLiteral("%1 sms, %2 errors").arg(r.sms.size()).arg(r.errors.size());
    } catch (const std::exception& e) {
        outcome = QString::fromUtf8(e.what());
    }
    std::printf("%-20s read        %6.2f s, peak added %7.1f MiB, %s\n", name, t.nsecsElapsed() / 1e9,
                (statusKb("VmHWM:") - before) / 1024.0, qPrintable(outcome));
    std::fflush(stdout);
}

// Runs backup-dump on the backup under /usr/bin/time, output discarded; its wall time, peak memory
// and exit status.
void dump(const char* name, const QString& dir)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-f"), QStringLiteral("%e %M %x"),
                                               QStringLiteral(TW_BINARY_DIR "/tools/backup-dump"), dir});
    p.waitForFinished(-1);
    const QStringList last = QString::fromUtf8(p.readAllStandardError()).trimmed().split(u'\n').last().split(u' ');
    if (last.size() != 3) {
        std::printf("%-20s backup-dump did not run\n", name);
        return;
    }
    std::printf("%-20s backup-dump %6.2f s, peak RSS %7.1f MiB, exit %s\n", name, last[0].toDouble(),
                last[1].toDouble() / 1024.0, qPrintable(last[2]));
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_big_inputs [--dir DIR] [--case NAME] [--manifest-rows N] [--attachments N] [--message-mb N]\n  DIR keeps the generated backups for a next run; NAME is one case\n",
                              {{"--dir", Value::Text}, {"--case", Value::Text}, {"--manifest-rows", Value::Whole}, {"--attachments", Value::Whole}, {"--message-mb", Value::Whole}});
    const tw::bench::RunFolder runFolder("bench_big_inputs");
    QCoreApplication app(argc, argv);
    Options o;
    QString dir, only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--case")
            only = args[i + 1];
        else if (args[i] == u"--manifest-rows")
            o.manifestRows = args[i + 1].toLongLong();
        else if (args[i] == u"--attachments")
            o.attachments = args[i + 1].toLongLong();
        else if (args[i] == u"--message-mb")
            o.messageMb = args[i + 1].toLongLong();
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> cases = {
        {"manifest-rows", [&](const QString& d) { manifestRows(d, o); }},
        {"attachments", [&](const QString& d) { attachments(d, o); }},
        {"message-text", [&](const QString& d) { hugeMessage(d, o, false); }},
        {"message-body", [&](const QString& d) { hugeMessage(d, o, true); }},
        {"device-name", [&](const QString& d) { deviceName(d, o); }},
        {"contact-name", [&](const QString& d) { contactName(d, o); }},
        {"calendar-recursive", [&](const QString& d) { calendar(d, true); }},
        {"calendar-fanout", [&](const QString& d) { calendar(d, false); }},
        {"sms-printf-view", [&](const QString& d) { computedSms(d, ComputedSms::PrintfView); }},
        {"sms-randomblob-view", [&](const QString& d) { computedSms(d, ComputedSms::RandomBlobView); }},
    };
    for (const auto& [name, make] : cases) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        const QString caseDir = QDir(dir).filePath(QLatin1String(name));
        const QString backup = QDir(caseDir).filePath(u"backup/"_qs + QLatin1String(kSampleUdid));
        if (!QFileInfo::exists(QDir(backup).filePath(u"Manifest.db"_qs))) {
            QElapsedTimer gen;
            gen.start();
            make(caseDir);
            std::printf("%-20s written in %.1f s\n", name, gen.elapsed() / 1000.0);
        }
        readHere(name, backup);
        dump(name, backup);
    }
    return 0;
}
