/*
 * Defines the logging categories declared in the header and gives log lines the type name of the
 * exception being handled.
 */
#include "platform/Log.h"
#include "errors/Failure.h"

namespace tw {

// The last argument is the lowest level enabled by default, so a qCWarning(lcPrefs) line prints
// nothing until a logging rule turns it on.
Q_LOGGING_CATEGORY(lcDevice, "tallywick.device", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcHome, "tallywick.home", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcParsers, "tallywick.parsers", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcMedia, "tallywick.media", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPhotos, "tallywick.photos", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcDesktop, "tallywick.desktop", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPrefs, "tallywick.prefs", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcReport, "tallywick.report", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcExports, "tallywick.exports", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcCrypto, "tallywick.crypto", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcJobs, "tallywick.jobs", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcAssistant, "tallywick.assistant", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcEvidence, "tallywick.evidence", QtCriticalMsg)

QString currentErrorType()
{
    // Only the type name is taken from the failure, so no message text leaves through here.
    return Failure::current().typeName;
}

}
