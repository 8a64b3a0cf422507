/*
 * Builds the backup page once and switches it between three panes to match the View passed to
 * refresh(). The constructor creates the panes and re-emits the signals of the hero and options
 * cards as the page's own, so whoever owns the page handles the actions and reports back through
 * the next refresh(). A device or a running job fills the cards; otherwise the last scan decides
 * between the plug invitation and a problem. The problem state is rebuilt only when its text or
 * repairs change, while the busy state of its buttons is set on every refresh that shows it.
 */
#include "screens/home/BackupPage.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "jobs/BackupRule.h"
#include "device/ToolTexts.h"
#include "screens/home/CategoriesStrip.h"
#include "screens/home/HeroCard.h"
#include "screens/home/OptionsCard.h"
#include "widgets/PageScaffold.h"
#include "widgets/ButtonSpinner.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/EmptyState.h"
#include "widgets/IconGlyph.h"
#include "widgets/PageHeader.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/SectionLabel.h"
#include "widgets/StatusDot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// The inactive phone outline with an orange error badge at its lower right.
QWidget* phoneWithBadge()
{
    auto* box = new QWidget;
    box->setFixedSize(60, 84);
    auto* phone = new PhoneGlyph(76, false, box);
    phone->move(0, 0);
    // The badge is created after the phone, so it is drawn on top of it. A glyph 26 wide and high
    // placed at (34, 58) ends at (60, 84), exactly the box's lower right corner.
    auto* badge = new IconGlyph(QStringLiteral("error"), 26, QColor::fromRgba(kWarnOrangeRgb), box);
    badge->move(34, 58);
    return box;
}

}

