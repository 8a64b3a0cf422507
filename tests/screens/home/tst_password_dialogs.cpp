/*
 * Runs the same keyboard and password checks over three dialogs, for restoring, unlocking and
 * turning encryption off, through the PasswordDialog interface they share. The local Rig opens one
 * of them by a kind string over a shown surface and supplies its callbacks. Unlocking and turning
 * off note their password in calls and get a future that stays open; the final outcome of any
 * dialog goes to done. So a test can tell an attempt under way (calls filled, done empty) from a
 * finished one. The theme is set before the rig is built, and the window is active before a key is
 * sent.
 */
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "crypto/BackupKeys.h"
#include "screens/home/EncryptionDialog.h"
#include "screens/home/RestoreDialog.h"
#include "screens/home/UnlockDialog.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"
#include "widgets/IconFont.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"
#include "SnapshotMode.h"

#include <QApplication>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QtTest>

using namespace tw;

namespace {

// Also written out as s3cret in the expected columns of the data tables, which have to change with
// it.
const QString kPassword = QStringLiteral("s3cret");

// One of the three dialogs over a shown and active surface, with its calls recorded.
struct Rig {
    // Has to stay declared before overlays, which is constructed from its address in the order of
    // declaration.
    QWidget surface;
    OverlayHost* overlays = new OverlayHost(&surface);
    PasswordDialog* dialog = nullptr;
    QStringList calls;
    std::optional<QString> done;
    std::shared_ptr<QPromise<BackupKeys>> unlock;
    std::shared_ptr<QPromise<device::EncryptionOffResult>> disable;

    // Any kind other than restore and unlock opens the encryption dialog. The callbacks capture
    // this, so a rig must stay where it was built.
    explicit Rig(const QString& kind)
    {
        surface.setAutoFillBackground(true);
        surface.setPalette(Theme::instance().current().palette);
        surface.resize(900, 700);
        surface.show();
        if (kind == u"restore") {
            RestoreFacts facts;
            facts.backup.path = QStringLiteral("/backups/backup/A");
            facts.backup.udid = QStringLiteral("A");
            facts.backup.deviceName = QStringLiteral("Anna's iPhone");
            facts.backup.ios = QStringLiteral("18.1");
            facts.backup.date = QStringLiteral("2024-05-01T10:00:00Z");
            // An encrypted backup is what makes the restore dialog ask for a password.
            facts.backup.encrypted = true;
            facts.udid = QStringLiteral("A");
            facts.deviceName = QStringLiteral("Anna's iPhone");
            facts.deviceIos = QStringLiteral("18.5");
            facts.findMy = false;
            dialog = RestoreDialog::open(overlays, facts, {}, [this](bool accepted, const QString& password) {
                // The password is kept in the outcome because the restore dialog is given no call
                // that could record it: accepted s3cret.
                done = accepted ? QStringLiteral("accepted ") + password : QStringLiteral("declined");
            });
        } else if (kind == u"unlock") {
            dialog = UnlockDialog::open(
                overlays, QStringLiteral("/backups/backup/A"),
                [this](const QString& path, const QString& password) {
                    calls << path + u'|' + password;
                    unlock = std::make_shared<QPromise<BackupKeys>>();
                    // Started but not finished, so the dialog stays in its working state until a
                    // test ends the promise.
                    unlock->start();
                    return unlock->future();
                },
                std::nullopt, [this](bool unlocked) { done = unlocked ? QStringLiteral("unlocked") : QStringLiteral("declined"); });
        } else {
            dialog = EncryptionDialog::open(
                overlays, QStringLiteral("A"), QStringLiteral("18.5"),
                [this](const QString& udid, const QString& password) {
                    calls << udid + u'|' + password;
                    disable = std::make_shared<QPromise<device::EncryptionOffResult>>();
                    disable->start();
                    return disable->future();
                },
                [this](EncChoice choice) {
                    done = choice == EncChoice::disabled ? QStringLiteral("disabled") : QStringLiteral("declined");
                });
        }
        surface.activateWindow();
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    // Sends the key to the widget with the focus. There is none while the surface is inactive, so
    // the tests wait for activation first.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
        // Whatever the key left queued runs before the focus is looked at.
        QCoreApplication::processEvents();
    }
};

}

class TestPasswordDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed style, so that drawing and behaviour do not depend on the desktop the tests run
        // on.
        QApplication::setStyle(QStringLiteral("Fusion"));
        loadIconFont();
        trackKeyboardFocus();
        ProcessServices::reset();
    }

    // Runs after failed rows too, so a dark row does not leave its theme to the next test.
    void cleanup() { Theme::instance().apply(Brightness::Light); }

    void tabReachesEveryControlInLayoutOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const char* kind : {"restore", "unlock", "encryption"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << true;
        }
    }
    void tabReachesEveryControlInLayoutOrder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Rig rig(kind);
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QLineEdit* field = rig.dialog->passwordField();
        QPushButton* cancel = rig.dialog->cancelButton();
        QPushButton* primary = rig.dialog->primaryButton();
        // The restore dialog starts on Cancel, the others in the field.
        QCOMPARE(Rig::focused(), kind == u"restore" ? static_cast<QWidget*>(cancel) : field);
        // One step back puts the restore dialog in the field as well, so the walk below is the
        // same for all three.
        if (kind == u"restore")
            Rig::press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(Rig::focused(), field);
        // Without a password the primary button is disabled, and Tab would pass it by.
        QTest::keyClicks(field, kPassword);

        // From the field through both buttons and round again: the fourth step repeats the first
        // and shows that the chain closes without leaving the dialog.
        const QList<QWidget*> forward = {cancel, primary, field, cancel};
        for (QWidget* expected : forward) {
            Rig::press(Qt::Key_Tab);
            QCOMPARE(Rig::focused(), expected);
        }
        // The focus mark shows on each button reached by the keyboard.
        QVERIFY(hasKeyboardFocus(cancel));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QCoreApplication::processEvents();
        // The picture is written for looking at, not compared; only a failed save fails the test.
        // For unlock in dark it is dialog-unlock-dark-cancel.png.
        QVERIFY(renderAtPixelRatio2(&rig.surface).save(
            QStringLiteral(TW_BINARY_DIR "/tests/dialog-%1-%2-cancel.png").arg(kind, theme)));
        Rig::press(Qt::Key_Tab);
        QVERIFY(hasKeyboardFocus(primary));
        QCoreApplication::processEvents();
        QVERIFY(renderAtPixelRatio2(&rig.surface).save(
            QStringLiteral(TW_BINARY_DIR "/tests/dialog-%1-%2-primary.png").arg(kind, theme)));

        const QList<QWidget*> backward = {cancel, field, primary};
        for (QWidget* expected : backward) {
            Rig::press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(Rig::focused(), expected);
        }
        QCOMPARE(rig.overlays->depth(), 1);
    }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        // calls and done split the outcomes: an accepted unlock or turn-off has made its call but
        // has no outcome yet, as its future is still open.
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("done");
        QTest::newRow("restore: erase") << "restore" << "primary" << "" << "accepted s3cret";
        QTest::newRow("restore: cancel") << "restore" << "cancel" << "" << "declined";
        QTest::newRow("unlock: unlock") << "unlock" << "primary" << "/backups/backup/A|s3cret" << "";
        QTest::newRow("unlock: cancel") << "unlock" << "cancel" << "" << "declined";
        QTest::newRow("encryption: turn off") << "encryption" << "primary" << "A|s3cret" << "";
        QTest::newRow("encryption: cancel") << "encryption" << "cancel" << "" << "declined";
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(QString, calls);
        QFETCH(QString, done);
        Rig rig(kind);
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        rig.dialog->passwordField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(rig.dialog->passwordField(), kPassword);
        QPushButton* target = button == u"cancel" ? rig.dialog->cancelButton() : rig.dialog->primaryButton();
        // Ends only when Tab reaches the target, which for the primary button takes the password
        // typed above.
        while (Rig::focused() != target)
            Rig::press(Qt::Key_Tab);
        Rig::press(Qt::Key_Return);
        QCOMPARE(rig.calls.join(u','), calls);
        QCOMPARE(rig.done.value_or(QString()), done);
    }

    void returnInTheFieldIsTheDefaultActionButNeverErases_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("calls");
        QTest::newRow("restore: nothing") << "restore" << "";
        QTest::newRow("unlock: unlocks") << "unlock" << "/backups/backup/A|s3cret";
        QTest::newRow("encryption: turns off") << "encryption" << "A|s3cret";
    }
    void returnInTheFieldIsTheDefaultActionButNeverErases()
    {
        QFETCH(QString, kind);
        QFETCH(QString, calls);
        Rig rig(kind);
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        rig.dialog->passwordField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(rig.dialog->passwordField(), kPassword);
        Rig::press(Qt::Key_Return);
        QCOMPARE(rig.calls.join(u','), calls);
        // True for two reasons: the restore was never accepted, and the other two still wait for
        // their future.
        QVERIFY(!rig.done);
        QCOMPARE(rig.overlays->depth(), 1);
    }

    // None of the three acts without a password: the restore of an encrypted backup would close,
    // show its progress and only then fail for the password.
    void thePrimaryButtonWaitsForAPassword_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"restore", "unlock", "encryption"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void thePrimaryButtonWaitsForAPassword()
    {
        QFETCH(QString, kind);
        Rig rig(kind);
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QLineEdit* field = rig.dialog->passwordField();
        QPushButton* primary = rig.dialog->primaryButton();
        QVERIFY(field->isVisibleTo(rig.dialog));
        QVERIFY(!primary->isEnabled());
        // click() on a disabled button does nothing, so neither it nor Return in the empty field
        // may leave a trace.
        primary->click();
        field->setFocus(Qt::TabFocusReason);
        Rig::press(Qt::Key_Return);
        QVERIFY(rig.calls.isEmpty());
        QVERIFY(!rig.done);
        QCOMPARE(rig.overlays->depth(), 1);
        QTest::keyClicks(field, QStringLiteral("x"));
        QVERIFY(primary->isEnabled());
        // The button follows the text both ways: one character enables it, removing that character
        // disables it again.
        Rig::press(Qt::Key_Backspace);
        QVERIFY(!primary->isEnabled());
        QTest::keyClicks(field, kPassword);
        primary->click();
        // The restore reports in done and makes no call, the others make a call and have no
        // outcome yet: 0 + 1 or 1 + 0.
        QCOMPARE(rig.calls.size() + (rig.done ? 1 : 0), 1);
    }

    void aWrongPasswordIsSelectedForRetyping()
    {
        Rig rig(QStringLiteral("unlock"));
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QTest::keyClicks(rig.dialog->passwordField(), kPassword);
        Rig::press(Qt::Key_Return);
        QVERIFY(rig.dialog->isWorking());
        // The exception has to be set before finish(), after which the promise takes no more
        // results.
        rig.unlock->setException(std::make_exception_ptr(WrongBackupPassword()));
        rig.unlock->finish();
        // The failure may reach the dialog only through the event loop, so the check is repeated
        // until it does.
        QTRY_VERIFY(!rig.dialog->isWorking());
        QCOMPARE(rig.dialog->error(), std::optional<QString>(l10n::tr().homeUnlockWrongPassword()));
        QCOMPARE(Rig::focused(), rig.dialog->passwordField());
        QCOMPARE(rig.dialog->passwordField()->selectedText(), kPassword);
        // Typing replaces the wrong password.
        QTest::keyClicks(Rig::focused(), QStringLiteral("again"));
        QCOMPARE(rig.dialog->passwordField()->text(), QStringLiteral("again"));
    }
};

QTEST_MAIN(TestPasswordDialogs)
#include "tst_password_dialogs.moc"
