#pragma once

#include "records/Records.h"
#include "formats/SqlValue.h"

#include <vector>

namespace tw {

class Manifest;

// The notes, last modified first. Locating or opening the database may throw; a failing query or
// row gives an empty list.
std::vector<NoteRecord> parseNotes(Manifest& manifest);

// The readable body of a note's stored data; empty unless the value is a blob.
QString extractBody(const SqlValue& data);

}
