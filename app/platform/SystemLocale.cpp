#include "platform/SystemLocale.h"

#ifndef Q_OS_WIN

#include <QtGlobal>

namespace tw {

QString systemLocaleName()
{
    // The same precedence the C library applies to the messages category.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

}

#endif
