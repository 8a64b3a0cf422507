/*
 * Makes an encrypted copy of a sample backup once, then opens the report screen on it twice: with
 * its keys still locked, where an error and no data must show, and after the password unlock,
 * where the messages must be there. The tests have to run in this order, because the second one
 * unlocks the keys for the rest of the run.
 */
#include "screens/ReportScreen.h"
#include "crypto/BackupCrypto.h"
#include "services/ProcessServices.h"
#include "support/BackupSample.h"
#include "support/EncryptedBackup.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

// The explorer opens an encrypted backup once its keys are unlocked in this run, and only then.
class TestReportEncrypted : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    QString _encrypted;

    std::unique_ptr<ReportScreen> openReport()
    {
        auto screen = std::make_unique<ReportScreen>(_encrypted, u"iPhone"_qs, [] {});
        // A signal sent before the spy exists is not counted, so the wait is entered only while
        // the read is pending.
        if (screen->state().loading()) {
            QSignalSpy loaded(screen.get(), &ReportScreen::loaded);
            loaded.wait(30000);
        }
        return screen;
    }

private slots:
    void initTestCase()
    {
        const QString plain = test::writeSampleBackup(_dir.filePath(u"plain"_qs));
        _encrypted = _dir.filePath(u"enc/backup/"_qs + QLatin1String(test::kSampleUdid));
        test::EncryptionOptions encryption;
        encryption.password = u"s3cret"_qs;
        test::encryptPlainBackup(plain, _encrypted, encryption);
        ProcessServices::reset();
    }

    void lockedBackupIsReportedAsEncrypted()
    {
        auto screen = openReport();
        QVERIFY(screen->state().error);
        QVERIFY(!screen->state().data);
    }

    void unlockedBackupShowsItsMessages()
    {
        QFuture<BackupKeys> unlocking = BackupCrypto::unlock(_encrypted, u"s3cret"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(unlocking.isFinished(), 30000);
        // Rethrows an exception held by the future, so a failed unlock ends the test here and not
        // at the screen.
        unlocking.result();
        auto screen = openReport();
        QVERIFY2(!screen->state().error, qPrintable(screen->state().error.value_or(QString())));
        QVERIFY(screen->state().result()->encrypted);
        QVERIFY(!screen->state().result()->sms.empty());
    }
};

QTEST_MAIN(TestReportEncrypted)
#include "tst_report_encrypted.moc"
