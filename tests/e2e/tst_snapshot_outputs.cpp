/*
 * Asks the screenshot mode for an additional output that the chosen page cannot produce, and
 * checks that the run then ends with code 1 and names the variable concerned. The sample backup is
 * written once, and the rows share it and its folder. A last test runs without any additional
 * output and must end with 0, which shows that the failures come from the missing output and not
 * from the sample or the page.
 */
#include "support/AppRun.h"
#include "support/BackupSample.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

tw::test::AppRun runApp(const QTemporaryDir& home, const QStringList& variables)
{
    return tw::test::runApplication(home, variables, 60000);
}

}

// An output the screenshot mode asks for that is not written never ends the run with code 0.
class TestSnapshotOutputs : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    void missingOutputEndsWithCode1_data()
    {
        // `variable` names the output that is requested, `page` the page to open, and `more` holds
        // further settings needed to reach a state in which that output cannot come about.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("more");
        QTest::newRow("conversation PNG without a thread") << "report" << "ZQ_SHOT" << QStringList{"ZQ_CAT=calls"};
        QTest::newRow("batch without its task list") << "report" << "ZQ_BATCH" << QStringList{};
        QTest::newRow("report PDF without an explorer") << "backup" << "ZQ_PDF" << QStringList{};
        QTest::newRow("evidence list without the builder") << "report" << "ZQ_EVIDENCE_LIST" << QStringList{};
    }

    void missingOutputEndsWithCode1()
    {
        QFETCH(QString, page);
        QFETCH(QString, variable);
        QFETCH(QStringList, more);
        const QString png = _home.filePath(QStringLiteral("window.png"));
        // The rows share this path. It has to stay absent throughout, so a file written by one row
        // would make the following ones fail as well.
        const QString output = _home.filePath(QStringLiteral("output.out"));
        // The window's own PNG is requested too and could be written; the additional output is the
        // one that has to turn the result into a failure.
        const QStringList variables = QStringList{QStringLiteral("ZQ_PAGE=") + page, QStringLiteral("ZQ_SNAPSHOT=") + png,
                                                  QStringLiteral("ZQ_WAIT=6"), QStringLiteral("ZQ_DIR=") + _outDir,
                                                  variable + QLatin1Char('=') + output}
                                      + more;
        const tw::test::AppRun run = runApp(_home, variables);
        QCOMPARE(run.exitCode, 1);
        // The message starts with the variable, for example "ZQ_SHOT was not written", so each row
        // checks that its own output is the one reported.
        QVERIFY2(run.stderrText.contains(variable.toUtf8() + " was not written"), run.stderrText.constData());
        QVERIFY(!QFileInfo::exists(output));
    }

    void withEveryOutputWrittenTheRunEndsWithCode0()
    {
        const QString png = _home.filePath(QStringLiteral("plain.png"));
        const tw::test::AppRun run = runApp(_home, {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_SNAPSHOT=") + png,
                                       QStringLiteral("ZQ_WAIT=1"), QStringLiteral("ZQ_DIR=") + _outDir});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(png).size() > 0);
    }
};

QTEST_MAIN(TestSnapshotOutputs)
#include "tst_snapshot_outputs.moc"
