// The POTS and VF test parser. A POTS test reports the voice-band items of a pair: foreign
// voltages, insulation resistances, distances to the open ends, capacitive balance, load
// coils, the network items (loop extender, MTU, NID, ringer), longitudinal balance and
// noise. A VF test ("Term VF ") adds loop, tip, ring and ground resistance, resistive
// unbalance, frequency and loss. Every value stands on its keyword's line, except the AC
// voltage, which stands on the line below (Readings.h). The set also writes "WC:", "DT:" and
// "Test Set:" lines; nothing of them is stored.

#include "core/Text.h"
#include "parsing/Readings.h"
#include "parsing/ResultIntake.h"

namespace lx {

namespace {

using namespace parsing;
using enum Where;
using enum Kept;

// The number of load coils on the pair; more than six shows as ">6" and is stored as 6.
void loadCoils(KeywordLine& line, const Reading& reading)
{
    if (contains(line.text, u">6"))
        line.set(reading.column, 6);
    else
        line.store(reading);
}

const Reading kVoiceBandReadings[] = {
    // keyword              column          line       from  length      kept
    {u"Serial Number:",     u"TESN",        OwnLine,    15,  20,         AsCut},
    {u"Software Version:",  u"Version",     OwnLine,    18,  10,         AsCut},
    {u"Job#",               u"JobNum",      OwnLine,     4,   4,         AsCut},
    // Insulation resistance, or DC and AC voltage (Readings.h).
    {u"T-G ",               u"RESTG",       OwnLine,     3,  15,         Trimmed, tipToGround},
    {u"R-G ",               u"RESRG",       OwnLine,     3,  15,         Trimmed, ringToGround},
    {u"T-R ",               u"RESTR",       OwnLine,     3,  15,         Trimmed, tipToRing},
    // Distances to the open ends of tip and ring.
    {u"Tip:",               u"DistT",       OwnLine,     4,  12,         AsCut},
    {u"Ring:",              u"DistR",       OwnLine,     5,  12,         AsCut},
    {u"Cap. Balance:",      u"CapBal",      OwnLine,    13,   7,         AsCut},
    {u"Load Coils:",        u"LC",          OwnLine,    11,   3,         Integer, loadCoils},
    {u"Dist. to Load",      u"Dist2Load",   OwnLine,    15,  10,         Trimmed},
    // The network items: loop extender or regenerator, maintenance termination unit, network
    // interface device, ringer.
    {u"Loop Ext. / REG:",   u"LoopExt",     OwnLine,    16,  10,         Trimmed},
    {u"MTU:",               u"MTU",         OwnLine,     4,  10,         Trimmed},
    {u"NID:",               u"NID",         OwnLine,     4,  10,         Trimmed},
    {u"Ringer:",            u"Ringer",      OwnLine,     7,  10,         Trimmed},
    // Longitudinal balance, metallic noise, power influence.
    {u"Long. Balance:",     u"LongBal",     OwnLine,    14,  10,         Trimmed},
    {u"Nm:",                u"NM",          OwnLine,     3,  12,         Trimmed},
    {u"P.I.:",              u"PI",          OwnLine,     5,  12,         Trimmed},
    // A VF test only, from here on.
    {u"Loop Resistance:",   u"LoopRes",     OwnLine,    16,  kToLineEnd, Trimmed},
    {u"Tip Resistance:",    u"TipRes",      OwnLine,    15,  kToLineEnd, Trimmed},
    {u"Ring Resistance:",   u"RingRes",     OwnLine,    16,  kToLineEnd, Trimmed},
    {u"Ground Resistance:", u"GndRes",      OwnLine,    18,  kToLineEnd, Trimmed},
    {u"Resist. Unbalance:", u"ResUnbal",    OwnLine,    18,  kToLineEnd, Trimmed},
    {u"Freq.:",             u"Freq",        OwnLine,     6,   8,         Trimmed},
    {u"Loss:",              u"Loss",        OwnLine,     5,  kToLineEnd, Trimmed},
};
constexpr std::size_t kVfOnlyReadings = 7;

// The readings of a POTS (mode 0) or VF (mode 1) test.
std::span<const Reading> voiceBandReadings(int mode)
{
    std::span<const Reading> table = kVoiceBandReadings;
    return mode == 1 ? table : table.first(table.size() - kVfOnlyReadings);
}

}  // namespace

void ResultIntake::parsePotsTest(const QString& wc, const QString& cable, int pair, int mode,
                                 const DateTime& testDateTime)
{
    startResultsRow(wc, cable, pair, testDateTime, mode == 0 ? QStringLiteral("POTS") : QStringLiteral("VF-AT"));
    readTestLines(voiceBandReadings(mode), wc, cable, pair);
    storeResultsRow();
}

QSet<QString> failedVoiceBandColumns(const QStringList& lines, int mode, const FormatSettings& fmt)
{
    return parsing::failedColumns(lines, voiceBandReadings(mode), fmt);
}

}  // namespace lx
