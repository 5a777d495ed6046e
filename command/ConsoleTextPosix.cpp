#include "command/ConsoleText.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::atomic_bool outputClosed[2] = {false, false};

// The whole buffer or nothing more: a write that fails for any reason but
// an interruption or a full non-blocking pipe means the reader is gone or
// the file cannot take more, and the next line would fail the same way.
bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable = {fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

void writeConsoleLine(const std::string &utf8, bool toStandardError)
{
    std::atomic_bool &closed = outputClosed[toStandardError ? 1 : 0];
    if (closed)
        return;
    // One write per line, unbuffered: a pipeline reads the lines as they
    // happen, and a failed write is known at once rather than at exit.
    const std::string line = utf8 + '\n';
    if (!writeAll(toStandardError ? STDERR_FILENO : STDOUT_FILENO, line.data(), line.size()))
        closed = true;
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int terminalColumns()
{
    winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void showStatusLine(const std::string &utf8)
{
    std::atomic_bool &closed = outputClosed[1];
    if (closed)
        return;
    // Back to the start of the line, the text, and the rest of the line
    // erased: what a longer text before it left there goes.
    const std::string line = "\r" + utf8 + "\x1b[K";
    if (!writeAll(STDERR_FILENO, line.data(), line.size()))
        closed = true;
}

void keepRunningWhenOutputCloses()
{
    // Started tools get the default back: QProcess resets it in the child.
    std::signal(SIGPIPE, SIG_IGN);
}
