#pragma once

#include "exports/ExportTable.h"

#include <QString>

namespace tw {

struct ReportScreenState;

namespace exports {

// What the exports of the explorer's current view take, at the moment they are asked for.
struct ViewExport {
    ExportSelection selection;
    ExportRows rows;     // made from the loaded backup as they are read
    ExportRows pdfRows;  // the same, with the numbers set into names as bidi isolates
    QString name;     // the export name
    QString heading;  // the report PDF's title, the name in it an isolate when it needs one
};

// The records in view: the open conversation's rows that the search keeps, or the item list.
ExportSelection viewSelection(ReportScreenState& state);
ViewExport viewExport(ReportScreenState& state, const QString& deviceName);

}
}
