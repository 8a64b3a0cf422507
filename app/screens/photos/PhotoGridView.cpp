/*
 * Paints a scrolling grid of photo tiles under group headings and steers which thumbnails are
 * asked for. relayout turns the groups and the viewport width into a GridGeometry in content
 * coordinates, which painting, hit tests and key moves all consult; tileRectInView and itemAtView
 * convert by padding and scroll position. Scrolling restarts a timer that asks for thumbnails once
 * the view rests, and arriving pictures are gathered and painted together by a second timer.
 * Geometry indexes go straight into _items, so list, groups and geometry must always describe the
 * same photos.
 */
#include "screens/photos/PhotoGridView.h"

#include "photos/PhotoThumbnails.h"
#include "screens/photos/PhotoPaint.h"
#include "theme/Theme.h"
#include "widgets/Formatters.h"
#include "widgets/KeyboardFocus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tw::photos {


namespace {

constexpr int kPadding = 16;       // left and right of the grid
constexpr qreal kRadius = 6;
// How long the view must stand still before thumbnails are asked for; each scroll step starts the
// wait anew.
constexpr int kScrollRestMs = 60;
// Shortest time from one paint to the next that arriving pictures may cause, about 60 a second.
constexpr qint64 kFrameMs = 16;

// The theme's slim scroll bar, painted straight: its handle moves with every frame of a scroll.
class GridScrollBar : public QScrollBar {
public:
    // The hover attribute makes Qt repaint the bar when the pointer enters or leaves, which the
    // handle's highlight depends on.
    explicit GridScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors& c = Theme::instance().colors();
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        QPainter p(this);
        p.fillRect(rect(), c.background);
        // With nothing to scroll, the bar shows as plain background but keeps its place.
        if (maximum() <= minimum())
            return;
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        // A handle being dragged stays highlighted even when the pointer slips off it.
        const bool hot = isSliderDown() || ((opt.state & QStyle::State_MouseOver) && (opt.activeSubControls & QStyle::SC_ScrollBarSlider));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hot ? c.textSecondary : c.textTertiary);
        p.drawRoundedRect(QRectF(handle).adjusted(2, 2, -2, -2), 3, 3);
    }
};

}

void TileCorners::paint(QPainter& p, const QRectF& box, qreal radius, qreal dpr, const QColor& background)
{
    // Rounded up to whole device pixels: radius 6 at ratio 1.25 is 7.5, so the images are 8 pixels
    // wide and 6.4 units when drawn.
    const int side = int(std::ceil(radius * dpr));
    if (side <= 0)
        return;
    // The images are rebuilt only when side, ratio or colour changes, so tiles painted alike share
    // them.
    if (_side != side || _dpr != dpr || _background != background) {
        // The top-left corner: the background outside the quarter circle, clear inside it.
        QImage corner(side, side, QImage::Format_ARGB32_Premultiplied);
        corner.fill(background);
        {
            // The inner block ends the painter before the image is copied and mirrored.
            QPainter cp(&corner);
            cp.setRenderHint(QPainter::Antialiasing);
            // Clear mode erases to transparent whatever the brush colour; antialiasing leaves the
            // rim partly covered, which gives a smooth curve.
            cp.setCompositionMode(QPainter::CompositionMode_Clear);
            cp.setPen(Qt::NoPen);
            cp.setBrush(Qt::black);
            cp.drawEllipse(QRectF(0, 0, 2.0 * radius * dpr, 2.0 * radius * dpr));
        }
        _images[0] = corner;
        _images[1] = corner.mirrored(true, false);
        _images[2] = corner.mirrored(false, true);
        _images[3] = corner.mirrored(true, true);
        for (QImage& image : _images)
            image.setDevicePixelRatio(dpr);
        _side = side;
        _dpr = dpr;
        _background = background;
    }
    // Back to logical units, so that the right and bottom images end exactly on the box's edges.
    const qreal s = side / dpr;
    p.drawImage(QPointF(box.left(), box.top()), _images[0]);
    p.drawImage(QPointF(box.right() - s, box.top()), _images[1]);
    p.drawImage(QPointF(box.left(), box.bottom() - s), _images[2]);
    p.drawImage(QPointF(box.right() - s, box.bottom() - s), _images[3]);
}

