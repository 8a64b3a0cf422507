/*
 * Asks for a backup's password, runs the supplied unlock function and reports success or refusal
 * to the caller. unlock switches the dialog to working and starts the function through await;
 * unlockEnded sends a usage event, then either ends the dialog or shows the error for another try.
 * A prepared password takes the same path, started by refresh instead of a press. The caller's
 * callback gets true after a success and false when the dialog closes without one, and runs at
 * most once.
 */
#include "screens/home/UnlockDialog.h"

#include "l10n/Catalog.h"
#include "crypto/BackupKeys.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "telemetry/Telemetry.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Notice.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

namespace {

// The text shown and the usage event's reason for a failed unlock. A failure of another kind than
// the password or the backup's format (a cryptography error) shows as an unrecognised format.
std::pair<QString, QString> unlockFailure(std::exception_ptr error)
{
    const Failure failure = Failure::caught(lcCrypto(), "unlocking a backup", error);
    // These two kinds carry a text fit for the user, so it is shown as it is.
    if (Failure::is<WrongBackupPassword>(error))
        return {failure.text, QStringLiteral("mot_de_passe")};
    if (Failure::is<UnsupportedBackup>(error))
        return {failure.text, QStringLiteral("format")};
    return {l10n::tr().homeUnlockUnsupported(), failure.typeName};
}

}

// A press outside does not close this dialog, and the focus starts in the password field.
UnlockDialog* UnlockDialog::open(OverlayHost* host, const QString& path, Unlock unlock,
                                 const std::optional<QString>& preparedPassword, std::function<void(bool)> done)
{
    auto* dialog = new UnlockDialog(path, std::move(unlock), preparedPassword, std::move(done));
    dialog->showOver(host, false, dialog->passwordField());
    return dialog;
}

UnlockDialog::UnlockDialog(QString path, Unlock unlock, const std::optional<QString>& preparedPassword,
                           std::function<void(bool)> done)
    : PasswordDialog({QStringLiteral("unlock"), 440, QStringLiteral("lock"), &AppColors::accent,
                      l10n::tr().homeUnlockTitle(), l10n::tr().homeBackupPasswordHint(),
                      textButton(l10n::tr().homeCancel()), filledButton(l10n::tr().homeUnlockAction()),
                      QStringLiteral("unlockAction")})
    , _path(std::move(path))
    , _unlock(std::move(unlock))
    , _autoUnlock(preparedPassword.has_value())
    , _done(std::move(done))
    , _workingNotice(new Notice(QStringLiteral("hourglass_empty"), l10n::tr().homeUnlockWorking()))
    , _privacy(new ElidedLabel(l10n::tr().homeUnlockPrivacy()))
{
    const l10n::AppLocalizations& t = l10n::tr();
    // Filled before the field's signals are connected; the refresh at the end of showOver enables
    // the button to match.
    passwordField()->setText(preparedPassword.value_or(QString()));
    _privacy->setTextFont(appFont(11.5));
    _privacy->setColor(&AppColors::textTertiary);
    _privacy->setMaxLines(0);

    QVBoxLayout* layout = column();
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(dialogParagraph(t.homeUnlockBody(), 13, &AppColors::textSecondary));
    layout->addSpacing(16);
    layout->addWidget(passwordField());
    layout->addSpacing(10);
    layout->addWidget(_workingNotice);
    layout->addWidget(_privacy);
    layout->addWidget(errorNotice());
    addActions(20);

    // Both parts sit in the same place in the column: the notice shows during work, the privacy
    // line while idle without an error.
    setProgressParts(_workingNotice, _privacy);
    setPasswordAction([this] { this->unlock(); });
}

void UnlockDialog::refresh()
{
    PasswordDialog::refresh();
    // A prepared password unlocks by itself, once per idle state without an error.
    if (_autoUnlock && !isWorking() && !error() && !_autoScheduled) {
        // Never reset, so the automatic attempt is scheduled once per dialog, however often
        // refresh runs.
        _autoScheduled = true;
        // Waits for the event loop, so the attempt starts after showOver has finished, not inside
        // refresh, which unlock calls again through setWorking. The timer is dropped if the dialog
        // is destroyed first.
        QTimer::singleShot(0, this, [this] {
            _autoUnlock = false;
            unlock();
        });
    }
}

void UnlockDialog::unlock()
{
    // Return in the field, the button and the timer all lead here; this stops a second run during
    // the first and ignores an empty field.
    if (isWorking() || passwordField()->text().isEmpty())
        return;
    _stopwatch.start();
    const QString password = passwordField()->text();
    setWorking(true);
    // Capturing by reference works because await calls the start function before it returns, while
    // `password` still exists.
    await<BackupKeys>([&] { return _unlock(_path, password); },
                      [this](const QFuture<BackupKeys>& future) { unlockEnded(future); });
}

void UnlockDialog::unlockEnded(const QFuture<BackupKeys>& future)
{
    std::optional<std::pair<QString, QString>> failure;
    try {
        // Called for its exception only: result() rethrows a stored failure, and the keys
        // themselves are not used here.
        future.result();
    } catch (...) {
        failure = unlockFailure(std::current_exception());
    }
    Telemetry::Properties p;
    p["ok"] = !failure;
    // Whole seconds, so 2,700 milliseconds are sent as 2.
    p["duree_s"] = _stopwatch.elapsed() / 1000;
    if (failure)
        p["erreur"] = failure->second.toStdString();
    Telemetry::send(QStringLiteral("deverrouillage"), std::move(p));

    // Must come before the rest: it makes the overlay dismissible again and enables the field,
    // without which selectPassword would do nothing.
    setWorking(false);
    if (!failure) {
        // end() returns false if the dialog has already ended, and the callback is then not
        // called.
        if (end() && _done)
            std::exchange(_done, nullptr)(true);
        return;
    }
    setError(failure->first);
    selectPassword();
}

// Also covers giving up after failed attempts, since a failure by itself does not call the
// callback.
void UnlockDialog::declined()
{
    if (_done)
        std::exchange(_done, nullptr)(false);
}

}
