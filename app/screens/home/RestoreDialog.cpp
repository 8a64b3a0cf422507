/*
 * Collects the facts about a restore, shows them as notices and lets the user confirm or decline.
 * RestoreFacts decides whether a restore may be confirmed, and refresh applies that answer to the
 * button while confirm tests it again. The Find My state is the one fact that changes while the
 * dialog is open, through checkAgain. Either outcome reaches the caller through _done, which is
 * emptied before it is called and so runs at most once.
 */
#include "screens/home/RestoreDialog.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "device/BackupRuns.h"
#include "device/IosVersion.h"
#include "widgets/ButtonSpinner.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/Notice.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

// `device` may be null: the name then falls back to "iPhone" and the version stays empty.
RestoreFacts RestoreFacts::of(const BackupListEntry& backup, const QString& udid, const device::DeviceMap* device,
                              std::optional<bool> findMy)
{
    RestoreFacts f;
    f.backup = backup;
    f.udid = udid;
    f.deviceName = device ? device->name : QStringLiteral("iPhone");
    // The scan writes "?" for a device that does not tell its version.
    f.deviceIos = device && device->ios != QLatin1String("?") ? device->ios : QString();
    // Compares the backup's device with the chosen one, so restoring to a different phone gets its
    // own notice.
    f.otherDevice = backup.udid != udid;
    f.tooOld = iosOlderThanBackup(f.deviceIos, backup.ios);
    f.findMy = findMy;
    return f;
}

RestoreDialog* RestoreDialog::open(OverlayHost* host, RestoreFacts facts, FindMy findMy, Done done)
{
    auto* dialog = new RestoreDialog(std::move(facts), std::move(findMy), std::move(done));
    dialog->showOver(host, true, dialog->cancelButton());
    return dialog;
}

RestoreDialog::RestoreDialog(RestoreFacts facts, FindMy findMy, Done done)
    : PasswordDialog({QStringLiteral("restore"), 440, QStringLiteral("restore"), &AppColors::danger,
                      l10n::tr().homeRestoreTitle(), l10n::tr().homeBackupPasswordHint(),
                      outlinedButton(l10n::tr().homeCancel()), filledButton(l10n::tr().homeEraseAndRestore()),
                      QStringLiteral("restoreAction")})
    , _facts(std::move(facts))
    , _findMy(std::move(findMy))
    , _done(std::move(done))
    , _checkAgain(textButton(l10n::tr().homeCheckAgain()))
    , _checkSpinner(new ButtonSpinner(_checkAgain))
{
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    const BackupListEntry& b = _facts.backup;

    const QString date = fmtDate(b.date);
    QVBoxLayout* layout = column();
    layout->setSpacing(10);
    // An unknown version selects the summary that leaves it out, so no blank appears in the
    // sentence.
    layout->addWidget(dialogParagraph(
        _facts.deviceIos.isEmpty()
            ? t.homeRestoreSummary(b.deviceName, b.ios, date, _facts.deviceName)
            : t.homeRestoreSummaryWithIos(b.deviceName, b.ios, date, _facts.deviceName, _facts.deviceIos),
        13, &AppColors::textSecondary));

    // Registers each notice for noticeTexts and places it next in the column, so the order of
    // these calls is the order on screen.
    auto addNotice = [&](const QString& icon, const QString& text, bool warning) {
        auto* notice = new Notice(icon, text, warning);
        _notices << notice;
        layout->addWidget(notice);
        return notice;
    };
    addNotice(QStringLiteral("warning"), t.homeRestoreEraseWarning(_facts.deviceName), true);
    // Built only when needed, as this fact is fixed for the dialog's life. The notices below are
    // always built, and refresh decides which of them show.
    if (_facts.otherDevice)
        addNotice(QStringLiteral("swap_horiz"), t.homeRestoreOtherDevice(b.deviceName, _facts.deviceName), true);
    _tooOld = addNotice(QStringLiteral("system_update"),
                        t.homeRestoreTooOld(_facts.deviceName, _facts.deviceIos, b.ios), true);
    _findMyOn = addNotice(QStringLiteral("location_on"), device::findMyMessage(t), true);
    _checkAgain->setObjectName(QStringLiteral("restoreCheckAgain"));
    _checkAgain->setIcon(glyphIcon(QStringLiteral("refresh"), 16, c.accent));
    layout->addWidget(_checkAgain, 0, Qt::AlignRight);
    _reminder = addNotice(QStringLiteral("info_outline"), t.homeFindMyReminder(), false);

    // In the layout first: a field without a parent would be shown as a window of its own, taking
    // the activation from the program's window.
    layout->addWidget(passwordField());
    passwordField()->setVisible(_facts.encrypted());
    layout->addWidget(errorNotice());
    restoreButton()->setProperty("tone", QStringLiteral("danger"));
    addActions(10);

    // No default action: Return in the field erases nothing.
    connect(restoreButton(), &QPushButton::clicked, this, &RestoreDialog::confirm);
    connect(_checkAgain, &QPushButton::clicked, this, &RestoreDialog::checkAgain);
    // This dialog does not use setPasswordAction, so it has to follow the field itself to keep the
    // button's state current.
    connect(passwordField(), &QLineEdit::textChanged, this, &RestoreDialog::refresh);
}

