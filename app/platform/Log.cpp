#include "platform/Log.h"
#include "errors/Failure.h"

namespace tw {

Q_LOGGING_CATEGORY(lcDevice, "tallywick.device", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcHome, "tallywick.home", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcParsers, "tallywick.parsers", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcMedia, "tallywick.media", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPhotos, "tallywick.photos", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcDesktop, "tallywick.desktop", QtCriticalMsg)

QString currentErrorType()
{
    return Failure::current().typeName;
}

}
