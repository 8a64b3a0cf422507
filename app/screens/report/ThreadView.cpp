/*
 * Lays out, scrolls and paints one conversation as a column of items whose heights start as
 * estimates and become exact when an item comes near the view. _heights holds the heights, _cache
 * the bubbles laid out at the current width, and _fromBottom the position, counted from the newest
 * message so that corrections above the view do not shift what is in it. After a change of
 * content, size or position, syncScrollBar() fits the bar to the total and prepareView() measures
 * the items around the view. Painting, hit testing and the keyboard then take their positions from
 * itemTop().
 */
#include "screens/report/ThreadView.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "report/PreparedBackup.h"
#include "report/RecordDate.h"
#include "platform/ParallelParts.h"
#include "screens/report/BubblePainter.h"
#include "screens/report/PaintedArea.h"
#include "screens/report/SelectableOverlay.h"
#include "screens/report/ThreadMedia.h"
#include "widgets/Formatters.h"
#include "widgets/KeyboardFocus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tw::report {

using namespace thread;

namespace {

// Conversations of more rows than this are gone through in pieces, on several threads, and laid out
// from their packed lines.
constexpr qsizetype kParallelRows = 20000;

}

ThreadView::ThreadView(ThreadMedia* media, QWidget* parent)
    : QAbstractScrollArea(parent)
    , _media(media)
{
    setUpPaintedArea(*this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(40);
    connect(_media, &ThreadMedia::thumbnailChanged, this, &ThreadView::forgetPath);
    connect(_media, &ThreadMedia::audioChanged, viewport(), qOverload<>(&QWidget::update));
}

ThreadView::~ThreadView() = default;

void ThreadView::setMedia(ThreadMedia* media)
{
    if (media == _media)
        return;
    // The audio connection has the viewport as its receiver, so disconnecting this object alone
    // would leave the old media repainting the view.
    disconnect(_media, nullptr, this, nullptr);
    disconnect(_media, nullptr, viewport(), nullptr);
    _media = media;
    connect(_media, &ThreadMedia::thumbnailChanged, this, &ThreadView::forgetPath);
    connect(_media, &ThreadMedia::audioChanged, viewport(), qOverload<>(&QWidget::update));
    // The bubbles were laid out with what the old media knew of the pictures. The heights stay as
    // estimates until prepareView() measures the items again.
    _cache.clear();
    for (auto& item : _items)
        item.measured = false;
    prepareView();
    viewport()->update();
}

const MessageRow& ThreadView::rowOf(qsizetype i) const
{
    return _content.set->rows[size_t(_items[size_t(i)].row)];
}

qreal ThreadView::maxContentWidth() const
{
    return maxBubbleContentWidth(viewport()->width());
}

// Rebuilds the items in one pass over the new rows, taking heights from bubbles still in the cache
// where there are any, so a search within the same conversation keeps what was measured. The
// current message is dropped, as its index counted in the old rows; the distance from the bottom
// is kept and limited to the new range by syncScrollBar().
void ThreadView::setContent(Content content)
{
    closeSelectable();
    // Laid out before the new rows are estimated from the cache.
    forgetArrived();
    _content = std::move(content);
    _current = -1;
    _items.clear();
    const std::vector<qint32>* rows = _content.rows.get();
    const qsizetype n = rows ? qsizetype(rows->size()) : 0;
    _items.resize(size_t(n));
    std::vector<double> heights(static_cast<size_t>(n));
    // Strictly ascending rows are what the binary search from the cache's side relies on;
    // otherwise each row is looked up.
    bool ascending = true;
    for (qsizetype m = 1; m < n && ascending; ++m)
        ascending = (*rows)[size_t(m)] > (*rows)[size_t(m - 1)];
    // UTF-16 units to a line, at 7 pixels each: a width of 420 gives 60, so a text of 150 units is
    // estimated at 3 lines.
    const double perLine = qMax<qreal>(1, maxContentWidth() / 7.0);
    // Measured contents replace the estimates: looked up per row, or found from the cache's side when
    // it holds fewer entries than there are rows.
    const bool fromCache = ascending && qsizetype(_cache.size()) * 8 < n;
    // The fonts' measures are taken here, on this thread, before the parts run.
    textLineStep();
    separatorHeight();
    // Only the rows are read here, never the records: a long conversation is one pass over them, in
    // pieces when it is long, and its messages are read from its packed lines.
    const bool spread = n >= kParallelRows;
    std::vector<qint32> lineOf;
    const bool packed = rows && _lines.find(*_content.set, *rows, kLinedRows, lineOf);
    // Where an item stands: under a new day's line, or on in the run of the sender before it. Days
    // are -1 without a date.
    auto place = [&](Item& item, bool first, qint64 day, qint64 prevDay, bool sameSender) {
        // For the days 100, 100, -1, 101 the first and the last item get a day line: an undated
        // message has none, and the dated one after it starts anew. A day line also ends the
        // sender's run.
        item.newDay = day >= 0 && (first || prevDay < 0 || prevDay != day);
        item.continued = !first && !item.newDay && sameSender;
        item.showSender = _content.isGroup && !item.continued;
    };
    runPieces(size_t(n), spread ? kPieceItems : size_t(n), spread ? threadsForAnswers() : 1, [&](size_t from, size_t to) {
        for (size_t m = from; m < to; ++m) {
            Item& item = _items[m];
            item.row = (*rows)[m];
            if (packed) {
                // The neighbour is read from the lines, not from _items[m - 1]: at the start of a
                // piece that item belongs to another piece, which may not have filled it yet.
                const ThreadLines::Line& line = _lines.line(lineOf[m]);
                const ThreadLines::Line* prev = m > 0 ? &_lines.line(lineOf[m - 1]) : nullptr;
                place(item, !prev, line.day, prev ? prev->day : -1, prev && prev->who == line.who);
                // The pieces share _cache, which works because itemHeight() does nothing but a
                // const lookup in it while they run.
                heights[m] = itemHeight(item, item.showSender && line.labelled, line.kinds, line.units, !fromCache, perLine);
                continue;
            }
            const MessageRow& row = _content.set->rows[size_t(item.row)];
            const MessageRow* prev = m > 0 ? &_content.set->rows[size_t((*rows)[m - 1])] : nullptr;
            place(item, !prev, ThreadLines::dayOf(row), prev ? ThreadLines::dayOf(*prev) : -1,
                  prev && prev->isSent() == row.isSent() && sameHandle(*prev, row));
            heights[m] = fromCache ? estimateText(qsizetype(m), perLine) : estimate(qsizetype(m), perLine);
        }
    });
    // With 100 cached bubbles and 20000 rows, 100 binary searches replace 20000 lookups. Cached
    // rows that are not among the shown ones are passed over; the others have their estimate
    // replaced by the height of their bubble.
    if (fromCache) {
        const MessageRow* first = _content.set->rows.data();
        const qsizetype total = qsizetype(_content.set->rows.size());
        for (auto it = _cache.cbegin(); it != _cache.cend(); ++it) {
            const qsizetype r = it.key() - first;
            if (it.key() < first || r >= total)
                continue;
            auto at = std::lower_bound(_items.begin(), _items.end(), qint32(r),
                                       [](const Item& item, qint32 row) { return item.row < row; });
            if (at != _items.end() && at->row == qint32(r))
                heights[size_t(at - _items.begin())] = estimate(at - _items.begin(), perLine);
        }
    }
    // The order counts: the bar's range comes from these heights, and prepareView() starts from
    // the bar's value.
    _heights.reset(heights);
    syncScrollBar();
    prepareView();
    viewport()->update();
}

bool ThreadView::sameHandle(const MessageRow& a, const MessageRow& b)
{
    // Handle ids count within one conversation.
    return a.convo == b.convo ? a.handleId() == b.handleId() : a.handle() == b.handle();
}

// The height of an item with its head and padding: exact if `measured` allows the cache and the
// bubble is there, else estimated. An empty text counts as one line, and units past
// kShownTextUnits are not counted; a message with any kind set gets a flat 200 for its body.
double ThreadView::itemHeight(const Item& item, bool senderShown, quint8 kinds, qsizetype units, bool measured,
                              double perLine) const
{
    const double head = threadItemHead(item, senderShown);
    if (measured) {
        auto cached = _cache.constFind(&_content.set->rows[size_t(item.row)]);
        if (cached != _cache.constEnd())
            return head + cached->size.height() + 2 * kPadY;
    }
    const double body = kinds == 0 ? std::ceil(double(qBound<qsizetype>(1, units, kShownTextUnits)) / perLine) * textLineStep()
                                   : 200;
    return head + body + 2 * kPadY;
}

double ThreadView::estimateText(qsizetype i, double perLine) const
{
    const MessageRow& row = rowOf(i);
    const Item& item = _items[size_t(i)];
    return itemHeight(item, showsSender(row, item), row.kinds(), _content.set->textUnits(row), false, perLine);
}

double ThreadView::estimate(qsizetype i, double perLine) const
{
    const MessageRow& row = rowOf(i);
    const Item& item = _items[size_t(i)];
    return itemHeight(item, showsSender(row, item), row.kinds(), _content.set->textUnits(row), true, perLine);
}

// The whole cache belongs to one width, so the first request at another width empties it. The
// reference holds only until the cache changes again, which the next call may do.
const BubbleContent& ThreadView::contentOf(const MessageRow& row)
{
    const qreal width = maxContentWidth();
    if (width != _cacheWidth) {
        _cache.clear();
        _cacheWidth = width;
    }
    auto it = _cache.find(&row);
    if (it == _cache.end())
        it = _cache.insert(&row, layoutBubble(row, *_media, width));
    return *it;
}

ThreadItemGeometry ThreadView::geometry(qsizetype i)
{
    const MessageRow& row = rowOf(i);
    return placeThreadItem(row, _items[size_t(i)], contentOf(row), viewport()->width());
}

// Replaces the estimate by the real height, once per item until something clears `measured`. The
// geometry starts at the item's top, so the bubble's bottom is the height of the whole item.
double ThreadView::measure(qsizetype i)
{
    Item& item = _items[size_t(i)];
    if (item.measured)
        return _heights.height(i);
    const ThreadItemGeometry g = geometry(i);
    item.measured = true;
    const double h = g.bubble.bottom();
    _heights.set(i, h);
    return h;
}

// What a short conversation leaves of the view goes above its first item, so the messages stand at
// the bottom. If the items and both margins take 400 of 600 pixels, this is 200, the content is
// 600 high and there is nothing to scroll.
double ThreadView::freeSpace() const
{
    return qMax(0.0, viewport()->height() - kPillSpace - _heights.total() - kBottomSpace);
}

double ThreadView::contentHeight() const
{
    return kPillSpace + freeSpace() + _heights.total() + kBottomSpace;
}

double ThreadView::itemTop(qsizetype i) const
{
    return kPillSpace + freeSpace() + _heights.before(i);
}

int ThreadView::scrollMax() const
{
    return int(std::lround(qMax(0.0, contentHeight() - viewport()->height())));
}

// Sets the bar from _fromBottom, never the other way round: with a maximum of 1000 and a distance
// of 250 its value is 750. Changing the range or the value calls scrollContentsBy(), which without
// _syncing would take the distance back from the rounded value and start prepareView() in the
// middle of the update.
void ThreadView::syncScrollBar()
{
    const int max = scrollMax();
    _fromBottom = qBound(0.0, _fromBottom, double(max));
    _syncing = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, max);
    bar->setPageStep(viewport()->height());
    bar->setValue(int(std::lround(max - _fromBottom)));
    _syncing = false;
}