BackupPage::BackupPage(QWidget* parent)
    : QWidget(parent)
    , _stack(new QWidget)
    , _devicePane(new QWidget)
    , _hero(new HeroCard)
    , _options(new OptionsCard)
    , _categories(new CategoriesStrip)
    , _problemHolder(new QWidget)
{
    setObjectName(QStringLiteral("backupPage"));
    const l10n::AppLocalizations& t = l10n::tr();

    auto* pane = new QVBoxLayout(_devicePane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    pane->addWidget(_hero);
    pane->addSpacing(24);
    pane->addWidget(new SectionLabel(t.homeOptionsSection()));
    pane->addWidget(_options);
    pane->addSpacing(24);
    pane->addWidget(new SectionLabel(t.homeCategoriesSection()));
    pane->addWidget(_categories);
    pane->addStretch(1);

    _plug = new EmptyState(new PhoneGlyph(76, false), t.homePlugTitle(), t.homePlugText());
    // The holder stays in the stack for the life of the page, and showProblem() only changes the
    // EmptyState inside it.
    new QVBoxLayout(_problemHolder);
    _problemHolder->layout()->setContentsMargins(0, 0, 0, 0);

    auto* stack = new QVBoxLayout(_stack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(_devicePane);
    stack->addWidget(_plug);
    stack->addWidget(_problemHolder);
    _stack->setMinimumHeight(380);
    // A pane has to be chosen before the first refresh(); otherwise all three would show one below
    // the other and shownName() would have no pane to report.
    showPane(_plug);

    auto* scaffold = new PageScaffold(new PageHeader(t.homeBackupPageTitle(), t.homeBackupPageSubtitle()));
    scaffold->body()->addWidget(_stack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(_hero, &HeroCard::backupRequested, this, &BackupPage::backupRequested);
    connect(_hero, &HeroCard::exploreRequested, this, &BackupPage::exploreRequested);
    connect(_options, &OptionsCard::changeFolderRequested, this, &BackupPage::changeFolderRequested);
    connect(_options, &OptionsCard::disableEncryptionRequested, this, &BackupPage::disableEncryptionRequested);
    connect(_options, &OptionsCard::encryptionToggled, this, &BackupPage::encryptionToggled);
    connect(_options, &OptionsCard::passwordEdited, this, &BackupPage::passwordEdited);
}

void BackupPage::showPane(QWidget* pane)
{
    // Only the pane shown takes room, so the empty states are centred in the page, not in the device pane's height.
    for (QWidget* w : {_devicePane, static_cast<QWidget*>(_plug), _problemHolder})
        w->setVisible(w == pane);
    // Kept separately because isVisible() is also false while the page itself is hidden, so
    // shownName() could not tell the panes apart by it.
    _shown = pane;
}

QPushButton* BackupPage::backupButton() const { return _hero->backupButton(); }
QPushButton* BackupPage::readButton() const { return _hero->readButton(); }
ElidedLabel* BackupPage::heroTitle() const { return _hero->title(); }
ElidedLabel* BackupPage::heroLine() const { return _hero->line(); }

QString BackupPage::shownName() const
{
    if (_shown == _devicePane)
        return QStringLiteral("device");
    return _shown == _plug ? QStringLiteral("plug") : QStringLiteral("problem");
}

void BackupPage::refresh(const View& view)
{
    // A running job keeps the device pane even when the device has gone, so its progress does not
    // vanish. From here on view.device may therefore be null.
    if (view.device || view.job.busy) {
        showPane(_devicePane);
        // Three states: on, off, or unknown. Without a device it is unknown, and the start rule
        // receives it as such instead of as "off".
        const std::optional<bool> encrypts = view.device ? view.device->encrypts : std::nullopt;
        const BackupRuleInput rule{view.job.busy, view.hasSelectedDevice, encrypts, view.encryptionRequested,
                                   view.encryptionPassword};
        _hero->refresh({view.device, view.backup, view.job, canStartBackup(rule)});
        // The options card gets a plain bool, so an unknown encryption state counts as not
        // encrypted here.
        _options->refresh({view.outputDir, view.job.busy, encrypts == true, view.encryptionRequested,
                           view.encryptionPassword});
        return;
    }
    // No scan yet and a scan without a problem both lead to the invitation. Past this test
    // lastScan and its problemTitle are set, which showProblem() requires.
    if (!view.lastScan || !view.lastScan->problemTitle) {
        showPane(_plug);
        return;
    }
    // The order matters: showProblem() may replace the buttons with new ones that are enabled and
    // idle, and refreshProblemActions() then puts the current busy state on them.
    showProblem(*view.lastScan);
    refreshProblemActions(view);
    showPane(_problemHolder);
}

// At most one of _pair and _install is set, and _mainSpinner belongs to whichever it is, so the
// two branches never compete for the spinner. With neither button there is nothing to update.
void BackupPage::refreshProblemActions(const View& view)
{
    // While it runs, the button keeps its fill and a turning spinner stands in its icon.
    if (_pair) {
        _pair->setEnabled(!view.pairing);
        _mainSpinner->setSpinning(view.pairing);
    }
    if (_install) {
        const l10n::AppLocalizations& t = l10n::tr();
        _install->setEnabled(!view.installingApple);
        _install->setText(view.installingApple ? t.homeInstallingAppleDevices() : t.homeInstallAppleDevices());
        _mainSpinner->setSpinning(view.installingApple);
    }
}

void BackupPage::showProblem(const device::DeviceScan& scan)
{
    const l10n::AppLocalizations& t = l10n::tr();
    const QString message = scan.toolMissing ? device::toolsMissingAdvice(t) : scan.problemDetail.value_or(QString());
    // A missing Apple component wins over pairing: when a scan reports both, only the install
    // action is offered. With neither, the string stays empty and the problem shows no buttons,
    // not even retry.
    const QString actions = scan.appleMissing ? QStringLiteral("apple")
                            : scan.pairUdid   ? QStringLiteral("pair:") + *scan.pairUdid
                                              : QString();
    // The key covers all that the problem state displays. Title "A", message "B" and device "x" to
    // pair give "A", "B" and "pair:x" on three lines, so another device with the same texts still
    // causes a rebuild.
    const QString key = *scan.problemTitle + QLatin1Char('\n') + message + QLatin1Char('\n') + actions;
    // Leaving the widgets alone on an unchanged problem keeps the keyboard focus and a turning
    // spinner across repeated refreshes.
    if (_problem && key == _problemKey)
        return;
    _problemKey = key;
    // The accessors must not go on handing out the buttons of the previous problem. Those that the
    // new problem does not need stay null.
    _retry = _pair = _install = _itunes = nullptr;
    _mainSpinner = nullptr;
    _pairUdid = scan.pairUdid.value_or(QString());
    QWidget* action = nullptr;
    if (!actions.isEmpty()) {
        action = new QWidget;
        auto* column = new QVBoxLayout(action);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        QPushButton* main = nullptr;
        if (scan.appleMissing) {
            _install = main = filledButton(t.homeInstallAppleDevices());
            _install->setObjectName(QStringLiteral("installAppleButton"));
            setLeadingGlyph(_install, QStringLiteral("download"), Qt::white);
            connect(_install, &QPushButton::clicked, this, &BackupPage::installAppleRequested);
        } else {
            _pair = main = filledButton(t.homePairButton());
            _pair->setObjectName(QStringLiteral("pairButton"));
            setLeadingGlyph(_pair, QStringLiteral("link"), Qt::white);
            // The id is read from the member at the time of the click. It matches the button
            // shown, because a different id changes the key and rebuilds both.
            connect(_pair, &QPushButton::clicked, this, [this] { emit pairRequested(_pairUdid); });
        }
        _mainSpinner = new ButtonSpinner(main);
        row->addWidget(main);
        _retry = outlinedButton(t.homeRetry());
        _retry->setObjectName(QStringLiteral("retryButton"));
        connect(_retry, &QPushButton::clicked, this, &BackupPage::retryRequested);
        row->addWidget(_retry);
        row->addStretch(1);
        column->addLayout(row);
        if (scan.appleMissing) {
            _itunes = textButton(t.homeNoStoreInstallItunes());
            _itunes->setObjectName(QStringLiteral("itunesButton"));
            connect(_itunes, &QPushButton::clicked, this, &BackupPage::itunesRequested);
            column->addWidget(_itunes, 0, Qt::AlignHCenter);
        }
    }
    auto* problem = new EmptyState(phoneWithBadge(), *scan.problemTitle, message, action);
    // Deletion is deferred because a refresh may be running inside the click of one of the old
    // buttons, and deleting that button at once would destroy the sender of the signal still being
    // delivered.
    if (_problem)
        _problem->deleteLater();
    _problem = problem;
    _problemHolder->layout()->addWidget(problem);
}

}
