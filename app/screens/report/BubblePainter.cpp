/*
 * Paints thread items from geometry worked out beforehand. paintItem draws the separator, the
 * sender, the bubble and the time, then walks the content's elements and hands each to the method
 * for its type, with its rectangle moved into the item's coordinates. Texts come from the shared
 * layout cache and pictures from ThreadMedia, while small repeated pieces go through stamps::draw
 * under a key naming what their look depends on. The day pill is painted apart from the items.
 */
#include "screens/report/BubblePainter.h"

#include "screens/report/BubblePainterStamps.h"
#include "screens/report/MarkedText.h"

#include "theme/EmojiText.h"
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "report/PreparedBackup.h"
#include "report/RecordDate.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/ReportTexts.h"
#include "screens/report/TextLayoutCache.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadTilePicture.h"
#include "records/RecordWords.h"
#include "widgets/Formatters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace tw::report {

using namespace thread;

namespace {

// The owner's bubbles and the search marks look the same in both themes.
constexpr QRgb kSentSms = 0xFF0A84FF;
constexpr QRgb kSentWhatsapp = 0xFF1FAF5A;
constexpr QRgb kMarkText = 0xFF1D1D1F;
constexpr QRgb kMarkBack = 0xFFFFD60A;

// Multiplies the alpha the colour already has, so a half transparent ink at 0.12 ends at 0.06.
QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

}

// The ink on sent bubbles is fixed at white because their fills are fixed too; the incoming
// colours follow the theme.
ThreadColors ThreadColors::of(const AppColors& c, bool whatsapp)
{
    ThreadColors t;
    t.background = c.background;
    t.sent = QColor::fromRgba(whatsapp ? kSentWhatsapp : kSentSms);
    t.incoming = c.bubbleIncoming;
    t.sentInk = Qt::white;
    t.incomingInk = c.textPrimary;
    t.day = c.textTertiary;
    t.sender = c.textSecondary;
    t.placeholder = c.field;
    t.markText = QColor::fromRgba(kMarkText);
    t.markBack = QColor::fromRgba(kMarkBack);
    t.pillFill = c.panel;
    t.pillBorder = c.border;
    t.pillText = c.textSecondary;
    return t;
}

// The width must be the one the items were placed with: the text limit is derived from it, and
// another limit would wrap lines differently from the measured boxes.
BubblePainter::BubblePainter(const ThreadColors& colors, ThreadMedia& media, qreal width, TextLayoutCache& texts,
                             qreal screenRatio)
    : _colors(colors)
    , _media(media)
    , _texts(texts)
    , _width(width)
    , _maxContentWidth(maxBubbleContentWidth(width))
    , _screenRatio(screenRatio)
{
}

void BubblePainter::paintItem(QPainter& p, const MessageRow& row, const ThreadItemGeometry& g,
                              const QString& foldedQuery) const
{
    const std::optional<QDateTime> when = civilFields(row.civil);
    // Without a readable date the separator's room stays empty, as the geometry has already set it
    // aside.
    if (g.separatorTop >= 0 && when) {
        p.setFont(separatorFont());
        p.setPen(_colors.day);
        p.drawText(QRectF(0, g.separatorTop, _width, separatorHeight()), Qt::AlignCenter | Qt::TextSingleLine,
                   fmtDayLong(*when));
    }
    if (g.senderTop >= 0) {
        p.setPen(_colors.sender);
        // The name is inset 12 from the side margin, which puts it close to where the bubble's
        // text starts, 13 in.
        drawLineIn(p, QRectF(kSideMargin + 12, g.senderTop, _width - 2 * kSideMargin - 12, kSenderHeight),
                   Qt::AlignLeft, senderLabel(row), senderFont());
    }
    const bool sent = row.isSent();
    const QColor ink = _colors.ink(sent);
    p.setPen(Qt::NoPen);
    p.setBrush(_colors.fill(sent));
    p.drawRoundedRect(g.bubble, kRadius, kRadius);
    p.setFont(timeFont());
    p.setPen(_colors.day);
    if (when)
        p.drawText(g.time, Qt::AlignCenter | Qt::TextSingleLine, fmtTime(*when));

    // Element rectangles start at the content's corner, inside the padding. A received bubble at
    // (16, 8) gives an origin of (29, 16).
    const QPointF origin = g.bubble.topLeft() + QPointF(kPadX, kPadY);
    for (const BubbleElement& e : g.content.elements) {
        const QRectF r = e.rect.translated(origin);
        switch (e.type) {
        case BubbleElement::Text:
            paintText(p, row, e, r, ink, foldedQuery);
            break;
        case BubbleElement::Caption:
            // The query is left out here, so captions carry no search marks.
            paintText(p, row, e, r, ink, {});
            break;
        case BubbleElement::Image:
            paintImage(p, row, e, r, origin);
            break;
        case BubbleElement::File:
            paintFile(p, row, e, r, ink, origin);
            break;
        case BubbleElement::Audio:
            paintAudio(p, row, e, r, ink, origin);
            break;
        case BubbleElement::Missing:
            paintMissing(p, row, e, r, ink);
            break;
        }
    }
}

