#include <QtTest>

namespace {

// What `tools/setup --missing` prints for the groups: the packages a next run would install.
QStringList missingPackages(const QStringList& groups)
{
    QProcess p;
    p.start(QStringLiteral(TW_SOURCE_DIR "/tools/setup"), QStringList{QStringLiteral("--missing")} + groups);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("<tools/setup failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()))};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}

// tools/test installed the test group before building: a package that still counts as missing is one
// that apt cannot make installed under that name (a virtual package, a typo), and every later run
// would call apt again.
class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void secondRunInstallsNothing()
    {
        QCOMPARE(missingPackages({QStringLiteral("run"), QStringLiteral("test")}), QStringList());
    }

    void unknownGroupIsRefused()
    {
        QProcess p;
        p.start(QStringLiteral(TW_SOURCE_DIR "/tools/setup"), {QStringLiteral("--missing"), QStringLiteral("tset")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("unknown group"));
    }
};

QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"
