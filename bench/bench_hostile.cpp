// bench_hostile [--messages N] [--dir D]
// Times crafted backups that are small on disk but were expensive to read: a WhatsApp database whose
// 2,000 sessions and 2,000 messages are all keyed 1, a notes database of 60 notes and 60 data rows
// keyed 1 whose blobs each inflate to the 4 MiB cap, and one note body of that size. Then runs
// backup-dump on a generated backup of N messages (default 1,000,000; reused when D holds one) and
// reports its time and peak memory.

#include "BenchRun.h"
#include "parsers/NotesBody.h"
#include "reader/BackupReader.h"
#include "support/BackupBuilder.h"
#include "support/BackupSample.h"
#include "support/CategoryFixtures.h"
#include "support/HostileFixtures.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Prints one case's read time, the memory the read added, its record counts and its error codes.
// An error in one category is printed as key=code beside whatever the others gave.
void timeRead(const char* what, const QString& backup)
{
    // VmHWM is a high-water mark, so a peak left by an earlier case would be charged to this one
    // without the reset.
    tw::test::resetPeakMemory();
    const qint64 before = tw::test::statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const tw::BackupResult r = tw::readBackupData(backup);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 peak = tw::test::statusKb("VmHWM:");
    QString errors;
    for (const tw::CategoryError& e : r.errors)
        errors += tw::categoryKey(e.category) + u'=' + e.code + u' ';
    std::printf("%s: %.0f ms, peak memory added %.1f MiB, %zu + %zu records, errors: %s\n", what, ms,
                (peak - before) / 1024.0, r.whatsapp.size(), r.notes.size(), qPrintable(errors.trimmed()));
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_hostile [--messages N] [--dir DIR]\n  DIR keeps the generated backup for a next run\n",
                              {{"--messages", Value::Whole}, {"--dir", Value::Text}});
    const tw::bench::RunFolder runFolder("bench_hostile");
    QCoreApplication app(argc, argv);
    qint64 messages = 1'000'000;
    QString dir;
    const QStringList args = app.arguments();
    // Options come in name and value pairs, hence the step of two; the bound on i + 1 stops a last
    // name without a value from reading past the list.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--messages")
            messages = args[i + 1].toLongLong();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
    }
    QTemporaryDir temp;

    {
        tw::test::BackupBuilder b(temp.filePath(u"fanout"_qs));
        // A join on that shared key alone would yield 2,000 x 2,000 = 4,000,000 rows.
        tw::test::addWhatsappFanOut(b, 2000, 2000);
        b.writeManifestDb();
        timeRead("whatsapp 2,000 x 2,000 keyed 1", b.dir());
    }
    {
        tw::test::BackupBuilder b(temp.filePath(u"notes"_qs));
        // Inflating the blob for every matching pair would mean 60 x 60 x 4 MiB, about 14 GiB.
        tw::test::addNotesFanOut(b, 60, tw::noteInflateCap);
        b.writeManifestDb();
        timeRead("notes 60 x 60 keyed 1, 4 MiB blobs", b.dir());
    }
    {
        // Compressed before the timer starts, so only noteBodyText is measured.
        const QByteArray blob = tw::test::gzipBytes(QByteArray(tw::noteInflateCap, 'a'));
        QElapsedTimer t;
        t.start();
        const int runs = 20;
        // Every run reads the same blob, so the sum divided by the runs is the length of one body.
        qsizetype kept = 0;
        for (int i = 0; i < runs; ++i)
            kept += tw::noteBodyText(blob).size();
        std::printf("note body of a 4 MiB blob: %.1f ms each, %lld units kept\n", double(t.nsecsElapsed()) / 1e6 / runs,
                    qint64(kept / runs));
    }

    if (dir.isEmpty())
        dir = temp.path();
    const QString backup = QDir(dir).filePath(QStringLiteral("backup/") + QLatin1String(tw::test::kSampleUdid));
    // Manifest.db alone decides whether the folder is reused; generating has its own timer and
    // stays out of the dump's figure.
    if (!QFileInfo::exists(QDir(backup).filePath(QStringLiteral("Manifest.db")))) {
        QElapsedTimer gen;
        gen.start();
        tw::test::writeSampleBackup(dir, tw::test::SampleOptions{messages, 7});
        std::printf("generated %lld messages in %.1f s\n", messages, gen.elapsed() / 1000.0);
    }
    QProcess dump;
    // Left on a pipe, the dump's output would be buffered in this process and add to the measured
    // time.
    dump.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    dump.start(QStringLiteral(TW_BINARY_DIR "/tools/backup-dump"), {backup});
    // -1 waits without a limit. The child must also have ended and been waited for before
    // RUSAGE_CHILDREN counts it.
    dump.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Linux gives ru_maxrss in KiB, so two divisions make GiB: 2,097,152 prints as 2.00.
    std::printf("backup-dump of %lld messages: %.1f s, peak memory %.2f GiB, exit %d\n", messages, ms / 1000.0,
                double(usage.ru_maxrss) / 1024.0 / 1024.0, dump.exitCode());
    return 0;
}
