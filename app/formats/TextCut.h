#pragma once

#include <QString>
#include <QStringView>

namespace tw {

// Most UTF-16 units of a text that previews and bubbles lay out; the record keeps the whole text.
inline constexpr qsizetype kShownTextUnits = 20'000;

// Most UTF-16 units of a text that a list shows in a line or two (conversation previews, item cards).
inline constexpr qsizetype kPreviewTextUnits = 1'000;

// Most UTF-16 units of a one-line text read from the phone's databases (a name, a title, an address,
// a label) that a record copies into others or the window lays out; its own record keeps it whole.
inline constexpr qsizetype kLineTextUnits = 256;

// Most UTF-16 units kept of a text read from a backup's property lists for display (device name,
// product, version); the files are the phone's own, but nothing stops them being huge.
inline constexpr qsizetype kDeviceTextUnits = 256;

// The text itself when it has at most `maxUnits` UTF-16 units; otherwise its longest prefix that
// ends on a grapheme boundary and leaves room for "…" within `maxUnits`, followed by "…". Looks at
// no more of the text than it keeps.
QString cutAtGrapheme(QStringView text, qsizetype maxUnits);

}
