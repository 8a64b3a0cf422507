/*
 * Gives each page its fixed text name; Backup and any value outside the enum give "backup".
 */
#include "home/HomePage.h"

namespace tw {

QString pageName(Page page)
{
    switch (page) {
    case Page::Library:
        return QStringLiteral("library");
    case Page::Settings:
        return QStringLiteral("settings");
    case Page::Backup:
        break;
    }
    return QStringLiteral("backup");
}

}
