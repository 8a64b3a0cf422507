/*
 * Draws a table over as many pages as it needs, after settling the column widths for the whole of
 * it. draw() measures the columns, then lays out and draws one row at a time; drawRow splits a
 * tall row between pages and calls breakPage, which rules off the old page and repeats the header.
 * The PageFlow holds the position, while _tableTop and _rowsOnPage describe the part of the table
 * on the current page. drawParagraph and drawHeading put plain text on the same flow.
 */
#include "exports/TableRenderer.h"

#include "exports/PdfFontTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <numeric>

namespace tw::exports {

namespace {

// Texts longer than this are wider than any page; they are not measured further.
constexpr qsizetype kMeasuredChars = 400;

// The width of the longest line, cut off at `cap`. Lines are split at '\n' because layOut breaks
// them there too.
qreal naturalWidth(const QFontMetricsF& metrics, const QString& text, qreal cap)
{
    qreal widest = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.size() > kMeasuredChars)
            return cap;
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        if (widest >= cap)
            return cap;
    }
    return widest;
}

// A cell or paragraph runs in the direction of its first strong character outside isolates (left to
// right without one), whatever the interface's direction; its lines start on that side.
Qt::LayoutDirection paragraphDirection(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

qreal widestWord(const QFontMetricsF& metrics, const QString& text)
{
    qreal widest = 0;
    for (QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word.toString()));
    return widest;
}

}

// Divides `available` among the columns. When everything fits, the widths are scaled up to fill
// it: 50 and 100 in 300 give 100 and 200. Otherwise narrow columns keep their natural width, the
// others share the rest in proportion, and the minimums are applied last. `minimum` needs an entry
// for each one in `natural`.
std::vector<qreal> shareColumnWidths(const std::vector<qreal>& natural, const std::vector<qreal>& minimum,
                                     qreal available)
{
    const size_t n = natural.size();
    std::vector<qreal> widths(n, 0);
    if (n == 0)
        return widths;
    const qreal total = std::accumulate(natural.begin(), natural.end(), qreal(0));
    if (total <= available) {
        const qreal scale = total > 0 ? available / total : 0;
        for (size_t j = 0; j < n; ++j)
            widths[j] = total > 0 ? natural[j] * scale : available / qreal(n);
        return widths;
    }
    std::vector<bool> fixed(n, false);
    qreal left = available;
    size_t open = n;
    // Each fixed column can leave more for the others, so the even share is worked out again until
    // no further column fits in it. Natural widths 30, 100 and 200 in 210: the share is 70 and
    // fixes the 30, then 180 / 2 = 90 fixes none, and the 180 is divided 1 : 2 into 60 and 120.
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const qreal share = left / qreal(open);
        for (size_t j = 0; j < n; ++j)
            if (!fixed[j] && natural[j] <= share) {
                fixed[j] = true;
                widths[j] = natural[j];
                left -= natural[j];
                --open;
                changed = true;
            }
    }
    qreal openNatural = 0;
    for (size_t j = 0; j < n; ++j)
        if (!fixed[j])
            openNatural += natural[j];
    for (size_t j = 0; j < n; ++j)
        if (!fixed[j])
            widths[j] = openNatural > 0 ? left * natural[j] / openNatural : 0;
    // Raise columns below their minimum, taking the room from those above theirs.
    qreal deficit = 0;
    qreal spare = 0;
    for (size_t j = 0; j < n; ++j) {
        // Capped at an even share, so that the minimums together do not exceed the available
        // width.
        const qreal low = std::min(minimum[j], available / qreal(n));
        if (widths[j] < low) {
            deficit += low - widths[j];
            widths[j] = low;
        } else {
            spare += widths[j] - low;
        }
    }
    if (deficit > 0 && spare > 0) {
        // Each column above its minimum gives up the same fraction of its excess. With widths 30,
        // 60, 120 and minimums 20, 70, 50 the deficit is 10 and the spare 80, so keep is 0.875 and
        // the widths become 28.75, 70 and 111.25, still 210 in all.
        const qreal keep = std::max(qreal(0), 1 - deficit / spare);
        for (size_t j = 0; j < n; ++j) {
            const qreal low = std::min(minimum[j], available / qreal(n));
            if (widths[j] > low)
                widths[j] = low + (widths[j] - low) * keep;
        }
    }
    return widths;
}

