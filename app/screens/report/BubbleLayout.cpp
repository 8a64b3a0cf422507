/*
 * Works out where the parts of a message thread lie, apart from painting them. layoutBubble turns
 * a message's text and media into elements relative to the content's corner; placeThreadItem then
 * pads that content, puts it on the sender's or receiver's side and sets the separator, name and
 * time around it. Text is measured with the fonts and line step given here, so painting must use
 * the same fonts and the same width limit, from maxBubbleContentWidth, for lines to break where
 * they were measured.
 */
#include "screens/report/BubbleLayout.h"

#include "formats/EmojiSequences.h"
#include "theme/EmojiText.h"
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "report/PreparedBackup.h"
#include "report/RecordDate.h"
#include "report/SearchFold.h"
#include "screens/report/ReportTexts.h"
#include "screens/report/ThreadMedia.h"
#include "records/RecordWords.h"
#include "widgets/Formatters.h"
#include "widgets/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace tw::report {

namespace thread {

// Built on the first call and kept, as measuring asks for it for each text.
QFont textFont()
{
    static const QFont f = appFont(13.5);
    return f;
}

QFont timeFont()
{
    static const QFont f = appFont(10.5);
    return f;
}

QFont senderFont()
{
    static const QFont f = appFont(11);
    return f;
}

QFont separatorFont()
{
    static const QFont f = appFont(11.5, QFont::DemiBold);
    return f;
}

qreal textLineStep()
{
    // A line height of 1.35, or the font's own height when it needs more, so that a line's box (and
    // a search mark on it) stays inside its step.
    static const qreal step = qMax(13.5 * 1.35, QFontMetricsF(textFont()).height());
    return step;
}

qreal separatorHeight()
{
    static const qreal h = std::ceil(QFontMetricsF(separatorFont()).height());
    return h;
}

}

// Font, emoji formats and wrap mode are set before the lines are made, because all three decide
// where they break. The formats are found by position in the layout's text, so the text must be
// set beforehand.
int layoutText(QTextLayout& layout, qreal width)
{
    layout.setFont(thread::textFont());
    layout.setFormats(emojiFormats(layout.text(), thread::textFont()));
    QTextOption option;
    // A long link without spaces is broken inside rather than running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    return layoutLines(layout, width, thread::textLineStep());
}

QSizeF measureText(const QString& text, qreal width)
{
    const QFontMetricsF fm(thread::textFont());
    // One line when it fits: the common case, without a layout.
    const bool breaks = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                        text.contains(QChar::LineSeparator) || text.contains(QChar::ParagraphSeparator);
    // The shortcut is only for plain single lines: a break needs several lines, and emoji get
    // formats of their own that the plain font's advance would not reflect.
    if (!breaks && emojiSequences(text).empty()) {
        const qreal w = fm.horizontalAdvance(text);
        if (w <= width)
            return QSizeF(std::ceil(w), thread::textLineStep());
    }
    QTextLayout layout(text);
    const int lines = layoutText(layout, width);
    qreal natural = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        natural = qMax(natural, layout.lineAt(i).naturalTextWidth());
    // The box shrinks to the longest line instead of taking the whole width, so wrapped text
    // leaves no empty strip. The width is rounded up so that the text still fits in it.
    return QSizeF(std::ceil(qMin(natural, width)), lines * thread::textLineStep());
}

// Only images with a file count: of two images with one missing, the other still gets 260, since
// the missing one becomes a row of text.
qreal imageTileWidth(const MessageRow& row)
{
    int images = 0;
    for (const MediaItem& m : row.media())
        if (m.kind == MediaKind::Image && !m.path.isEmpty())
            ++images;
    return images > 1 ? 150 : 260;
}

qreal imageTileHeight(qreal width, std::optional<double> ratio)
{
    if (!ratio)
        return width * 0.75;
    // The ratio is height over width. At width 260 a ratio of 0.5 gives 130, while 2 would give
    // 520 and is held to 325.
    return qBound(0.0, width * *ratio, 1.25 * width);
}

