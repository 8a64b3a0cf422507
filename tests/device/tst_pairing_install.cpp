/*
 * Checks pairing and the installation of Apple's device support, both driven through DeviceLink
 * against fake programs. Each row scripts exit codes and output, waits for the result and then
 * reads the recorded calls, so the exact command lines are fixed as well as the outcomes. The
 * sorting of pairing output into hints for the user is tested on plain strings, with no tool
 * involved.
 */
#include "device/AppleInstall.h"
#include "device/DeviceErrors.h"
#include "device/DeviceLink.h"
#include "device/Pairing.h"
#include "support/FakeTools.h"

#include <QtTest>

using namespace tw::device;
using tw::test::FakeTools;

// addColumn and QFETCH find a column's type through Qt's meta-type system. The macro has to stand
// at global scope, hence the fully qualified names.
Q_DECLARE_METATYPE(tw::device::PairHint)
Q_DECLARE_METATYPE(tw::device::AppleInstall)

class TestPairingInstall : public QObject {
    Q_OBJECT
private slots:
    void pairOutcomes_data()
    {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("output");
        QTest::newRow("paired") << QByteArray("SUCCESS: Paired with device U1\n") << QByteArray() << 0 << true
                                << "SUCCESS: Paired with device U1";
        // Success takes both exit code 0 and the upper-case word SUCCESS; this row and the next
        // two each break one of these.
        QTest::newRow("exit 0 without success") << QByteArray("Paired?\n") << QByteArray() << 0 << false << "Paired?";
        QTest::newRow("success but exit 1") << QByteArray("SUCCESS\n") << QByteArray() << 1 << false << "SUCCESS";
        QTest::newRow("lower-case success") << QByteArray("success\n") << QByteArray() << 0 << false << "success";
        // Standard output comes first, then the error text. Only the outer white space goes; the
        // line break between the two parts stays.
        QTest::newRow("output then error, trimmed")
            << QByteArray("  No device found with udid U1.\n") << QByteArray("detail\n") << 1 << false
            << "No device found with udid U1.\ndetail";
    }
    void pairOutcomes()
    {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        QFETCH(bool, ok);
        QFETCH(QString, output);
        FakeTools fake;
        fake.installTools();
        // The argument order is output, exit code, error, which differs from the order of the
        // columns.
        fake.setPair(out, exitCode, err);
        const PairResult result = DeviceLink(fake.context()).pairDevice(QStringLiteral("U1")).result();
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.output, output);
        // A list of one entry also proves that a failed attempt is not repeated.
        QCOMPARE(fake.calls(QStringLiteral("idevicepair")), QStringList{"-u | U1 | pair"});
    }

    void pairWithoutToolFails()
    {
        FakeTools fake;
        // No tool is installed here. The free function is called directly, so the exception
        // reaches the macro without passing through a future.
        QVERIFY_THROWS_EXCEPTION(ToolError, pairDevice(fake.context(), QStringLiteral("U1")));
    }

    void pairHints_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<PairHint>("hint");
        QTest::newRow("passcode set")
            << "ERROR: Could not validate with device U1 because a passcode is set. Please enter the passcode on the "
               "device and retry."
            << PairHint::Unlock;
        QTest::newRow("password wording") << "ERROR: Password protected" << PairHint::Unlock;
        QTest::newRow("trust dialog")
            << "ERROR: Please accept the trust dialog on the screen of device U1, then attempt to pair again."
            << PairHint::Trust;
        QTest::newRow("pending") << "Pairing dialog response pending" << PairHint::Trust;
        // A refusal gets the same hint as a dialog still waiting for an answer; there is no
        // separate hint for it.
        QTest::newRow("denied dialog") << "ERROR: Device U1 said that the user denied the trust dialog." << PairHint::Trust;
        QTest::newRow("no device") << "No device found with udid U1." << PairHint::Other;
    }
    void pairHints()
    {
        QFETCH(QString, output);
        QFETCH(PairHint, hint);
        QCOMPARE(pairHint(output), hint);
    }

    // Exit codes of the fake programs; -1 leaves the program out.
    void installOutcomes_data()
    {
        QTest::addColumn<int>("winget");
        QTest::addColumn<int>("reg");
        QTest::addColumn<AppleInstall>("outcome");
        // winget succeeds, so the result must not depend on reg, which is left out.
        QTest::newRow("installed") << 0 << -1 << AppleInstall::installed;
        QTest::newRow("winget fails, store present") << 1 << 0 << AppleInstall::store;
        QTest::newRow("no winget, store present") << -1 << 0 << AppleInstall::store;
        // A reg query that exits with 1 means no store handler, with the same outcome as having no
        // reg at all.
        QTest::newRow("winget fails, no store handler") << 1 << 1 << AppleInstall::itunes;
        QTest::newRow("neither present") << -1 << -1 << AppleInstall::itunes;
    }
    void installOutcomes()
    {
        QFETCH(int, winget);
        QFETCH(int, reg);
        QFETCH(AppleInstall, outcome);
        FakeTools fake;
        // Zero is a program that runs and succeeds, so only negative values may leave it out.
        if (winget >= 0)
            fake.installWindowsProgram(QStringLiteral("winget"), winget);
        if (reg >= 0)
            fake.installWindowsProgram(QStringLiteral("reg"), reg);
        QCOMPARE(DeviceLink(fake.context()).installAppleDevices().result(), outcome);
        if (winget >= 0)
            QCOMPARE(fake.calls(QStringLiteral("winget")),
                     QStringList{"install | --id | 9NP83LWLPZ9K | --source | msstore | --silent | "
                                 "--accept-package-agreements | --accept-source-agreements | --disable-interactivity"});
        // The store is looked up only after winget failed or was absent, so a winget exit code of
        // 0 rules this check out.
        if (reg >= 0 && winget != 0)
            QCOMPARE(fake.calls(QStringLiteral("reg")), QStringList{"query | HKCR\\ms-windows-store"});
    }
};

QTEST_GUILESS_MAIN(TestPairingInstall)
#include "tst_pairing_install.moc"
