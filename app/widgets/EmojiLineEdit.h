#pragma once

class QLineEdit;

namespace tw {

// Draws the field's emoji sequences as the bubbles do (each one picture of the colour emoji font),
// whatever its text becomes. The field keeps its own editing; only its text's formats are set.
void keepEmojiWhole(QLineEdit* field);

}
