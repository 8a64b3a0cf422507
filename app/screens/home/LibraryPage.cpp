/*
 * Builds the page once and then brings it up to date from a whole `View` each time. The page keeps
 * no job or device state: it remembers only the list it last showed, to tell whether the tiles
 * must be made anew. Buttons and tiles do no work themselves; their clicks leave as the page's
 * signals, and the effects come back through the next `refresh`.
 */
#include "screens/home/LibraryPage.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "screens/home/BackupTile.h"
#include "widgets/PageScaffold.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/EmptyState.h"
#include "widgets/IconFont.h"
#include "widgets/IconTile.h"
#include "widgets/PageHeader.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// Compares position by position, so the same backups in another order count as a change and the
// tiles are put in the new order.
bool sameBackups(const std::vector<BackupListEntry>& a, const std::vector<BackupListEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].date != b[i].date || a[i].size != b[i].size
            || a[i].encrypted != b[i].encrypted || a[i].deviceName != b[i].deviceName || a[i].ios != b[i].ios)
            return false;
    return true;
}

}

// The widgets and the inner layout are made without a parent and get one when they are put into
// the scaffold and the page layout.
LibraryPage::LibraryPage(QWidget* parent)
    : QWidget(parent)
    , _refresh(new QToolButton)
    , _list(new QVBoxLayout)
{
    setObjectName(QStringLiteral("libraryPage"));
    const l10n::AppLocalizations& t = l10n::tr();
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    _refresh->setAutoRaise(true);
    _refresh->setIcon(glyphIcon(QStringLiteral("refresh"), 22, Theme::instance().colors().textSecondary));
    _refresh->setIconSize(QSize(22, 22));
    _refresh->setToolTip(t.homeRefresh());
    connect(_refresh, &QToolButton::clicked, this, &LibraryPage::refreshRequested);
    _header = new PageHeader(t.homeLibraryPageTitle(), QString(), {_refresh});

    auto* action = filledButton(t.homeBackupAnIphone());
    action->setObjectName(QStringLiteral("backUpButton"));
    connect(action, &QPushButton::clicked, this, &LibraryPage::backUpRequested);
    _empty = new EmptyState(new IconTile(QStringLiteral("chat_bubble"), QColor::fromRgba(0xFF34C759), 56),
                            t.homeNoBackupsTitle(), t.homeNoBackupsText(), action);
    _empty->setMinimumHeight(360);
    // The empty state and the notice stay hidden until the first refresh knows which of them
    // applies.
    _empty->hide();
    _unreadable = new QLabel;
    _unreadable->setObjectName(QStringLiteral("unreadableNotice"));
    _unreadable->setWordWrap(true);
    // Folder names are shown as they are: a name with `<b>` in it must not be read as markup.
    _unreadable->setTextFormat(Qt::PlainText);
    _unreadable->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().colors().danger.name()));
    _unreadable->hide();

    auto* scaffold = new PageScaffold(_header);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    scaffold->body()->addWidget(_unreadable);
    scaffold->body()->addLayout(_list);
    scaffold->body()->addWidget(_empty);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

void LibraryPage::refresh(const View& view)
{
    _header->subtitleLabel()->setText(view.outputDir);
    // An unchanged list keeps its tiles, so frequent refreshes do not take away a button the user
    // is about to press.
    if (_first || !sameBackups(view.backups, _shown)) {
        _first = false;
        _shown = view.backups;
        // Deleted later, not at once, because a refresh may come out of a click on one of these
        // tiles, whose handler is then still running.
        for (BackupTile* tile : _tiles)
            tile->deleteLater();
        // Emptied right away, so that the loop at the end does not touch tiles that wait for
        // deletion.
        _tiles.clear();
        for (const BackupListEntry& b : view.backups) {
            auto* tile = new BackupTile(b);
            connect(tile, &BackupTile::exploreRequested, this, &LibraryPage::exploreRequested);
            connect(tile, &BackupTile::restoreRequested, this, &LibraryPage::restoreRequested);
            _list->addWidget(tile);
            _tiles << tile;
        }
    }
    QStringList lines;
    for (const QString& folder : view.unreadable)
        lines << l10n::tr().homeFolderUnreadable(folder);
    _unreadable->setText(lines.join(u'\n'));
    _unreadable->setVisible(!lines.isEmpty());
    // "No backups here" would pass over a folder that could not be read.
    _empty->setVisible(view.backups.empty() && view.unreadable.isEmpty());
    // Done on every refresh, also for kept tiles, because the device, the job and the restore
    // change while the list stays the same. With no restore under way `view.restoring` is empty
    // and equals no path, so no tile is marked.
    for (BackupTile* tile : _tiles)
        tile->setRestoreState(view.hasDevice && !view.busy, view.restoring == tile->backup().path, view.hasDevice);
}

}
