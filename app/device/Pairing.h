#pragma once

#include "device/DeviceLinkContext.h"

#include <QString>

namespace tw::device {

struct PairResult {
    bool ok = false;
    // The tool's standard output followed by its standard error, trimmed.
    QString output;
};

// Pairs the device with this computer. Throws ToolError and ToolStartError.
PairResult pairDevice(const DeviceLinkContext& context, const QString& udid);

// What a refused pairing asks of the user, read from the tool's output.
enum class PairHint {
    Trust,  // accept the trust dialog on the phone
    Unlock, // unlock the phone (a passcode is set)
    Other,
};

PairHint pairHint(const QString& output);

}
