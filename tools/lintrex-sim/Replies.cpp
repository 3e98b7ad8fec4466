/*
 * Builds the bytes the simulated set sends for each command it knows. The fixed text replies are
 * lines joined by Lines, which puts CR LF after each line and a final "$" after the last. The TDR
 * reply is a computed waveform padded to exactly kTdrSize bytes, the results reply comes from
 * DumpBuilder, and readReplyFile lets a file take the place of a built-in reply. None of these
 * functions keeps state, so each call builds its reply anew.
 */
#include "Replies.h"

#include "DumpBuilder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>

namespace lx::sim {

namespace {

// Every line, the last one included, gets CR LF, and "$" follows the last CR LF: {"RESULTS ERASE",
// "OK"} gives "RESULTS ERASE\r\nOK\r\n$". An empty list gives "$" alone.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* l : lines) {
        out += l;
        out += "\r\n";
    }
    out += '$';
    return out;
}

}  // namespace

std::string versionReply()
{
    // The program reads the fields at fixed positions: keep "Model Number: ", "Software Version: "
    // and "Equip. S/N " exactly as they are, with the values right after them.
    return Lines({"VER", "Lintrex LX-2 Copper Test Set", "Model Number: LX2E", "Software Version: 2.61.4",
                  "Equip. S/N 0012345678", "OK"});
}

std::string thresholdsReply()
{
    // Byte 0x95 is the Windows-1252 bullet the set puts before some names.
    return Lines({"DUMP",
                  "Lintrex Threshold Settings",
                  "VERSION 2.61",
                  "SETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)",
                  "SETF 2=5(Thresh. DC Volts R-G, Max;0 - 60)",
                  "SETF 3=3(Thresh. DC Volts T-R, Max;0 - 60)",
                  "SETF 4=10(Thresh. AC Volts, Max;0 - 60)",
                  "SETF 5=2(Thresh. Insulation T-G, Min;0 - 999)",
                  "SETF 6=1(Thresh. Insulation R-G, Min;0 - 999)",
                  "SETF 7=1(Thresh. Insulation T-R, Min;0 - 999)",
                  "SETF 8=95(Thresh. Cap. Balance, Min;50 - 100)",
                  "SETF 9=60(Thresh. Long. Balance, Min;40 - 90)",
                  "SETS 9=ON",
                  "SETF 10=20(Thresh. Noise Metallic, Max;0 - 50)",
                  "SETF 11=81(Thresh. Power Influence, Max;40 - 100)",
                  "SETF 12=1502(Thresh. Loop Res., Max;100 - 3000)",
                  "SETF 13=17(Thresh. Res. Unbalance, Max;0 - 100)",
                  "SETF 14=8.5(Thresh. Loss, Hi;0 - 20)",
                  "SETF 15=0.50(Thresh. Loss, Lo;0 - 20)",
                  "SETF 16=0(Thresh. Load Coils, Max;0 - 6)",
                  "SETF 17=13(Atten. 28 KHz, Max;0 - 60)",
                  "SETF 18=45(Atten. 196 KHz, Max;0 - 60)",
                  "SETS 18=ON",
                  "SETF 19=57(Atten. 772 KHz, Max;0 - 80)",
                  "SETF 20=60(Atten. 1100 KHz, Max;0 - 90)",
                  "SETF 21=42(WB Noise E, Max;0 - 60)",
                  "SETF 22=42(WB Noise F, Max;0 - 60)",
                  "SETF 23=40(WB Noise G, Max;0 - 60)",
                  "SETF 24=0(HDSL2 Margin, Min;-10 - 20)",
                  "SETF 25=0(HDSL4 Margin, Min;-10 - 20)",
                  "SETF 26=5(\x95 Ringer Count, Max;0 - 10)",
                  "SETF 27=-2.5(Thresh. Temp. Offset;-20 - 20)",
                  "SETS 27=ON",
                  "END OF DUMP"});
}

std::string eraseReply() { return Lines({"RESULTS ERASE", "OK"}); }

std::string tdrReply()
{
    std::string out = "TDR Waveform Data\r\n"
                      "Range: 3000 ft\r\n"
                      "VOP: 0.66\r\n"
                      "Pulse Width: 10 ns\r\n"
                      "Gain: 12 dB\r\n"
                      "Samples:\r\n";
    // A launch pulse, a bridged tap's dip and the far end's open as damped reflections.
    auto wave = [](int i) {
        const double x = i;
        const double launch = 1800.0 * std::exp(-x / 25.0);
        const double tap = -420.0 * std::exp(-std::pow((x - 900.0) / 40.0, 2.0));
        const double open = 760.0 * std::exp(-std::pow((x - 2600.0) / 70.0, 2.0));
        const double ripple = 6.0 * std::sin(x / 3.7) + 3.0 * std::sin(x / 1.3);
        // The terms sit on a baseline of 2048 and the sum is rounded to the nearest integer. At i
        // = 0 the launch term is 1800 and the ripple is 0. The tap and open terms are negligible
        // there (the tap's exponent is -(900/40)^2 = -506.25), so the sample is 3848.
        return int(std::lround(2048.0 + launch + tap + open + ripple));
    };
    char line[32];
    for (int i = 0;; ++i) {
        // While both values stay under 100000, each line is 5 + 1 + 5 + 2 = 13 bytes, well within
        // the 32-byte buffer.
        const int n = std::snprintf(line, sizeof line, "%5d %5d\r\n", i, wave(i));
        // Two bytes stay reserved for the closing CR LF, and the loop stops at the first line that
        // would not fit. The gap left is then under 15 bytes, so the padding below is 0 to 12
        // spaces and never negative.
        if (out.size() + std::size_t(n) + 2 > kTdrSize)
            break;
        out.append(line, std::size_t(n));
    }
    // Pad to the exact size with one blank line ending in CR LF.
    out.append(kTdrSize - out.size() - 2, ' ');
    out += "\r\n";
    return out;
}

std::string resultsReply(int tests, int seed)
{
    return sample::DumpBuilder::realistic(tests, seed).dump().toStdString();
}

bool readReplyFile(const std::string& path, std::string& out, std::string& error)
{
    // Binary mode keeps CR LF and every other byte as stored, so the reply goes out exactly as
    // saved.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is expected and does not set badbit, so only bad() counts as a
    // read failure.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    // Only a "$" as the very last byte counts. An empty file becomes "$", and a file ending in
    // "OK\r\n$\r\n" gains a second "$" after its trailing CR LF.
    if (out.empty() || out.back() != '$')
        out += '$';
    return true;
}

}  // namespace lx::sim
