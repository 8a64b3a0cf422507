#pragma once

#include <optional>

namespace tw {

class ReportScreen;

// Gives an explorer its photo library: the page for the photos category, kept while the category
// stays shown, with its exports. A new page starts on `view` (the screenshot run's ZQ_VIEW) when given.
void attachPhotoLibrary(ReportScreen& screen, std::optional<int> view = std::nullopt);

}
