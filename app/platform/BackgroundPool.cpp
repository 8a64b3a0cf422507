#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace tw::platform {

namespace {

Q_GLOBAL_STATIC(QThreadPool, pool)

}

QThreadPool& backgroundPool()
{
    static QThreadPool* const made = [] {
        QThreadPool* p = pool();
        p->setMaxThreadCount(QThread::idealThreadCount());
        // As the global pool is waited for when the application object goes: jobs end while it lives.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { pool()->waitForDone(); });
        return p;
    }();
    return *made;
}

}
