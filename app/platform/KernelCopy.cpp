/*
 * Copies with copy_file_range on Linux, in steps of up to 1 GiB; elsewhere it copies nothing and
 * returns 0.
 */
#include "platform/KernelCopy.h"

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <unistd.h>
#endif

namespace tw::platform {

qint64 copyInKernel(int from, int to)
{
    qint64 copied = 0;
#if defined(Q_OS_LINUX)
    constexpr size_t kStep = size_t(1) << 30;
    // Explicit offsets leave both descriptors' positions unmoved, so a caller must seek before
    // going on.
    loff_t in = 0;
    loff_t out = 0;
    while (true) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, kStep, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        copied += n;
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
    return copied;
}

}
