/*
 * Restarts the process-wide services from one settings object, handing each setting to the service
 * it belongs to; the unlocked backup keys take no setting and are simply reset.
 */
#include "services/ProcessServices.h"

#include "crypto/BackupCrypto.h"
#include "l10n/LocaleController.h"
#include "net/ServerAddress.h"
#include "platform/Preferences.h"

namespace tw {

void ProcessServices::reset(const ProcessServiceSettings& settings)
{
    Preferences::reset(settings.preferenceFile);
    ServerBaseOverride::set(settings.serverBase);
    Telemetry::reset(settings.telemetryConnect, settings.telemetryReply);
    media::MediaFiles::reset(settings.ffmpeg.program());
    BackupCrypto::reset();
    l10n::LocaleController::instance().reset(settings.preferredLocales);
}

}
