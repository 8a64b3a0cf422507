#pragma once

#include <QString>

class QIODevice;

namespace tw::exports {

// Appends an incremental update to a finished PDF (classic cross-reference table, as the Qt
// writer makes it) that gives the document an outline of one entry, titled `title`, leading to
// its first page. The device is open for reading and writing; nothing before the end is changed.
// False with the reason when the file's structure is not understood.
bool addOutlineEntry(QIODevice& pdf, const QString& title, QString* error = nullptr);

}
