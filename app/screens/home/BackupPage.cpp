#include "screens/home/BackupPage.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "screens/home/PageScaffold.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/EmptyState.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/Meter.h"
#include "widgets/PageHeader.h"
#include "widgets/Panel.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/StatusDot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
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
    auto* badge = new IconGlyph(QStringLiteral("error"), 26, QColor::fromRgba(kWarnOrangeRgb), box);
    badge->move(34, 58);
    return box;
}

}

BackupPage::BackupPage(QWidget* parent)
    : QWidget(parent)
    , _stack(new QStackedWidget)
    , _problemHolder(new QWidget)
    , _title(new ElidedLabel)
    , _line(new ElidedLabel)
    , _percent(new ElidedLabel)
    , _status(new ElidedLabel)
    , _meter(new Meter(0, std::nullopt, 8))
    , _keepPlugged(new ElidedLabel(l10n::tr().homeKeepPlugged()))
    , _read(outlinedButton(l10n::tr().homeReadMessages()))
{
    setObjectName(QStringLiteral("backupPage"));
    const l10n::AppLocalizations& t = l10n::tr();

    _title->setTextFont(appFont(20, QFont::Bold, -0.3));
    _line->setTextFont(appFont(13));
    _line->setColor(&AppColors::textSecondary);
    _percent->setTextFont(appFont(28, QFont::Bold));
    _status->setTextFont(appFont(13));
    _status->setColor(&AppColors::textSecondary);
    _keepPlugged->setTextFont(appFont(12));
    _keepPlugged->setColor(&AppColors::textTertiary);
    _keepPlugged->setMaxLines(2);
    _read->setObjectName(QStringLiteral("readMessagesButton"));
    _read->setIcon(glyphIcon(QStringLiteral("chat_bubble"), 16, Theme::instance().colors().textPrimary));
    connect(_read, &QPushButton::clicked, this, [this] {
        if (_backup)
            emit exploreRequested(*_backup);
    });

    _progress = new QWidget;
    auto* progressLayout = new QVBoxLayout(_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    numbers->addWidget(_percent);
    numbers->addWidget(_status, 1, Qt::AlignVCenter);
    progressLayout->addLayout(numbers);
    progressLayout->addWidget(_meter);
    progressLayout->addWidget(_keepPlugged);

    auto* heroContent = new QWidget;
    auto* heroRow = new QHBoxLayout(heroContent);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(22);
    heroRow->addWidget(new PhoneGlyph(100, true), 0, Qt::AlignTop);
    auto* heroTexts = new QVBoxLayout;
    heroTexts->setSpacing(4);
    heroTexts->addWidget(_title);
    heroTexts->addWidget(_line);
    heroTexts->addSpacing(14);
    heroTexts->addWidget(_progress);
    heroTexts->addWidget(_read, 0, Qt::AlignLeft);
    heroTexts->addStretch(1);
    heroRow->addLayout(heroTexts, 1);
    auto* heroHolder = new QWidget;
    auto* heroHolderLayout = new QVBoxLayout(heroHolder);
    heroHolderLayout->setContentsMargins(0, 0, 0, 0);
    heroHolderLayout->addWidget(new Panel(heroContent, QMargins(22, 22, 22, 22)));
    heroHolderLayout->addStretch(1);
    _hero = heroHolder;

    _plug = new EmptyState(new PhoneGlyph(76, false), t.homePlugTitle(), t.homePlugText());
    new QVBoxLayout(_problemHolder);
    _problemHolder->layout()->setContentsMargins(0, 0, 0, 0);

    _stack->addWidget(_hero);
    _stack->addWidget(_plug);
    _stack->addWidget(_problemHolder);
    _stack->setMinimumHeight(380);

    auto* scaffold = new PageScaffold(new PageHeader(t.homeBackupPageTitle(), t.homeBackupPageSubtitle()));
    scaffold->body()->addWidget(_stack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QString BackupPage::shownName() const
{
    if (_stack->currentWidget() == _hero)
        return QStringLiteral("device");
    return _stack->currentWidget() == _plug ? QStringLiteral("plug") : QStringLiteral("problem");
}

void BackupPage::refresh(const View& view)
{
    const l10n::AppLocalizations& t = l10n::tr();
    if (view.device || view.job.busy) {
        _stack->setCurrentWidget(_hero);
        _title->setText(view.device ? view.device->name : QStringLiteral("iPhone"));
        _line->setText(view.backup ? t.homeLastBackup(fmtAgo(view.backup->date), fmtGb(view.backup->size))
                                   : t.homeNeverBackedUp());
        _progress->setVisible(view.job.busy);
        _percent->setText(t.homePercent(view.job.pct));
        _status->setText(view.job.status);
        _meter->setValue(view.job.pct / 100.0);
        _backup = view.backup ? std::optional<BackupListEntry>(*view.backup) : std::nullopt;
        _read->setVisible(!view.job.busy && view.backup);
        return;
    }
    if (!view.lastScan || !view.lastScan->problemTitle) {
        _stack->setCurrentWidget(_plug);
        return;
    }
    showProblem(*view.lastScan);
    _stack->setCurrentWidget(_problemHolder);
}

void BackupPage::showProblem(const device::DeviceScan& scan)
{
    const l10n::AppLocalizations& t = l10n::tr();
    const QString message = scan.toolMissing ? t.homeMissingFilesWindows() : scan.problemDetail.value_or(QString());
    const bool actions = scan.appleMissing || scan.pairUdid;
    const QString key = *scan.problemTitle + QLatin1Char('\n') + message + (actions ? QStringLiteral("\n+") : QString());
    if (_problem && key == _problemKey)
        return;
    _problemKey = key;
    QWidget* action = nullptr;
    _retry = nullptr;
    if (actions) {
        _retry = outlinedButton(t.homeRetry());
        _retry->setObjectName(QStringLiteral("retryButton"));
        connect(_retry, &QPushButton::clicked, this, &BackupPage::retryRequested);
        action = _retry;
    }
    auto* problem = new EmptyState(phoneWithBadge(), *scan.problemTitle, message, action);
    if (_problem)
        _problem->deleteLater();
    _problem = problem;
    _problemHolder->layout()->addWidget(problem);
}

}