// The result is in content coordinates like the element itself, and empty for types without a
// button.
QRectF saveButtonRect(const BubbleElement& e)
{
    const qreal s = thread::kSaveButton;
    switch (e.type) {
    case BubbleElement::Image:
        return QRectF(e.rect.right() - 4 - s, e.rect.top() + 4, s, s);
    case BubbleElement::File:
    case BubbleElement::Audio:
        return QRectF(e.rect.right() - s, e.rect.center().y() - s / 2, s, s);
    default:
        return {};
    }
}

QRectF playButtonRect(const BubbleElement& e)
{
    return QRectF(e.rect.left(), e.rect.top(), 30, 30);
}

// Goes over the media twice: images with a file first, as wrapping tiles, then the rest as rows
// below them, and the text last. Elements can therefore stand in another order than the media
// list, so each keeps its index there.
BubbleContent layoutBubble(const MessageRow& row, const ThreadMedia& media, qreal maxWidth)
{
    BubbleContent out;
    const MediaList& list = row.media();
    if (list.isEmpty()) {
        const QSizeF s = measureText(row.shownText(), maxWidth);
        out.elements.push_back({BubbleElement::Text, QRectF(QPointF(0, 0), s), -1});
        out.size = s;
        return out;
    }
    qreal y = 0, width = 0;
    bool any = false;
    // Image tiles side by side, wrapping; narrower in a narrow pane, so the time beside stays in view.
    const qreal tileWidth = qMin(imageTileWidth(row), maxWidth);
    qreal x = 0, rowHeight = 0;
    for (int i = 0; i < list.size(); ++i) {
        const MediaItem& m = list[i];
        if (m.kind != MediaKind::Image || m.path.isEmpty())
            continue;
        const qreal h = imageTileHeight(tileWidth, media.ratio(m.path));
        // With a limit of 454, tiles of 150 start at 0 and 154; a third at 308 would end at 458,
        // so it wraps. The check on x keeps the first tile of a row from wrapping.
        if (x > 0 && x + tileWidth > maxWidth) {
            y += rowHeight + thread::kTileGap;
            x = 0;
            rowHeight = 0;
        }
        out.elements.push_back({BubbleElement::Image, QRectF(x, y, tileWidth, h), i});
        width = qMax(width, x + tileWidth);
        x += tileWidth + thread::kTileGap;
        rowHeight = qMax(rowHeight, h);
        any = true;
    }
    if (any)
        y += rowHeight;
    const QFontMetricsF small(appFont(12.5));
    for (int i = 0; i < list.size(); ++i) {
        const MediaItem& m = list[i];
        if (m.kind == MediaKind::Image && !m.path.isEmpty())
            continue;
        // The gap goes between parts, so a row that opens the bubble gets none.
        if (any)
            y += thread::kMediaGap;
        any = true;
        if (m.path.isEmpty()) {
            const QString text = l10n::tr().reportMissingMedia(mediaLabel(m.kind));
            QFont italic = appFont(12.5);
            italic.setItalic(true);
            // The 20 is the room the painter leaves for the icon before the text.
            const qreal w = qMin(maxWidth, 20 + std::ceil(QFontMetricsF(italic).horizontalAdvance(text)));
            out.elements.push_back({BubbleElement::Missing, QRectF(0, y, w, 18), i});
            width = qMax(width, w);
            y += 18;
        } else if (m.kind == MediaKind::Audio) {
            const qreal w = qMin(maxWidth, thread::kAudioWidth);
            out.elements.push_back({BubbleElement::Audio, QRectF(0, y, w, thread::kAudioHeight), i});
            width = qMax(width, w);
            y += thread::kAudioHeight;
        } else {
            const qreal w = qMin(maxWidth, thread::kFileTileWidth);
            out.elements.push_back({BubbleElement::File, QRectF(0, y, w, thread::kFileTileHeight), i});
            width = qMax(width, w);
            y += thread::kFileTileHeight;
        }
    }
    if (row.hasText()) {
        // Needs no check on what stands above: the list is not empty here, and each item has
        // placed an element.
        y += thread::kMediaGap;
        const QSizeF s = measureText(row.shownText(), maxWidth);
        out.elements.push_back({BubbleElement::Caption, QRectF(QPointF(0, y), s), -1});
        width = qMax(width, s.width());
        y += s.height();
    }
    out.size = QSizeF(width, y);
    return out;
}