// Measures the items around the view until a pass changes no height, six passes at most. A changed
// height alters the total and with it the bar's value, which can bring unmeasured items into the
// range, so one pass is not enough. Arrived pictures are dealt with first, as they make items
// unmeasured.
void ThreadView::prepareView()
{
    forgetArrived();
    if (_items.empty()) {
        updateSticky();
        return;
    }
    const double vh = viewport()->height();
    for (int pass = 0; pass < 6; ++pass) {
        const double top = verticalScrollBar()->value();
        const double origin = kPillSpace + freeSpace();
        bool changed = false;
        // The range reaches half a view past either edge: at 1000 in a view of 600 it runs from
        // 700 to 1900.
        qsizetype i = _heights.itemAt(top - origin - vh / 2);
        for (; i < qsizetype(_items.size()); ++i) {
            const double before = _heights.height(i);
            if (itemTop(i) > top + vh * 1.5)
                break;
            if (measure(i) != before)
                changed = true;
        }
        if (!changed)
            break;
        syncScrollBar();
    }
    updateSticky();
}

// Finds the day the pill names: that of the last item starting no lower than 20 pixels below the
// view's top. With items at -300 and 12 the second is chosen, with items at -300 and 90 the first.
// Without items there is no day.
void ThreadView::updateSticky()
{
    std::optional<QDate> day;
    const double top = verticalScrollBar()->value();
    const double vh = viewport()->height();
    qsizetype chosen = -1, smallest = -1;
    double chosenTop = 0;
    if (!_items.empty()) {
        qsizetype i = _heights.itemAt(top - kPillSpace - freeSpace());
        for (; i < qsizetype(_items.size()); ++i) {
            const double t = itemTop(i) - top;
            if (t >= vh)
                break;
            if (t + _heights.height(i) <= 0)
                continue;
            if (smallest < 0)
                smallest = i;
            if (t <= 20 && (chosen < 0 || t >= chosenTop)) {
                chosen = i;
                chosenTop = t;
            }
        }
    }
    bool fromLine = chosen >= 0;
    if (!fromLine && smallest > 0)
        chosen = smallest;
    if (chosen >= 0) {
        const MessageRow& row = rowOf(chosen);
        if (row.civil >= 0)
            day = civilFields(row.civil)->date();
        // A chosen item that starts less than 40 pixels above the top, or below it, and opens a
        // new day has its own day line about there, so the pill would name the same day twice.
        if (fromLine && chosenTop > -40) {
            const MessageRow* prev = chosen > 0 ? &rowOf(chosen - 1) : nullptr;
            if (!prev || prev->civil < 0 || row.civil < 0 || civilDay(prev->civil) != civilDay(row.civil))
                day.reset();
        }
    }
    // Scrolling within one day neither emits the signal nor asks for a repaint here.
    if (day != _stickyDay) {
        _stickyDay = day;
        emit stickyDayChanged();
        viewport()->update();
    }
}

