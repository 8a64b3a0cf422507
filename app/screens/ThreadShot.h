#pragma once

#include <QString>

namespace tw {

class ThreadCapture;

// The screenshot mode's image of the open conversation: the thread pane as PNG at the path. When no
// thread is shown or the file cannot be written, says so on stderr and ends the run with code 1.
void writeThreadShot(ThreadCapture& capture, const QString& path);

}