void BubblePainter::paintText(QPainter& p, const MessageRow& row, const BubbleElement&, const QRectF& r,
                              const QColor& ink, const QString& foldedQuery) const
{
    const QString shown = row.shownText();
    // Asks for the same width limit the text is measured with, so the lines fill the box that was
    // reserved for them.
    const QTextLayout& layout = _texts.layout(&row, shown, _maxContentWidth);
    QList<QTextLayout::FormatRange> ranges;
    // Marks are handed over as extra ranges at drawing time, so the cached layout stays unchanged
    // and serves any query. An empty query gives no ranges.
    for (const auto& [start, len] : searchMarks(shown, foldedQuery)) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(len);
        range.format.setBackground(_colors.markBack);
        range.format.setForeground(_colors.markText);
        ranges.append(range);
    }
    p.setPen(ink);
    drawMarkedText(p, layout, r.topLeft(), ranges);
}

// Draws the best picture at hand: one made for this tile, else a thumbnail cropped to it, else a
// placeholder. The save button comes last so that it lies on top of whichever was drawn.
void BubblePainter::paintImage(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                               const QPointF& origin) const
{
    const MediaItem& m = row.media()[e.media];
    const qreal dpr = stamps::copyRatio(p);
    // A tile made for the exact size is only asked for when the painter's ratio equals the
    // screen's; at any other ratio the thumbnail, chosen by width alone, is scaled instead.
    const ThreadMedia::Thumb thumb = dpr > 0 && dpr == _screenRatio ? _media.tile(m.path, m.ext, r.size(), dpr)
                                                                    : _media.thumbnail(m.path, m.ext, r.width());
    // A fitted picture is drawn as it is, with no scaling or clipping here.
    if (thumb.fitted) {
        p.drawImage(r.topLeft(), thumb.image);
    } else if (!thumb.image.isNull()) {
        // Until its own picture is made: the thumbnail scaled into the tile.
        QPainterPath clip;
        clip.addRoundedRect(r, kTileRadius, kTileRadius);
        p.save();
        // Intersecting keeps a clip the painter already has, and the save and restore around it
        // keep the rounded clip from reaching later elements.
        p.setClipPath(clip, Qt::IntersectClip);
        // Covers the tile and lets the clip cut the rest: a 400 by 300 thumbnail in a 260 by 130
        // tile becomes 260 by 195, with 32.5 cut off above and below.
        const QSizeF s = QSizeF(thumb.image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
        p.drawImage(target, thumb.image);
        p.restore();
    } else {
        const QColor fill = _colors.placeholder, mark = _colors.day;
        const bool loaded = thumb.loaded;
        // The loaded flag belongs in the key because it picks between two looks, the arc while
        // loading and the image glyph once loading has ended without a picture.
        const QString key = QStringLiteral("tile|%1|%2|%3").arg(fill.rgba()).arg(mark.rgba()).arg(loaded);
        stamps::draw(p, r, key, [fill, mark, loaded](QPainter& q, const QSizeF& size) {
            const QRectF box(QPointF(0, 0), size);
            q.setPen(Qt::NoPen);
            q.setBrush(fill);
            q.drawRoundedRect(box, kTileRadius, kTileRadius);
            if (!loaded) {
                q.setPen(QPen(mark, 2));
                q.setBrush(Qt::NoBrush);
                // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise:
                // three quarters of a circle from the top round to the left.
                q.drawArc(QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, -270 * 16);
            } else {
                paintGlyph(q, box, QStringLiteral("image"), 28, mark);
            }
        });
    }
    // The button's look depends on nothing but its size, so a fixed key will do. Its rectangle
    // comes from the untranslated element, hence the move by the origin; starting from r would
    // shift it twice.
    stamps::draw(p, saveButtonRect(e).translated(origin), QStringLiteral("save"), [](QPainter& q, const QSizeF& size) {
        const QRectF box(QPointF(0, 0), size);
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(0, 0, 0, 115));
        q.drawEllipse(box);
        paintGlyph(q, box, QStringLiteral("download"), 16, Qt::white);
    });
}

