#pragma once
// The pseudo-terminal of the simulated test set and the loop that answers on it.

#include "Options.h"

#include <chrono>
#include <deque>
#include <random>
#include <optional>
#include <string>

namespace lx::sim {

// What the set answers, read once before serving.
struct Contents {
    std::optional<std::string> results;     // from --results, else the built-in dump
    std::optional<std::string> thresholds;  // from --thresholds, else the built-in settings
};

class Server {
public:
    // stopFd becomes readable when the simulator is to stop (a signal arrived).
    Server(Options options, Contents contents, int stopFd);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the master side, makes both sides raw (38400 baud on the device, which a
    // pseudo-terminal ignores), leaves the device ready for a client and makes the --link.
    bool open(std::string& error);
    // The device path a client opens, such as /dev/pts/3.
    const std::string& device() const { return m_device; }

    // Answers commands until a signal, --once-idle or the hang-up, and removes the --link.
    // Returns the exit status.
    int serve();

private:
    using Clock = std::chrono::steady_clock;

    struct Outgoing {
        std::string command;
        std::string bytes;
        std::size_t pos = 0;
        std::size_t limit = 0;  // bytes to send: all, or fewer before a hang-up
        bool hangUp = false;
        std::size_t chunk = 0;  // 0: no pieces
        std::size_t pieceLeft = 0;
        Clock::time_point notBefore;
        Clock::time_point paceStart;
        std::size_t pacedBytes = 0;
        std::string noise;  // sent after the reply, once noiseDelay has passed
        std::chrono::milliseconds noiseDelay{0};
    };
    struct Queued {
        std::string command;
        std::string bytes;
    };
    enum class WriteResult { More, Done, HangUp, Gone };

    bool stopRequested() const;
    bool waitForStop(std::chrono::milliseconds d) const;  // true when stop was asked for
    bool masterHungUp();  // reads and applies what a client sent before it closed
    // Reads what the client sent; false when the client has closed the device.
    bool readInput(bool connected);
    void feed(const char* data, std::size_t n, bool connected);
    void onCommand(const std::string& command, bool connected);
    std::optional<std::string> replyFor(const std::string& command);
    void startNext();
    WriteResult writeSome();
    void disconnect();
    bool flushDevice();  // false when a dead client's exclusive use keeps the device shut
    void replaceTerminal();
    bool updateLink(std::string& error);
    void removeLink();
    void drainBeforeHangUp();
    void log(const std::string& message) const;

    Options m_opt;
    Contents m_contents;
    int m_stopFd;
    int m_master = -1;
    std::string m_device;

    std::string m_input;
    std::deque<Queued> m_queue;
    std::optional<Outgoing> m_out;
    bool m_erased = false;
    bool m_hangUpArmed = false;
    bool m_linked = false;
    std::optional<std::string> m_builtInResults;
    std::optional<std::string> m_tdr;
    std::mt19937 m_random;
};

}  // namespace lx::sim
