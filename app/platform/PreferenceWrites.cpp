#include "platform/PreferenceWrites.h"

#include <QCoreApplication>
#include <QThread>

namespace tw {

PreferenceWrites& PreferenceWrites::instance()
{
    // Lives on the program's main thread, whichever thread writes first; it is never deleted, as
    // writes may come until the very end.
    static PreferenceWrites* writes = [] {
        auto* w = new PreferenceWrites;
        if (QCoreApplication* app = QCoreApplication::instance())
            w->moveToThread(app->thread());
        return w;
    }();
    return *writes;
}

}
