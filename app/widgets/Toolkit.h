#pragma once

namespace tw {

// Sets up the widget toolkit as the program starts with it: the Fusion style, the body font with
// its emoji fallback, and the icon font.
void bindToolkit();

}
