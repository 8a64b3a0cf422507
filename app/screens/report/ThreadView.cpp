#include "screens/report/ThreadView.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "explorer/PreparedBackup.h"
#include "explorer/RecordDate.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/ReportTexts.h"
#include "explorer/SearchFold.h"
#include "screens/report/SelectableOverlay.h"
#include "screens/report/ThreadMedia.h"
#include "records/RecordWords.h"
#include "widgets/Formatters.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace tw::report {

using namespace thread;

namespace {

constexpr QRgb kSentSms = 0xFF0A84FF;
constexpr QRgb kSentWhatsapp = 0xFF1FAF5A;
constexpr QRgb kMarkText = 0xFF1D1D1F;
constexpr QRgb kMarkBack = 0xFFFFD60A;
constexpr qreal kSeparatorAbove = 16;
constexpr qreal kSeparatorBelow = 8;
constexpr qreal kSenderHeight = 14;
constexpr qreal kSenderGap = 2;

qreal separatorHeight()
{
    static const qreal h = std::ceil(QFontMetricsF(separatorFont()).height());
    return h;
}

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

}

ThreadView::ThreadView(ThreadMedia* media, QWidget* parent)
    : QAbstractScrollArea(parent)
    , _media(media)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    connect(_media, &ThreadMedia::thumbnailChanged, this, &ThreadView::forgetPath);
    connect(_media, &ThreadMedia::audioChanged, viewport(), qOverload<>(&QWidget::update));
}

ThreadView::~ThreadView() = default;

const MessageRow& ThreadView::rowOf(qsizetype i) const
{
    return _content.set->rows[size_t(_items[size_t(i)].row)];
}

qreal ThreadView::maxContentWidth() const
{
    const qreal room = viewport()->width() - 2 * kSideMargin - kTimeRoom - 2 * kPadX;
    return qMax<qreal>(120, qMin(kMaxBubble - 2 * kPadX, room));
}

QString ThreadView::senderLabel(const MessageRow& row) const
{
    return row.name().isEmpty() ? row.handle() : row.name();
}

void ThreadView::setContent(Content content)
{
    closeSelectable();
    _content = std::move(content);
    _items.clear();
    const std::vector<qint32>* rows = _content.rows.get();
    const qsizetype n = rows ? qsizetype(rows->size()) : 0;
    _items.reserve(size_t(n));
    for (qsizetype m = 0; m < n; ++m) {
        Item item;
        item.row = (*rows)[size_t(m)];
        const MessageRow& row = _content.set->rows[size_t(item.row)];
        const MessageRow* prev = m > 0 ? &_content.set->rows[size_t((*rows)[size_t(m - 1)])] : nullptr;
        item.newDay = row.civil >= 0 && (!prev || prev->civil < 0 || civilDay(prev->civil) != civilDay(row.civil));
        item.continued = prev && !item.newDay && prev->direction() == row.direction() && prev->handle() == row.handle();
        item.showSender = _content.isGroup && !item.continued;
        _items.push_back(item);
    }
    std::vector<double> heights(static_cast<size_t>(n));
    const double perLine = qMax<qreal>(1, maxContentWidth() / 7.0);
    for (qsizetype i = 0; i < n; ++i)
        heights[size_t(i)] = estimate(i, perLine);
    _heights.reset(heights);
    syncScrollBar();
    prepareView();
    viewport()->update();
}

double ThreadView::estimate(qsizetype i, double perLine) const
{
    const Item& item = _items[size_t(i)];
    const MessageRow& row = rowOf(i);
    double h = item.continued ? 2 : 8;
    if (item.newDay)
        h += kSeparatorAbove + separatorHeight() + kSeparatorBelow;
    if (item.showSender && !row.isSent() && !senderLabel(row).isEmpty())
        h += kSenderHeight + kSenderGap;
    auto cached = _cache.constFind(&row);
    if (cached != _cache.constEnd())
        return h + cached->size.height() + 2 * kPadY;
    if (row.media().isEmpty()) {
        h += std::ceil(qMax<qsizetype>(1, row.text().size()) / perLine) * textLineStep();
    } else {
        h += 200;
    }
    return h + 2 * kPadY;
}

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