// `next` carries over from page to page, so a row split by a break goes on where it stopped.
struct TableRenderer::Cell {
    std::unique_ptr<QTextLayout> layout;
    int next = 0;  // the first line not drawn yet
};

TableRenderer::TableRenderer(PageFlow& flow, TableStyle style, const PdfFontTheme* theme)
    : _flow(flow)
    , _style(std::move(style))
    , _theme(theme)
{
    _pad = _flow.pt(_style.padding);
    _padY = _flow.pt(_style.paddingY < 0 ? _style.padding : _style.paddingY);
    _line = _flow.pt(_style.line);
}

void TableRenderer::measure(const QStringList& labels, qsizetype rowCount, const RowSource& row)
{
    const qsizetype n = labels.size();
    // Widths set in the style, in points, are used without measuring any text. A column with no
    // positive width, or beyond the end of the list, takes all that the fixed ones leave,
    // undivided, so a table meant to fit the page has at most one such column.
    if (!_style.widths.empty()) {
        qreal fixed = 0;
        for (qreal w : _style.widths)
            fixed += w > 0 ? _flow.pt(w) : 0;
        // Rules are centred on the column edges, so the table is one line's width wider than its
        // columns together.
        const qreal rest = std::max(qreal(0), _flow.width() - _line - fixed);
        _widths.clear();
        for (qsizetype j = 0; j < n; ++j) {
            const qreal w = j < qsizetype(_style.widths.size()) ? _style.widths[size_t(j)] : 0;
            _widths.push_back(w > 0 ? _flow.pt(w) : rest);
        }
        return;
    }
    const qreal cap = _flow.width();
    const QFontMetricsF body(_style.body, _flow.device());
    const QFontMetricsF header(_style.header, _flow.device());
    std::vector<qreal> natural(size_t(n), 0);
    std::vector<qreal> minimum(size_t(n), 0);
    for (qsizetype j = 0; j < n; ++j) {
        const QString label = pdfText(_theme, labels[j]);
        natural[size_t(j)] = naturalWidth(header, label, cap);
        minimum[size_t(j)] = std::max(widestWord(header, label), _flow.pt(24));
    }
    for (qsizetype i = 0; i < rowCount; ++i) {
        // Each row is asked for here and again in draw(), so the source has to give the same cells
        // both times.
        const QStringList cells = row(i);
        for (qsizetype j = 0; j < n && j < cells.size(); ++j) {
            qreal& w = natural[size_t(j)];
            if (w < cap)
                w = std::max(w, naturalWidth(body, pdfText(_theme, cells[j]), cap));
        }
    }
    // The layout rounds advances to 1/64 unit; a point of slack keeps a text that was measured to
    // fit on one line.
    const qreal extra = 2 * _pad + _line + _flow.pt(1);
    for (qsizetype j = 0; j < n; ++j) {
        natural[size_t(j)] += extra;
        minimum[size_t(j)] += extra;
    }
    _widths = shareColumnWidths(natural, minimum, _flow.width() - _line);
}