bool ThreadView::pillShown() const
{
    return _stickyDay && !_pillSuppressed;
}

void ThreadView::setPillSuppressed(bool suppressed)
{
    _pillSuppressed = suppressed;
    viewport()->update();
}

// Only the lower limit is applied here; syncScrollBar() applies the upper one, so a distance past
// the oldest message ends at it.
void ThreadView::setDistanceFromBottom(double d)
{
    _fromBottom = qMax(0.0, d);
    syncScrollBar();
    prepareView();
    viewport()->update();
}

// The item is measured first, as its real height moves both its middle and the range. With a
// maximum of 1000, an item at 480 of height 40 and a view of 600, the top becomes 200 and the
// distance 800.
void ThreadView::centreOn(qsizetype index)
{
    if (index < 0 || index >= qsizetype(_items.size()))
        return;
    measure(index);
    syncScrollBar();
    const double max = scrollMax();
    const double top = itemTop(index) + _heights.height(index) / 2 - viewport()->height() / 2.0;
    setDistanceFromBottom(max - qBound(0.0, top, max));
}

QRectF ThreadView::itemRect(qsizetype index)
{
    // Measuring can still move the items, so it is done before the position is read; the result is
    // in the viewport's coordinates.
    prepareView();
    return QRectF(0, itemTop(index) - verticalScrollBar()->value(), viewport()->width(), _heights.height(index));
}

