#pragma once

#include "records/Records.h"
#include "formats/SqlValue.h"

#include <vector>

namespace tw {

class Manifest;

// The camera roll, newest first. Locating or opening the library may throw; a failing query gives
// an empty list.
std::vector<PhotoRecord> parsePhotos(Manifest& manifest);

// "lat, lon" with five decimals each, or empty when either is missing or -180 (no location).
QString photoGeo(const SqlValue& latitude, const SqlValue& longitude);
// "width×height", or empty when either is missing, 0 or an empty text.
QString photoDimensions(const SqlValue& width, const SqlValue& height);

}
