#pragma once

#include "records/Records.h"

#include <QString>
#include <QStringList>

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

// The cells of one record under the category's columns: value words and media placeholders in the
// interface language, and "name (number)" for a contact, chat or number with a known name.
QStringList exportCells(const BackupResult& result, Category category, qint32 index);

// The labelled table of the selected records.
ExportTable exportTable(const BackupResult& result, const ExportSelection& selection);

// The name of every export of a view: the category's label, "_" and the view's title, with each run
// of white space, "/", "\" or ":" made a single "_".
QString exportName(Category category, const QString& title);

}
