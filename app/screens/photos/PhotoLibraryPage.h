#pragma once

#include "photos/MonthGroups.h"
#include "photos/PhotoItems.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tw {
class FlowRow;
class Notice;
class Overlay;
}

namespace tw::photos {

class PhotoGridView;
class PhotoThumbnails;
class PhotoViewer;

// What the library keeps while the explorer stays on the photos, also when its items change.
struct PhotoLibraryState {
    QString filter = filters::all;
    bool selecting = false;
    QSet<const PhotoRecord*> selection;  // by identity
};

// The photos category of the explorer: filter chips with their counts, selection and export
// buttons, the notice about items not in the backup, and the month grid; a tile opens the viewer.
class PhotoLibraryPage : public QWidget {
    Q_OBJECT
public:
    // `autoView`: the position in `items` of the viewer to open after the first frame (ZQ_VIEW).
    explicit PhotoLibraryPage(PhotoItems items, std::optional<int> autoView = std::nullopt, QWidget* parent = nullptr);

    // New items (search or dates changed); the filter and the selection stay.
    void setItems(PhotoItems items);
    const PhotoItems& items() const { return _items; }
    const PhotoLibraryState& state() const { return _state; }
    // The items that pass the filter.
    const PhotoItems& shown() const { return _shown; }

    void chooseFilter(const QString& filter);
    void startSelecting();
    void selectAll();
    void cancelSelecting();
    // A click on a tile of the shown list.
    void clickTile(qsizetype index);
    // Leaves selection mode after a folder export.
    void exportEnded();
    void openViewer(const PhotoItems& list, qsizetype index);

    PhotoGridView* grid() const { return _grid; }
    PhotoViewer* viewer() const;
    QPushButton* chip(const QString& filter) const { return _chips.value(filter); }
    QPushButton* selectButton() const { return _select; }
    QPushButton* exportButton() const { return _export; }
    QPushButton* selectAllButton() const { return _selectAll; }
    QPushButton* exportSelectedButton() const { return _exportSelected; }
    QPushButton* cancelButton() const { return _cancel; }
    Notice* missingNotice() const { return _notice; }
    QLabel* emptyLabel() const { return _empty; }
    PhotoThumbnails* thumbnails() const { return _thumbs; }

signals:
    // Export these records (`single`: the viewer's save of one record).
    void exportRequested(const std::vector<const PhotoRecord*>& records, bool single);

protected:
    void showEvent(QShowEvent* event) override;
    // Escape leaves selection mode, as Cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* controls();
    void addSelectionButtons(FlowRow* flow, QWidget* parent);
    QWidget* noticeBox();
    QStackedWidget* body();
    // The selected records, in the order of the items.
    std::vector<const PhotoRecord*> selectedRecords() const;
    void refresh();
    QString monthLabel(qint64 month);

    PhotoItems _items;
    PhotoItems _shown;
    PhotoLibraryState _state;
    std::optional<int> _autoView;
    bool _shownOnce = false;
    QHash<qint64, QString> _labels;
    PhotoThumbnails* _thumbs;
    QHash<QString, QPushButton*> _chips;
    QPushButton* _selectAll;
    QPushButton* _exportSelected;
    QPushButton* _cancel;
    QPushButton* _select;
    QPushButton* _export;
    QStackedWidget* _actions;
    QWidget* _browseButtons;
    QWidget* _selectButtons;
    Notice* _notice = nullptr;
    QWidget* _noticeBox;
    QStackedWidget* _body;
    QLabel* _empty;
    PhotoGridView* _grid;
    QPointer<PhotoViewer> _viewer;
    QPointer<Overlay> _viewerOverlay;
};

}
