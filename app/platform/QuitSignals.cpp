#include "platform/QuitSignals.h"

#ifndef Q_OS_WIN

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tw::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes the signal's number into the pipe; the event loop reads it.
int pipeEnds[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

std::function<void()>& quitAction()
{
    static std::function<void()> action;
    return action;
}

}

void onQuitSignal(std::function<void()> quit)
{
    quitAction() = std::move(quit);
    if (pipeEnds[0] >= 0)
        return;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) == 1) {
        }
        // From now on a signal ends the process at once: a program stuck on its way out can still
        // be ended.
        for (int number : kSignals)
            std::signal(number, SIG_DFL);
        if (quitAction())
            quitAction()();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

}

#endif
