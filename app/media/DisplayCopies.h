#pragma once

namespace tw::media {

// The display and large copies (MediaFiles::displayable, MediaFiles::large): the file itself when
// the window draws it, else a JPEG of at most their size in the media cache.

// Forgets the answers given.
void forgetDisplayCopies();

}
