#pragma once

#include "platform/ParallelParts.h"

#include <QThreadPool>

namespace tw::media {

// The threads the media files run their work on, each pool kept for the life of the process.

// Display and large copies, and copies with an extension.
QThreadPool& workers();
// Thumbnails decoded and scaled in the process.
QThreadPool& thumbnailWorkers();
// Writes the copies of pictures handed over already, one at a time, apart from the decodes.
QThreadPool& copyWriters();
// Whole decodes of HEIF pictures, one at a time: a 48-megapixel one holds a few hundred megabytes
// for seconds. They run apart from the thumbnail threads, so that the pictures queued behind a
// slow one (other thumbnails, the files' own thumbnail images) do not wait for it.
QThreadPool& wholeDecodes();

// Order on the thumbnail threads: pictures to show before the rest.
constexpr int kShowPriority = 1;

// Clears the work queued on every pool and waits for the work running.
void waitForLanes();

// The niceness of `pool`'s work, and a thread set to it (0: as the window's thread).
int niceOf(const QThreadPool& pool);
void giveWay(int nice);

// `job` to run on `pool`, at the pool's niceness while the machine has a free core; the thread is
// back at its own when the job ends, so an idle thread never keeps what a quieter moment gave it.
template <class F>
auto inLane(QThreadPool& pool, F job)
{
    return [nice = niceOf(pool), job = std::move(job)]() mutable {
        giveWay(aCoreIsFree() ? nice : 0);
        struct Back {
            ~Back() { giveWay(0); }
        } back;
        return job();
    };
}

}
