#pragma once

#include <QString>

class QIODevice;

namespace tw::exports {

class PdfUpdate;

// Gives the document an outline of one entry, titled `title`, leading to its first page, in an
// incremental update. Throws PdfUpdate::Failure when the catalog is not understood.
void addOutline(PdfUpdate& update, const QString& title);

// The same as an update of its own, appended to a finished PDF (classic cross-reference table, as
// the Qt writer makes it). The device is open for reading and writing; nothing before the end is
// changed. False with the reason when the file's structure is not understood.
bool addOutlineEntry(QIODevice& pdf, const QString& title, QString* error = nullptr);

}