PhotoGridView::PhotoGridView(PhotoThumbnails* thumbnails, QWidget* parent)
    : QAbstractScrollArea(parent)
    , _thumbnails(thumbnails)
{
    setObjectName(QStringLiteral("photoGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport width, and with it the tile size, from
    // changing when the content outgrows the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new GridScrollBar(this));
    // Without tracking, moves arrive only while a button is held and the cursor would not follow
    // the tiles.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The grid fills its background itself: nothing below it is painted again with each frame.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(48);
    connect(_thumbnails, &PhotoThumbnails::changed, this, &PhotoGridView::repaintTileOf);
    _wantTimer = new QTimer(this);
    _wantTimer->setSingleShot(true);
    connect(_wantTimer, &QTimer::timeout, this, &PhotoGridView::askWanted);
    _arrivalTimer = new QTimer(this);
    _arrivalTimer->setSingleShot(true);
    connect(_arrivalTimer, &QTimer::timeout, this, &PhotoGridView::paintArrivals);
    // Started here so that elapsed() is valid if a picture arrives before the first paint.
    _sincePaint.start();
}

// `groups` must describe `items` in the same order, since the layout is built from the groups
// alone.
void PhotoGridView::setItems(PhotoItems items, std::vector<MonthGroup> groups)
{
    _items = std::move(items);
    _groups = std::move(groups);
    // Keeps the keyboard's index, not its photo: 7 becomes 2 in a list of three, and an empty list
    // gives -1.
    _current = std::min(_current, qsizetype(_items.size()) - 1);
    relayout();
    viewport()->update();
}

// Tiles are matched by record address, so the set must point to the very records that the items
// hold.
void PhotoGridView::setSelection(bool selecting, const QSet<const PhotoRecord*>& selection)
{
    _selecting = selecting;
    _selection = selection;
    viewport()->update();
}

QString PhotoGridView::headingText(size_t group) const
{
    const MonthGroup& g = _groups[group];
    return g.heading + QStringLiteral(" · ") + fmtCount(g.count);
}

// Must run after each change of groups or viewport size. The tile size is announced before the
// thumbnails are asked for, so that they are made to fit.
void PhotoGridView::relayout()
{
    const int width = viewport()->width() - 2 * kPadding;
    _geometry = GridGeometry(_groups, width);
    // The thumbnail threads crop and scale the pictures to the tiles, so that painting only copies.
    _thumbnails->coverTiles(deviceTile());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The range is what does not fit: content 3000 high in a view of 800 scrolls from 0 to 2200,
    // shorter content not at all.
    bar->setRange(0, std::max(0, _geometry.height() - viewport()->height()));
    scheduleWanted();
}

QSize PhotoGridView::deviceTile() const
{
    return QSize(_geometry.tile(), _geometry.tile()) * devicePixelRatioF();
}

// Content to viewport: with the bar at 300, a tile at (0, 500) appears at (16, 200). itemAtView
// does the reverse.
QRect PhotoGridView::tileRectInView(qsizetype item) const
{
    return _geometry.tileRect(item).translated(kPadding, -verticalScrollBar()->value());
}

qsizetype PhotoGridView::itemAtView(QPoint p) const
{
    return _geometry.itemAt(p + QPoint(-kPadding, verticalScrollBar()->value()));
}

void PhotoGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// askWanted clears the requests if it runs while the grid is hidden, so showing it has to ask
// again.
void PhotoGridView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
}

// The deltas are not needed: painting reads the bar's value, so the whole viewport is drawn anew.
void PhotoGridView::scrollContentsBy(int, int)
{
    viewport()->update();
    // While the view moves, nothing is asked; the tiles it rests on are asked for when it stops.
    _wantTimer->start(kScrollRestMs);
}

// Asks at the next turn of the event loop, cutting short a scroll wait. A timer already due is
// left alone, so several calls in a row lead to one request.
void PhotoGridView::scheduleWanted()
{
    if (!_wantTimer->isActive() || _wantTimer->remainingTime() > 0)
        _wantTimer->start(0);
}

void PhotoGridView::askWanted()
{
    if (_groups.empty() || !isVisible()) {
        _thumbnails->want({});
        _wanted.clear();
        return;
    }
    const int top = verticalScrollBar()->value();
    const int h = viewport()->height();
    // The view first, then a screen below and one above.
    std::vector<PhotoThumbnails::Wanted> wanted;
    // Appends the present photos between two content heights; `last` is exclusive. The order of
    // the calls is the order of the request. Near the top y0 can be negative, as 300 - 800, and is
    // raised to 0.
    auto add = [&](int y0, int y1, bool inView) {
        const auto [first, last] = _geometry.itemsIn(std::max(0, y0), y1);
        for (qsizetype i = first; i < last; ++i) {
            const PhotoRecord& r = *_items[size_t(i)].record;
            if (isPresent(r))
                wanted.push_back({r.path, r.ext, inView});
        }
    };
    // With the view at 1000 and 800 high, the ranges are 1000 to 1800, then 1801 to 2600, then 200
    // to 999.
    add(top, top + h, true);
    add(top + h + 1, top + 2 * h, false);
    if (top > 0)
        add(top - h, top - 1, false);
    _wanted.clear();
    for (const auto& w : wanted)
        _wanted.push_back(w.path);
    _thumbnails->want(wanted);
}

void PhotoGridView::repaintTileOf(const QString& path)
{
    // Only the tiles whose pictures came are painted again, only when in view, and at most once a
    // frame: the arrivals of a frame are painted together.
    const int top = verticalScrollBar()->value();
    // Pictures for tiles out of view need no paint now: scrolling to them repaints the viewport
    // anyway. There is no early exit, as several tiles may share a path. Adding `top` undoes the
    // scroll offset only; the side padding stays in the region.
    const auto [first, last] = _geometry.itemsIn(top, top + viewport()->height());
    for (qsizetype i = first; i < last; ++i)
        if (_items[size_t(i)].record->path == path)
            _arrived += tileRectInView(i).translated(0, top);
    // The rest of the current frame: 5 ms after a paint it waits 11 ms, 40 ms after one it fires
    // at once. While the timer runs, further arrivals just join the region.
    if (!_arrived.isEmpty() && !_arrivalTimer->isActive())
        _arrivalTimer->start(int(std::clamp<qint64>(kFrameMs - _sincePaint.elapsed(), 0, kFrameMs)));
}

void PhotoGridView::paintArrivals()
{
    // Kept in content coordinates, so that a scroll meanwhile paints the right place.
    viewport()->update(_arrived.translated(0, -verticalScrollBar()->value()));
    _arrived = QRegion();
}

std::vector<QString> PhotoGridView::lastWanted() const
{
    return _wanted;
}

void PhotoGridView::paintEvent(QPaintEvent* event)
{
    // Every paint counts, whatever caused it, so arrivals keep their distance from scroll frames
    // too.
    _sincePaint.restart();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const AppColors& c = Theme::instance().colors();
    const int top = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    // The viewport is marked opaque, so Qt does not clear it; without this fill, old pixels would
    // remain between the tiles.
    p.fillRect(dirty, c.background);
    const int y0 = top + dirty.top();
    const int y1 = top + dirty.bottom();
    const auto [g0, g1] = _geometry.groupsIn(y0, y1);
    p.setFont(appFont(13.5, QFont::Bold));
    p.setPen(c.textPrimary);
    for (size_t g = g0; g < g1; ++g) {
        const QRect band = _geometry.headingRect(g).translated(kPadding, -top);
        // Leaves 12 free above the text and 6 below it.
        const QRect text(band.left(), band.top() + 12, band.width(), band.height() - 18);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, headingText(g));
    }
    const auto [first, last] = _geometry.itemsIn(y0, y1);
    for (qsizetype i = first; i < last; ++i) {
        const QRect box = tileRectInView(i);
        // itemsIn narrows by height only; this skips the other tiles of a row when just one has to
        // be repainted.
        if (box.intersects(dirty))
            paintTile(p, box, *_items[size_t(i)].record);
    }
    // Drawn last, because the ring reaches beyond its tile and neighbours painted later could
    // cover it.
    if (_current >= 0 && hasKeyboardFocus(this))
        paintFocusRing(p, QRectF(tileRectInView(_current)).adjusted(-3, -3, 3, 3), kRadius + 3);
}

