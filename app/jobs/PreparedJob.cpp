/*
 * Reports its percentage once, or nothing when it isn't above zero.
 */
#include "jobs/PreparedJob.h"

namespace tw {

void PreparedJob::start()
{
    if (_percent > 0)
        emit progress(_percent);
}

}
