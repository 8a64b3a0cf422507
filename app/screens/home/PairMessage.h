#pragma once

#include "device/Pairing.h"

#include <QString>

namespace tw {

// The snack bar text after a pairing attempt.
QString pairMessage(const device::PairResult& result);

// Apple's iTunes download page for 64-bit Windows, offered when the Store is missing.
QString itunesDownloadUrl();
// The Microsoft Store page of Apple Devices.
QString appleDevicesStoreUrl();

}
