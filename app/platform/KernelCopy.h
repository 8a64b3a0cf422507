#pragma once

#include <QtGlobal>

namespace tw::platform {

// Copies from `from` into `to`, both plain files open at offset 0, inside the kernel where the
// system can (no bytes through this process). Stops at the end of `from` or at the first call the
// system refuses, and gives the bytes copied: a caller goes on from there by reading and writing,
// which then meets the refusal itself and gives its reason.
qint64 copyInKernel(int from, int to);

}
