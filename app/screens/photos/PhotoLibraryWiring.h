#pragma once

namespace tw {

class ReportScreen;

// Gives an explorer its photo library: the page for the photos category, kept while the category
// stays shown, with its exports.
void connectPhotoLibrary(ReportScreen& screen);

}