QRectF ThreadView::bubbleRect(qsizetype index)
{
    const QRectF item = itemRect(index);
    return geometry(index).bubble.translated(0, item.top());
}

void ThreadView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    closeSelectable();
    // Bubbles depend on the content width alone, so a change of height keeps the measures. The
    // cache itself is emptied by contentOf() when it is next asked.
    if (maxContentWidth() != _cacheWidth)
        for (Item& item : _items)
            item.measured = false;
    syncScrollBar();
    prepareView();
}

void ThreadView::scrollContentsBy(int, int)
{
    // Only a move that did not come from syncScrollBar() sets a new distance from the bottom. The
    // overlay is closed because it stands over text that has now moved.
    if (!_syncing) {
        _fromBottom = qMax(0, scrollMax() - verticalScrollBar()->value());
        closeSelectable();
        prepareView();
    }
    viewport()->update();
}

void ThreadView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

// Only notes the path. The work waits for the next prepareView(), so many pictures arriving
// between two paints cost one pass over the cache.
void ThreadView::forgetPath(const QString& path)
{
    _arrived.insert(path);
    viewport()->update();
}

void ThreadView::forgetArrived()
{
    if (_arrived.isEmpty())
        return;
    // The set is emptied as it is taken, so paths that arrive later wait for the next round.
    const QSet<QString> arrived = std::exchange(_arrived, {});
    // Only what was laid out can be out of date: the cache's rows, and the items measured from them.
    QSet<const MessageRow*> forgotten;
    for (auto it = _cache.begin(); it != _cache.end();) {
        const MessageRow* row = it.key();
        const MediaList& media = row->media();
        const bool hit = (row->kinds() & kImage) &&
                         std::any_of(media.begin(), media.end(), [&](const MediaItem& m) { return arrived.contains(m.path); });
        if (hit) {
            forgotten.insert(row);
            it = _cache.erase(it);
        } else {
            ++it;
        }
    }
    if (forgotten.isEmpty())
        return;
    // The old heights stay in _heights as estimates until these items are measured again.
    for (qsizetype i = 0; i < qsizetype(_items.size()); ++i)
        if (_items[size_t(i)].measured && forgotten.contains(&rowOf(i)))
            _items[size_t(i)].measured = false;
}

