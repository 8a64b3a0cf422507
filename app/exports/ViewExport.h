#pragma once

#include "exports/ExportTable.h"

#include <QString>

namespace tw {

struct ReportScreenState;

namespace exports {

// What the exports of the explorer's current view take, at the moment they are asked for.
struct ViewExport {
    ExportSelection selection;
    ExportRows rows;  // made from the loaded backup as they are read
    QString name;     // the export name
    QString heading;  // the report PDF's title
};

// The records in view: the open conversation's rows that the search keeps, or the item list.
ExportSelection viewSelection(ReportScreenState& state);
ViewExport viewExport(ReportScreenState& state, const QString& deviceName);

}
}
