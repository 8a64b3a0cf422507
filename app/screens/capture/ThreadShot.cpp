/*
 * Renders the pane through the given `ThreadCapture` and writes the PNG to the path; `done` runs
 * later, from the event loop, with the error text of whichever step failed.
 */
#include "screens/capture/ThreadShot.h"

#include "platform/ReplacingFile.h"
#include "screens/capture/ThreadCapture.h"

namespace tw {

void writeThreadShot(ThreadCapture& capture, const QString& path,
                     std::function<void(bool written, const QString& error)> done)
{
    capture.threadPng([path, done = std::move(done)](std::optional<QByteArray> png) {
        if (!png) {
            done(false, QStringLiteral("no conversation is shown"));
            return;
        }
        QString error;
        const bool written = replaceFile(path, *png, &error);
        done(written, error);
    });
}

}
