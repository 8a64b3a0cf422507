#pragma once

#include "device/DeviceScan.h"

#include <QString>

#include <optional>

namespace tw {

// What the home screen last saw of the devices, kept outside the screen: a screen built again for
// a new language starts from the last scan and the chosen device, not from "no iPhone". A problem's
// texts stay in the language of its scan until the next scan, which starts at once.
struct DeviceMemory {
    std::optional<device::DeviceScan> lastScan;
    std::optional<QString> selectedUdid;
};

}
