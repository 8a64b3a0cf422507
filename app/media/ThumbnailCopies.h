#pragma once

namespace tw::media {

// The thumbnails (MediaFiles::thumbnail, MediaFiles::thumbnailPicture): JPEGs of at most 360 pixels
// in the media cache's thumbs folder, and their pictures fitted to a grid's tile.

// Forgets the answers given and the slots held or waited for.
void forgetThumbnails();

}
