/*
 * Runs the simulated set on a pseudo-terminal and answers commands on it. open creates the master,
 * the device and the optional symbolic link; serve then polls the master and the stop pipe. Input
 * bytes pass through readInput, feed, onCommand and replyFor into m_queue. startNext moves the
 * front reply into m_out, applying the fault options, and writeSome sends it in chunks, at line
 * pace, and with noise; only one reply is outgoing at a time. When the client closes the device,
 * disconnect drops pending work, and a device left in exclusive use is replaced by a fresh
 * terminal.
 */
#include "Server.h"

#include "Replies.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace lx::sim {

namespace {

// With pacing on, the 49212-byte TDR reply takes 49212 / 3840, about 12.8 s.
constexpr double kLineBytesPerSecond = 3840.0;  // 38400 baud, 10 bits a character
constexpr std::size_t kMaxCommand = 4096;       // longer input without a carriage return is dropped
// While no client has the device open, the master reports a hang-up at once on every poll, so the
// loop sleeps this long between checks instead of spinning.
constexpr auto kWaitingPoll = std::chrono::milliseconds(20);

// Escapes a command for log lines: "VER\r" becomes VER\r, and a byte such as 0x95 becomes \x95.
std::string printable(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\' || c == '"')
            (out += '\\') += char(c);
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += char(c);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs, so " VER\t" matches "VER", while a command with another control
// byte stays unknown.
std::string Trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Rounds up so that poll never wakes a millisecond early and spins on a deadline not yet reached.
// The result is capped at 60000 ms, and a past time gives 0.
int millisUntil(std::chrono::steady_clock::time_point t)
{
    const auto d = t - std::chrono::steady_clock::now();
    if (d <= std::chrono::steady_clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return int(std::min<long long>(ms, 1000 * 60));
}

// Applies raw mode to the given descriptor. The 38400-baud and receiver settings go only on the
// device side (lineSettings), and VMIN 1 with VTIME 0 makes a blocking read return as soon as one
// byte is there.
bool makeRaw(int fd, bool lineSettings, std::string& error)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = std::string("tcgetattr: ") + std::strerror(errno);
        return false;
    }
    ::cfmakeraw(&t);
    if (lineSettings) {
        t.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = std::string("tcsetattr: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Seeding from the options makes the noise delays repeat from run to run with the same seed.
Server::Server(Options options, Contents contents, int stopFd)
    : m_opt(std::move(options)), m_contents(std::move(contents)), m_stopFd(stopFd), m_random(unsigned(m_opt.seed))
{
    // A negative hangupAfter means the set never hangs up; otherwise one hang-up is armed.
    m_hangUpArmed = m_opt.hangupAfter >= 0;
}

Server::~Server()
{
    removeLink();
    if (m_master >= 0)
        ::close(m_master);
}

namespace {

// Opens a pseudo-terminal: master raw and non-blocking, device raw at 38400 baud (which a
// pseudo-terminal ignores). The device's settings stay with the terminal while the master is
// open, across clients.
int openTerminal(std::string& device, std::string& error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return -1;
    }
    auto fail = [master, &error](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        ::close(master);
        return -1;
    };
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // The device cannot be opened until it is granted and unlocked.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return fail("grantpt/unlockpt");
    const char* name = ::ptsname(master);
    if (!name)
        return fail("ptsname");
    // ptsname returns a shared buffer, so the name is copied at once.
    device = name;
    std::string rawError;
    if (!makeRaw(master, false, rawError)) {
        error = rawError;
        ::close(master);
        return -1;
    }
    // The device is opened only to apply its settings and then closed again; the master keeps
    // those settings in force.
    const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return fail("cannot open " + device);
    const bool ok = makeRaw(slave, true, rawError);
    ::close(slave);
    if (!ok) {
        error = rawError;
        ::close(master);
        return -1;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

}  // namespace

bool Server::open(std::string& error)
{
    m_master = openTerminal(m_device, error);
    // The link is attempted only once the terminal is open.
    return m_master >= 0 && updateLink(error);
}

// lstat looks at the link itself, not its target. An existing symbolic link is replaced, but any
// other file at that path stops the link from being made.
bool Server::updateLink(std::string& error)
{
    if (m_opt.link.empty())
        return true;
    struct stat st {};
    if (::lstat(m_opt.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = m_opt.link + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(m_opt.link.c_str());
    }
    if (::symlink(m_device.c_str(), m_opt.link.c_str()) != 0) {
        error = "cannot create the link " + m_opt.link + ": " + std::strerror(errno);
        return false;
    }
    // Marks the link as made here, so removeLink touches only a link this server made.
    m_linked = true;
    return true;
}

void Server::removeLink()
{
    if (!m_linked)
        return;
    m_linked = false;
    // Two bytes beyond the device name let a longer target show up with a different length.
    // readlink adds no terminating zero, which is why n gives the length.
    std::vector<char> buf(m_device.size() + 2);
    const ssize_t n = ::readlink(m_opt.link.c_str(), buf.data(), buf.size());
    // A link that now points elsewhere is left alone.
    if (n >= 0 && std::string(buf.data(), std::size_t(n)) == m_device)
        ::unlink(m_opt.link.c_str());
}

void Server::replaceTerminal()
{
    std::string device, error;
    // The new terminal is opened before the old one is closed, so on failure the server keeps
    // serving on the old one.
    const int master = openTerminal(device, error);
    if (master < 0) {
        std::fprintf(stderr, "lintrex-sim: cannot open a new terminal: %s\n", error.c_str());
        return;
    }
    const std::string old = m_device;
    ::close(m_master);
    m_master = master;
    m_device = device;
    if (!updateLink(error))
        std::fprintf(stderr, "lintrex-sim: %s\n", error.c_str());
    std::fprintf(stderr,
                 "lintrex-sim: %s was left in exclusive use (TIOCEXCL) by a client that did not release it;"
                 " serving on %s from now on%s\n",
                 old.c_str(), m_device.c_str(), m_opt.link.empty() ? "" : " (the link follows)");
    // The new path goes to standard output as a further line, for whoever read the first one.
    std::printf("%s\n", m_device.c_str());
    std::fflush(stdout);
}

void Server::log(const std::string& message) const
{
    if (m_opt.log) {
        std::fprintf(stderr, "lintrex-sim: %s\n", message.c_str());
        std::fflush(stderr);
    }
}

bool Server::stopRequested() const { return waitForStop(std::chrono::milliseconds(0)); }

bool Server::waitForStop(std::chrono::milliseconds d) const
{
    pollfd p{m_stopFd, POLLIN, 0};
    // With a timeout, polling the stop pipe doubles as a sleep of up to d that ends early when a
    // stop arrives.
    const int r = ::poll(&p, 1, int(d.count()));
    return r > 0 && (p.revents & POLLIN);
}

bool Server::masterHungUp()
{
    // Without a client on the device the master reports a hang-up, at once and every time.
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLHUP))
        return false;
    if (p.revents & POLLIN) {
        // A client that wrote and closed at once ("printf 'RESULTS ERASE\r' > device"): its
        // commands take effect, without a reply.
        readInput(false);
        // A command left without a carriage return is discarded, so it cannot join the next
        // client's input.
        m_input.clear();
    }
    return true;
}

// Passes `connected` on to onCommand: when it is false, commands still take effect (an erase) but
// no reply is queued.
bool Server::readInput(bool connected)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            feed(buf, std::size_t(n), connected);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;  // EIO (nobody has the device open) or end of file
    }
}

// LF is skipped and CR ends a command, so "VER\r" and "VER\r\n" both work, while "VER\n" alone
// never completes. A line that is blank after trimming is ignored.
void Server::feed(const char* data, std::size_t n, bool connected)
{
    for (std::size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\n')
            continue;
        if (c == '\r') {
            const std::string command = Trimmed(m_input);
            m_input.clear();
            if (!command.empty())
                onCommand(command, connected);
            continue;
        }
        // At 4096 bytes the buffer is emptied, and the byte at hand starts a new command.
        if (m_input.size() >= kMaxCommand) {
            log("dropped " + std::to_string(m_input.size()) + " bytes without a carriage return");
            m_input.clear();
        }
        m_input += c;
    }
}

// Besides choosing a reply, this changes state: RESULTS ERASE sets m_erased unless keep is set.
// From then on RESULTS TAB gives a zero-test dump, even when a results file was given.
std::optional<std::string> Server::replyFor(const std::string& command)
{
    if (command == "VER")
        return versionReply();
    if (command == "RESULTS TAB") {
        if (m_erased)
            return resultsReply(0, 0);
        if (m_contents.results)
            return *m_contents.results;
        if (!m_builtInResults)
            m_builtInResults = resultsReply(m_opt.tests, m_opt.seed);
        return *m_builtInResults;
    }
    if (command == "RESULTS ERASE") {
        if (!m_opt.keep)
            m_erased = true;
        return eraseReply();
    }
    if (command == "DUMP")
        return m_contents.thresholds ? *m_contents.thresholds : thresholdsReply();
    if (command == "press f4") {
        if (!m_tdr)
            m_tdr = tdrReply();
        return *m_tdr;
    }
    return std::nullopt;
}

void Server::onCommand(const std::string& command, bool connected)
{
    // replyFor runs before the connection check, so an erase from a client that has already gone
    // still takes effect.
    std::optional<std::string> reply = replyFor(command);
    if (!reply) {
        log("received \"" + printable(command) + "\" (unknown, ignored)");
        return;
    }
    if (!connected) {
        log("received \"" + printable(command) + "\" (device closed before the reply)");
        return;
    }
    log("received \"" + printable(command) + "\"");
    m_queue.push_back({command, std::move(*reply)});
}

// Requires a non-empty queue. faultsApplyTo decides per command whether the fault options shape
// this reply.
void Server::startNext()
{
    Queued q = std::move(m_queue.front());
    m_queue.pop_front();
    Outgoing out;
    out.command = q.command;
    const bool faults = m_opt.faultsApplyTo(q.command);
    if (faults) {
        // Only a trailing "$" is removed, and the junk then surrounds the reply.
        if (m_opt.noDollar && !q.bytes.empty() && q.bytes.back() == '$')
            q.bytes.pop_back();
        out.bytes = m_opt.junkBefore + q.bytes + m_opt.junkAfter;
        out.chunk = std::size_t(m_opt.chunk);
        if (!m_opt.noiseAfter.empty()) {
            out.noise = m_opt.noiseAfter;
            // The noise delay is drawn uniformly from noiseMinMs to noiseMaxMs inclusive.
            out.noiseDelay = std::chrono::milliseconds(
                std::uniform_int_distribution<int>(m_opt.noiseMinMs, m_opt.noiseMaxMs)(m_random));
        }
    } else {
        out.bytes = std::move(q.bytes);
    }
    out.limit = out.bytes.size();
    if (faults && m_hangUpArmed) {
        // With hangupAfter 100 and a 5000-byte reply, only 100 bytes go out before the hang-up.
        // With a value above the reply's size, the whole reply is sent first. Disarming here makes
        // it a single hang-up, unless disconnect re-arms it.
        out.limit = std::size_t(std::min<long long>(m_opt.hangupAfter, (long long)out.bytes.size()));
        out.hangUp = true;
        m_hangUpArmed = false;
    }
    // pieceLeft is unused when chunk is 0.
    out.pieceLeft = out.chunk;
    out.notBefore = out.paceStart = Clock::now();
    m_out = std::move(out);
}

Server::WriteResult Server::writeSome()
{
    Outgoing& o = *m_out;
    const auto now = Clock::now();
    if (now < o.notBefore)
        return WriteResult::More;
    // A limit of 0 (hangupAfter 0) reaches the hang-up without sending a byte.
    std::size_t n = o.limit - o.pos;
    if (n == 0)
        return o.hangUp ? WriteResult::HangUp : WriteResult::Done;
    if (o.chunk)
        n = std::min(n, o.pieceLeft);
    if (m_opt.pace) {
        const double elapsed = std::chrono::duration<double>(now - o.paceStart).count();
        // Bytes due since paceStart at 3840 per second: after 0.5 s, 1920 are due, and with 1900
        // already sent, 20 may go now.
        const auto due = std::size_t(std::floor(elapsed * kLineBytesPerSecond));
        const std::size_t allowed = due > o.pacedBytes ? due - o.pacedBytes : 0;
        if (allowed == 0) {
            // Wake when a few bytes are due rather than for every single one.
            const double want = double(o.pacedBytes + std::min<std::size_t>(n, 32));
            // Sleeps until up to 32 more bytes are due: with 1920 sent, want is 1952, so the write
            // resumes 1952 / 3840, about 0.508 s, after paceStart.
            o.notBefore = o.paceStart
                          + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(want / kLineBytesPerSecond));
            return WriteResult::More;
        }
        n = std::min(n, allowed);
    }
    const ssize_t w = ::write(m_master, o.bytes.data() + o.pos, n);
    if (w < 0) {
        // A full terminal buffer or an interrupted write is retried on a later pass of the loop.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return WriteResult::More;
        // Any other error, such as EIO once the device is closed, counts as the client gone.
        return WriteResult::Gone;
    }
    o.pos += std::size_t(w);
    o.pacedBytes += std::size_t(w);
    if (o.chunk) {
        o.pieceLeft -= std::size_t(w);
        // After a full piece with more to send, the pause begins, and the pacing clock restarts
        // after it so the pause does not count as time for bytes to be due.
        if (o.pieceLeft == 0 && o.pos < o.limit) {
            o.pieceLeft = o.chunk;
            o.notBefore = Clock::now() + std::chrono::milliseconds(m_opt.pauseMs);
            o.paceStart = o.notBefore;
            o.pacedBytes = 0;
        }
    }
    // Runs at most once per reply, since the noise is moved out of o.noise. It is skipped for a
    // reply that ends in a hang-up. The noise goes out without pieces, still paced when pace is
    // set.
    if (o.pos == o.limit && !o.hangUp && !o.noise.empty()) {
        // The reply has ended; the noise follows after its pause, and only then the next reply.
        log("noise after the reply to \"" + printable(o.command) + "\" in " + std::to_string(o.noiseDelay.count())
            + " ms");
        o.bytes = std::exchange(o.noise, std::string());
        o.pos = 0;
        o.limit = o.bytes.size();
        o.chunk = 0;
        o.notBefore = o.paceStart = Clock::now() + o.noiseDelay;
        o.pacedBytes = 0;
        return WriteResult::More;
    }
    if (o.pos == o.limit)
        return o.hangUp ? WriteResult::HangUp : WriteResult::Done;
    return WriteResult::More;
}

bool Server::flushDevice()
{
    // Bytes of an unfinished reply would otherwise wait for the next client, which a real
    // line does not do. Only a descriptor of the device can flush what waits for its reader.
    // A client that died without releasing its exclusive use would keep every later client
    // (but root) out: release it, as closing a real port does.
    ::tcflush(m_master, TCIOFLUSH);
    const int fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != EBUSY;
    ::ioctl(fd, TIOCNXCL);
    ::tcflush(fd, TCIFLUSH);
    ::close(fd);
    return true;
}

void Server::disconnect()
{
    if (m_out) {
        if (m_out->hangUp)
            m_hangUpArmed = true;  // the hang-up waits for a reply that a client receives
        log("device closed during the reply to \"" + printable(m_out->command) + "\" after "
            + std::to_string(m_out->pos) + " of " + std::to_string(m_out->bytes.size()) + " bytes");
        m_out.reset();
    }
    // Replies queued for the departing client are dropped, never sent to the next one.
    m_queue.clear();
    m_input.clear();
    if (!flushDevice())
        replaceTerminal();
    log("device closed, waiting for a client");
}

void Server::drainBeforeHangUp()
{
    // Hanging up discards what the client has not read yet; a real line had delivered it.
    // Wait until the device's input queue is empty (3 s at most).
    const int fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Without the device, a fixed pause of 300 ms stands in for the wait.
        waitForStop(std::chrono::milliseconds(300));
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int emptyChecks = 0;
    while (Clock::now() < deadline && emptyChecks < 3) {
        if (waitForStop(std::chrono::milliseconds(20)))
            break;
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) != 0)
            break;
        // Three consecutive 20 ms checks with nothing queued end the wait, and a check that finds
        // bytes starts the count again.
        emptyChecks = queued == 0 ? emptyChecks + 1 : 0;
    }
    ::close(fd);
}

