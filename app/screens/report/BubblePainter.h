#pragma once

#include "screens/report/BubbleLayout.h"

#include <QColor>
#include <QDate>
#include <QString>

class QPainter;

namespace tw {
struct AppColors;
}

namespace tw::report {

struct MessageRow;
class ThreadMedia;
class TextLayoutCache;

// The colours of a thread: the theme's, with the owner's bubbles in the category's colour.
struct ThreadColors {
    QColor background;
    QColor sent;
    QColor incoming;
    QColor sentInk;
    QColor incomingInk;
    QColor day;     // day separators and times
    QColor sender;  // names above group messages
    QColor placeholder;
    QColor markText;
    QColor markBack;
    QColor pillFill;
    QColor pillBorder;
    QColor pillText;

    static ThreadColors of(const AppColors& theme, bool whatsapp);

    const QColor& fill(bool sent) const { return sent ? this->sent : incoming; }
    const QColor& ink(bool sent) const { return sent ? sentInk : incomingInk; }
};

// Draws the messages of a thread on any painter, as the thread view shows them: one item at its
// geometry (the painter's origin at the item's top left), and the floating day pill.
class BubblePainter {
public:
    // `width` is the thread's; thumbnails come from `media`, which may start loading them; texts are
    // laid out through `texts`, which keeps them for the next paint. On a painter of `screenRatio`
    // device pixels to one, image tiles are copied from pictures made for them; at other ratios (a
    // capture) the thumbnails are scaled as they are drawn.
    BubblePainter(const ThreadColors& colors, ThreadMedia& media, qreal width, TextLayoutCache& texts,
                  qreal screenRatio = 0);

    void paintItem(QPainter& p, const MessageRow& row, const ThreadItemGeometry& g, const QString& foldedQuery) const;
    void paintDayPill(QPainter& p, const QDate& day) const;

private:
    void paintText(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r, const QColor& ink,
                   const QString& foldedQuery) const;
    void paintImage(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                    const QPointF& origin) const;
    void paintFile(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r, const QColor& ink,
                   const QPointF& origin) const;
    void paintAudio(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r, const QColor& ink,
                    const QPointF& origin) const;
    void paintMissing(QPainter& p, const MessageRow& row, const BubbleElement& e, const QRectF& r,
                      const QColor& ink) const;

    const ThreadColors _colors;
    ThreadMedia& _media;
    TextLayoutCache& _texts;
    qreal _width;
    qreal _maxContentWidth;
    qreal _screenRatio;
};

}
