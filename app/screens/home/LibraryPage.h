#pragma once

#include "backup/BackupLibrary.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tw {

class BackupTile;
class EmptyState;
class PageHeader;

// The backups of the backup folder, newest first, each with its restore and explore buttons; an
// empty state that leads to the backup page when there is none.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryPage(QWidget* parent = nullptr);

    struct View {
        QString outputDir;
        std::vector<BackupListEntry> backups;
        // A device is chosen.
        bool hasDevice = false;
        // A job runs or a restore is under way: no restore can be asked.
        bool busy = false;
        // The folder of the backup whose restore is under way.
        std::optional<QString> restoring;
        // Folders that could not be read (backup/ itself, or folders under it), each named.
        QStringList unreadable;
    };
    // The tiles are made anew only when the list changed.
    void refresh(const View& view);

    QList<BackupTile*> tiles() const { return _tiles; }
    EmptyState* emptyState() const { return _empty; }
    // What the page says of the folders it could not read; hidden when there is none.
    QLabel* unreadableNotice() const { return _unreadable; }
    PageHeader* header() const { return _header; }
    QToolButton* refreshButton() const { return _refresh; }

signals:
    void refreshRequested();
    void exploreRequested(const BackupListEntry& backup);
    void restoreRequested(const BackupListEntry& backup);
    void backUpRequested();

private:
    PageHeader* _header;
    QToolButton* _refresh;
    QVBoxLayout* _list;
    EmptyState* _empty;
    QLabel* _unreadable;
    QList<BackupTile*> _tiles;
    std::vector<BackupListEntry> _shown;
    bool _first = true;
};

}
