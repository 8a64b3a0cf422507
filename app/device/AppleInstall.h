#pragma once

#include <QProcessEnvironment>

namespace tw::device {

// How the install of Apple's Apple Devices app ended.
enum class AppleInstall {
    installed, // the package manager installed it
    store,     // it did not, but the Microsoft Store is present
    itunes,    // neither: the user is sent to the iTunes download
};

// Installs the app through winget, else probes for the Store through reg; both are looked up in
// the PATH of `environment`. Never throws.
AppleInstall installAppleDevices(const QProcessEnvironment& environment);

}
