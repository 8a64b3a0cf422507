/*
 * Runs a backup job against fake tools that print two percentages and then fail, and checks the
 * telemetry event of that failure. The order of delivery is the point: the test lets the job learn
 * of the end while both percentages are still queued, reads the event received by a local HTTP
 * double, and only then sees the percentages arrive.
 */
#include "jobs/BackupJob.h"

#include "device/DeviceLink.h"
#include "services/ProcessServices.h"
#include "support/AppEnvironment.h"
#include "support/FakeTools.h"
#include "support/HttpDouble.h"
#include "telemetry/Telemetry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

const QString kUdid = QStringLiteral("00008120-0011223344556677");

}

class TestBackupJob : public QObject {
    Q_OBJECT
private slots:
    // The run fails right after its last progress line, and its end reaches the job before the
    // percentages still queued for it: the failure's event counts what the run had reported.
    void aFailureCountsTheProgressReportedBeforeIt()
    {
        test::HttpDouble server;
        QTemporaryDir folder;
        ProcessServices::reset({.preferenceFile = folder.filePath(QStringLiteral("prefs.ini")),
                                .serverBase = server.baseUrl()});
        test::FakeTools tools;
        tools.installTools();
        // The tool prints 10% and 30% and then exits with 151, the code expected in the event.
        tools.setBackupRun(QStringLiteral("backup"), {"[=]  10% Finished\n", "[==]  30% Finished\n"}, 151);
        BackupRequest request;
        request.outputDir = folder.path();
        request.udid = kUdid;
        request.ios = QStringLiteral("18.5");
        BackupJob job(device::DeviceLink(tools.context()), request,
                      [](const QString&) { return std::vector<BackupListEntry>{}; });
        QSignalSpy failed(&job, &Job::failed);
        QSignalSpy progress(&job, &Job::progress);
        job.start();
        // Waits without running the event loop, so that everything the worker sent is still queued
        // when it ends.
        QVERIFY(device::DeviceLink::pool()->waitForDone());
        // Delivers events of this one type only. The job's end gets through, while the percentages
        // stay in the queue, as the two counts below confirm.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(progress.size(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(Telemetry::pendingPosts(), 0, 20000 * test::slowdown());
        QStringList ends;
        for (const test::HttpRequest& r : server.requests())
            if (r.body.contains("\"name\":\"sauvegarde_echec\""))
                ends << QString::fromUtf8(r.body);
        QCOMPARE(ends.size(), 1);
        // The 30 is there although no progress() signal has been emitted yet, so it cannot come
        // from the delivered percentages.
        QVERIFY2(ends[0].contains(QLatin1String("{\"ios\":\"18.5\",\"code\":151,\"pct\":30,")), qPrintable(ends[0]));
        // The late percentages still arrive, in order.
        QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 2, 20000 * test::slowdown());
        QCOMPARE(progress[0][0].toInt(), 10);
        QCOMPARE(progress[1][0].toInt(), 30);
        ProcessServices::reset();
    }
};

QTEST_GUILESS_MAIN(TestBackupJob)
#include "tst_backup_job.moc"
