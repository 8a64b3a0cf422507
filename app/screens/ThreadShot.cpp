/*
 * Saves the thread's image to a file and ends the run with code 1 if there is no image or the
 * write reports an error.
 */
#include "screens/ThreadShot.h"

#include "SnapshotMode.h"
#include "platform/FileReplace.h"
#include "screens/ThreadCapture.h"

#include <cstdio>

namespace tw {

void writeThreadShot(ThreadCapture& capture, const QString& path)
{
    // The path is captured by copy, so the callback does not depend on the caller's string.
    capture.threadPng([path](std::optional<QByteArray> png) {
        QString error;
        if (!png)
            error = QStringLiteral("no conversation is shown; %1 is not written").arg(path);
        else
            replaceFile(path, *png, &error);
        // Success is judged by the error text alone, and leaves the run going.
        if (error.isEmpty())
            return;
        std::fprintf(stderr, "Tallywick: conversation image: %s\n", qPrintable(error));
        SnapshotMode::finish(1);
    });
}

}
