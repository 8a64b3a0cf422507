#pragma once

#include "report/PreparedBackup.h"
#include "report/ReportFilters.h"

#include <QString>

#include <optional>
#include <vector>

namespace tw::report {

class ReportModel;

// One attachment to export: its conversation's title, the message, and the index of the media map.
struct MediaExportItem {
    QString convoTitle;
    const MessageRow* row = nullptr;
    int media = -1;

    const MediaItem& item() const { return row->media()[media]; }
};

// The attachments of the open conversation, or with `all` of every listed one, in list and thread
// order: the messages the search keeps, each of their media maps that is in the backup and whose
// kind the kind filter names ("all" and "text" take every kind).
std::vector<MediaExportItem> mediaToExport(ReportModel& model, const ReportFilters& filters,
                                           const std::optional<QString>& openKey, bool all);

}
