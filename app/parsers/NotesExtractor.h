#pragma once

#include "services/Records.h"

#include <vector>

namespace tw {

class Manifest;

std::vector<NoteRecord> parseNotes(Manifest& manifest);

}
