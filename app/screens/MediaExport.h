#pragma once

#include "records/Records.h"

#include <memory>

namespace tw {

class ReportScreen;

namespace report {
struct MessageRow;
struct ThreadMediaMemory;
}

// Copies every attachment of the open conversation (or of all listed ones) into a new folder under
// one the user picks, one after the other, with readable names, the message's date as file time, a
// progress dialog with a stop button, and a summary in a snack bar. Nothing is converted.
void exportMedia(ReportScreen& screen, bool all);

// Copies one attachment to a file the user names.
void saveAttachment(ReportScreen& screen, const report::MessageRow& row, const MediaItem& media);

// Gives an explorer its media: thumbnails, opening and playing through the media files (what is
// known of the paths kept in `memory`, the run's), the save buttons and the media export; closing it
// stops the audio hand-off.
void attachReportMedia(ReportScreen& screen, std::shared_ptr<report::ThreadMediaMemory> memory);

}
