#pragma once

#include <QString>

#include <functional>

namespace tw {

class ThreadCapture;

// The screenshot mode's image of the open conversation: the thread pane as PNG at the path. `done`
// tells whether it is written; it is not when no thread is shown or the file cannot be written.
void writeThreadShot(ThreadCapture& capture, const QString& path,
                     std::function<void(bool written, const QString& error)> done);

}
