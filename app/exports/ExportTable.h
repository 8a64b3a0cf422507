#pragma once

#include "records/Records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tw::exports {

// What an export writes: the column labels and one line of cell texts per record.
struct ExportTable {
    QStringList labels;
    std::vector<QStringList> rows;
};

// The records an export takes, in the order they are shown: indices into the category's list of
// the backup result.
struct ExportSelection {
    Category category = Category::Sms;
    std::vector<qint32> records;
};

// The rows of an export made one at a time as they are read, so that an export of any length holds
// no copy of its cells. What `row` reads is kept alive by it, so it may be read on another thread.
struct ExportRows {
    QStringList labels;
    qsizetype count = 0;
    std::function<QStringList(qsizetype)> row;  // 0 to count - 1
};

// How a cell sets a number into the name before it: as written (the CSV, whose bytes are the
// record's), or as a bidi isolate when either holds a right-to-left script (a page that draws it).
enum class CellBidi { Plain, Isolated };

// The cells of one record under the category's columns: value words and media placeholders in the
// interface language, and "name (number)" for a contact, chat or number with a known name.
QStringList exportCells(const BackupResult& result, Category category, qint32 index,
                        CellBidi bidi = CellBidi::Plain);

// The translated column labels of a category.
QStringList exportLabels(Category category);

// The labelled table of the selected records.
ExportTable exportTable(const BackupResult& result, const ExportSelection& selection,
                        CellBidi bidi = CellBidi::Plain);

// The labelled rows of the selected records, made from the result when they are read.
ExportRows exportRows(std::shared_ptr<const BackupResult> result, ExportSelection selection,
                      CellBidi bidi = CellBidi::Plain);
// The rows of a table, which must outlive them.
ExportRows tableRows(const ExportTable& table);

// The name of every export of a view: the category's label, "_" and the view's title, with each run
// of white space, "/", "\" or ":" made a single "_".
QString exportName(Category category, const QString& title);

}