ThreadView::Geometry ThreadView::geometry(qsizetype i)
{
    const Item& item = _items[size_t(i)];
    const MessageRow& row = rowOf(i);
    Geometry g;
    qreal y = 0;
    if (item.newDay) {
        g.separatorTop = kSeparatorAbove;
        y = kSeparatorAbove + separatorHeight() + kSeparatorBelow;
    }
    y += item.continued ? 2 : 8;
    if (item.showSender && !row.isSent() && !senderLabel(row).isEmpty()) {
        g.senderTop = y;
        y += kSenderHeight + kSenderGap;
    }
    g.content = contentOf(row);
    const QSizeF size(g.content.size.width() + 2 * kPadX, g.content.size.height() + 2 * kPadY);
    const qreal w = viewport()->width();
    const qreal x = row.isSent() ? w - kSideMargin - size.width() : kSideMargin;
    g.bubble = QRectF(QPointF(x, y), size);
    const std::optional<QDateTime> when = civilDateTime(row.civil);
    const QString time = when ? fmtTime(*when) : QString();
    const QFontMetricsF fm(timeFont());
    const qreal tw = std::ceil(fm.horizontalAdvance(time));
    const qreal th = fm.height();
    g.time = row.isSent() ? QRectF(g.bubble.left() - kTimeGap - tw, g.bubble.bottom() - th, tw, th)
                          : QRectF(g.bubble.right() + kTimeGap, g.bubble.bottom() - th, tw, th);
    return g;
}

double ThreadView::measure(qsizetype i)
{
    Item& item = _items[size_t(i)];
    if (item.measured)
        return _heights.height(i);
    const Geometry g = geometry(i);
    item.measured = true;
    const double h = g.bubble.bottom();
    _heights.set(i, h);
    return h;
}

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

void ThreadView::prepareView()
{
    if (_items.empty()) {
        updateSticky();
        return;
    }
    const double vh = viewport()->height();
    for (int pass = 0; pass < 6; ++pass) {
        const double top = verticalScrollBar()->value();
        const double origin = kPillSpace + freeSpace();
        bool changed = false;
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
            day = civilDateTime(row.civil)->date();
        if (fromLine && chosenTop > -40) {
            const MessageRow* prev = chosen > 0 ? &rowOf(chosen - 1) : nullptr;
            if (!prev || prev->civil < 0 || row.civil < 0 || civilDay(prev->civil) != civilDay(row.civil))
                day.reset();
        }
    }
    if (day != _stickyDay) {
        _stickyDay = day;
        emit stickyDayChanged();
        viewport()->update();
    }
}

void ThreadView::setPillSuppressed(bool suppressed)
{
    _pillSuppressed = suppressed;
    viewport()->update();
}

void ThreadView::setDistanceFromBottom(double d)
{
    _fromBottom = qMax(0.0, d);
    syncScrollBar();
    prepareView();
    viewport()->update();
}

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
    if (maxContentWidth() != _cacheWidth)
        for (Item& item : _items)
            item.measured = false;
    syncScrollBar();
    prepareView();
}

void ThreadView::scrollContentsBy(int, int)
{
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

void ThreadView::forgetPath(const QString& path)
{
    bool any = false;
    for (qsizetype i = 0; i < qsizetype(_items.size()); ++i) {
        const MessageRow& row = rowOf(i);
        if (!(row.kinds & kImage))
            continue;
        for (const MediaItem& m : row.media())
            if (m.path == path) {
                _cache.remove(&row);
                _items[size_t(i)].measured = false;
                any = true;
                break;
            }
    }
    if (any) {
        prepareView();
        viewport()->update();
    }
}

std::vector<std::pair<qsizetype, qsizetype>> ThreadView::marks(const QString& text, const QString& q)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (q.isEmpty())
        return out;
    const QString t = searchFold(text);
    qsizetype pos = 0;
    while (true) {
        const qsizetype hit = t.indexOf(q, pos);
        if (hit < 0)
            break;
        out.emplace_back(hit, q.size());
        pos = hit + q.size();
    }
    return out;
}

