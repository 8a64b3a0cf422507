#pragma once

#include "media/MediaFiles.h"
#include "telemetry/Telemetry.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tw {

// The ffmpeg the media files use: the one the program looks for (beside it, then on PATH), none, or
// a given program.
class FfmpegChoice {
public:
    FfmpegChoice() = default;
    static FfmpegChoice none() { return FfmpegChoice(media::MaybePath()); }
    static FfmpegChoice at(const QString& program) { return FfmpegChoice(media::MaybePath(program)); }
    // Unset when the program looks for it.
    const std::optional<media::MaybePath>& program() const { return _program; }

private:
    explicit FfmpegChoice(media::MaybePath program) : _program(std::move(program)) {}
    std::optional<media::MaybePath> _program;
};

// What the process-wide services start from. Each default is what the program itself uses.
struct ProcessServiceSettings {
    // The preferences' INI file; empty: the user's own (Preferences).
    QString preferenceFile{};
    // The maker's server; unset: the build's and the environment's address, empty: none.
    std::optional<QString> serverBase{};
    // Telemetry's limits for connecting and for a whole reply.
    std::chrono::milliseconds telemetryConnect = Telemetry::kConnectTimeout;
    std::chrono::milliseconds telemetryReply = Telemetry::kReplyTimeout;
    FfmpegChoice ffmpeg{};
    // Stands for the system's preferred languages, asked each time the language is worked out;
    // empty: the system's own.
    std::function<QStringList()> preferredLocales{};
};

// The services the whole program shares live as long as the process: the preference file, the
// server's address, telemetry, the media files with their answers and slots, the unlocked keys of
// encrypted backups and the interface language. The program starts them from its environment and
// files; tests set them through this one seam, putting every one back to a known state.
class ProcessServices {
public:
    // Uses `settings` and forgets what the services kept: telemetry switched on with no once-key
    // used, no media answer, no unlocked backup, no saved or run language, the French catalog as at
    // the start (a test that wants another catalog sets it after the reset). Posts, conversions and
    // decryptions under way finish on their own.
    static void reset(const ProcessServiceSettings& settings = {});
};

}
