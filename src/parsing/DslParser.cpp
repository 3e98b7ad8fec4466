// The DSL test parser. A DSL test reports, besides the voice-band items, the wide-band noise,
// the loss table and the HDSL margins. Most values stand on their keyword's line; the
// temperature and each loss-table value stand on the line below, the 196 kHz loss of an
// HDSL section on the line above:
//
//     24 AWG            gauge "24" (2 characters from p-3)
//     72 F              temperature from the line below, from the same column p-3
//     138  KHz          loss-table keyword ...
//     -18.7 dB          ... value below it, from column p-8 to the end
//     196  KHz          read as a loss-table row only when the 138 kHz row is two lines up
//     -22.1 dB
//     HDSL2 Up.  6 dB   margin, then the 196 kHz loss from the line above (from column p)

#include "core/Text.h"
#include "parsing/Readings.h"
#include "parsing/ResultIntake.h"

namespace lx {

namespace {

using namespace parsing;
using enum Where;
using enum Kept;

// "Thresh. Predefined" or "Thresh. Custom": the set judged the test by its predefined
// thresholds or by thresholds the user set.
void thresholdSet(KeywordLine& line, const Reading& reading)
{
    line.set(reading.column, contains(line.text, u"Pred") ? QStringLiteral("Predefined") : QStringLiteral("Custom"));
}

// Wide-band noise is measured with an E, F or G weighting, whose unit ("dBrnE", ...) stands in
// the line, or with none. Each weighting has its own column, E before F before G.
void wideBandNoise(KeywordLine& line, const Reading& reading)
{
    if (contains(line.text, u"dBrnE"))
        line.store(reading, u"WBNoiseE");
    else if (contains(line.text, u"dBrnF"))
        line.store(reading, u"WBNoiseF");
    else if (contains(line.text, u"dBrnG"))
        line.store(reading, u"WBNoiseG");
    else
        line.store(reading);
}

// "196  KHz" also heads the 196 kHz loss of each HDSL section; it is a loss-table row only
// right after the 138 kHz row, two lines up with its value between.
void after138KhzRow(KeywordLine& line, const Reading& reading)
{
    if (contains(line.neighbour(-2), u"138  KHz"))
        line.store(reading);
}

const Reading kDslReadings[] = {
    // keyword              column          line       from  length      kept
    {u"Serial Number:",     u"TESN",        OwnLine,    15,  20,         AsCut},
    {u"Software Version:",  u"Version",     OwnLine,    18,  10,         AsCut},
    {.keyword = u"Thresh.", .column = u"PredThresh", .special = thresholdSet},
    {u"Job#",               u"JobNum",      OwnLine,     4,   4,         AsCut},
    {u"Side:",              u"Side",        OwnLine,     5,  25,         Integer},
    {u"Segment:",           u"Segment",     OwnLine,     8,   4,         Trimmed},
    {u"Cable Type:",        u"CableType",   OwnLine,    11,  15,         Trimmed},
    // The wire gauge stands before its keyword, "24 AWG"; the temperature below the gauge.
    {u" AWG",               u"Guage",       OwnLine,    -3,   2,         Trimmed},
    {u" AWG",               u"Temp",        LineBelow,  -3,  10,         Trimmed},
    // Insulation resistance, or DC and AC voltage (Readings.h).
    {u"T-G ",               u"RESTG",       OwnLine,     3,  15,         Trimmed, tipToGround},
    {u"R-G ",               u"RESRG",       OwnLine,     3,  15,         Trimmed, ringToGround},
    {u"T-R ",               u"RESTR",       OwnLine,     3,  15,         Trimmed, tipToRing},
    // Distances to the open ends of tip and ring.
    {u"Tip:",               u"DistT",       OwnLine,     4,  12,         AsCut},
    {u"Ring:",              u"DistR",       OwnLine,     5,  12,         AsCut},
    {u"Cap. Balance:",      u"CapBal",      OwnLine,    13,   7,         AsCut},
    // The number of load coils; a POTS test's ">6" (more than six) is not read here but reported.
    {u"Load Coils:",        u"LC",          OwnLine,    11,   3,         Integer},
    {u"Dist. to Load",      u"Dist2Load",   OwnLine,    15,  10,         Trimmed},
    // Metallic noise, power influence, longitudinal balance.
    {u"Nm:",                u"NM",          OwnLine,     3,  12,         Trimmed},
    {u"P.I.:",              u"PI",          OwnLine,     5,  12,         Trimmed},
    {u"Long. Balance:",     u"LongBal",     OwnLine,    14,  10,         Trimmed},
    {u"Loop Resistance:",   u"LoopRes",     OwnLine,    16,  kToLineEnd, Trimmed},
    {u"Tip Resistance:",    u"TipRes",      OwnLine,    15,  kToLineEnd, Trimmed},
    {u"Ring Resistance:",   u"RingRes",     OwnLine,    16,  kToLineEnd, Trimmed},
    {u"Ground Resistance:", u"GndRes",      OwnLine,    18,  kToLineEnd, Trimmed},
    {u"Resist. Unbalance:", u"ResUnbal",    OwnLine,    18,  kToLineEnd, Trimmed},
    {u"Freq.:",             u"Freq",        OwnLine,     6,   8,         Trimmed},
    {u"Loss:",              u"Loss",        OwnLine,     5,  kToLineEnd, Trimmed},
    {u"WB Noise",           u"WBNoise",     OwnLine,     9,  kToLineEnd, Trimmed, wideBandNoise},
    // HDSL2 and HDSL4 margins, upstream and downstream. The line above an upstream margin
    // holds the section's loss at 196 kHz, from the margin keyword's column.
    {u"HDSL2 Up.",          u"HDSL2Up",     OwnLine,     9,  kToLineEnd, Trimmed},
    {u"HDSL2 Up.",          u"WBLoss196_2", LineAbove,   0,  kToLineEnd, Trimmed},
    {u"HDSL2 Dn.",          u"HDSL2Dn",     OwnLine,     9,  kToLineEnd, Trimmed},
    {u"HDSL4 Up.",          u"HDSL4Up",     OwnLine,     9,  kToLineEnd, Trimmed},
    {u"HDSL4 Up.",          u"WBLoss196_4", LineAbove,   0,  kToLineEnd, Trimmed},
    {u"HDSL4 Dn.",          u"HDSL4Dn",     OwnLine,     9,  kToLineEnd, Trimmed},
    // The loss table: each frequency's loss stands on the line below it, from 8 columns to
    // the left of the frequency.
    {u"28  KHz",            u"WBLoss28",    LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"32  KHz",            u"WBLoss32",    LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"40  KHz",            u"WBLoss40",    LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"82  KHz",            u"WBLoss82",    LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"138  KHz",           u"WBLoss138",   LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"196  KHz",           u"WBLoss196",   LineBelow,  -8,  kToLineEnd, Trimmed, after138KhzRow},
    {u"772  KHz",           u"WBLoss772",   LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"1100  KHz",          u"WBLoss1100",  LineBelow,  -8,  kToLineEnd, Trimmed},
    {u"WBLB",               u"WBLB",        OwnLine,     5,   5,         Trimmed},
};

}  // namespace

void ResultIntake::parseDslTest(const QString& wc, const QString& cable, int pair, const DateTime& testDateTime)
{
    startResultsRow(wc, cable, pair, testDateTime, QStringLiteral("DSL"));
    // Every real line gets a line below it; the last line's AC voltage, temperature or loss
    // reads from this empty one.
    m_session.replyLines.append(QString());
    readTestLines(kDslReadings, wc, cable, pair);
    storeResultsRow();
}

QSet<QString> failedDslColumns(QStringList lines, const FormatSettings& fmt)
{
    lines.append(QString());  // as parseDslTest reads them
    return parsing::failedColumns(lines, kDslReadings, fmt);
}

}  // namespace lx
