#pragma once

#include "errors/Failure.h"

class QWidget;

namespace tw {

// How a caught failure reaches the person: its text on the snack bar of the surface that holds
// `widget` (nothing shows when the surface has none). The failure has been logged already
// (Failure::caught).
void showFailure(const QWidget* widget, const Failure& failure);

// A setting that could not be written: it holds for this run only. Preferences::write has logged it.
Failure preferenceNotSaved();

}
