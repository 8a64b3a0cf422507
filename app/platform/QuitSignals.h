#pragma once

#include <functional>

namespace tw::platform {

// Makes the signals a desktop session or a terminal sends to end a program (SIGTERM, SIGINT,
// SIGHUP; on Windows the console's close, logoff and shutdown events) run `quit` on the event loop
// of the thread that calls this, instead of ending the process at once. A second signal while
// `quit` runs ends the process the default way. Called once, at the start; a later call replaces
// `quit`.
void onQuitSignal(std::function<void()> quit);

}