// Lists the notices in the order they were added; the error notice is not among them.
QStringList RestoreDialog::noticeTexts() const
{
    QStringList texts;
    for (Notice* n : _notices)
        if (!n->isHidden())
            texts << n->textLabel()->text();
    return texts;
}

// Find My on shows the warning and the check button, an unknown state shows the reminder, and off
// shows neither. An empty optional does not equal true, so an unknown state does not block the
// restore.
void RestoreDialog::refresh()
{
    PasswordDialog::refresh();
    _tooOld->setVisible(_facts.tooOld);
    _findMyOn->setVisible(_facts.findMy == true);
    _checkAgain->setVisible(_facts.findMy == true);
    _checkAgain->setEnabled(!_checking);
    _checkSpinner->setSpinning(_checking, Theme::instance().colors().accent);
    _reminder->setVisible(!_facts.findMy.has_value());
    // The base class leaves this button alone here. For an encrypted backup an empty field
    // disables it; for an unencrypted one the password plays no part.
    restoreButton()->setEnabled(_facts.confirmable(passwordField()->text()));
}

void RestoreDialog::checkAgain()
{
    if (_checking || !_findMy)
        return;
    // Set before the request starts, so a second press returns early and the spinner shows at
    // once.
    _checking = true;
    refresh();
    // The watcher belongs to the dialog, so an answer that arrives after the dialog is destroyed
    // is dropped.
    await<std::optional<bool>>([this] { return _findMy(_facts.udid); },
                               [this](const QFuture<std::optional<bool>>& future) {
                                   // Cleared before the result is read, so the button comes back
                                   // after a failure as well.
                                   _checking = false;
                                   try {
                                       _facts.findMy = future.result();
                                   } catch (...) {
                                       // An unreadable answer leaves the last known value.
                                       Failure::caught(lcDevice(), "asking for the Find My state");
                                   }
                                   refresh();
                               });
}

// Tests the facts again at the moment of the press and only then asks the guard, whose refusal
// appears as the error and leaves the dialog open.
void RestoreDialog::confirm()
{
    if (!_facts.confirmable(passwordField()->text()) || !confirmationAllowed())
        return;
    // Copied before end(), which empties the field.
    const QString password = _facts.encrypted() ? passwordField()->text() : QString();
    if (end() && _done)
        std::exchange(_done, nullptr)(true, password);
}

// Reached when the overlay closes without a confirmation; the caller then gets false and no
// password.
void RestoreDialog::declined()
{
    if (_done)
        std::exchange(_done, nullptr)(false, QString());
}

}
