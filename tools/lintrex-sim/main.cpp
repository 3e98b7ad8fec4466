// lintrex-sim: a simulated Lintrex test set on a pseudo-terminal. Prints the device path on
// the first line of standard output, then answers the set's commands until killed.

#include "Options.h"
#include "Replies.h"
#include "Server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The write end of the stop pipe, held in a global because a signal handler receives only the
// signal number.
int g_stopWrite = -1;

// Only writes one byte and restores errno, so the interrupted code sees its own errno. The pipe is
// non-blocking, so a full pipe makes the write fail at once instead of blocking inside the
// handler; the read end is then readable already.
extern "C" void OnStopSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t r = ::write(g_stopWrite, &c, 1);
    errno = saved;
}

bool installSignals(int& stopRead, std::string& error)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    stopRead = fds[0];
    g_stopWrite = fds[1];
    // sa_flags stays 0, without SA_RESTART, so a signal interrupts the server's poll with EINTR
    // and serve goes round to its stop check.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed pipe on standard output or error fails with EPIPE
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace lx::sim;
    const ParseResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "lintrex-sim: %s\nTry 'lintrex-sim --help' for more information.\n",
                     parsed.error.c_str());
        return 2;
    }
    const Options& opt = *parsed.options;

    Contents contents;
    std::string error;
    // Reply files are read before the terminal exists, so an unreadable file ends the program with
    // status 1 and no device is made.
    for (const auto& [file, slot] : {std::pair{&opt.resultsFile, &contents.results},
                                     std::pair{&opt.thresholdsFile, &contents.thresholds}}) {
        if (file->empty())
            continue;
        std::string bytes;
        if (!readReplyFile(*file, bytes, error)) {
            std::fprintf(stderr, "lintrex-sim: %s\n", error.c_str());
            return 1;
        }
        *slot = std::move(bytes);
    }

    int stopRead = -1;
    if (!installSignals(stopRead, error)) {
        std::fprintf(stderr, "lintrex-sim: %s\n", error.c_str());
        return 1;
    }
    Server server(opt, std::move(contents), stopRead);
    if (!server.open(error)) {
        std::fprintf(stderr, "lintrex-sim: %s\n", error.c_str());
        return 1;
    }
    // Flushed at once so that a process reading standard output learns the device path before
    // sending its first command.
    std::printf("%s\n", server.device().c_str());
    std::fflush(stdout);
    if (opt.log)
        std::fprintf(stderr, "lintrex-sim: serving on %s%s\n", server.device().c_str(),
                     opt.link.empty() ? "" : (" (link " + opt.link + ")").c_str());

    return server.serve();
}
