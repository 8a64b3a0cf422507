/*
 * Opens a painter on a paged device, measures its page and moves the cursor on from page to page.
 */
#include "exports/PageFlow.h"

#include <QPagedPaintDevice>

namespace tw::exports {

PageFlow::PageFlow(QPagedPaintDevice& device, PdfGlyphLog* log)
    : _device(&device)
    , _log(log ? log : &_ownLog)
    , _painter(&device)
{
    // A point is 1/72 inch: at 1200 units to the inch, 12 points make 200 units.
    _unitsPerPoint = device.logicalDpiY() / 72.0;
    _width = device.width();
    _height = device.height();
    _pageHeight = _height;
}

void PageFlow::newPage()
{
    _device->newPage();
    _y = 0;
    ++_pages;
}

}
