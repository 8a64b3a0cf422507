/*
 * Checks two sets of plain rules through tables of cases: when a backup may start and whether a
 * password goes with it, and how two iOS versions compare. The functions under test get all they
 * need as arguments, so no device or job is involved.
 */
#include "device/IosVersion.h"
#include "jobs/BackupRule.h"

#include <QtTest>

#include <optional>

using namespace tw;

// Lets the optional travel through the QVariant-based columns of the test data.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestBackupRules : public QObject {
    Q_OBJECT
private slots:
    void theBackupButtonRule_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("device");
        QTest::addColumn<std::optional<bool>>("encrypts");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("passesPassword");
        const std::optional<bool> unknown;
        QTest::newRow("plain backup") << false << true << std::optional<bool>(false) << false << QString() << true << false;
        QTest::newRow("no device") << false << false << unknown << false << QString() << false << false;
        QTest::newRow("a job runs") << true << true << unknown << false << QString() << false << false;
        QTest::newRow("switch on, empty") << false << true << std::optional<bool>(false) << true << QString() << false << false;
        // Blanks count as no password, while the next row shows that a single letter is enough.
        QTest::newRow("switch on, blanks") << false << true << std::optional<bool>(false) << true << QStringLiteral("  ") << false << false;
        QTest::newRow("switch on, one letter") << false << true << std::optional<bool>(false) << true << QStringLiteral("a") << true << true;
        // An unknown setting is treated like a device that does not encrypt: the switch still asks
        // for a password.
        QTest::newRow("switch on, setting unknown, blank") << false << true << unknown << true << QStringLiteral(" ") << false << false;
        // When the device already encrypts, the switch no longer matters: an empty field does not
        // block the backup, and in the next row the typed "x" is not passed on.
        QTest::newRow("device encrypts, switch left on, blank") << false << true << std::optional<bool>(true) << true << QString() << true << false;
        QTest::newRow("device encrypts, switch left on, typed") << false << true << std::optional<bool>(true) << true << QStringLiteral("x") << true << false;
    }

    void theBackupButtonRule()
    {
        QFETCH(bool, busy);
        QFETCH(bool, device);
        QFETCH(std::optional<bool>, encrypts);
        QFETCH(bool, switchOn);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QFETCH(bool, passesPassword);
        const BackupRuleInput in{busy, device, encrypts, switchOn, password};
        QCOMPARE(canStartBackup(in), enabled);
        // The password is checked only where a backup may start.
        if (enabled)
            QCOMPARE(encryptionPasswordFor(in).has_value(), passesPassword);
    }

    void comparesVersionsPieceByPiece_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("17.5 < 17.5.1") << "17.5" << "17.5.1" << -1;
        QTest::newRow("18.0 > 17.6.1") << "18.0" << "17.6.1" << 1;
        // Pieces compare as numbers, 10 against 9; compared as text, "17.10" would come before
        // "17.9".
        QTest::newRow("17.10 > 17.9") << "17.10" << "17.9" << 1;
        QTest::newRow("17.0 = 17") << "17.0" << "17" << 0;
        QTest::newRow("letters count 0") << "17.x" << "17.0" << 0;
    }

    void comparesVersionsPieceByPiece()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = cmpIos(a, b);
        // Only the sign is part of the contract, so any result is reduced to -1, 0 or 1: for -7
        // this gives 0 - 1 = -1.
        QCOMPARE((c > 0) - (c < 0), sign);
    }
};

QTEST_GUILESS_MAIN(TestBackupRules)
#include "tst_backup_rules.moc"
