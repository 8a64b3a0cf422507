/*
 * Writes tables as CSV, with each label and cell passing through appendField, which guards against
 * formulas first and decides on quotes second. The row-based writeCsv produces the text; the table
 * overloads wrap their table as rows and hand over to it, so all ways of writing give the same
 * bytes.
 */
#include "exports/CsvWriter.h"

#include "platform/ReplacingFile.h"

#include <QBuffer>

namespace tw::exports {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool startsFormula(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
           || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// A number or phone number after its sign: digits in groups parted by blanks, ".", "," or
// parentheses. Any other sign or operator after the first ("-2+3", "+1-1", "-1/2") is a sum a
// spreadsheet would work out.
bool isSignedNumber(const QString& cell)
{
    // front() needs a non-empty cell, which neutralisedCell checks before calling.
    if (cell.front() != QLatin1Char('+') && cell.front() != QLatin1Char('-'))
        return false;
    bool digit = false;
    for (qsizetype i = 1; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (!QStringView(u" .,()").contains(c))
            return false;
    }
    // A lone "-" or "+()" passes the loop without a digit, so it is no number and gets the
    // apostrophe.
    return digit;
}

void appendField(QString& out, const QString& raw)
{
    // Quoting is judged on the guarded text: a cell that began with a tab now begins with an
    // apostrophe, so that tab alone no longer calls for quotes.
    const QString cell = neutralisedCell(raw);
    bool quote = !cell.isEmpty() && (isBlank(cell.front()) || isBlank(cell.back()));
    for (qsizetype i = 0; !quote && i < cell.size(); ++i) {
        const QChar c = cell[i];
        quote = c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    }
    if (!quote) {
        out += cell;
        return;
    }
    out += QLatin1Char('"');
    // The cell a "b", c is written as "a ""b"", c".
    for (QChar c : cell) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

void appendLine(QString& out, const QStringList& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        appendField(out, cells[i]);
    }
}

}

QString neutralisedCell(const QString& cell)
{
    // The order matters, as both later tests read the first character. "=A1" becomes "'=A1", while
    // "-12.5" is returned unchanged.
    if (cell.isEmpty() || !startsFormula(cell.front()) || isSignedNumber(cell))
        return cell;
    return QLatin1Char('\'') + cell;
}

QString csvField(const QString& cell)
{
    QString out;
    appendField(out, cell);
    return out;
}

bool writeCsv(QIODevice& out, const ExportRows& rows)
{
    // Text is gathered to about 65536 UTF-16 units before it is encoded, so memory does not grow
    // with the number of rows. The size is checked after a whole row, so no character is split
    // between two conversions.
    constexpr qsizetype kChunk = 1 << 16;
    QString text;
    text.reserve(kChunk + 4096);
    text += QChar(0xFEFF);
    appendLine(text, rows.labels);
    for (qsizetype i = 0; i < rows.count; ++i) {
        // The line break goes before each row, which leaves none after the last.
        text += QLatin1String("\r\n");
        appendLine(text, rows.row(i));
        if (text.size() >= kChunk) {
            const QByteArray bytes = text.toUtf8();
            // A partial write counts as a failure too.
            if (out.write(bytes) != bytes.size())
                return false;
            text.resize(0);  // keeps the buffer, unlike clear()
        }
    }
    // What remains since the last full chunk; for a small table this is the whole output.
    const QByteArray bytes = text.toUtf8();
    return out.write(bytes) == bytes.size();
}

bool writeCsv(QIODevice& out, const ExportTable& table)
{
    return writeCsv(out, tableRows(table));
}

QByteArray csvBytes(const ExportTable& table)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeCsv(buffer, table);
    return bytes;
}

bool writeCsvFile(const QString& path, const ExportRows& rows, QString* error)
{
    ReplacingFile file(path);
    if (!file.open(error))
        return false;
    // A failed write is seen by commit, which keeps the earlier file and gives the system's reason.
    writeCsv(file.device(), rows);
    return file.commit(error);
}

bool writeCsvFile(const QString& path, const ExportTable& table, QString* error)
{
    return writeCsvFile(path, tableRows(table), error);
}

}
