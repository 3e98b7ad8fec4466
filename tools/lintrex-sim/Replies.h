#pragma once
// The replies of the simulated test set: Windows-1252 bytes with CR LF line ends, each ending
// with "$" (except the TDR waveform, which has a fixed size instead).

#include <cstddef>
#include <string>

namespace lx::sim {

// The size of the reply to "press f4".
inline constexpr std::size_t kTdrSize = 49212;

// "VER": the command echoed, the set's name, model, software version and serial number at the
// character positions the program reads, "OK" and "$".
std::string versionReply();
// "DUMP": the command echoed, then the threshold settings as SETF and SETS lines.
std::string thresholdsReply();
// "RESULTS ERASE": the command echoed and "OK".
std::string eraseReply();
// "press f4": "TDR Waveform Data", a few settings and sample lines, exactly kTdrSize bytes.
std::string tdrReply();
// "RESULTS TAB": a realistic dump of `tests` tests; with 0 tests just the header line and "$".
std::string resultsReply(int tests, int seed);

// Reads a reply from a file, as it is, adding a final "$" when the file lacks one.
bool readReplyFile(const std::string& path, std::string& out, std::string& error);

}  // namespace lx::sim
