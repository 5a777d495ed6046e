#include "command/ConsoleInterrupt.h"

#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes one byte into a pipe,
// and a thread of its own turns the byte into the call.
int wakeUpPipe[2] = {-1, -1};

// Held for the whole of a call, not only while the callback is read: the
// callback refers to the command, and whoever replaces it must know that no
// call into the old one is still under way.
std::mutex callbackGuard;
std::function<void()> &callback()
{
    static std::function<void()> onInterrupt;
    return onInterrupt;
}

extern "C" void onSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(wakeUpPipe[1], &byte, 1);
    (void)ignored;
}

void relayInterrupts()
{
    char byte = 0;
    while (::read(wakeUpPipe[0], &byte, 1) == 1) {
        const std::lock_guard<std::mutex> lock(callbackGuard);
        if (callback())
            callback()();
    }
}

} // namespace

void watchConsoleInterrupts(std::function<void()> onInterrupt)
{
    {
        const std::lock_guard<std::mutex> lock(callbackGuard);
        callback() = std::move(onInterrupt);
    }
    static std::once_flag started;
    std::call_once(started, [] {
        if (::pipe2(wakeUpPipe, O_CLOEXEC) != 0)
            return;
        // The relay blocks in read() for the life of the process.
        std::thread(relayInterrupts).detach();
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    });
}