// Lays out one cell per column: a missing text gives an empty cell, and texts beyond the last
// column are dropped. Needs _widths, so measure() comes first.
std::vector<TableRenderer::Cell> TableRenderer::layOut(const QStringList& texts, bool header) const
{
    std::vector<Cell> cells(_widths.size());
    QTextOption option(header ? _style.headerAlignment : Qt::AlignLeft);
    // A label's word is never broken: in a narrow fixed column it runs into the padding instead.
    option.setWrapMode(header ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFont& font = header ? _style.header : _style.body;
    for (size_t j = 0; j < cells.size(); ++j) {
        QString text = j < size_t(texts.size()) ? pdfText(_theme, texts[qsizetype(j)]) : QString();
        // QTextLayout breaks a line at a line separator, not at '\n'; the swap is one character
        // for one, so positions in the text stay the same.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(text, font, _flow.device());
        layout->setFormats(pdfEmojiFormats(_theme, text, font));
        const bool sentence = !header && std::find(_style.interfaceColumns.begin(), _style.interfaceColumns.end(),
                                                   int(j)) != _style.interfaceColumns.end();
        option.setTextDirection(sentence ? QGuiApplication::layoutDirection() : paragraphDirection(text));
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const qreal inner = std::max(qreal(1), _widths[j] - 2 * _pad - _line);
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(inner);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        cells[j].layout = std::move(layout);
    }
    return cells;
}

qreal TableRenderer::rowHeight(const std::vector<Cell>& cells) const
{
    qreal h = 0;
    for (const Cell& c : cells)
        h = std::max(h, c.layout->boundingRect().height());
    return h + 2 * _padY;
}

// Draws the vertical rules from the top of the table's part on this page down to the current
// position. It comes after the rows, whose height is known only then and whose fills would cover
// the rules.
void TableRenderer::closePage()
{
    QPainter& p = _flow.painter();
    p.setPen(QPen(_style.lineColour, _line, Qt::SolidLine, Qt::FlatCap));
    qreal x = _line / 2;
    p.drawLine(QPointF(x, _tableTop), QPointF(x, _flow.y()));
    for (qreal w : _widths) {
        x += w;
        p.drawLine(QPointF(x, _tableTop), QPointF(x, _flow.y()));
    }
}

void TableRenderer::drawHeader()
{
    std::vector<Cell> cells = layOut(_labels, true);
    _tableTop = _flow.y();
    QPainter& p = _flow.painter();
    p.setPen(QPen(_style.lineColour, _line, Qt::SolidLine, Qt::FlatCap));
    const qreal top = _tableTop + _line / 2;
    p.drawLine(QPointF(0, top), QPointF(std::accumulate(_widths.begin(), _widths.end(), _line), top));
    _flow.advance(_line / 2);
    drawRow(cells, -1);
    // The header's fill covers half the top line.
    p.setPen(QPen(_style.lineColour, _line, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0, top), QPointF(std::accumulate(_widths.begin(), _widths.end(), _line), top));
}

// A _pageBreak callback replaces newPage(), so it has to start the page itself.
void TableRenderer::nextPage()
{
    if (_pageBreak)
        _pageBreak();
    else
        _flow.newPage();
    _rowsOnPage = 0;
}

void TableRenderer::breakPage()
{
    closePage();
    nextPage();
    drawHeader();
}

// Draws a row, over several pages if need be; a negative `row` means the header, which is not
// counted. Each pass of the loop picks the lines of every cell that fit, paints fills, text and
// bottom rule for that part, then breaks the page if lines are left.
void TableRenderer::drawRow(std::vector<Cell>& cells, qsizetype row)
{
    QPainter& p = _flow.painter();
    const bool isHeader = row < 0;
    if (!isHeader) {
        const qreal full = rowHeight(cells);
        const bool pageFull = _style.maxRowsPerPage > 0 && _rowsOnPage >= _style.maxRowsPerPage;
        // A row that fits on a page of its own starts one rather than being split.
        if (pageFull || (full > _flow.remaining() && full <= _flow.height() - _headerHeight))
            breakPage();
    }
    std::vector<int> lastOf(cells.size(), 0);
    for (;;) {
        const qreal room = _flow.remaining() - 2 * _padY;
        // True right under the header. There the first line left in a cell is taken even if it is
        // too tall, so that a pass on a new page makes progress and the loop can end.
        const bool freshPage = _flow.y() <= _tableTop + _headerHeight + _line;
        qreal used = 0;
        bool done = true;
        bool drew = false;
        for (size_t j = 0; j < cells.size(); ++j) {
            Cell& c = cells[j];
            QTextLayout& layout = *c.layout;
            lastOf[j] = c.next;
            if (c.next >= layout.lineCount())
                continue;
            const qreal start = layout.lineAt(c.next).y();
            int last = c.next;
            while (last < layout.lineCount()) {
                const QTextLine line = layout.lineAt(last);
                // Measured from the first undrawn line, because a line's y counts from the top of
                // the whole cell.
                if (line.y() + line.height() - start > room && !(freshPage && last == c.next))
                    break;
                ++last;
            }
            if (last > c.next) {
                drew = true;
                const QTextLine end = layout.lineAt(last - 1);
                used = std::max(used, end.y() + end.height() - start);
            }
            lastOf[j] = last;
            done = done && last == layout.lineCount();
        }
        // Text is left but no cell has room for a line: go on to the next page without painting an
        // empty strip.
        if (!drew && !done) {
            breakPage();
            continue;
        }
        // The last part is as high as its tallest cell; a part that goes on overleaf fills the
        // page to the bottom.
        const qreal height = done ? used + 2 * _padY : _flow.remaining();
        qreal x = _line / 2;
        for (size_t j = 0; j < cells.size(); ++j) {
            const QColor fill = isHeader ? _style.headerBackground
                                         : (_style.background ? _style.background(row, int(j)) : QColor());
            if (fill.isValid())
                p.fillRect(QRectF(x, _flow.y(), _widths[j], height), fill);
            x += _widths[j];
        }
        p.setPen(Qt::black);
        x = _line / 2;
        for (size_t j = 0; j < cells.size(); ++j) {
            Cell& c = cells[j];
            if (lastOf[j] > c.next) {
                const qreal start = c.layout->lineAt(c.next).y();
                // Taking off `start` brings the first undrawn line to the top of the cell: with
                // that line at 36 in the layout, the flow at 50 and a padding of 5, the origin is
                // 19 and the line lands at 55.
                const QPointF origin(x + _pad, _flow.y() + _padY - start);
                for (int k = c.next; k < lastOf[j]; ++k)
                    _flow.drawText(*c.layout, c.layout->lineAt(k), origin);
                c.next = lastOf[j];
            }
            x += _widths[j];
        }
        _flow.advance(height);
        p.setPen(QPen(_style.lineColour, _line, Qt::SolidLine, Qt::FlatCap));
        // Half a line up, so that the rule ends at the new position and the next row's fill does
        // not cover it.
        const qreal y = _flow.y() - _line / 2;
        p.drawLine(QPointF(0, y), QPointF(std::accumulate(_widths.begin(), _widths.end(), _line), y));
        if (done) {
            if (!isHeader)
                ++_rowsOnPage;
            return;
        }
        breakPage();
    }
}

void TableRenderer::draw(const QStringList& labels, qsizetype rowCount, const RowSource& row)
{
    _labels = labels;
    measure(labels, rowCount, row);
    _headerHeight = rowHeight(layOut(_labels, true)) + _line;
    // The header and at least one line of a row go together.
    if (_flow.remaining() < _headerHeight + QFontMetricsF(_style.body, _flow.device()).lineSpacing() + 2 * _padY)
        nextPage();
    _rowsOnPage = 0;
    drawHeader();
    for (qsizetype i = 0; i < rowCount; ++i) {
        std::vector<Cell> cells = layOut(row(i), false);
        drawRow(cells, i);
    }
    closePage();
}

// Draws a wrapped paragraph at the flow's position and moves past it. Unlike layOut, it does not
// run the text through pdfText, so callers do that before.
void drawParagraph(PageFlow& flow, const QString& text, const QFont& font, const QColor& colour, qreal lineGap,
                   const PdfFontTheme* theme)
{
    QTextLayout layout(text, font, flow.device());
    layout.setFormats(pdfEmojiFormats(theme, text, font));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(paragraphDirection(text));
    layout.setTextOption(option);
    const qreal gap = flow.pt(lineGap);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(flow.width());
        line.setPosition(QPointF(0, y));
        y += line.height() + gap;
    }
    layout.endLayout();
    flow.painter().setPen(colour);
    flow.drawText(layout, QPointF(0, flow.y()));
    // `y` counts a gap after the last line too: three lines of 12 with a gap of 2 reach 42, and
    // the flow moves 40.
    flow.advance(layout.lineCount() > 0 ? y - gap : 0);
}

void drawHeading(PageFlow& flow, const QString& text, const QFont& font, const PdfFontTheme* theme)
{
    drawParagraph(flow, text, font, Qt::black, 0, theme);
    flow.advance(flow.pt(10));
}

}
