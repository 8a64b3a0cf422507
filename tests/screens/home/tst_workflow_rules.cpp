/*
 * Checks the rules of the restore and pairing flow: when the restore dialog lets a restore start,
 * which message a pairing result gives, and how the progress phone moves and paints. Small
 * builders make a backup entry and a device map, RestoreFacts::of joins them with a Find My state,
 * and RestoreDialog::open shows the result on an OverlayHost. A slot ending in _data fills the
 * rows that the slot of the same name fetches, one run per row. initTestCase comes first, since
 * the expected messages and the painted colours come from the global translation and theme it
 * sets.
 */
#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "device/IosVersion.h"
#include "screens/home/PairMessage.h"
#include "screens/home/RestoreDialog.h"
#include "widgets/OverlayHost.h"
#include "widgets/PhoneProgress.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QtTest>

using namespace tw;

// Lets the three-state Find My column pass through QTest::addColumn and QFETCH, which carry values
// by meta type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The default udid is the one deviceOn gives, so the backup belongs to the attached phone unless a
// test passes another.
BackupListEntry backupOn(const QString& ios, const QString& udid = QStringLiteral("PHONE"), bool encrypted = false)
{
    BackupListEntry b;
    b.udid = udid;
    b.path = QStringLiteral("/b/backup/") + udid;
    b.deviceName = QStringLiteral("Old phone");
    b.ios = ios;
    b.date = QStringLiteral("2025-03-01T10:00:00Z");
    b.encrypted = encrypted;
    return b;
}

device::DeviceMap deviceOn(const QString& ios)
{
    device::DeviceMap d;
    d.name = QStringLiteral("Anna");
    d.ios = ios;
    d.udid = QStringLiteral("PHONE");
    return d;
}

// Rows of the screen area of the phone at one frame, as painted into an image.
QImage frameImage(const PhoneProgressFrame& frame)
{
    QImage image(112, 112, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill two equal frames could compare as
    // different.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPhoneProgress(painter, QPointF(56, 56), frame);
    return image;
}

}

class TestWorkflowRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }

    void theRestoreDialogAllowsTheRestore_data()
    {
        QTest::addColumn<QString>("deviceIos");
        QTest::addColumn<QString>("backupIos");
        QTest::addColumn<std::optional<bool>>("findMy");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("notices");
        // An empty optional is the state that could not be read, which is distinct from off.
        const std::optional<bool> off(false), on(true), unknown;
        // One notice is the count for a plain allowed restore. A device older than the backup
        // (17.5 against 17.5.1) adds one and blocks, as does Find My being on; an unreadable Find
        // My adds one but leaves the button enabled.
        QTest::newRow("17.5 against a 17.5.1 backup") << "17.5" << "17.5.1" << off << false << 2;
        QTest::newRow("18.0 against a 17.6.1 backup") << "18.0" << "17.6.1" << off << true << 1;
        QTest::newRow("backup without a version") << "17.5" << "" << off << true << 1;
        QTest::newRow("device version unknown") << "?" << "17.5.1" << off << true << 1;
        QTest::newRow("Find My on") << "18.0" << "17.6.1" << on << false << 2;
        QTest::newRow("Find My unreadable") << "18.0" << "17.6.1" << unknown << true << 2;
    }

    void theRestoreDialogAllowsTheRestore()
    {
        QFETCH(QString, deviceIos);
        QFETCH(QString, backupIos);
        QFETCH(std::optional<bool>, findMy);
        QFETCH(bool, enabled);
        QFETCH(int, notices);
        QWidget surface;
        surface.resize(900, 700);
        OverlayHost host(&surface);
        surface.show();
        const device::DeviceMap d = deviceOn(deviceIos);
        bool accepted = false;
        auto* dialog = RestoreDialog::open(&host, RestoreFacts::of(backupOn(backupIos), d.udid, &d, findMy), {},
                                           [&](bool ok, const QString&) { accepted = ok; });
        QCOMPARE(dialog->restoreButton()->isEnabled(), enabled);
        QCOMPARE(dialog->noticeTexts().size(), notices);
        // An empty optional compares unequal to true, so the button is expected only when Find My
        // is known to be on.
        QCOMPARE(dialog->checkAgainButton()->isVisibleTo(dialog), findMy == true);
        QVERIFY(!dialog->noticeTexts().join(u'\n').contains(QLatin1String("iOS ?")));
        // A disabled button cannot be made to restore.
        dialog->restoreButton()->click();
        QCOMPARE(accepted, enabled);
    }

    void checkAgainEnablesTheRestoreOnceFindMyIsOff()
    {
        QWidget surface;
        surface.resize(900, 700);
        OverlayHost host(&surface);
        surface.show();
        const device::DeviceMap d = deviceOn(QStringLiteral("18.0"));
        QStringList asked;
        // Held by the test, so the check stays unanswered until the test adds a result.
        std::shared_ptr<QPromise<std::optional<bool>>> pending;
        auto* dialog = RestoreDialog::open(
            &host, RestoreFacts::of(backupOn(QStringLiteral("17.6.1"), QStringLiteral("OTHER"), true), QStringLiteral("PHONE"), &d, true),
            [&](const QString& udid) {
                asked << udid;
                pending = std::make_shared<QPromise<std::optional<bool>>>();
                pending->start();
                return pending->future();
            },
            [](bool, const QString&) {});
        QVERIFY(dialog->passwordField()->isVisibleTo(dialog));
        // With the password typed, Find My is what still keeps the button disabled.
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("pw"));
        QVERIFY(!dialog->restoreButton()->isEnabled());
        // The other device's swap notice.
        QVERIFY(dialog->noticeTexts().join(u'\n').contains(QLatin1String("another device")));
        // Its refresh icon, before the check and after it.
        QVERIFY(!dialog->checkAgainButton()->icon().isNull());
        dialog->checkAgainButton()->click();
        QVERIFY(!dialog->checkAgainButton()->icon().isNull());
        pending->addResult(std::optional<bool>(false));
        pending->finish();
        // Waits with the event loop running, since the answer may reach the dialog through it.
        QTRY_VERIFY(dialog->restoreButton()->isEnabled());
        // One click asks once, and about the attached device (PHONE), not the backup's own
        // (OTHER).
        QCOMPARE(asked, QStringList{QStringLiteral("PHONE")});
        QVERIFY(!dialog->checkAgainButton()->isVisibleTo(dialog));
    }

    void pairingOutcomesGiveTheirMessages_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        const l10n::AppLocalizations& t = l10n::tr();
        QTest::newRow("paired") << true << "SUCCESS: Paired with device X" << t.homePairSuccess();
        QTest::newRow("trust dialog") << false
                                      << "ERROR: Please accept the trust dialog on the screen of device X, then attempt to pair again."
                                      << t.homePairTrust();
        QTest::newRow("pending") << false << "ERROR: Pairing pending" << t.homePairTrust();
        QTest::newRow("passcode set") << false
                                      << "ERROR: Could not validate with device X because a passcode is set. Please enter the passcode on the device and retry."
                                      << t.homePairUnlock();
        QTest::newRow("password protected") << false << "ERROR: Password protected" << t.homePairUnlock();
        // A denial is not one of the trust or unlock cases, so the general failure message carries
        // the raw output.
        QTest::newRow("denied") << false << "ERROR: Device X said that the user denied the trust request."
                                << t.homePairFailed(QStringLiteral("ERROR: Device X said that the user denied the trust request."));
    }

    void pairingOutcomesGiveTheirMessages()
    {
        QFETCH(bool, ok);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QCOMPARE(pairMessage({ok, output}), message);
    }

    void theProgressPhoneOnlyRisesAndGlides()
    {
        PhoneProgress phone;
        phone.show();
        QVERIFY(phone.isAnimating());
        QCOMPARE(phone.currentFrame().level, PhoneProgress::kPreparingLevel);
        QVERIFY(phone.currentFrame().indeterminate);
        // A number ends the indeterminate state at once, while the level glides there and has to
        // be waited for.
        phone.setProgress(0.5);
        QVERIFY(!phone.currentFrame().indeterminate);
        QTRY_COMPARE(phone.currentFrame().level, 0.5);
        phone.setProgress(0.3);
        phone.setProgress(std::nullopt);
        // Neither a lower value nor an empty one moves the target back from 0.5.
        QCOMPARE(phone.targetLevel(), 0.5);
        phone.setProgress(0.9);
        // Read before the event loop runs again, so the glide cannot have arrived yet.
        QVERIFY(phone.currentFrame().level < 0.9);
        QTRY_COMPARE(phone.currentFrame().level, 0.9);
        phone.reset();
        // Compared without waiting: reset jumps to the starting level instead of gliding.
        QCOMPARE(phone.currentFrame().level, PhoneProgress::kPreparingLevel);
        phone.hide();
        QVERIFY(!phone.isAnimating());
    }

    void aFullPhoneIsFlatAndAPreparingOneSweeps()
    {
        const AppColors& c = Theme::instance().colors();
        // The screen spans y 10.5..101.5 at this centre; the top rows of a full phone do not move.
        const QImage a = frameImage({1.0, 0.1, false, c.textPrimary, c.field});
        const QImage b = frameImage({1.0, 0.6, false, c.textPrimary, c.field});
        QCOMPARE(a.copy(38, 22, 36, 6), b.copy(38, 22, 36, 6));
        // Half of the 91 px screen puts the surface near y = 10.5 + 45.5 = 56. The strip compared
        // below covers rows 50 to 61, so it holds the surface, which must differ between the two
        // times.
        const QImage low1 = frameImage({0.5, 0.1, false, c.textPrimary, c.field});
        const QImage low2 = frameImage({0.5, 0.6, false, c.textPrimary, c.field});
        QVERIFY(low1.copy(38, 50, 36, 12) != low2.copy(38, 50, 36, 12));
        // The light band is on the screen at t = 0.35 and gone by t = 0.95.
        const QImage plain = frameImage({0.08, 0.35, false, c.textPrimary, c.field});
        const QImage sweeping = frameImage({0.08, 0.35, true, c.textPrimary, c.field});
        const QImage plainLate = frameImage({0.08, 0.95, false, c.textPrimary, c.field});
        const QImage sweepingLate = frameImage({0.08, 0.95, true, c.textPrimary, c.field});
        // Each pair shares level and time and differs only in the indeterminate flag, so a
        // difference can come only from the band.
        QVERIFY(plain != sweeping);
        QCOMPARE(plainLate, sweepingLate);
    }
};

QTEST_MAIN(TestWorkflowRules)
#include "tst_workflow_rules.moc"
