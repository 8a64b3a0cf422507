/*
 * Runs the stored action on the event loop of the thread that registered it when Windows reports a
 * console event. Windows calls the handler on a thread of its own, so the handler only posts the
 * action to that loop's dispatcher.
 */
#include "platform/QuitSignals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <windows.h>

namespace tw::platform {

namespace {

std::function<void()>& quitAction()
{
    static std::function<void()> action;
    return action;
}

QThread* loopThread = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Taking the handler out first leaves a second event to the default handling, which ends
        // the process.
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        if (auto* dispatcher = QAbstractEventDispatcher::instance(loopThread))
            QMetaObject::invokeMethod(dispatcher, [] {
                if (quitAction())
                    quitAction()();
            });
        return TRUE;
    default:
        return FALSE;
    }
}

}

void onQuitSignal(std::function<void()> quit)
{
    quitAction() = std::move(quit);
    if (loopThread)
        return;
    loopThread = QThread::currentThread();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}
