/*
 * Takes the first variable in a fixed order that is not empty, so one set to an empty string
 * counts as unset; the folder's existence is not checked.
 */
#include "platform/UserDataRoot.h"

#include <QDir>

namespace tw {

QString userDataRoot()
{
    for (const char* name : {"APPDATA", "USERPROFILE"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Users\\Public");
#else
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
#endif
}

}