QString senderLabel(const MessageRow& row)
{
    // From the phone's databases: a huge one is cut before it is laid out.
    return cutAtGrapheme(row.name().isEmpty() ? row.handle() : row.name(), kLineTextUnits);
}

bool showsSender(const MessageRow& row, ThreadItemRole role)
{
    return role.showSender && !row.isSent() && !senderLabel(row).isEmpty();
}

qreal threadItemHead(const MessageRow& row, ThreadItemRole role)
{
    return threadItemHead(role, showsSender(row, role));
}

// Without a new day, the first message of a run with its sender shown gives 8 + 14 + 2 = 24. The
// sender's visibility is passed in, so this form needs no row.
qreal threadItemHead(ThreadItemRole role, bool senderShown)
{
    qreal y = role.newDay ? thread::kSeparatorAbove + thread::separatorHeight() + thread::kSeparatorBelow : 0;
    y += role.continued ? 2 : 8;
    if (senderShown)
        y += thread::kSenderHeight + thread::kSenderGap;
    return y;
}

qreal maxBubbleContentWidth(qreal width)
{
    using namespace thread;
    // A thread 400 wide leaves 400 - 32 - 40 - 26 = 302; one 700 wide is held to 454 by the
    // largest bubble. Very narrow threads still get 120, even if the bubble then exceeds the room.
    const qreal room = width - 2 * kSideMargin - kTimeRoom - 2 * kPadX;
    return qMax<qreal>(120, qMin(kMaxBubble - 2 * kPadX, room));
}

ThreadItemGeometry placeThreadItem(const MessageRow& row, ThreadItemRole role, BubbleContent content, qreal width)
{
    using namespace thread;
    ThreadItemGeometry g;
    const qreal y = threadItemHead(row, role);
    if (role.newDay)
        g.separatorTop = kSeparatorAbove;
    // The name is counted back from the bubble's top, so it sits just above it with or without a
    // separator.
    if (showsSender(row, role))
        g.senderTop = y - kSenderHeight - kSenderGap;
    g.content = std::move(content);
    const QSizeF size(g.content.size.width() + 2 * kPadX, g.content.size.height() + 2 * kPadY);
    const qreal x = row.isSent() ? width - kSideMargin - size.width() : kSideMargin;
    g.bubble = QRectF(QPointF(x, y), size);
    const std::optional<QDateTime> when = civilFields(row.civil);
    // A date that can't be read leaves the text empty and the time's box with no width.
    const QString time = when ? fmtTime(*when) : QString();
    const QFontMetricsF fm(timeFont());
    const qreal tw = std::ceil(fm.horizontalAdvance(time));
    const qreal th = fm.height();
    // The time stands on the bubble's inner side, left of a sent one and right of a received one,
    // level with its bottom.
    g.time = row.isSent() ? QRectF(g.bubble.left() - kTimeGap - tw, g.bubble.bottom() - th, tw, th)
                          : QRectF(g.bubble.right() + kTimeGap, g.bubble.bottom() - th, tw, th);
    return g;
}

// The query must already be folded, as only the text is folded here. Positions found in the folded
// text are used on the text itself, which relies on folding keeping every position.
std::vector<std::pair<qsizetype, qsizetype>> searchMarks(const QString& text, const QString& q)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    // An empty query would match at each step without moving on, and the loop would not end.
    if (q.isEmpty())
        return out;
    const QString t = searchFold(text);
    qsizetype pos = 0;
    while (true) {
        const qsizetype hit = t.indexOf(q, pos);
        if (hit < 0)
            break;
        out.emplace_back(hit, q.size());
        // Moves past the whole hit so marks don't overlap: "aa" in "aaaa" gives (0, 2) and (2, 2).
        pos = hit + q.size();
    }
    return out;
}

}