// Layers go from bottom to top: picture or plain field, selection wash, rounded corners, marks.
void PhotoGridView::paintTile(QPainter& p, const QRect& box, const PhotoRecord& r)
{
    const AppColors& c = Theme::instance().colors();
    const bool present = isPresent(r);
    // Null both for a photo without a file and for one whose thumbnail is not there yet; only the
    // first gets the cloud below.
    const QImage* image = present ? _thumbnails->image(r.path) : nullptr;
    // Square fills and copies, then the corners rounded off in the background's colour: a clip path
    // or a rounded shape per tile would cost a frame most of its time.
    if (image && image->size() == deviceTile())
        p.drawImage(QRectF(box), *image);
    else
        p.fillRect(box, c.field);
    if (image && image->size() != deviceTile())
        drawFitted(p, QRectF(box), *image, Fit::Cover);  // made for another tile size; a new one is asked
    else if (!present)
        paintGlyphAt(p, QRectF(box), QStringLiteral("cloud_queue"), std::min(36, box.width() / 3), c.textTertiary);
    const bool selected = _selection.contains(&r);
    // The wash lies under the corners so that it is rounded off with the picture.
    if (selected)
        p.fillRect(box, QColor(255, 255, 255, 64));
    _corners.paint(p, QRectF(box), kRadius, devicePixelRatioF(), c.background);
    // White with a shadow reads on a picture; on the bare tile the marks take the text colour.
    auto mark = [&](const QRectF& at, const QString& icon, qreal px) {
        if (image)
            paintBadge(p, at, icon, px, Qt::white);
        else
            paintGlyphAt(p, at, icon, px, c.textSecondary);
    };
    // QRect's bottom() and right() are one short of the edge, hence the + 1: in a tile 150 high
    // from 0, the badge starts at 149 - 6 - 20 + 1 = 124 and ends at 144, 6 from the edge.
    if (isVideo(r))
        mark(QRectF(box.left() + 6, box.bottom() - 6 - 20 + 1, 20, 20), QStringLiteral("play_circle_filled"), 20);
    if (isFavorite(r))
        mark(QRectF(box.right() - 6 - 16 + 1, box.bottom() - 6 - 16 + 1, 16, 16), QStringLiteral("favorite"), 16);
    if (_selecting && present) {
        const QRectF at(box.right() - 6 - 22 + 1, box.top() + 6, 22, 22);
        if (selected) {
            // The check sits on a white disc so that it reads on any picture.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(at.adjusted(3, 3, -3, -3));
            paintGlyphAt(p, at, QStringLiteral("check_circle"), 22, Theme::instance().colors().accent);
        } else {
            mark(at, QStringLiteral("radio_button_unchecked"), 22);
        }
    }
}

