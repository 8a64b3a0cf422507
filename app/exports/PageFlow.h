#pragma once

#include "exports/PdfGlyphLog.h"

#include <QPainter>
#include <QRectF>

#include <QPagedPaintDevice>

namespace tw::exports {

// One column of content flowing down the pages of a paged device (a PDF writer or a printer). The
// painter works in device units with its origin at the top left of the area inside the margins;
// `pt` converts points into those units.
class PageFlow {
public:
    // Text is drawn through `log` (one of its own when none is given), so that a PDF writer's
    // document can be completed afterwards with the characters its fonts cannot name.
    explicit PageFlow(QPagedPaintDevice& device, PdfGlyphLog* log = nullptr);
    PageFlow(const PageFlow&) = delete;
    PageFlow& operator=(const PageFlow&) = delete;

    bool isActive() const { return _painter.isActive(); }
    QPainter& painter() { return _painter; }
    QPaintDevice* device() const { return _device; }
    qreal pt(qreal points) const { return points * _unitsPerPoint; }

    // The area inside the margins, less the room kept for a footer.
    qreal width() const { return _width; }
    qreal height() const { return _height; }
    // The whole height inside the margins.
    qreal pageHeight() const { return _pageHeight; }
    // Keeps room at the bottom of every page (for a footer) out of the content's height.
    void setFooterRoom(qreal units) { _height = _pageHeight - units; }
    // The cursor: how far down the page the content has come, and the room left below it.
    qreal y() const { return _y; }
    qreal remaining() const { return _height - _y; }
    void advance(qreal units) { _y += units; }
    int pageCount() const { return _pages; }

    // Draws laid-out text (all of its lines, or one) at origin.
    void drawText(const QTextLayout& layout, const QPointF& origin) { _log->draw(_painter, layout, origin); }
    void drawText(const QTextLayout& layout, const QTextLine& line, const QPointF& origin)
    {
        _log->draw(_painter, layout, line, origin);
    }

    // Starts the next page with the cursor at its top.
    void newPage();
    bool end() { return _painter.end(); }

private:
    QPagedPaintDevice* _device;
    PdfGlyphLog _ownLog;
    PdfGlyphLog* _log;
    QPainter _painter;
    qreal _unitsPerPoint = 1;
    qreal _width = 0;
    qreal _height = 0;
    qreal _pageHeight = 0;
    qreal _y = 0;
    int _pages = 1;
};

}
