/*
 * Asks Windows for the user's default locale name and falls back to "C" when that fails.
 */
#include "platform/SystemLocale.h"

#ifdef Q_OS_WIN

#include <windows.h>

namespace tw {

QString systemLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return QStringLiteral("C");
    return QString::fromWCharArray(name);
}

}

#endif
