#pragma once

#include <QString>

namespace tw {

// The operating system's locale name as the platform spells it ("de_DE.UTF-8" on Linux, "de-DE" on
// Windows); "C" when none is set.
QString systemLocaleName();

}
