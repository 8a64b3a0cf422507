#pragma once

#include <QString>

namespace tw::media {

// The part files of cache entries being written, removed when the program ends before they are done.

// A new part file beside `target`, counted as being written.
QString newPart(const QString& target);

// Publishes a finished part file onto `target` (MediaCache::publish), or drops it when `ok` is
// false; true when a usable target is there after.
bool finishPart(const QString& part, const QString& target, bool ok);

// Removes the part files still being written.
void removeOpenParts();

}
