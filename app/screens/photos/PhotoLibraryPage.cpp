/*
 * Builds the photo library page and keeps its widgets in step with a small state: the filter, the
 * selecting flag and the selected records. Clicks, keys and new items change that state or the
 * item list and then call refresh, which recomputes the shown list and updates chips, buttons,
 * notice and grid from it. The widgets therefore hold no state of their own that could drift.
 * Exports leave as a signal that carries record pointers, and the viewer opens in an overlay above
 * the page with its own copy of the list.
 */
#include "screens/photos/PhotoLibraryPage.h"

#include "l10n/Catalog.h"
#include "photos/PhotoThumbnails.h"
#include "widgets/FlowRow.h"
#include "screens/photos/PhotoGridView.h"
#include "screens/photos/PhotoViewer.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/Notice.h"
#include "widgets/OverlayHost.h"

#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tw::photos {

namespace {

// The result points at the same records as the items and owns none of them, so it is good only
// while the backup data behind them lives.
std::vector<const PhotoRecord*> recordsOf(const PhotoItems& items)
{
    std::vector<const PhotoRecord*> out;
    out.reserve(items.size());
    for (const PhotoItem& i : items)
        out.push_back(i.record);
    return out;
}

}

// The thumbnails come first, since body() hands them to the grid. refresh() touches widgets from
// all three builders, so it has to run after they are made, and no theme change can reach it
// earlier.
PhotoLibraryPage::PhotoLibraryPage(PhotoItems items, std::optional<int> autoView, QWidget* parent)
    : QWidget(parent)
    , _items(std::move(items))
    , _autoView(autoView)
    , _thumbs(new PhotoThumbnails(PhotoThumbnails::kCacheBytes, this))
{
    setObjectName(QStringLiteral("photoLibrary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(controls());
    column->addWidget(noticeBox());
    column->addWidget(body(), 1);
    connect(&Theme::instance(), &Theme::changed, this, &PhotoLibraryPage::refresh);
    refresh();
}

QWidget* PhotoLibraryPage::controls()
{
    auto* controls = new QWidget(this);
    auto* flow = new FlowRow(8, controls);
    flow->setContentsMargins(16, 12, 16, 10);
    // The chips start without text because their labels carry counts; refresh() fills them in
    // through _chips, which is keyed by the same filter strings.
    for (const QString& f : {filters::all, filters::photo, filters::video, filters::fav}) {
        QPushButton* chip = chipButton(QString(), controls);
        chip->setObjectName(QStringLiteral("photoChip_") + f);
        connect(chip, &QPushButton::clicked, this, [this, f] { chooseFilter(f); });
        flow->addWidget(chip);
        _chips.insert(f, chip);
    }
    addSelectionButtons(flow, controls);
    return controls;
}

void PhotoLibraryPage::addSelectionButtons(FlowRow* flow, QWidget* parent)
{
    const auto& t = l10n::tr();
    const QColor accent = Theme::instance().colors().accent;
    _selectAll = textButton(t.photosSelectAll(), parent);
    _exportSelected = filledButton(QString(), parent);
    _exportSelected->setIcon(glyphIcon(QStringLiteral("download"), 18, Qt::white));
    _cancel = textButton(t.photosCancel(), parent);
    _select = outlinedButton(t.photosSelect(), parent);
    _select->setIcon(glyphIcon(QStringLiteral("check_circle_outline"), 18, accent));
    _export = outlinedButton(QString(), parent);
    _export->setIcon(glyphIcon(QStringLiteral("download"), 18, accent));
    // The two sets of buttons take turns in one place as wide as the wider set, so the row wraps
    // alike in both modes and the grid below does not move when selection mode starts.
    _actions = new QStackedWidget(parent);
    // Puts one set of buttons on its own page of _actions. Adding them to the row also moves them
    // from `parent` to that page, so they show and hide with it.
    auto set = [this](std::initializer_list<QPushButton*> buttons) {
        auto* box = new QWidget(_actions);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QPushButton* b : buttons) {
            b->setCursor(Qt::PointingHandCursor);
            row->addWidget(b);
        }
        // The stretch takes up the spare width in the narrower set, so its buttons keep their size
        // and stay at the left.
        row->addStretch(1);
        _actions->addWidget(box);
        return box;
    };
    _browseButtons = set({_select, _export});
    _selectButtons = set({_selectAll, _exportSelected, _cancel});
    flow->addWidget(_actions);
    connect(_selectAll, &QPushButton::clicked, this, &PhotoLibraryPage::selectAll);
    connect(_cancel, &QPushButton::clicked, this, &PhotoLibraryPage::cancelSelecting);
    connect(_select, &QPushButton::clicked, this, &PhotoLibraryPage::startSelecting);
    connect(_exportSelected, &QPushButton::clicked, this, [this] { emit exportRequested(selectedRecords(), false); });
    // Sends the whole shown list, without leaving out records that are not present; refresh()
    // disables the button when no shown record is present.
    connect(_export, &QPushButton::clicked, this, [this] { emit exportRequested(recordsOf(_shown), false); });
}

std::vector<const PhotoRecord*> PhotoLibraryPage::selectedRecords() const
{
    std::vector<const PhotoRecord*> chosen;
    // In the order of the items, which the selection does not keep.
    for (const PhotoItem& i : _items)
        if (_state.selection.contains(i.record))
            chosen.push_back(i.record);
    // setItems() keeps the selection, so it can hold records that the current items lack. They are
    // appended at the end, in the set's arbitrary order. With A, B and C selected and the items
    // now C, A, the loop above finds C and A, and as 2 is less than 3, B follows.
    if (chosen.size() < size_t(_state.selection.size()))
        for (const PhotoRecord* r : _state.selection)
            if (std::find(chosen.begin(), chosen.end(), r) == chosen.end())
                chosen.push_back(r);
    return chosen;
}

QWidget* PhotoLibraryPage::noticeBox()
{
    _noticeBox = new QWidget(this);
    auto* noticeRow = new QVBoxLayout(_noticeBox);
    noticeRow->setContentsMargins(16, 0, 16, 10);
    _notice = new Notice(QStringLiteral("cloud_queue"), QString(), false, _noticeBox);
    noticeRow->addWidget(_notice);
    return _noticeBox;
}

QStackedWidget* PhotoLibraryPage::body()
{
    _body = new QStackedWidget(this);
    _empty = new QLabel(l10n::tr().photosEmpty(), _body);
    _empty->setObjectName(QStringLiteral("photosEmpty"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setFont(appFont(14));
    _body->addWidget(_empty);
    _grid = new PhotoGridView(_thumbs, _body);
    _body->addWidget(_grid);
    connect(_grid, &PhotoGridView::tileClicked, this, &PhotoLibraryPage::clickTile);
    return _body;
}

void PhotoLibraryPage::setItems(PhotoItems items)
{
    _items = std::move(items);
    refresh();
}

// Turns a month key into a heading and caches it, since refresh() asks again for the same months.
// The key is year * 100 + month: 202403 gives 202403 / 100 = 2024 and 202403 % 100 = 3, so the
// first of March 2024. A negative key stands for items without a known date. Noon is used because
// midnight can be missing on a day when the clocks change.
QString PhotoLibraryPage::monthLabel(qint64 month)
{
    auto it = _labels.constFind(month);
    if (it != _labels.constEnd())
        return *it;
    const QString label = month < 0 ? l10n::tr().photosUnknownDate()
                                    : fmtSkeleton(QDateTime(QDate(int(month / 100), int(month % 100), 1), QTime(12, 0)), "yMMMM");
    _labels.insert(month, label);
    return label;
}

// The one place that brings the widgets up to date. Anything that changes _items or _state has to
// call it afterwards, or _shown and the buttons stay on the old values.
void PhotoLibraryPage::refresh()
{
    const auto& t = l10n::tr();
    _shown = filtered(_items, _state.filter);
    // Counted over all items and not the shown ones, so the numbers on the chips do not change
    // with the filter.
    const PhotoCounts counts = countsOf(_items);
    _chips[filters::all]->setText(t.photosFilterAll(counts.all));
    _chips[filters::photo]->setText(t.photosFilterPhotos(counts.photos));
    _chips[filters::video]->setText(t.photosFilterVideos(counts.videos));
    _chips[filters::fav]->setText(t.photosFilterFavorites());
    for (auto it = _chips.cbegin(); it != _chips.cend(); ++it)
        setChipHighlighted(it.value(), it.key() == _state.filter);

    // Of 10 shown items with 3 absent, the notice reports 3 and export stays enabled as 3 < 10.
    // With all 10 absent, or with nothing shown (0 < 0), export is disabled.
    const qint64 absent = absentCount(_shown);
    const bool selecting = _state.selecting;
    _actions->setCurrentWidget(selecting ? _selectButtons : _browseButtons);
    // This counts the whole selection, including records that the current filter hides, and so
    // matches what selectedRecords() exports.
    _exportSelected->setText(t.photosExportSelected(qint64(_state.selection.size())));
    _exportSelected->setEnabled(!_state.selection.isEmpty());
    _select->setEnabled(!_shown.empty());
    _export->setText(_state.filter == filters::all ? t.photosExportAll() : t.photosExportShown(qint64(_shown.size())));
    _export->setEnabled(absent < qint64(_shown.size()));

    _noticeBox->setVisible(absent > 0);
    if (absent > 0)
        _notice->textLabel()->setText(t.photosMissingNotice(absent));

    setTextColor(_empty, Theme::instance().colors().textSecondary);
    if (_shown.empty()) {
        _body->setCurrentWidget(_empty);
        // The grid is emptied as well as hidden, so it does not hold on to the tiles of an earlier
        // list.
        _grid->setItems({}, {});
    } else {
        _body->setCurrentWidget(_grid);
        auto groups = monthGroups(_shown, [this](qint64 m) { return monthLabel(m); });
        _grid->setItems(_shown, std::move(groups));
    }
    _grid->setSelection(selecting, _state.selection);
}

// The selection is left alone, so records can be gathered under one filter after another and
// exported together.
void PhotoLibraryPage::chooseFilter(const QString& filter)
{
    _state.filter = filter;
    refresh();
}

void PhotoLibraryPage::startSelecting()
{
    if (_shown.empty())
        return;
    _state.selecting = true;
    refresh();
}

// Replaces the selection with the present records of the shown list, so anything picked earlier
// under another filter is dropped. Absent records are skipped, as they are in clickTile().
void PhotoLibraryPage::selectAll()
{
    _state.selection.clear();
    for (const PhotoItem& i : _shown)
        if (isPresent(*i.record))
            _state.selection.insert(i.record);
    refresh();
}

void PhotoLibraryPage::cancelSelecting()
{
    _state.selecting = false;
    _state.selection.clear();
    refresh();
}

void PhotoLibraryPage::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken only in selection mode and without modifiers; otherwise the base class gets
    // it, so that a parent widget can still act on it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _state.selecting) {
        cancelSelecting();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoLibraryPage::exportEnded()
{
    cancelSelecting();
}

void PhotoLibraryPage::clickTile(qsizetype index)
{
    // The index refers to _shown as it was last given to the grid; one outside the list is ignored
    // before it is used.
    if (index < 0 || index >= qsizetype(_shown.size()))
        return;
    const PhotoRecord* r = _shown[size_t(index)].record;
    if (!_state.selecting) {
        // The viewer gets the filtered list, so its arrows step through what the grid shows.
        openViewer(_shown, index);
        return;
    }
    if (!isPresent(*r))
        return;
    // remove() returns false when the record was not selected, so this pair of lines toggles it.
    if (!_state.selection.remove(r))
        _state.selection.insert(r);
    refresh();
}

void PhotoLibraryPage::openViewer(const PhotoItems& list, qsizetype index)
{
    OverlayHost* host = OverlayHost::of(this);
    if (!host || list.empty())
        return;
    // The viewer lives in the overlay host and not under this page, so its save callback checks
    // that the page still exists before it emits.
    QPointer<PhotoLibraryPage> self(this);
    auto* viewer = new PhotoViewer(list, index, [self](const PhotoRecord& r) {
        if (self)
            emit self->exportRequested({&r}, true);
    });
    // Without card, padding or width limit, and with `place` returning the full surface, the
    // viewer covers the whole host. A click on the barrier does not close it; its own
    // closeRequested does.
    OverlayOptions options;
    options.card = false;
    options.padding = QMargins();
    options.scrim = Qt::black;
    options.barrierDismissible = false;
    options.maxWidth = QWIDGETSIZE_MAX;
    options.place = [](const QRect& surface, const QSize&) { return surface; };
    _viewer = viewer;
    _viewerOverlay = host->open(viewer, options);
    connect(viewer, &PhotoViewer::closeRequested, _viewerOverlay, &Overlay::close);
    // The viewer needs the focus for the arrows, zoom keys and Escape to reach it.
    viewer->setFocus(Qt::OtherFocusReason);
}

PhotoViewer* PhotoLibraryPage::viewer() const
{
    return _viewer;
}

// Only the first show may open the automatic viewer, so returning to the page later does not bring
// it up again. A position outside the items is ignored: with 5 items, 4 opens the last one and 5
// opens nothing. The timer is bound to the page and does not fire once the page is gone.
void PhotoLibraryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    // After the first frame: the viewer on the unfiltered items at that position.
    if (_autoView && *_autoView >= 0 && *_autoView < int(_items.size()))
        QTimer::singleShot(0, this, [this, at = *_autoView] { openViewer(_items, at); });
}

}
