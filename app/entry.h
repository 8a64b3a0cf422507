#pragma once

#include "AppNavigator.h"

class QWidget;

namespace tw {

// Runs the start-up sequence in its fixed order and mounts the application root into the host's
// window (as its central widget when it is a main window). Returns 0 when the window should be shown
// and the event loop run.
// home builds the home screen (the placeholder page when empty).
int startApplication(QWidget* window, AppNavigator::HomeFactory home = {});

// Removes the folder of decrypted copies left by an earlier run; never fails.
void purgeDecryptedCopies();

}
