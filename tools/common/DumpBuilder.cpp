/*
 * Generates reproducible sample test results and renders them in two text forms. Each of potsTest,
 * vfTest, dslTest and otherTest seeds its own QRandomGenerator from the seed, builds a list of
 * measurement texts through the shared helpers, and hands that list to block, which adds the info,
 * date and time fields and splits off the "*" fail marks through TestBlock::Items. DumpBuilder
 * collects blocks with add; dump and log then write one line per item and name the test only on
 * its first line. realistic derives each test's seed from its own seed and the test's index, so
 * equal arguments give equal output.
 */
#include "DumpBuilder.h"

#include <QRandomGenerator>

namespace lx::sample {

// Keeps the order of the texts, one item per text, and an empty list gives no items. A text such
// as "*Load Coils: 2" becomes fail "*" with measurement "Load Coils: 2"; "Load Coils: 0" gets an
// empty fail field. Only the first character is checked.
QList<TestBlock::Item> TestBlock::Items(const QStringList& texts)
{
    QList<Item> items;
    for (const QString& t : texts) {
        if (t.startsWith(u'*'))
            items.append({QStringLiteral("*"), t.mid(1)});
        else
            items.append({QString(), t});
    }
    return items;
}

namespace {

// The two-argument arg fills %1 and %2 in one pass, so a "%" inside wc or cable is not read as a
// placeholder; the pair then fills %3.
QString Info(const QString& wc, const QString& cable, int pair)
{
    return QStringLiteral("WC:%1 Ca:%2 Pr:%3").arg(wc, cable).arg(pair);
}

QString Time(int seed)
{
    // Gives minutes from 7:00 through 16:59. For seed 1000, (7000 % 600) = 400, so minutes = 820,
    // h = 13, m = 40, and s = 13000 % 60 = 40, which is printed as "1:40:40 PM".
    const int minutes = 7 * 60 + (seed * 7) % (10 * 60);
    const int h = minutes / 60, m = minutes % 60, s = (seed * 13) % 60;
    // Maps hour 0 and hour 12 to 12, as a 12-hour clock shows them.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// The day runs from 1 to 28, so every month gives a valid date; seed 1000 gives day 21.
QString Date(int seed) { return QStringLiteral("11/%1/2015").arg(1 + seed % 28); }

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Voice-band items common to POTS, VF and DSL tests.
QStringList voiceBand(QRandomGenerator& r, bool failLoadCoils)
{
    // Each voltage is drawn from -2.00 to 1.99. The int casts are needed because bounded returns
    // an unsigned value, and subtracting 200 from it unsigned would wrap around instead of going
    // negative.
    const double dcTG = (int(r.bounded(400)) - 200) / 100.0, dcRG = (int(r.bounded(400)) - 200) / 100.0;
    const double dcTR = int(r.bounded(300)) / 100.0;
    // Tip length runs from 2000 to 13999 ft; ring is then 0 to 19 ft longer, so the two readings
    // stay close.
    const int tip = 2000 + int(r.bounded(12000));
    QStringList l;
    l << QStringLiteral("T-G  %1 VDC").arg(fixed(dcTG, 2)) << QStringLiteral("[ %1 VAC]").arg(fixed(r.bounded(90) / 100.0, 2))
      << QStringLiteral("R-G  %1 VDC").arg(fixed(dcRG, 2)) << QStringLiteral("[ %1 VAC]").arg(fixed(r.bounded(90) / 100.0, 2))
      << QStringLiteral("T-R  %1 VDC").arg(fixed(dcTR, 2)) << QStringLiteral("[ %1 VAC]").arg(fixed(r.bounded(90) / 100.0, 2))
      << QStringLiteral("T-G  %1 MOHM").arg(fixed(r.bounded(9990) / 10.0, 1))
      << QStringLiteral("R-G  %1 MOHM").arg(fixed(r.bounded(9990) / 10.0, 1)) << QStringLiteral("T-R  >999 MOHM")
      << QStringLiteral("Tip: %1 ft").arg(tip) << QStringLiteral("Ring: %1 ft").arg(tip + int(r.bounded(20)))
      << QStringLiteral("Cap. Balance: %1%").arg(fixed(95 + r.bounded(50) / 10.0, 1))
      << (failLoadCoils ? QStringLiteral("*Load Coils: %1").arg(1 + r.bounded(4)) : QStringLiteral("Load Coils: 0"))
      << (failLoadCoils ? QStringLiteral("Dist. to Load: %1 ft").arg(3000 + r.bounded(3000))
                        : QStringLiteral("Dist. to Load: None"));
    // The draws follow a fixed order, so adding, removing or reordering any draw here changes
    // every value drawn after it, both in this helper and in the callers.
    return l;
}

QStringList noise(QRandomGenerator& r)
{
    // P.I. runs from 50 to 89, and only the values 81 to 89 get the "*" fail mark.
    const int pi = 50 + int(r.bounded(40));
    return {QStringLiteral("Long. Balance: %1 dB").arg(55 + r.bounded(15)),
            QStringLiteral("Nm: %1 dBrnC").arg(5 + r.bounded(20)),
            (pi > 80 ? QStringLiteral("*P.I.: %1 dBrnC") : QStringLiteral("P.I.: %1 dBrnC")).arg(pi)};
}

QStringList network(QRandomGenerator& r)
{
    // A nonzero bounded(2) picks "None", so each of the first two lines comes out either way about
    // half the time. NID shows "None" only when bounded(3) draws 0.
    return {QStringLiteral("Loop Ext. / REG: %1").arg(r.bounded(2) ? QStringLiteral("None") : QStringLiteral("OK")),
            QStringLiteral("MTU: %1").arg(r.bounded(2) ? QStringLiteral("None") : QStringLiteral("Present")),
            QStringLiteral("NID: %1").arg(r.bounded(3) ? QStringLiteral("Present") : QStringLiteral("None")),
            QStringLiteral("Ringer: %1 REN").arg(fixed(r.bounded(40) / 10.0, 1))};
}

QStringList vfItems(QRandomGenerator& r)
{
    // Tip takes half of the loop rounded down and ring takes the rest, so the two always add up to
    // the loop: 301 Ohm gives 150 and 151.
    const int loop = 300 + int(r.bounded(1200));
    return {QStringLiteral("Loop Resistance: %1 Ohm").arg(loop),
            QStringLiteral("Tip Resistance: %1 Ohm").arg(loop / 2),
            QStringLiteral("Ring Resistance: %1 Ohm").arg(loop - loop / 2),
            QStringLiteral("Ground Resistance: %1 Ohm").arg(5 + r.bounded(20)),
            QStringLiteral("Resist. Unbalance: %1 Ohm").arg(r.bounded(10)),
            QStringLiteral("Freq.: 1004 Hz"),
            QStringLiteral("Loss: %1 dB").arg(fixed(2 + r.bounded(60) / 10.0, 1))};
}

QStringList header(const QString& serial)
{
    return {QStringLiteral("Test Set: LX2E"), QStringLiteral("Serial Number: ") + serial,
            QStringLiteral("Software Version: 2.61")};
}

TestBlock block(const QString& wc, const QString& cable, int pair, int seed, const QString& name, const QStringList& texts)
{
    // Date and time come from the same seed, so one seed always gives the same timestamp for every
    // item of its block.
    TestBlock b;
    b.info = Info(wc, cable, pair);
    b.date = Date(seed);
    b.time = Time(seed);
    b.testName = name;
    b.items = TestBlock::Items(texts);
    return b;
}

}  // namespace

TestBlock potsTest(const QString& wc, const QString& cable, int pair, int seed)
{
    // Each kind of test uses its own multiplier and offset, so one seed gives unrelated draws in
    // different kinds of test.
    QRandomGenerator r(quint32(seed) * 7919u + 1u);
    QStringList t = header(QStringLiteral("0012345"));
    t << QStringLiteral("Job#%1").arg(4700 + seed % 100);
    // Every fifth seed fails the load-coil check. Odd seeds are named "POTS Manual" and even seeds
    // "POTS Auto".
    t << voiceBand(r, seed % 5 == 0) << network(r) << noise(r);
    return block(wc, cable, pair, seed, seed % 2 ? QStringLiteral("POTS Manual") : QStringLiteral("POTS Auto"), t);
}

TestBlock vfTest(const QString& wc, const QString& cable, int pair, int seed)
{
    QRandomGenerator r(quint32(seed) * 104729u + 3u);
    QStringList t = header(QStringLiteral("0012345"));
    t << QStringLiteral("Job#%1").arg(4700 + seed % 100);
    // Every seventh seed fails the load-coil check.
    t << voiceBand(r, seed % 7 == 0) << network(r) << noise(r) << vfItems(r);
    return block(wc, cable, pair, seed, QStringLiteral("Term VF Auto"), t);
}

TestBlock dslTest(const QString& wc, const QString& cable, int pair, int seed)
{
    QRandomGenerator r(quint32(seed) * 15485863u + 5u);
    QStringList t = header(QStringLiteral("0012345"));
    // The lines written before voiceBand use one draw of r, for the temperature, and that draw
    // shifts every later value.
    t << (seed % 3 ? QStringLiteral("Thresh. Predefined") : QStringLiteral("Thresh. Custom"))
      << QStringLiteral("Job#%1").arg(4700 + seed % 100) << QStringLiteral("Side: %1").arg(1 + seed % 2)
      << QStringLiteral("Segment: %1").arg(1 + seed % 3) << QStringLiteral("Cable Type: PIC")
      << QStringLiteral("%1 AWG").arg(seed % 2 ? 24 : 26) << QStringLiteral("%1 F").arg(40 + r.bounded(50));
    t << voiceBand(r, false) << noise(r) << vfItems(r);
    // The loss table scales this base by each factor, so losses grow with frequency. For base 3.0,
    // 196 KHz gives 3.0 * 2.9 = 8.7, printed as "-8.7 dB", and the HDSL2 and HDSL4 lines at that
    // frequency then show -8.8 and -8.9.
    const double base = 2.5 + r.bounded(20) / 10.0;
    const int khz[] = {28, 32, 40, 82, 138, 196, 772, 1100};
    const double factor[] = {1.0, 1.1, 1.25, 1.8, 2.4, 2.9, 5.7, 6.9};
    t << QStringLiteral("WB Noise %1 dBrnE").arg(25 + r.bounded(20))
      << QStringLiteral("WB Noise %1 dBrnF").arg(25 + r.bounded(20))
      << QStringLiteral("WB Noise %1 dBrnG").arg(25 + r.bounded(20)) << QStringLiteral("Loss Table");
    for (int k = 0; k < 8; ++k)
        t << QStringLiteral("%1  KHz").arg(khz[k]) << QStringLiteral("-%1 dB").arg(fixed(base * factor[k], 1));
    const double l196 = base * factor[5];
    t << QStringLiteral("HDSL2") << QStringLiteral("196  KHz") << QStringLiteral("-%1 dB").arg(fixed(l196 + 0.1, 1))
      << QStringLiteral("HDSL2 Up. %1 dB").arg(4 + r.bounded(6)) << QStringLiteral("HDSL2 Dn. %1 dB").arg(4 + r.bounded(6))
      << QStringLiteral("HDSL4") << QStringLiteral("196  KHz") << QStringLiteral("-%1 dB").arg(fixed(l196 + 0.2, 1))
      << QStringLiteral("HDSL4 Up. %1 dB").arg(3 + r.bounded(6)) << QStringLiteral("HDSL4 Dn. %1 dB").arg(3 + r.bounded(6))
      << QStringLiteral("WBLB %1").arg(fixed(10 + r.bounded(50) / 10.0, 1));
    if (seed % 4 == 0)
        t[t.size() - 3] = u'*' + t[t.size() - 3];  // a failed HDSL4 margin
    return block(wc, cable, pair, seed, QStringLiteral("DSL A-T Auto"), t);
}

TestBlock otherTest(const QString& wc, const QString& cable, int pair, int seed)
{
    // The case is chosen by seed % 4, not by r, so each seed always gives the same kind of meter
    // test. The "Noise" case always carries the "*" fail mark.
    QRandomGenerator r(quint32(seed) * 31u + 7u);
    QStringList t{QStringLiteral("Test Set: LX2E"), QStringLiteral("Serial Number: 0012345")};
    QString name;
    switch (seed % 4) {
    case 0:
        name = QStringLiteral("Open Meter");
        t << QStringLiteral("Tip: %1 ft").arg(1000 + r.bounded(9000)) << QStringLiteral("Ring: %1 ft").arg(1000 + r.bounded(9000));
        break;
    case 1:
        name = QStringLiteral("Volt Meter");
        t << QStringLiteral("T-G  %1 VDC").arg(fixed(r.bounded(300) / 100.0, 2));
        break;
    case 2:
        name = QStringLiteral("Tone");
        t << QStringLiteral("Tone: %1 Hz").arg(500 + r.bounded(500));
        break;
    default:
        name = QStringLiteral("Noise");
        t << QStringLiteral("*Nm: %1 dBrnC").arg(21 + r.bounded(20));
        break;
    }
    return block(wc, cable, pair, seed, name, t);
}

QByteArray DumpBuilder::dump() const
{
    QByteArray out = "Info\tDate\tTime\tTest\tFail\tMeasurement\r\n";
    for (const TestBlock& b : m_blocks) {
        for (qsizetype i = 0; i < b.items.size(); ++i) {
            // Only the item at index 0 carries the test name, so a block with no items writes no
            // line at all, not even its name.
            const QString line = b.info + u'\t' + b.date + u'\t' + b.time + u'\t' + (i == 0 ? b.testName : QString())
                                 + u'\t' + b.items[i].fail + u'\t' + b.items[i].measurement;
            // toLatin1 writes one byte per character, and CR LF ends every line, the header
            // included.
            out += line.toLatin1() + "\r\n";
        }
    }
    // The "$" follows the last line's CR LF with no line end after it, and it is still appended
    // when there are no blocks.
    out += '$';
    return out;
}

QByteArray DumpBuilder::log() const
{
    // Removes commas so that a field cannot add columns to the ", "-separated line, and narrows "[
    // " to "[", so a voltage bracket such as "[ 0.12 VAC]" becomes "[0.12 VAC]".
    auto clean = [](QString s) {
        s.remove(u',');
        s.replace(QStringLiteral("[ "), QStringLiteral("["));
        return s;
    };
    // Unlike dump, the log has no final "$".
    QByteArray out = "Info, Date, Time, Test, Fail, Measurement\r\n";
    for (const TestBlock& b : m_blocks) {
        for (qsizetype i = 0; i < b.items.size(); ++i) {
            const QString line = clean(b.info) + QStringLiteral(", ") + clean(b.date) + QStringLiteral(", ")
                                 + clean(b.time) + QStringLiteral(", ") + clean(i == 0 ? b.testName : QString())
                                 + QStringLiteral(", ") + clean(b.items[i].fail) + QStringLiteral(", ")
                                 + clean(b.items[i].measurement);
            out += line.toLatin1() + "\r\n";
        }
    }
    return out;
}

DumpBuilder DumpBuilder::realistic(int tests, int seed)
{
    DumpBuilder d;
    const QString wcs[] = {QStringLiteral("CO12"), QStringLiteral("NORTH"), QStringLiteral("HILLTOP")};
    for (int i = 0; i < tests; ++i) {
        // Each test gets a distinct seed as long as tests stays at or below 1000. For seed 1, test
        // 5 uses 1005.
        const int s = seed * 1000 + i;
        // The wire center changes every 40 tests and comes back after 120. The cable is 0010 to
        // 0016 and changes every 20 tests: test 45 gives 10 + 2 = 12, padded to "0012". Pairs run
        // from 100 to 149.
        const QString wc = wcs[(i / 40) % 3];
        const QString cable = QStringLiteral("%1").arg(10 + (i / 20) % 7, 4, 10, QLatin1Char('0'));
        const int pair = 100 + i % 50;
        // A day's mix: mostly POTS and single-item meter tests, now and then a DSL or VF test.
        switch (i % 12) {
        // In each run of 12 tests this gives 4 POTS, 1 DSL, 1 VF and 6 other tests.
        case 0: case 4: case 8: case 10: d.add(potsTest(wc, cable, pair, s)); break;
        case 2: d.add(dslTest(wc, cable, pair, s)); break;
        case 6: d.add(vfTest(wc, cable, pair, s)); break;
        default: d.add(otherTest(wc, cable, pair, s)); break;
        }
    }
    return d;
}

}  // namespace lx::sample
