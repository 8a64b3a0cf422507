/*
 * Hands out the application object, which is null before its construction too.
 */
#include "platform/UiContext.h"

#include <QCoreApplication>

namespace tw {

QObject* uiContext()
{
    return QCoreApplication::instance();
}

}