void PhotoGridView::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(itemAtView(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PhotoGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const qsizetype i = itemAtView(event->position().toPoint());
        if (i >= 0) {
            // Set before the signal, so that a receiver already finds the clicked tile in
            // currentTile().
            setCurrentTile(i);
            emit tileClicked(i);
            return;
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// Moves the keyboard's tile and scrolls it into view without emitting tileClicked. An index out of
// range or equal to the current one changes nothing.
void PhotoGridView::setCurrentTile(qsizetype item)
{
    if (item < 0 || item >= qsizetype(_items.size()) || item == _current)
        return;
    // The old tile is marked for repaint before scrolling, the new one after it, as both
    // rectangles depend on the bar's value. The margin of 4 covers the focus ring.
    if (_current >= 0)
        viewport()->update(tileRectInView(_current).adjusted(-4, -4, 4, 4));
    _current = item;
    scrollToTile(item);
    viewport()->update(tileRectInView(item).adjusted(-4, -4, 4, 4));
}

void PhotoGridView::scrollToTile(qsizetype item)
{
    // Rows of one group lie exactly kGap apart. No row above, or one ending farther away, means
    // that a heading stands directly over this tile.
    QRect box = _geometry.tileRect(item);
    // The first row of a group brings its heading along.
    if (const qsizetype above = tileInRow(item, -1); above < 0 || _geometry.tileRect(above).bottom() < box.top() - GridGeometry::kGap - 1)
        box.setTop(box.top() - GridGeometry::kHeadingHeight);
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int h = viewport()->height();
    // Scrolls only as far as needed, with a margin of 4: in a view of 800 at 600, a box from 500
    // moves the bar to 496, one ending at 1500 moves it to 704. A box already in view moves
    // nothing.
    if (box.top() - 4 < top)
        bar->setValue(box.top() - 4);
    else if (box.bottom() + 4 > top + h)
        bar->setValue(box.bottom() + 4 - h);
}

qsizetype PhotoGridView::tileInRow(qsizetype item, int direction) const
{
    const qsizetype n = qsizetype(_items.size());
    const int top = _geometry.tileRect(item).top();
    const int step = _geometry.tile() + GridGeometry::kGap;
    // With a step of 104, a tile at left 208 is in column 2. The test guards against dividing by
    // zero.
    const int column = step > 0 ? _geometry.tileRect(item).left() / step : 0;
    // The row's tiles run from `first` on; rows follow each other in the item order.
    qsizetype first = item;
    while (first >= 0 && first < n && _geometry.tileRect(first).top() == top)
        first += direction;
    if (first < 0 || first >= n)
        return -1;
    // The walk stops at the near end of the neighbouring row, its last tile when going up, so the
    // row is widened to both ends.
    const int rowTop = _geometry.tileRect(first).top();
    qsizetype start = first;
    while (start - 1 >= 0 && _geometry.tileRect(start - 1).top() == rowTop)
        --start;
    qsizetype end = first;
    while (end + 1 < n && _geometry.tileRect(end + 1).top() == rowTop)
        ++end;
    // A shorter row yields its last tile: from column 3 into a row holding 10 and 11, the result
    // is 11.
    return std::min(start + column, end);
}

void PhotoGridView::keyPressEvent(QKeyEvent* event)
{
    const qsizetype n = qsizetype(_items.size());
    // Keys with modifiers go to the base class; the keypad flag is let through, so that its arrows
    // and Enter work as well.
    if (n == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const qsizetype at = std::max<qsizetype>(_current, 0);
    qsizetype to = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        to = at - 1;
        break;
    case Qt::Key_Right:
        to = at + 1;
        break;
    case Qt::Key_Up:
        to = tileInRow(at, -1);
        break;
    case Qt::Key_Down:
        to = tileInRow(at, +1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = n - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a click: the viewer, or in selection mode the tile's mark.
        showKeyboardFocus(this);
        // A held key presses the tile once; the repeats are swallowed.
        if (_current >= 0 && !event->isAutoRepeat())
            emit tileClicked(_current);
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // With no current tile yet, the first key only shows the starting tile instead of moving past
    // it.
    if (_current < 0)
        to = at;
    // The tile the keys move is shown, also when a click put the focus here.
    showKeyboardFocus(this);
    // setCurrentTile returns early when the tile stays the same, so the ring that may just have
    // become visible needs its own repaint.
    viewport()->update(tileRectInView(std::max<qsizetype>(_current, 0)).adjusted(-4, -4, 4, 4));
    // Left on the first tile gives -1 and stays at 0; Right on the last gives n and stays at n -
    // 1.
    setCurrentTile(std::clamp<qsizetype>(to, 0, n - 1));
}

void PhotoGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The keyboard starts on the first tile in view.
    if (_current < 0 && !_items.empty())
        _current = _geometry.itemsIn(verticalScrollBar()->value(), verticalScrollBar()->value() + viewport()->height()).first;
    viewport()->update();
}

void PhotoGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Painting checks the focus, so this repaint takes the ring away.
    viewport()->update();
}

}