void ThreadView::paintEvent(QPaintEvent*)
{
    prepareView();
    const AppColors& c = Theme::instance().colors();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), c.background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double top = verticalScrollBar()->value();
    const double vh = viewport()->height();
    const qreal maxWidth = maxContentWidth();
    const QColor sentColor = QColor::fromRgba(_content.whatsapp ? kSentWhatsapp : kSentSms);

    if (!_items.empty()) {
        qsizetype i = _heights.itemAt(top - kPillSpace - freeSpace());
        for (; i < qsizetype(_items.size()); ++i) {
            const double y = itemTop(i) - top;
            if (y >= vh)
                break;
            if (y + _heights.height(i) <= 0)
                continue;
            const MessageRow& row = rowOf(i);
            const Geometry g = geometry(i);
            p.save();
            p.translate(0, y);
            if (g.separatorTop >= 0) {
                p.setFont(separatorFont());
                p.setPen(c.textTertiary);
                p.drawText(QRectF(0, g.separatorTop, viewport()->width(), separatorHeight()),
                           Qt::AlignCenter | Qt::TextSingleLine, fmtDayLong(*civilDateTime(row.civil)));
            }
            if (g.senderTop >= 0) {
                p.setFont(senderFont());
                p.setPen(c.textSecondary);
                p.drawText(QRectF(kSideMargin + 12, g.senderTop, viewport()->width() - 2 * kSideMargin - 12, kSenderHeight),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, senderLabel(row));
            }
            const bool sent = row.isSent();
            const QColor fill = sent ? sentColor : c.bubbleIncoming;
            const QColor ink = sent ? QColor(Qt::white) : c.textPrimary;
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(g.bubble, kRadius, kRadius);
            p.setFont(timeFont());
            p.setPen(c.textTertiary);
            const std::optional<QDateTime> when = civilDateTime(row.civil);
            if (when)
                p.drawText(g.time, Qt::AlignCenter | Qt::TextSingleLine, fmtTime(*when));

            const QPointF origin = g.bubble.topLeft() + QPointF(kPadX, kPadY);
            for (const BubbleElement& e : g.content.elements) {
                const QRectF r = e.rect.translated(origin);
                switch (e.type) {
                case BubbleElement::Text:
                case BubbleElement::Caption: {
                    QTextLayout layout(row.text());
                    layoutText(layout, maxWidth);
                    QList<QTextLayout::FormatRange> ranges;
                    if (e.type == BubbleElement::Text)
                        for (const auto& [start, len] : marks(row.text(), _content.foldedQuery)) {
                            QTextLayout::FormatRange range;
                            range.start = int(start);
                            range.length = int(len);
                            range.format.setBackground(QColor::fromRgba(kMarkBack));
                            range.format.setForeground(QColor::fromRgba(kMarkText));
                            ranges.append(range);
                        }
                    p.setPen(ink);
                    layout.draw(&p, r.topLeft(), ranges);
                    break;
                }
                case BubbleElement::Image: {
                    const MediaItem& m = row.media()[e.media];
                    const ThreadMedia::Thumb thumb = _media->thumbnail(m.path, m.ext, r.width());
                    QPainterPath clip;
                    clip.addRoundedRect(r, 10, 10);
                    p.save();
                    p.setClipPath(clip);
                    if (!thumb.image.isNull()) {
                        const QSizeF s = QSizeF(thumb.image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
                        const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
                        p.drawImage(target, thumb.image);
                    } else {
                        p.fillRect(r, c.field);
                        if (!thumb.loaded) {
                            p.setPen(QPen(c.textTertiary, 2));
                            p.setBrush(Qt::NoBrush);
                            p.drawArc(QRectF(r.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, -270 * 16);
                        } else {
                            paintGlyph(p, r, QStringLiteral("image"), 28, c.textTertiary);
                        }
                    }
                    p.restore();
                    const QRectF save = saveButtonRect(e).translated(origin);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(0, 0, 0, 115));
                    p.drawEllipse(save);
                    paintGlyph(p, save, QStringLiteral("download"), 16, Qt::white);
                    break;
                }
                case BubbleElement::File: {
                    const MediaItem& m = row.media()[e.media];
                    p.setPen(Qt::NoPen);
                    p.setBrush(withAlpha(ink, 0.12));
                    p.drawRoundedRect(r, 10, 10);
                    const bool video = m.kind == MediaKind::Video;
                    paintGlyph(p, QRectF(r.left() + 8, r.top(), 28, r.height()),
                               video ? QStringLiteral("play_circle") : QStringLiteral("description"), 26, ink);
                    const QString first = video ? l10n::tr().reportMediaVideo()
                                                : (m.name.isEmpty() ? l10n::tr().reportMediaFile() : m.name);
                    QStringList second;
                    if (!m.ext.isEmpty())
                        second << m.ext.toUpper();
                    if (m.duration && *m.duration > 0)
                        second << mmss(*m.duration);
                    second << l10n::tr().reportFileOpenHint();
                    const QRectF textBox(r.left() + 44, r.top() + 8, r.width() - 44 - kSaveButton - 8, r.height() - 16);
                    p.setPen(ink);
                    QFont bold = appFont(13, QFont::DemiBold);
                    p.setFont(bold);
                    p.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                               QFontMetricsF(bold).elidedText(first, Qt::ElideRight, textBox.width()));
                    p.setFont(appFont(11.5));
                    p.setPen(withAlpha(ink, 0.75));
                    p.drawText(QRectF(textBox.left(), textBox.center().y(), textBox.width(), textBox.height() / 2),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, second.join(QStringLiteral(" · ")));
                    paintGlyph(p, saveButtonRect(e).adjusted(-4, 0, -4, 0).translated(origin), QStringLiteral("download"), 18,
                               withAlpha(ink, 0.9));
                    break;
                }
                case BubbleElement::Audio: {
                    const MediaItem& m = row.media()[e.media];
                    const QRectF play = playButtonRect(e).translated(origin);
                    p.setPen(Qt::NoPen);
                    p.setBrush(withAlpha(ink, 0.18));
                    p.drawEllipse(play);
                    paintGlyph(p, play, QStringLiteral("play_arrow"), 20, ink);
                    QFont digits = appFont(12);
                    const QString duration = mmss(m.duration.value_or(0));
                    const qreal dw = QFontMetricsF(digits).horizontalAdvance(duration);
                    const QRectF save = saveButtonRect(e).translated(origin);
                    const qreal trackEnd = save.left() - 8 - dw - 8;
                    p.setPen(QPen(withAlpha(ink, 0.35), 2, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(QPointF(play.right() + 8, r.center().y()), QPointF(trackEnd, r.center().y()));
                    p.setPen(ink);
                    p.setFont(digits);
                    p.drawText(QRectF(trackEnd + 8, r.top(), dw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, duration);
                    paintGlyph(p, save, QStringLiteral("download"), 18, withAlpha(ink, 0.9));
                    break;
                }
                case BubbleElement::Missing: {
                    const MediaItem& m = row.media()[e.media];
                    paintGlyph(p, QRectF(r.left(), r.top(), 16, r.height()), QStringLiteral("visibility_off"), 14,
                               withAlpha(ink, 0.8));
                    QFont italic = appFont(12.5);
                    italic.setItalic(true);
                    p.setFont(italic);
                    p.setPen(withAlpha(ink, 0.8));
                    p.drawText(QRectF(r.left() + 20, r.top(), r.width() - 20, r.height()),
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                               l10n::tr().reportMissingMedia(mediaLabel(m.kind)));
                    break;
                }
                }
            }
            p.restore();
        }
    }

    if (_stickyDay && !_pillSuppressed) {
        const QString text = fmtDayLong(QDateTime(*_stickyDay, QTime(0, 0)));
        const QFont font = appFont(12, QFont::DemiBold);
        const QFontMetricsF fm(font);
        const QSizeF size(std::ceil(fm.horizontalAdvance(text)) + 24, 26);
        const QRectF pill((viewport()->width() - size.width()) / 2, 8, size.width(), size.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(pill.translated(0, 2), 13, 13);
        p.setPen(QPen(c.border, 0.8));
        p.setBrush(c.panel);
        p.drawRoundedRect(pill, 13, 13);
        p.setFont(font);
        p.setPen(c.textSecondary);
        p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

ThreadView::Hit ThreadView::hitTest(const QPoint& pos)
{
    Hit hit;
    if (_items.empty())
        return hit;
    const double top = verticalScrollBar()->value();
    qsizetype i = _heights.itemAt(top + pos.y() - kPillSpace - freeSpace());
    if (i < 0)
        return hit;
    const double y = itemTop(i) - top;
    if (pos.y() < y || pos.y() >= y + _heights.height(i))
        return hit;
    const Geometry g = geometry(i);
    const QPointF local(pos.x(), pos.y() - y);
    hit.item = i;
    if (g.time.contains(local)) {
        hit.what = Hit::Time;
        return hit;
    }
    if (!g.bubble.contains(local))
        return hit;
    const QPointF inContent = local - g.bubble.topLeft() - QPointF(kPadX, kPadY);
    for (int k = 0; k < int(g.content.elements.size()); ++k) {
        const BubbleElement& e = g.content.elements[size_t(k)];
        hit.element = k;
        if (e.type == BubbleElement::Image || e.type == BubbleElement::File || e.type == BubbleElement::Audio) {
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
    const Geometry g = geometry(hit.item);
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
        const QRectF item = itemRect(hit.item);
        const QRectF r = e.rect.translated(g.bubble.topLeft() + QPointF(kPadX, kPadY + item.top()));
        const AppColors& c = Theme::instance().colors();
        const QColor fill = row.isSent() ? QColor::fromRgba(_content.whatsapp ? kSentWhatsapp : kSentSms) : c.bubbleIncoming;
        openSelectable(row.text(), r, row.isSent() ? QColor(Qt::white) : c.textPrimary, fill);
        break;
    }
    default:
        break;
    }
}

void ThreadView::keyPressEvent(QKeyEvent* event)
{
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

void ThreadView::openSelectable(const QString& text, const QRectF& rect, const QColor& color, const QColor& fill)
{
    closeSelectable();
    _selectable = openSelectableOverlay(viewport(), rect.toAlignedRect().adjusted(0, 0, 4, 4), text, textFont(), color,
                                        fill, textLineStep());
}

void ThreadView::closeSelectable()
{
    if (_selectable)
        _selectable->deleteLater();
    _selectable = nullptr;
}

}
