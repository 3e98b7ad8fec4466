/*
 * Turns the lintrex-sim command line into an Options value and provides the help text and the
 * escape decoder that the byte options use. parseOptions reads the arguments from left to right,
 * takes a value from "--name=value" or from the next argument, checks each value against its range
 * with toInt, toSeconds or unescape, and stops at the first error or at --help. Any error, and
 * --help, leave ParseResult without options. faultsApplyTo later reads the collected --faults-on
 * list to decide which replies get the fault options.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace lx::sim {

bool Options::faultsApplyTo(const std::string& command) const
{
    // An empty list means no --faults-on was given, and then every command's reply gets the
    // faults.
    return faultsOn.empty() || std::find(faultsOn.begin(), faultsOn.end(), command) != faultsOn.end();
}

std::string usage()
{
    return R"(Usage: lintrex-sim [OPTION]...
A simulated Lintrex test set on a pseudo-terminal. Prints the device path of the
terminal on the first line of standard output, then answers the set's commands
("VER", "RESULTS TAB", "RESULTS ERASE", "DUMP", "press f4", each ended by a carriage
return) until killed (SIGTERM, SIGINT) or until --once-idle. A client may close the
device and open it again; the simulator serves the next one. If a client dies while it
holds the device in exclusive use, which would keep everyone but root out, the
simulator moves to a new device, prints its path as a new line and moves --link.

What the set holds:
  --tests N            tests in the built-in result dump (default 30)
  --seed S             seed of the built-in result dump (default 1)
  --results FILE       answer "RESULTS TAB" with this file (a final "$" is added
                       when missing)
  --thresholds FILE    answer "DUMP" with this file (a final "$" is added when missing)
  --keep               "RESULTS ERASE" acknowledges but keeps the results

Faults of a real line (combine freely):
  --chunk N            send replies in pieces of N bytes
  --pause MS           milliseconds between pieces (with --chunk)
  --pace               send at the real 3840 bytes a second (every reply)
  --junk-before TEXT   bytes sent before each reply
  --junk-after TEXT    bytes sent after each reply's final "$"
  --noise-after TEXT   bytes sent a moment after each reply has ended, as a line
                       that picks up noise: after a pause drawn at random (from
                       --seed) for each reply from --noise-delay; commands that
                       arrive meanwhile are answered after the noise
  --noise-delay MS[-MS]  that pause in milliseconds, fixed or a range (default 5-150)
  --no-dollar          leave out each reply's final "$"
  --hangup-after N     after N bytes of the next reply, hang up (close the
                       terminal's master side) and exit; a reply shorter than N is
                       sent whole before the hang-up
  --faults-on CMD      give the faults above (except --pace) only to replies to CMD,
                       for example --faults-on "RESULTS TAB"; may be repeated
  TEXT may hold the escapes \r \n \t \\ and \xHH.

Running:
  --link PATH          make PATH a symbolic link to the device (an existing symbolic
                       link is replaced); removed on exit
  --once-idle SECONDS  exit after SECONDS without a command (fractions allowed)
  --log                print each received command and each connection on standard
                       error
  --help               print this help and exit

Exit status: 0 when stopped by a signal, --once-idle or a hang-up; 1 when the
terminal or a file cannot be used; 2 on wrong usage.
)";
}

bool unescape(const std::string& text, std::string& out)
{
    // On a false return, out keeps whatever was decoded before the bad escape.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the text has nothing to escape, so it counts as a bad
        // escape.
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Exactly two characters must follow the x. "\x4" at the end of the text fails here,
            // and a third hex digit after the first two is kept as plain text.
            if (i + 2 >= text.size())
                return false;
            unsigned value = 0;
            const char* first = text.data() + i + 1;
            const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
            // Checking ptr makes sure both characters were hex digits, so "\x4G" fails, while
            // "\x0D" gives the single byte 13.
            if (ec != std::errc() || ptr != first + 2)
                return false;
            out += static_cast<char>(value);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

namespace {

bool toInt(const std::string& s, long long min, long long max, long long& value)
{
    // from_chars allows a leading minus sign but no plus sign and no spaces, and the ptr check
    // rejects trailing text such as "10ms". A number too large for long long sets ec, and the
    // bounds are inclusive.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty() && value >= min && value <= max;
}

bool toSeconds(const std::string& s, double& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtod also reads forms such as "1e2" or "inf"; isfinite then rejects infinity and NaN, and
    // the bounds reject 0, negatives and values of a million or more. "0.5" is accepted as half a
    // second.
    value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value) && value > 0 && value < 1e6;
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args)
{
    ParseResult result;
    Options o;
    // Each error returns a copy of result with only the message set; options stays empty.
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    const std::vector<std::string> withValue = {"--chunk",       "--pause",       "--junk-before", "--junk-after",
                                                "--noise-after", "--noise-delay", "--hangup-after", "--faults-on",
                                                "--tests",       "--seed",        "--results",    "--thresholds",
                                                "--once-idle",   "--link"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // A value is split off only for names starting with "--", so "-h=1" stays one whole
        // unknown name. An unknown "--foo=1" is reported as taking no value, not as unknown.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const bool takesValue = std::find(withValue.begin(), withValue.end(), name) != withValue.end();
        if (takesValue && !value) {
            if (i + 1 >= args.size())
                return fail("option " + name + " needs a value");
            // The next argument is taken as the value even when it starts with "--", so "--link
            // --log" links to a file named "--log".
            value = args[++i];
        } else if (!takesValue && value) {
            return fail("option " + name + " takes no value");
        }
        long long n = 0;
        if (name == "--help" || name == "-h") {
            result.help = true;
            // Returns at once, so arguments after --help are not checked, while an error found
            // earlier has already returned.
            return result;
        } else if (name == "--chunk") {
            if (!toInt(*value, 1, 1 << 30, n))
                return fail("--chunk needs a whole number of bytes, at least 1");
            o.chunk = int(n);
        } else if (name == "--pause") {
            if (!toInt(*value, 0, 3600 * 1000, n))
                return fail("--pause needs a whole number of milliseconds");
            o.pauseMs = int(n);
        } else if (name == "--pace") {
            o.pace = true;
        } else if (name == "--junk-before") {
            if (!unescape(*value, o.junkBefore))
                return fail("--junk-before: bad escape in " + *value);
        } else if (name == "--junk-after") {
            if (!unescape(*value, o.junkAfter))
                return fail("--junk-after: bad escape in " + *value);
        } else if (name == "--noise-after") {
            if (!unescape(*value, o.noiseAfter) || o.noiseAfter.empty())
                return fail("--noise-after needs bytes: bad escape or nothing in " + *value);
        } else if (name == "--noise-delay") {
            // "20" gives 20 to 20 and "5-150" gives 5 to 150. The second toInt uses lo as its
            // minimum, so "150-5" fails, and a leading dash leaves the first part empty, so a
            // negative value also fails.
            const auto dash = value->find('-');
            long long lo = 0, hi = 0;
            const std::string first = value->substr(0, dash);
            const std::string second = dash == std::string::npos ? first : value->substr(dash + 1);
            if (!toInt(first, 0, 60000, lo) || !toInt(second, lo, 60000, hi))
                return fail("--noise-delay needs milliseconds MS or a range MS-MS, at most 60000");
            o.noiseMinMs = int(lo);
            o.noiseMaxMs = int(hi);
        } else if (name == "--no-dollar") {
            o.noDollar = true;
        } else if (name == "--hangup-after") {
            // 0 is accepted and means a hang-up before any byte of the next reply; -1, the
            // default, cannot be given here.
            if (!toInt(*value, 0, 1LL << 40, n))
                return fail("--hangup-after needs a whole number of bytes");
            o.hangupAfter = n;
        } else if (name == "--faults-on") {
            const char* known[] = {"VER", "RESULTS TAB", "RESULTS ERASE", "DUMP", "press f4"};
            if (std::find(std::begin(known), std::end(known), *value) == std::end(known))
                return fail("--faults-on needs one of the commands VER, \"RESULTS TAB\", \"RESULTS ERASE\","
                            " DUMP, \"press f4\"");
            // The only option that adds to a list; a repeated command is stored again. Every other
            // repeated option keeps its last value.
            o.faultsOn.push_back(*value);
        } else if (name == "--tests") {
            if (!toInt(*value, 0, 100000, n))
                return fail("--tests needs a whole number from 0 to 100000");
            o.tests = int(n);
        } else if (name == "--seed") {
            if (!toInt(*value, 0, 1000000, n))
                return fail("--seed needs a whole number from 0 to 1000000");
            o.seed = int(n);
        } else if (name == "--results") {
            o.resultsFile = *value;
        } else if (name == "--thresholds") {
            o.thresholdsFile = *value;
        } else if (name == "--keep") {
            o.keep = true;
        } else if (name == "--once-idle") {
            if (!toSeconds(*value, o.onceIdleSeconds))
                return fail("--once-idle needs a number of seconds above 0");
        } else if (name == "--link") {
            if (value->empty())
                return fail("--link needs a path");
            o.link = *value;
        } else if (name == "--log") {
            o.log = true;
        } else {
            return fail("unknown argument " + name);
        }
    }
    // Checked after the loop, so --pause and --chunk may come in either order.
    if (o.pauseMs > 0 && o.chunk == 0)
        return fail("--pause needs --chunk");
    result.options = std::move(o);
    return result;
}

}  // namespace lx::sim
