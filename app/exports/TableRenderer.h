#pragma once

#include "exports/PageFlow.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tw::exports {

class PdfFontTheme;

// How a table looks, sizes in points.
struct TableStyle {
    QFont body;    // cells: left and top aligned
    QFont header;  // labels: centred
    qreal padding = 5;
    qreal line = 1;
    QColor lineColour = Qt::black;
    // Fixed column widths in points, one entry of 0 taking the width left; empty: widths follow
    // the content.
    std::vector<qreal> widths{};
    qreal paddingY = -1;  // above and below the text; negative: `padding`
    Qt::Alignment headerAlignment = Qt::AlignHCenter;
    QColor headerBackground{};  // invalid: none
    // The background of a body cell (row, column); an invalid colour: none.
    std::function<QColor(qsizetype, int)> background{};
    int maxRowsPerPage = 0;  // 0: no limit
    // The columns whose cells are sentences of the interface's language (a reason written for the
    // reader): they run in the interface's direction, whatever name or word starts them. The other
    // cells run in the direction of their first strong character.
    std::vector<int> interfaceColumns{};
};

// The widths that a table's columns get in an area, in the units of the widths given: natural
// widths when they fit, spread over the whole area; otherwise the columns narrower than an even
// share keep their natural width and the others share the rest in proportion, none below its
// minimum.
std::vector<qreal> shareColumnWidths(const std::vector<qreal>& natural, const std::vector<qreal>& minimum,
                                     qreal available);

// Draws a table into a page flow from the cursor on: a header row that repeats at the top of every
// page the table continues on, cells that wrap within column widths that follow the content, rows
// kept whole on a page when they fit on one and split line by line when they are taller than a
// page, lines around and between all cells. Rows are read through `row` (0 to rowCount - 1), twice:
// once to measure, once to draw, so a table of any length needs no copy of its texts.
class TableRenderer {
public:
    using RowSource = std::function<QStringList(qsizetype)>;

    TableRenderer(PageFlow& flow, TableStyle style, const PdfFontTheme* theme);

    void draw(const QStringList& labels, qsizetype rowCount, const RowSource& row);

    // Replaces the move to the next page (for pages with their own heading and footer); it must
    // start the page, and may advance the cursor below a heading.
    void setPageBreak(std::function<void()> pageBreak) { _pageBreak = std::move(pageBreak); }

private:
    struct Cell;
    void measure(const QStringList& labels, qsizetype rowCount, const RowSource& row);
    std::vector<Cell> layOut(const QStringList& texts, bool header) const;
    void drawHeader();
    void drawRow(std::vector<Cell>& cells, qsizetype row);
    void closePage();
    void nextPage();
    void breakPage();
    qreal rowHeight(const std::vector<Cell>& cells) const;

    PageFlow& _flow;
    TableStyle _style;
    const PdfFontTheme* _theme;
    qreal _pad = 0;
    qreal _padY = 0;
    qreal _line = 0;
    std::function<void()> _pageBreak;
    int _rowsOnPage = 0;
    std::vector<qreal> _widths;
    QStringList _labels;
    qreal _tableTop = 0;
    qreal _headerHeight = 0;
};

// Text drawn at the cursor, wrapped over the width with `lineGap` points between lines; the cursor
// ends below its last line.
void drawParagraph(PageFlow& flow, const QString& text, const QFont& font, const QColor& colour, qreal lineGap = 0,
                   const PdfFontTheme* theme = nullptr);

// A level-0 heading drawn at the cursor, wrapped over the width, with room below it.
void drawHeading(PageFlow& flow, const QString& text, const QFont& font, const PdfFontTheme* theme = nullptr);

}
