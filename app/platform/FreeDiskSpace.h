#pragma once

#include <QString>

#include <optional>

namespace tw::platform {

// Bytes of the drive holding `path` that the current user may still write; none when unknown.
std::optional<qint64> freeDiskBytes(const QString& path);

}