// A tile of two text lines between an icon and the save glyph. A video shows its general label
// even when it has a name; other files show their name, or a general label without one.
void BubblePainter::paintFile(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                              const QColor& ink, const QPointF& origin) const
{
    const MediaItem& m = row.media()[e.media];
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, 0.12));
    p.drawRoundedRect(r, 10, 10);
    const bool video = m.kind == MediaKind::Video;
    paintGlyph(p, QRectF(r.left() + 8, r.top(), 28, r.height()),
               video ? QStringLiteral("play_circle") : QStringLiteral("description"), 26, ink);
    const QString first =
        video ? l10n::tr().reportMediaVideo() : (m.name.isEmpty() ? l10n::tr().reportMediaFile() : m.name);
    // Parts that aren't known are left out, so no stray dots appear; the hint is there in each
    // case, so the line is not empty.
    QStringList second;
    if (!m.ext.isEmpty())
        second << m.ext.toUpper();
    if (m.duration && *m.duration > 0)
        second << mmss(*m.duration);
    second << l10n::tr().reportFileOpenHint();
    // In a tile of 260 by 52 this leaves 184 by 36 for text, 18 for each line, ending 8 before the
    // save button's place.
    const QRectF textBox(r.left() + 44, r.top() + 8, r.width() - 44 - kSaveButton - 8, r.height() - 16);
    p.setPen(ink);
    const QFont bold = appFont(13, QFont::DemiBold);
    drawLineIn(p, QRectF(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2), Qt::AlignLeft, first,
               bold);
    p.setFont(appFont(11.5));
    p.setPen(withAlpha(ink, 0.75));
    p.drawText(QRectF(textBox.left(), textBox.center().y(), textBox.width(), textBox.height() / 2),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, second.join(QStringLiteral(" · ")));
    // Changing both sides by -4 shifts the glyph away from the tile's edge without resizing it.
    paintGlyph(p, saveButtonRect(e).adjusted(-4, 0, -4, 0).translated(origin), QStringLiteral("download"), 18,
               withAlpha(ink, 0.9));
}

// The track takes what is left between the play button and the duration, which is measured first
// and set back from the save glyph. In a row 270 wide with digits 30 wide, save starts at 246 and
// the track runs from 38 to 200.
void BubblePainter::paintAudio(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                               const QColor& ink, const QPointF& origin) const
{
    const MediaItem& m = row.media()[e.media];
    const QRectF play = playButtonRect(e).translated(origin);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, 0.18));
    p.drawEllipse(play);
    paintGlyph(p, play, QStringLiteral("play_arrow"), 20, ink);
    const QFont digits = appFont(12);
    // An unknown duration is shown as zero, so the row keeps its shape.
    const QString duration = mmss(m.duration.value_or(0));
    const qreal dw = QFontMetricsF(digits).horizontalAdvance(duration);
    const QRectF save = saveButtonRect(e).translated(origin);
    const qreal trackEnd = save.left() - 8 - dw - 8;
    p.setPen(QPen(withAlpha(ink, 0.35), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(play.right() + 8, r.center().y()), QPointF(trackEnd, r.center().y()));
    p.setPen(ink);
    p.setFont(digits);
    // One extra pixel of width keeps rounding from cutting the last digit.
    p.drawText(QRectF(trackEnd + 8, r.top(), dw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, duration);
    paintGlyph(p, save, QStringLiteral("download"), 18, withAlpha(ink, 0.9));
}

void BubblePainter::paintMissing(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                                 const QColor& ink) const
{
    const MediaItem& m = row.media()[e.media];
    paintGlyph(p, QRectF(r.left(), r.top(), 16, r.height()), QStringLiteral("visibility_off"), 14, withAlpha(ink, 0.8));
    // The same size and slant that layoutBubble measures with, and the same 20 for the icon; a
    // change here must be made there as well, or the text no longer fits its box.
    QFont italic = appFont(12.5);
    italic.setItalic(true);
    p.setFont(italic);
    p.setPen(withAlpha(ink, 0.8));
    p.drawText(QRectF(r.left() + 20, r.top(), r.width() - 20, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l10n::tr().reportMissingMedia(mediaLabel(m.kind)));
}

// Centred across the thread and 8 below the top of the painter's coordinates, whatever the items'
// positions.
void BubblePainter::paintDayPill(QPainter& p, const QDate& day) const
{
    const QString text = fmtDayLong(QDateTime(day, QTime(0, 0)));
    const QFont font = appFont(12, QFont::DemiBold);
    const QFontMetricsF fm(font);
    // The text gets 12 on each side, and the height of 26 matches the corner radius of 13, so the
    // ends are half circles.
    const QSizeF size(std::ceil(fm.horizontalAdvance(text)) + 24, 26);
    const QRectF pill((_width - size.width()) / 2, 8, size.width(), size.height());
    // The shadow reaches 2 pixels below the pill, the border half a pixel around it.
    const QRectF stamp = pill.adjusted(-1, -1, 1, 3);
    const ThreadColors& c = _colors;
    // Everything the drawing below depends on is in the key; the pill's width needs no part of its
    // own, since it follows from the text and the font.
    const QString key = QStringLiteral("pill|%1|%2|%3|%4|%5")
                            .arg(text)
                            .arg(c.pillFill.rgba())
                            .arg(c.pillBorder.rgba())
                            .arg(c.pillText.rgba())
                            .arg(font.key());
    stamps::draw(p, stamp, key, [text, font, c, size](QPainter& q, const QSizeF&) {
        // Starts at (1, 1) because the stamp reaches one pixel further left and up than the pill;
        // the two have to change together.
        const QRectF at(QPointF(1, 1), size);
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(0, 0, 0, 18));
        q.drawRoundedRect(at.translated(0, 2), 13, 13);
        q.setPen(QPen(c.pillBorder, 0.8));
        q.setBrush(c.pillFill);
        q.drawRoundedRect(at, 13, 13);
        q.setFont(font);
        q.setPen(c.pillText);
        q.drawText(at, Qt::AlignCenter | Qt::TextSingleLine, text);
    });
}

}
