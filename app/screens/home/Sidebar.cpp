/*
 * Assembles the home screen's left column and repaints its contents from a View. The constructor
 * builds every part once, including a progress panel that is merely hidden while no job runs. A
 * click on an entry only emits pageChosen; the owner changes the page and calls refresh, which
 * marks the matching entry. Labels are set in refresh too, so it has to run before the column
 * shows its texts.
 */
#include "screens/home/Sidebar.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "screens/home/NavItem.h"
#include "telemetry/Telemetry.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconTile.h"
#include "widgets/Meter.h"
#include "widgets/Panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

Sidebar::Sidebar(QWidget* parent)
    : QWidget(parent)
    , _card(new DeviceCard)
    , _progressLabel(new ElidedLabel)
    , _progressMeter(new Meter(0, std::nullopt, 6))
    , _progressPercent(new ElidedLabel)
{
    setObjectName(QStringLiteral("sidebar"));
    // The width of 252 less the side margins of 16 each leaves 220 pixels for the column's
    // contents.
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(0);
    layout->addLayout(brand());
    layout->addSpacing(20);
    layout->addWidget(new Panel(_card, QMargins(14, 14, 14, 10)));
    layout->addSpacing(18);
    addNavItems(layout);
    // The stretch takes the spare height, which holds the progress panel and the version line at
    // the bottom.
    layout->addStretch(1);
    layout->addWidget(makeProgressPanel());
    layout->addSpacing(12);
    auto* version = new ElidedLabel(QStringLiteral("Tallywick ") + QString::fromLatin1(Telemetry::kVersion));
    version->setTextFont(appFont(11));
    version->setColor(&AppColors::textTertiary);
    layout->addWidget(version);
}

QHBoxLayout* Sidebar::brand()
{
    auto* mark = new QHBoxLayout;
    mark->setSpacing(10);
    mark->addWidget(new IconTile(QStringLiteral("forum"), Theme::instance().colors().accent, 30));
    // Takes the rest of the row through its stretch factor, so the tile stays at the left edge.
    auto* name = new ElidedLabel(QStringLiteral("Tallywick"));
    name->setTextFont(appFont(16, QFont::Bold));
    mark->addWidget(name, 1);
    return mark;
}

// The order of the list is the order on screen. refresh looks up Backup, Library and Settings
// without checking for null, so each of them needs an entry here.
void Sidebar::addNavItems(QVBoxLayout* layout)
{
    const QList<std::pair<QString, Page>> entries = {
        {QStringLiteral("download"), Page::Backup},
        {QStringLiteral("chat_bubble"), Page::Library},
        {QStringLiteral("settings"), Page::Settings},
    };
    for (const auto& [icon, page] : entries) {
        auto* item = new NavItem(icon, page);
        _items << item;
        layout->addWidget(item);
        layout->addSpacing(2);
        // The init capture copies the page into the handler; C++17 does not allow a structured
        // binding to be captured by its plain name.
        connect(item, &NavItem::clicked, this, [this, page = page] { emit pageChosen(page); });
    }
}

// Sets _progress as well as returning it, so this must run before refresh or progressPanel() uses
// the pointer.
QWidget* Sidebar::makeProgressPanel()
{
    auto* progressColumn = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressColumn);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    auto* progressTop = new QHBoxLayout;
    _progressLabel->setTextFont(appFont(12.5, QFont::DemiBold));
    _progressPercent->setTextFont(appFont(12.5, QFont::DemiBold));
    _progressPercent->setColor(&AppColors::textSecondary);
    _progressPercent->setAlignment(Qt::AlignRight);
    progressTop->addWidget(_progressLabel, 1);
    progressTop->addWidget(_progressPercent);
    progressLayout->addLayout(progressTop);
    progressLayout->addWidget(_progressMeter);
    _progress = new Panel(progressColumn, QMargins(14, 12, 14, 12));
    _progress->setObjectName(QStringLiteral("sidebarProgress"));
    return _progress;
}

// Gives null for a page that has no entry.
NavItem* Sidebar::navItem(Page page) const
{
    for (NavItem* item : _items)
        if (item->page() == page)
            return item;
    return nullptr;
}

void Sidebar::refresh(const View& view)
{
    const l10n::AppLocalizations& t = l10n::tr();
    _card->refresh(view.card);
    navItem(Page::Backup)->setLabel(t.homeNavBackup());
    navItem(Page::Library)->setLabel(t.homeNavLibrary());
    navItem(Page::Settings)->setLabel(t.homeNavSettings());
    // A count of 3 shows the badge "3", while 0 clears it instead of showing a zero.
    navItem(Page::Library)->setBadge(view.backupCount > 0 ? QString::number(view.backupCount) : QString());
    for (NavItem* item : _items)
        item->setSelected(item->page() == view.page);

    // The label, meter and percentage are written even while the panel is hidden, so it holds
    // current values when it appears.
    _progress->setVisible(view.job.busy);
    _progressLabel->setText(view.job.restoring ? t.homeProgressRestore() : t.homeProgressBackup());
    // The meter takes a fraction and the label takes the percentage itself: 45 becomes 0.45 here
    // and stays 45 in the text.
    _progressMeter->setValue(view.job.pct / 100.0);
    _progressPercent->setText(t.homePercent(view.job.pct));
}

// The colour is read at each paint, so a repaint after a theme change uses the new one.
void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::instance().colors().sidebar);
}

}
