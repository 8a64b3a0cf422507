#pragma once

#include <QString>

namespace tw {

// The pages of the home screen.
enum class Page { Backup, Library, Settings };

// "backup", "library" or "settings".
QString pageName(Page page);

}
