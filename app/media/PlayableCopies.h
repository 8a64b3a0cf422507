#pragma once

namespace tw::media {

// The copies for the system's player (MediaFiles::playable): MP3, M4A and WAV as they are, others
// as AAC made by ffmpeg, else with their own extension.

// Forgets the answers given.
void forgetPlayableCopies();

}
