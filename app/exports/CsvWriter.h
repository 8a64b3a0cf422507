#pragma once

#include "exports/ExportTable.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace tw::exports {

// A cell that a spreadsheet would run as a formula (it begins with "=", "+", "-", "@", a tab or a
// carriage return) gets a leading apostrophe. A plain signed number or phone number such as
// "-12.5" or "+33 6 12 34 56 78" is left as it stands: after its sign it holds nothing but digits,
// blanks and ".,()", so it names no function or cell and holds no sum ("-2+3" is guarded).
QString neutralisedCell(const QString& cell);

// One field: the neutralised cell, inside double quotes with its quotes doubled when it holds a
// comma, a double quote, CR or LF, or begins or ends with a blank; bare otherwise.
QString csvField(const QString& cell);

// The file's bytes: the UTF-8 byte-order mark, then the label line and the rows, fields separated by
// ",", lines by CR LF, no line break after the last line.
QByteArray csvBytes(const ExportTable& table);
// The same bytes written to a device row by row, as the rows are made.
bool writeCsv(QIODevice& out, const ExportRows& rows);
bool writeCsv(QIODevice& out, const ExportTable& table);

// Writes the CSV to path through a temporary file that then replaces any file there, so a failed
// write leaves the old file whole. False with the reason on failure.
bool writeCsvFile(const QString& path, const ExportRows& rows, QString* error);
bool writeCsvFile(const QString& path, const ExportTable& table, QString* error);

}
