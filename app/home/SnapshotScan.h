#pragma once

#include "device/DeviceScan.h"

#include <optional>

namespace tw {

class SnapshotSettings;

// The prepared scans of the screenshot mode: the demonstration device (ZQ_DEVICE, encrypting with
// ZQ_ENCRYPTS), else the problems "tool" and "pair" (ZQ_PROBLEM); none when the real scan runs.
std::optional<device::DeviceScan> snapshotScan(const SnapshotSettings& settings,
                                               const l10n::AppLocalizations& catalog = l10n::tr());

}
