#include "screens/report/BubbleLayout.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "explorer/PreparedBackup.h"
#include "screens/report/ReportTexts.h"
#include "screens/report/ThreadMedia.h"
#include "records/RecordWords.h"
#include "widgets/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace tw::report {

namespace thread {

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
    return 13.5 * 1.35;
}

}

int layoutText(QTextLayout& layout, qreal width)
{
    layout.setFont(thread::textFont());
    QTextOption option;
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
    if (!breaks) {
        const qreal w = fm.horizontalAdvance(text);
        if (w <= width)
            return QSizeF(std::ceil(w), thread::textLineStep());
    }
    QTextLayout layout(text);
    const int lines = layoutText(layout, width);
    qreal natural = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        natural = qMax(natural, layout.lineAt(i).naturalTextWidth());
    return QSizeF(std::ceil(qMin(natural, width)), lines * thread::textLineStep());
}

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
    return qBound(0.0, width * *ratio, 1.25 * width);
}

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

BubbleContent layoutBubble(const MessageRow& row, const ThreadMedia& media, qreal maxWidth)
{
    BubbleContent out;
    const MediaList& list = row.media();
    if (list.isEmpty()) {
        const QSizeF s = measureText(row.text(), maxWidth);
        out.elements.push_back({BubbleElement::Text, QRectF(QPointF(0, 0), s), -1});
        out.size = s;
        return out;
    }
    qreal y = 0, width = 0;
    bool any = false;
    // Image tiles side by side, wrapping.
    const qreal tileWidth = imageTileWidth(row);
    qreal x = 0, rowHeight = 0;
    for (int i = 0; i < list.size(); ++i) {
        const MediaItem& m = list[i];
        if (m.kind != MediaKind::Image || m.path.isEmpty())
            continue;
        const qreal h = imageTileHeight(tileWidth, media.ratio(m.path));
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
        if (any)
            y += thread::kMediaGap;
        any = true;
        if (m.path.isEmpty()) {
            const QString text = l10n::tr().reportMissingMedia(mediaLabel(m.kind));
            QFont italic = appFont(12.5);
            italic.setItalic(true);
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
    if (row.hasText) {
        y += thread::kMediaGap;
        const QSizeF s = measureText(row.text(), maxWidth);
        out.elements.push_back({BubbleElement::Caption, QRectF(QPointF(0, y), s), -1});
        width = qMax(width, s.width());
        y += s.height();
    }
    out.size = QSizeF(width, y);
    return out;
}

}
