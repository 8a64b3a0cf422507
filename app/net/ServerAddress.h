#pragma once

#include <QString>

#include <optional>

namespace tw {

// The maker's server: scheme and host without a trailing slash, or empty when nothing may be
// contacted. The build's default (TW_SERVER_BASE, empty unless a release build sets it) can be
// replaced by the environment variable TALLYWICK_SERVER_BASE. Only https addresses, or http to the
// loopback interface, are accepted; anything else reads as empty.
QString serverBase();
// The normalised form of a candidate address, or empty when it is not acceptable.
QString acceptedServerBase(const QString& candidate);
// "localhost" or an address of the loopback interface.
bool isLoopbackHost(const QString& host);

class ProcessServices;

// An address that serverBase() gives instead of the build's and environment's; only
// ProcessServices::reset sets it.
class ServerBaseOverride {
    friend class ProcessServices;
    static void set(std::optional<QString> base);
};

}
