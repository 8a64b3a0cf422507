#include "screens/home/RestoreDialog.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "device/BackupRuns.h"
#include "device/IosVersion.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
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

RestoreFacts RestoreFacts::of(const BackupListEntry& backup, const QString& udid, const device::DeviceMap* device,
                              std::optional<bool> findMy)
{
    RestoreFacts f;
    f.backup = backup;
    f.udid = udid;
    f.deviceName = device ? device->name : QStringLiteral("iPhone");
    // The scan writes "?" for a device that does not tell its version.
    f.deviceIos = device && device->ios != QLatin1String("?") ? device->ios : QString();
    f.otherDevice = backup.udid != udid;
    f.tooOld = iosOlderThanBackup(f.deviceIos, backup.ios);
    f.findMy = findMy;
    return f;
}

RestoreDialog* RestoreDialog::open(OverlayHost* host, RestoreFacts facts, FindMy findMy, Done done)
{
    auto* dialog = new RestoreDialog(std::move(facts), std::move(findMy), std::move(done));
    OverlayOptions options;
    options.maxWidth = 440 + 48;
    dialog->_overlay = host->open(dialog, options);
    connect(dialog->_overlay.data(), &Overlay::closed, dialog, [dialog] { dialog->finish(false); });
    dialog->refresh();
    return dialog;
}

RestoreDialog::RestoreDialog(RestoreFacts facts, FindMy findMy, Done done)
    : _facts(std::move(facts))
    , _findMy(std::move(findMy))
    , _done(std::move(done))
    , _checkAgain(textButton(l10n::tr().homeCheckAgain()))
    , _password(new QLineEdit)
    , _cancel(outlinedButton(l10n::tr().homeCancel()))
    , _restore(filledButton(l10n::tr().homeEraseAndRestore()))
{
    setObjectName(QStringLiteral("restoreDialog"));
    setFixedWidth(440);
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    const BackupListEntry& b = _facts.backup;

    QHBoxLayout* titleRow = dialogTitleRow(QStringLiteral("restore"), &AppColors::danger, t.homeRestoreTitle());

    const QString date = fmtDate(b.date);
    ElidedLabel* summary = dialogParagraph(
        _facts.deviceIos.isEmpty()
            ? t.homeRestoreSummary(b.deviceName, b.ios, date, _facts.deviceName)
            : t.homeRestoreSummaryWithIos(b.deviceName, b.ios, date, _facts.deviceName, _facts.deviceIos),
        13, &AppColors::textSecondary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(titleRow);
    layout->addWidget(summary);

    auto addNotice = [&](const QString& icon, const QString& text, bool warning) {
        auto* notice = new Notice(icon, text, warning);
        _notices << notice;
        layout->addWidget(notice);
        return notice;
    };
    addNotice(QStringLiteral("warning"), t.homeRestoreEraseWarning(_facts.deviceName), true);
    if (_facts.otherDevice)
        addNotice(QStringLiteral("swap_horiz"), t.homeRestoreOtherDevice(b.deviceName, _facts.deviceName), true);
    _tooOld = addNotice(QStringLiteral("system_update"),
                        t.homeRestoreTooOld(_facts.deviceName, _facts.deviceIos, b.ios), true);
    _findMyOn = addNotice(QStringLiteral("location_on"), device::findMyMessage(t), true);
    _checkAgain->setObjectName(QStringLiteral("restoreCheckAgain"));
    _checkAgain->setIcon(glyphIcon(QStringLiteral("refresh"), 16, c.accent));
    layout->addWidget(_checkAgain, 0, Qt::AlignRight);
    _reminder = addNotice(QStringLiteral("info_outline"), t.homeFindMyReminder(), false);

    _password->setObjectName(QStringLiteral("restorePassword"));
    makePasswordField(_password, t.homeBackupPasswordHint());
    _password->setVisible(_facts.encrypted());
    layout->addWidget(_password);

    _cancel->setObjectName(QStringLiteral("restoreCancel"));
    _restore->setObjectName(QStringLiteral("restoreAction"));
    _restore->setProperty("tone", QStringLiteral("danger"));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_restore);
    layout->addSpacing(10);
    layout->addLayout(actions);

    connect(_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(_restore, &QPushButton::clicked, this, [this] {
        if (_facts.restoreAllowed())
            finish(true);
    });
    connect(_checkAgain, &QPushButton::clicked, this, &RestoreDialog::checkAgain);
}

QStringList RestoreDialog::noticeTexts() const
{
    QStringList texts;
    for (Notice* n : _notices)
        if (!n->isHidden())
            texts << n->textLabel()->text();
    return texts;
}

void RestoreDialog::refresh()
{
    _tooOld->setVisible(_facts.tooOld);
    _findMyOn->setVisible(_facts.findMy == true);
    _checkAgain->setVisible(_facts.findMy == true);
    _checkAgain->setEnabled(!_checking);
    _reminder->setVisible(!_facts.findMy.has_value());
    _restore->setEnabled(_facts.restoreAllowed());
}

void RestoreDialog::checkAgain()
{
    if (_checking || !_findMy)
        return;
    _checking = true;
    refresh();
    QFuture<std::optional<bool>> future;
    try {
        future = _findMy(_facts.udid);
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<std::optional<bool>>(std::current_exception());
    }
    auto* watcher = new QFutureWatcher<std::optional<bool>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        _checking = false;
        try {
            _facts.findMy = watcher->future().result();
        } catch (...) {
            // An unreadable answer leaves the last known value.
        }
        refresh();
    });
    watcher->setFuture(future);
}

void RestoreDialog::finish(bool accepted)
{
    if (!_done)
        return;
    auto done = std::move(_done);
    _done = nullptr;
    const QString password = _facts.encrypted() ? _password->text() : QString();
    _password->clear();
    if (_overlay && !_overlay->isClosing())
        _overlay->close();
    done(accepted, password);
}

}
