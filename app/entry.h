#pragma once

class QWidget;

namespace tw {

// Runs the start-up sequence and mounts the application root into the host's window.
// Returns 0 when the window should be shown and the event loop run.
int startApplication(QWidget* window);

}
