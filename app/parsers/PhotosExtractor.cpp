#include "parsers/PhotosExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<PhotoRecord> parsePhotos(Manifest& manifest)
{
    return {};
}

}