ThreadColors ThreadView::colors() const
{
    return ThreadColors::of(Theme::instance().colors(), _content.whatsapp);
}

void ThreadView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    paintThread(p);
    // The keyboard's mark, not part of the captures.
    if (_current >= 0 && hasKeyboardFocus(this))
        paintFocusRing(p, bubbleRect(_current).adjusted(-3, -3, 3, 3), kRadius + 3);
}

// Draws the items in view and then the pill, for the screen and for captures alike. Heights are
// settled first, so the positions read below hold for the whole drawing.
void ThreadView::paintThread(QPainter& p, Cut cut)
{
    prepareView();
    const ThreadColors colors = this->colors();
    const BubblePainter painter(colors, *_media, viewport()->width(), _texts, viewport()->devicePixelRatioF());
    p.save();
    p.fillRect(viewport()->rect(), colors.background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double top = verticalScrollBar()->value();
    const double vh = viewport()->height();
    const bool pill = pillShown();
    // A picture that leaves out the message under the band names in the pill the day of the first
    // message it shows, unless that message's own day line shows below the band.
    std::optional<QDate> pillDay = pill ? _stickyDay : std::nullopt;
    bool leftOut = false;
    if (!_items.empty()) {
        // While the pill shows, the messages pass under the band it stands in, never under the pill.
        p.save();
        if (pill)
            p.setClipRect(QRectF(0, kPillSpace, viewport()->width(), qMax(0.0, vh - kPillSpace)), Qt::IntersectClip);
        qsizetype i = _heights.itemAt(top - kPillSpace - freeSpace());
        for (; i < qsizetype(_items.size()); ++i) {
            const double y = itemTop(i) - top;
            if (y >= vh)
                break;
            if (y + _heights.height(i) <= 0)
                continue;
            const ThreadItemGeometry& g = geometry(i);
            // Judged by the bubble and not by the item, so a day line or sender above it may be
            // cut. Only bubbles left out at the top matter for the pill's day, as those at the
            // bottom are followed by none that shows.
            if (cut == Cut::WholeBubbles && (y + g.bubble.top() < (pill ? kPillSpace : 0) || y + g.bubble.bottom() > vh)) {
                leftOut = leftOut || y + g.bubble.top() < kPillSpace;
                continue;
            }
            // The exchange clears the mark, so only the first message drawn after those left out
            // decides the day. An undated one, or one whose own day line shows, leaves the pill
            // out.
            if (pill && std::exchange(leftOut, false)) {
                const MessageRow& row = rowOf(i);
                const bool ownLine = g.separatorTop >= 0 && y + g.separatorTop >= kPillSpace;
                pillDay = ownLine || row.civil < 0 ? std::nullopt : std::optional<QDate>(civilFields(row.civil)->date());
            }
            p.save();
            p.translate(0, y);
            painter.paintItem(p, rowOf(i), g, _content.foldedQuery);
            p.restore();
        }
        // Ends the clip, so the pill can be drawn in the band the messages were kept out of.
        p.restore();
    }
    if (pillDay)
        painter.paintDayPill(p, *pillDay);
    p.restore();
}

ThreadView::Hit ThreadView::hitTest(const QPoint& pos)
{
    Hit hit;
    // While the pill shows, the band hides what lies under it, so nothing there can be hit.
    if (_items.empty() || (pillShown() && pos.y() >= 0 && pos.y() < kPillSpace))
        return hit;
    const double top = verticalScrollBar()->value();
    qsizetype i = _heights.itemAt(top + pos.y() - kPillSpace - freeSpace());
    if (i < 0)
        return hit;
    const double y = itemTop(i) - top;
    if (pos.y() < y || pos.y() >= y + _heights.height(i))
        return hit;
    const ThreadItemGeometry g = geometry(i);
    const QPointF local(pos.x(), pos.y() - y);
    hit.item = i;
    // Tested before the bubble, so the time is found even where it stands outside it.
    if (g.time.contains(local)) {
        hit.what = Hit::Time;
        return hit;
    }
    if (!g.bubble.contains(local))
        return hit;
    // Element rectangles count from inside the bubble's padding.
    const QPointF inContent = local - g.bubble.topLeft() - QPointF(kPadX, kPadY);
    for (int k = 0; k < int(g.content.elements.size()); ++k) {
        const BubbleElement& e = g.content.elements[size_t(k)];
        hit.element = k;
        if (e.type == BubbleElement::Image || e.type == BubbleElement::File || e.type == BubbleElement::Audio) {
            // The button's area is 2 pixels larger on each side and is tested before the element's
            // own rectangle, so a press on its rim or over the picture saves rather than opens.
            if (saveButtonRect(e).adjusted(-2, -2, 2, 2).contains(inContent)) {
                hit.what = Hit::Save;
                return hit;
            }
        }
        if (!e.rect.contains(inContent))
            continue;
        if (e.type == BubbleElement::Audio) {
            hit.what = playButtonRect(e).contains(inContent) ? Hit::Play : Hit::None;
            return hit;
        }
        if (e.type == BubbleElement::Text || e.type == BubbleElement::Caption) {
            hit.what = Hit::Text;
            return hit;
        }
        if (e.type == BubbleElement::Image || e.type == BubbleElement::File) {
            hit.what = Hit::Element;
            return hit;
        }
        return Hit{i, k, Hit::None};
    }
    // The loop leaves the last index here; a point between the elements belongs to none.
    hit.element = -1;
    return hit;
}

void ThreadView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.item < 0 || hit.element < 0) {
        closeSelectable();
        return;
    }
    const MessageRow& row = rowOf(hit.item);
    const ThreadItemGeometry g = geometry(hit.item);
    const BubbleElement& e = g.content.elements[size_t(hit.element)];
    switch (hit.what) {
    case Hit::Save:
        _media->save(row, row.media()[e.media]);
        break;
    case Hit::Play:
        _media->toggleAudio(row.media()[e.media].path, row.media()[e.media].ext);
        break;
    case Hit::Element:
        _media->open(row.media()[e.media].path, row.media()[e.media].ext);
        break;
    case Hit::Text: {
        // The element's rectangle is moved by the padding, the bubble's place in the item and the
        // item's place in the view, so the overlay lies exactly on the painted text. The whole
        // text goes along only when the shown one is shorter.
        const QRectF item = itemRect(hit.item);
        const QRectF r = e.rect.translated(g.bubble.topLeft() + QPointF(kPadX, kPadY + item.top()));
        const ThreadColors colors = this->colors();
        const QString shown = row.shownText();
        openSelectable(shown, r, colors.ink(row.isSent()), colors.fill(row.isSent()),
                       shown.size() < row.text().size() ? row.text() : QString());
        break;
    }
    default:
        break;
    }
}

