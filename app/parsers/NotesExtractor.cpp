#include "parsers/NotesExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<NoteRecord> parseNotes(Manifest& manifest)
{
    return {};
}

}