int Server::serve()
{
    // The idle deadline moves forward when a command is queued or a reply is finished.
    const auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_opt.onceIdleSeconds));
    auto idleDeadline = Clock::now() + idle;
    bool connected = false;
    for (;;) {
        if (stopRequested()) {
            log("stopped by a signal");
            removeLink();
            return 0;
        }
        // The idle exit waits until nothing is being sent or queued.
        if (m_opt.onceIdleSeconds > 0 && !m_out && m_queue.empty() && Clock::now() >= idleDeadline) {
            log("no command for " + std::to_string(m_opt.onceIdleSeconds) + " s, exiting");
            removeLink();
            return 0;
        }
        if (!connected) {
            if (masterHungUp()) {
                auto wait = kWaitingPoll;
                if (m_opt.onceIdleSeconds > 0)
                    wait = std::min(wait, std::chrono::milliseconds(millisUntil(idleDeadline) + 1));
                waitForStop(wait);
                continue;
            }
            connected = true;
            log("client opened the device");
        }
        // Replies go out one at a time, in the order their commands arrived.
        if (!m_out && !m_queue.empty())
            startNext();

        // POLLOUT is asked for only when writing is allowed; otherwise the timeout runs to
        // notBefore, so a writable master does not wake poll for nothing. A timeout of -1 waits
        // for input or a stop.
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        int timeout = -1;
        if (m_out) {
            if (Clock::now() >= m_out->notBefore)
                fds[0].events |= POLLOUT;
            else
                timeout = millisUntil(m_out->notBefore);
        } else if (m_opt.onceIdleSeconds > 0) {
            timeout = millisUntil(idleDeadline);
        }
        const int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "lintrex-sim: poll: %s\n", std::strerror(errno));
            removeLink();
            return 1;
        }
        if (fds[1].revents & POLLIN)
            continue;  // the stop is handled at the top
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const std::size_t before = m_queue.size();
            const bool open = readInput(true);
            // Only a queued command resets the idle deadline; unknown commands do not.
            if (m_queue.size() != before)
                idleDeadline = Clock::now() + idle;
            // Input is read before handling the hang-up, but disconnect then drops whatever it
            // queued.
            if (!open || (fds[0].revents & POLLHUP)) {
                connected = false;
                disconnect();
                continue;
            }
        }
        // writeSome can run without POLLOUT, since a full buffer only gives More.
        if (m_out && Clock::now() >= m_out->notBefore) {
            switch (writeSome()) {
            case WriteResult::More: break;
            case WriteResult::Done:
                log("sent the reply to \"" + printable(m_out->command) + "\", " + std::to_string(m_out->pos)
                    + " bytes");
                m_out.reset();
                idleDeadline = Clock::now() + idle;
                break;
            case WriteResult::Gone:
                connected = false;
                disconnect();
                break;
            case WriteResult::HangUp:
                // The process ends here: the master is closed, so the client sees the line hang
                // up, and the status is 0.
                drainBeforeHangUp();
                log("hanging up after " + std::to_string(m_out->pos) + " bytes of the reply to \""
                    + printable(m_out->command) + "\"");
                ::close(m_master);
                m_master = -1;
                removeLink();
                return 0;
            }
        }
    }
}

}  // namespace lx::sim
