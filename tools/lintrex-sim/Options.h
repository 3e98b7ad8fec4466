#pragma once
// The command line of lintrex-sim.

#include <optional>
#include <string>
#include <vector>

namespace lx::sim {

struct Options {
    // Timing of every reply (or of the replies to --faults-on commands).
    int chunk = 0;        // bytes per piece, 0: the whole reply at once
    int pauseMs = 0;      // between pieces
    bool pace = false;    // 3840 bytes a second, the real line speed (every reply)

    // Damage to a reply.
    std::string junkBefore;
    std::string junkAfter;
    std::string noiseAfter;  // bytes sent a moment after each reply's end
    int noiseMinMs = 5;      // the moment: drawn for each reply from this range
    int noiseMaxMs = 150;
    bool noDollar = false;
    long long hangupAfter = -1;  // bytes of the next reply before the hang-up, -1: none
    std::vector<std::string> faultsOn;  // commands whose replies get the faults, empty: all

    // What the set holds.
    int tests = 30;
    int seed = 1;
    std::string resultsFile;
    std::string thresholdsFile;
    bool keep = false;

    // Running.
    double onceIdleSeconds = 0;  // 0: serve until killed
    std::string link;
    bool log = false;

    // Whether the fault options apply to the reply to this command.
    bool faultsApplyTo(const std::string& command) const;
};

struct ParseResult {
    std::optional<Options> options;  // empty when help was asked for or on an error
    bool help = false;
    std::string error;
};

ParseResult parseOptions(const std::vector<std::string>& args);

// The --help text.
std::string usage();

// Turns backslash escapes (\r \n \t \\ \xHH) into bytes. Returns false on a bad escape.
bool unescape(const std::string& text, std::string& out);

}  // namespace lx::sim
