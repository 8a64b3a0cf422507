/*
 * Fills in only the folder and the environment; the catalog and time-outs come from the member
 * initialisers.
 */
#include "device/DeviceLinkContext.h"

#include <QCoreApplication>

namespace tw::device {

DeviceLinkContext DeviceLinkContext::current()
{
    DeviceLinkContext context;
    context.appDir = QCoreApplication::applicationDirPath();
    context.environment = QProcessEnvironment::systemEnvironment();
    return context;
}

}
