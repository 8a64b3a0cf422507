#include "screens/home/EncryptionDialog.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "errors/Failure.h"
#include "telemetry/Telemetry.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/Notice.h"
#include "widgets/OverlayHost.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

EncryptionDialog* EncryptionDialog::open(OverlayHost* host, const QString& udid, const QString& ios, Disable disable,
                                         std::function<void(EncChoice)> done)
{
    auto* dialog = new EncryptionDialog(udid, ios, std::move(disable), std::move(done));
    OverlayOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 460 + 48;
    dialog->_overlay = host->open(dialog, options);
    connect(dialog->_overlay.data(), &Overlay::closed, dialog, [dialog] { dialog->finish(EncChoice::cancel); });
    dialog->_password->setFocus(Qt::OtherFocusReason);
    dialog->refresh();
    return dialog;
}

EncryptionDialog::EncryptionDialog(QString udid, QString ios, Disable disable, std::function<void(EncChoice)> done)
    : _udid(std::move(udid))
    , _ios(std::move(ios))
    , _run(std::move(disable))
    , _done(std::move(done))
    , _password(new QLineEdit)
    , _workingNotice(new Notice(QStringLiteral("phone_iphone"), l10n::tr().homeDisableEncryptionWorking()))
    , _passcodeHint(new ElidedLabel(l10n::tr().homeDisableEncryptionPasscodeHint()))
    , _errorNotice(new Notice(QStringLiteral("error_outline"), QString(), true))
    , _cancel(textButton(l10n::tr().homeCancel()))
    , _disable(filledButton(l10n::tr().homeDisableEncryptionAction()))
{
    setObjectName(QStringLiteral("encryptionDialog"));
    setFixedWidth(460);
    const l10n::AppLocalizations& t = l10n::tr();
    QHBoxLayout* titleRow =
        dialogTitleRow(QStringLiteral("lock"), Theme::instance().colors().accent, t.homeDisableEncryptionTitle());

    _password->setObjectName(QStringLiteral("encryptionPassword"));
    makePasswordField(_password, t.homeBackupPasswordHint());
    _passcodeHint->setTextFont(appFont(12));
    _passcodeHint->setColor(&AppColors::textTertiary);
    _passcodeHint->setMaxLines(0);
    _cancel->setObjectName(QStringLiteral("encryptionCancel"));
    _disable->setObjectName(QStringLiteral("encryptionDisable"));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_disable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(titleRow);
    layout->addWidget(dialogParagraph(t.homeDeviceEncryptsBody(), 13, &AppColors::textSecondary));
    layout->addWidget(dialogParagraph(t.homeDisableEncryptionBody(), 13, &AppColors::textPrimary));
    layout->addSpacing(4);
    layout->addWidget(_password);
    layout->addWidget(_workingNotice);
    layout->addWidget(_passcodeHint);
    layout->addWidget(_errorNotice);
    layout->addWidget(dialogParagraph(t.homeDeviceEncryptsForgot(), 12, &AppColors::textTertiary));
    layout->addSpacing(10);
    layout->addLayout(actions);

    connect(_password, &QLineEdit::textChanged, this, &EncryptionDialog::refresh);
    connect(_password, &QLineEdit::returnPressed, this, &EncryptionDialog::disable);
    connect(_disable, &QPushButton::clicked, this, &EncryptionDialog::disable);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_working)
            finish(EncChoice::cancel);
    });
}

void EncryptionDialog::refresh()
{
    _password->setEnabled(!_working);
    _workingNotice->setVisible(_working);
    _passcodeHint->setVisible(!_working && !_error);
    _errorNotice->setVisible(!_working && _error);
    if (_error)
        _errorNotice->textLabel()->setText(*_error);
    _cancel->setEnabled(!_working);
    _disable->setEnabled(!_working && !_password->text().isEmpty());
    if (_overlay)
        _overlay->setDismissible(!_working);
}

void EncryptionDialog::disable()
{
    if (_working || _password->text().isEmpty())
        return;
    _working = true;
    _error.reset();
    refresh();
    QFuture<device::EncryptionOffResult> future;
    try {
        future = _run(_udid, _password->text());
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<device::EncryptionOffResult>(std::current_exception());
    }
    // Owned by the dialog; the run itself goes on in its worker until the tool ends or is killed.
    auto* watcher = new QFutureWatcher<device::EncryptionOffResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        ended(watcher->future());
    });
    watcher->setFuture(future);
}

void EncryptionDialog::ended(const QFuture<device::EncryptionOffResult>& future)
{
    device::EncryptionOffResult result;
    try {
        result = future.result();
    } catch (...) {
        result = {false, Failure::current().typeName};
    }
    Telemetry::Properties p;
    p["ok"] = result.ok;
    p["ios"] = _ios.toStdString();
    if (result.reason)
        p["erreur"] = result.reason->toStdString();
    Telemetry::send(QStringLiteral("chiffrement_desactive"), std::move(p));

    _working = false;
    if (result.ok) {
        finish(EncChoice::disabled);
        return;
    }
    _error = l10n::tr().homeDisableEncryptionFailed();
    refresh();
}

void EncryptionDialog::finish(EncChoice choice)
{
    if (!_done)
        return;
    auto done = std::move(_done);
    _done = nullptr;
    _password->clear();
    if (_overlay && !_overlay->isClosing())
        _overlay->close();
    done(choice);
}

}
