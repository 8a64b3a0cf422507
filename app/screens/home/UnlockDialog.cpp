#include "screens/home/UnlockDialog.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

UnlockDialog* UnlockDialog::open(OverlayHost* host, const QString& path, Unlock unlock,
                                 const std::optional<QString>& preparedPassword, std::function<void(bool)> done)
{
    auto* dialog = new UnlockDialog(path, std::move(unlock), preparedPassword, std::move(done));
    OverlayOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 440 + 48;
    dialog->_overlay = host->open(dialog, options);
    connect(dialog->_overlay.data(), &Overlay::closed, dialog, [dialog] { dialog->finish(false); });
    dialog->_password->setFocus(Qt::OtherFocusReason);
    dialog->refresh();
    return dialog;
}

UnlockDialog::UnlockDialog(QString path, Unlock unlock, const std::optional<QString>& preparedPassword,
                           std::function<void(bool)> done)
    : _path(std::move(path))
    , _unlock(std::move(unlock))
    , _autoUnlock(preparedPassword.has_value())
    , _done(std::move(done))
    , _password(new QLineEdit(preparedPassword.value_or(QString())))
    , _working_notice(new Notice(QStringLiteral("hourglass_empty"), l10n::tr().homeUnlockWorking()))
    , _privacy(new ElidedLabel(l10n::tr().homeUnlockPrivacy()))
    , _cancel(textButton(l10n::tr().homeCancel()))
    , _unlockButton(filledButton(l10n::tr().homeUnlockAction()))
{
    setObjectName(QStringLiteral("unlockDialog"));
    setFixedWidth(440);
    const l10n::AppLocalizations& t = l10n::tr();

    QHBoxLayout* titleRow = dialogTitleRow(QStringLiteral("lock"), Theme::instance().colors().accent, t.homeUnlockTitle());
    ElidedLabel* body = dialogParagraph(t.homeUnlockBody(), 13, &AppColors::textSecondary);

    _password->setObjectName(QStringLiteral("unlockPassword"));
    makePasswordField(_password, t.homeBackupPasswordHint());
    _privacy->setTextFont(appFont(11.5));
    _privacy->setColor(&AppColors::textTertiary);
    _privacy->setMaxLines(0);
    _cancel->setObjectName(QStringLiteral("unlockCancel"));
    _unlockButton->setObjectName(QStringLiteral("unlockAction"));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_unlockButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addSpacing(10);
    layout->addWidget(body);
    layout->addSpacing(16);
    layout->addWidget(_password);
    layout->addSpacing(10);
    layout->addWidget(_working_notice);
    layout->addWidget(_privacy);
    _errorNotice = new Notice(QStringLiteral("error_outline"), QString(), true);
    layout->addWidget(_errorNotice);
    layout->addSpacing(20);
    layout->addLayout(actions);

    connect(_password, &QLineEdit::textChanged, this, &UnlockDialog::refresh);
    connect(_password, &QLineEdit::returnPressed, this, &UnlockDialog::unlock);
    connect(_unlockButton, &QPushButton::clicked, this, &UnlockDialog::unlock);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_working && _overlay)
            _overlay->close();
    });
}

void UnlockDialog::refresh()
{
    _password->setEnabled(!_working);
    _working_notice->setVisible(_working);
    _privacy->setVisible(!_working && !_error);
    _errorNotice->setVisible(!_working && _error);
    if (_error)
        _errorNotice->textLabel()->setText(*_error);
    _cancel->setEnabled(!_working);
    _unlockButton->setEnabled(!_working && !_password->text().isEmpty());
    if (_overlay)
        _overlay->setDismissible(!_working);
    // A prepared password unlocks by itself, once per idle state without an error.
    if (_autoUnlock && !_working && !_error && !_autoScheduled) {
        _autoScheduled = true;
        QTimer::singleShot(0, this, [this] {
            _autoUnlock = false;
            unlock();
        });
    }
}

void UnlockDialog::unlock()
{
    if (_working || _password->text().isEmpty())
        return;
    _working = true;
    _error.reset();
    _stopwatch.start();
    refresh();
    QFuture<BackupKeys> future;
    try {
        future = _unlock(_path, _password->text());
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<BackupKeys>(std::current_exception());
    }
    auto* watcher = new QFutureWatcher<BackupKeys>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        unlockEnded(watcher->future());
    });
    watcher->setFuture(future);
}

void UnlockDialog::unlockEnded(const QFuture<BackupKeys>& future)
{
    std::optional<QString> reason;
    try {
        future.result();
    } catch (...) {
        const Failure failure = Failure::current();
        if (failure.typeName == QLatin1String("WrongBackupPassword")) {
            _error = l10n::tr().homeUnlockWrongPassword();
            reason = QStringLiteral("mot_de_passe");
        } else {
            _error = l10n::tr().homeUnlockUnsupported();
            reason = failure.typeName == QLatin1String("UnsupportedBackup") ? QStringLiteral("format")
                                                                            : failure.typeName;
        }
    }
    Telemetry::Properties p;
    p["ok"] = !reason;
    p["duree_s"] = _stopwatch.elapsed() / 1000;
    if (reason)
        p["erreur"] = reason->toStdString();
    Telemetry::send(QStringLiteral("deverrouillage"), std::move(p));

    _working = false;
    if (!reason) {
        finish(true);
        return;
    }
    refresh();
}

void UnlockDialog::finish(bool unlocked)
{
    if (!_done)
        return;
    auto done = std::move(_done);
    _done = nullptr;
    _password->clear();
    if (_overlay && !_overlay->isClosing())
        _overlay->close();
    done(unlocked);
}

}
