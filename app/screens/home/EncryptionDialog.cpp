/*
 * Collects a password, hands it with the udid to the caller's function, and turns the future that
 * comes back into a reported outcome. The base class supplies the field, the buttons and the
 * working state; this class adds the texts, the run and the usage event. A press goes through
 * disable, which starts the run, to ended, which either closes the dialog or shows the error and
 * leaves it open for another attempt. The caller's callback is used up by its first call, whether
 * that reports success or a refusal.
 */
#include "screens/home/EncryptionDialog.h"

#include "l10n/Catalog.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "telemetry/Telemetry.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Notice.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

EncryptionDialog* EncryptionDialog::open(OverlayHost* host, const QString& udid, const QString& ios, Disable disable,
                                         std::function<void(EncChoice)> done)
{
    auto* dialog = new EncryptionDialog(udid, ios, std::move(disable), std::move(done));
    dialog->showOver(host, false, dialog->passwordField());
    return dialog;
}

// The base and the member initializers ask l10n::tr() themselves, because they run before the
// local t of the body exists.
EncryptionDialog::EncryptionDialog(QString udid, QString ios, Disable disable, std::function<void(EncChoice)> done)
    : PasswordDialog({QStringLiteral("encryption"), 460, QStringLiteral("lock"), &AppColors::accent,
                      l10n::tr().homeDisableEncryptionTitle(), l10n::tr().homeBackupPasswordHint(),
                      textButton(l10n::tr().homeCancel()), filledButton(l10n::tr().homeDisableEncryptionAction()),
                      QStringLiteral("encryptionDisable")})
    , _udid(std::move(udid))
    , _ios(std::move(ios))
    , _run(std::move(disable))
    , _done(std::move(done))
    , _workingNotice(new Notice(QStringLiteral("phone_iphone"), l10n::tr().homeDisableEncryptionWorking()))
    , _passcodeHint(new ElidedLabel(l10n::tr().homeDisableEncryptionPasscodeHint()))
{
    const l10n::AppLocalizations& t = l10n::tr();
    _passcodeHint->setTextFont(appFont(12));
    _passcodeHint->setColor(&AppColors::textTertiary);
    _passcodeHint->setMaxLines(0);

    QVBoxLayout* layout = column();
    layout->setSpacing(10);
    layout->addWidget(dialogParagraph(t.homeDeviceEncryptsBody(), 13, &AppColors::textSecondary));
    layout->addWidget(dialogParagraph(t.homeDisableEncryptionBody(), 13, &AppColors::textPrimary));
    layout->addSpacing(4);
    layout->addWidget(passwordField());
    layout->addWidget(_workingNotice);
    layout->addWidget(_passcodeHint);
    layout->addWidget(errorNotice());
    layout->addWidget(dialogParagraph(t.homeDeviceEncryptsForgot(), 12, &AppColors::textTertiary));
    addActions(10);

    setProgressParts(_workingNotice, _passcodeHint);
    // The explicit this-> is needed: the constructor's parameter disable hides the method of the
    // same name, and it has already been moved from.
    setPasswordAction([this] { this->disable(); });
}

void EncryptionDialog::disable()
{
    // A second press during a run, or one with an empty field, ends here without a message.
    if (isWorking() || passwordField()->text().isEmpty())
        return;
    if (!confirmationAllowed())
        return;
    // The text is copied before setWorking(true), so the run gets the password as it was when the
    // action was confirmed.
    const QString password = passwordField()->text();
    setWorking(true);
    // The run goes on in its worker until the tool ends or is killed, even if the dialog is gone.
    await<device::EncryptionOffResult>([&] { return _run(_udid, password); },
                                       [this](const QFuture<device::EncryptionOffResult>& f) { ended(f); });
}

void EncryptionDialog::ended(const QFuture<device::EncryptionOffResult>& future)
{
    device::EncryptionOffResult result;
    // result() rethrows what the worker threw. Catching it here turns an exception into an
    // ordinary failed result, so both kinds of failure share the path below.
    try {
        result = future.result();
    } catch (...) {
        result = {false, Failure::caught(lcDevice(), "turning backup encryption off").typeName};
    }
    Telemetry::Properties p;
    // The event takes the outcome, the version and, if there is one, the reason; the udid and the
    // password are not added to it.
    p["ok"] = result.ok;
    p["ios"] = _ios.toStdString();
    if (result.reason)
        p["erreur"] = result.reason->toStdString();
    Telemetry::send(QStringLiteral("chiffrement_desactive"), std::move(p));

    // The working state ends before the outcome is handled; left on, it would make disable() turn
    // the next attempt away.
    setWorking(false);
    if (result.ok) {
        // The callback runs after end() and only if that returns true. std::exchange empties _done
        // before the call, so a later declined() cannot report cancel on top of disabled.
        if (end() && _done)
            std::exchange(_done, nullptr)(EncChoice::disabled);
        return;
    }
    setError(l10n::tr().homeDisableEncryptionFailed());
    selectPassword();
}

// Reports a refusal at most once, and not at all after success has used up the callback.
void EncryptionDialog::declined()
{
    if (_done)
        std::exchange(_done, nullptr)(EncChoice::cancel);
}

}
