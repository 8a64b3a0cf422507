#pragma once

#include <QString>

namespace tw {

// The folder that per-user application data goes under: APPDATA when set, else USERPROFILE, else the
// system's shared fallback (C:\Users\Public on Windows; XDG_DATA_HOME or ~/.local/share here).
QString userDataRoot();

}