void ThreadView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // What selecting all of the message's text and copying gives.
        if (_current >= 0 && rowOf(_current).hasText())
            QGuiApplication::clipboard()->setText(rowOf(_current).text());
        event->accept();
        return;
    }
    // The keypad flag is let through because some platforms set it for the arrow keys; with any
    // other modifier the key goes to the base class.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Without a current message _current is -1, so Up gives -2 and Down 0, and both end at the
        // first item.
        if (!_items.empty())
            setCurrentMessage(std::clamp<qsizetype>(_current + (event->key() == Qt::Key_Up ? -1 : 1), 0,
                                                    qsizetype(_items.size()) - 1));
        event->accept();
        return;
    }
    // End goes to the newest message, Home to the oldest.
    if (event->key() == Qt::Key_End || event->key() == Qt::Key_Home) {
        if (event->key() == Qt::Key_End) {
            setDistanceFromBottom(0);
        } else {
            // Items above the view carry estimates; measuring them moves the top, so go there again.
            for (int pass = 0; pass < 3; ++pass)
                setDistanceFromBottom(scrollMax());
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ThreadView::setCurrentMessage(qsizetype index)
{
    if (index < 0 || index >= qsizetype(_items.size()))
        return;
    _current = index;
    // Into view, below the day pill.
    measure(index);
    syncScrollBar();
    const QRectF r = itemRect(index);
    const double vh = viewport()->height();
    // A larger distance moves the messages down. A message too tall for the space below the pill
    // is aligned at its top. One whose bottom is at 650 in a view of 600 lowers the distance by
    // 50, which lifts it just into view.
    if (r.height() > vh - kPillSpace || r.top() < kPillSpace)
        setDistanceFromBottom(_fromBottom + (kPillSpace - r.top()));
    else if (r.bottom() > vh)
        setDistanceFromBottom(_fromBottom - (r.bottom() - vh));
    viewport()->update();
}

void ThreadView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (_current < 0 && !_items.empty()) {
        // The newest message whose bottom is in view.
        const double top = verticalScrollBar()->value();
        // Looks up the item at the view's last row of pixels; if there is none, the last item is
        // taken. An item cut by the lower edge gives way to the one before it. A message chosen
        // earlier stays current.
        qsizetype i = _heights.itemAt(top + viewport()->height() - 1 - kPillSpace - freeSpace());
        if (i < 0)
            i = qsizetype(_items.size()) - 1;
        if (i > 0 && itemRect(i).bottom() > viewport()->height())
            --i;
        _current = i;
    }
    viewport()->update();
}

void ThreadView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ThreadView::mouseMoveEvent(QMouseEvent* event)
{
    const Hit hit = hitTest(event->position().toPoint());
    const bool hand = hit.what == Hit::Save || hit.what == Hit::Play || hit.what == Hit::Element;
    viewport()->setCursor(hand ? Qt::PointingHandCursor : (hit.what == Hit::Text ? Qt::IBeamCursor : Qt::ArrowCursor));
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool ThreadView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitTest(help->pos());
        QString tip;
        if (hit.what == Hit::Save) {
            tip = l10n::tr().reportSaveTooltip();
        } else if (hit.what == Hit::Time) {
            // A message without a date leaves the tip empty, which hides a tip still shown from
            // elsewhere.
            if (const auto when = civilDateTime(rowOf(hit.item).civil))
                tip = l10n::tr().fmtDateAtTime(fmtDayLong(*when), fmtTime(*when));
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ThreadView::openSelectable(const QString& text, const QRectF& rect, const QColor& color, const QColor& fill,
                                const QString& whole)
{
    // Rounded outward to whole pixels, then 4 wider and higher: from 10.4 with a width of 99.2 the
    // rectangle runs from 10 to 110 and ends up 104 wide.
    _selectable.open(viewport(), rect.toAlignedRect().adjusted(0, 0, 4, 4), text, textFont(), color, fill, textLineStep(),
                     whole);
}

void ThreadView::closeSelectable()
{
    _selectable.close();
}

}
