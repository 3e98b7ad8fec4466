#pragma once
// Builds result dumps as the test set sends them, and results logs as the program writes
// them, from test blocks. Used by the tests, the benchmarks and the simulated test set.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lx::sample {

struct TestBlock {
    QString info;      // "WC:CO12 Ca:0070 Pr:100"
    QString date;      // "11/5/2015"
    QString time;      // "8:08:44 AM"
    QString testName;  // "POTS Auto", "DSL A-T Auto", "Term VF Auto", "Tone", ...
    struct Item {
        QString fail;  // "*" or ""
        QString measurement;
    };
    QList<Item> items;  // the first carries the test name

    // Items from measurement texts; a text starting with "*" is a failed measurement.
    static QList<Item> Items(const QStringList& texts);
};

// Realistic tests of each kind, varied by the seed.
TestBlock potsTest(const QString& wc, const QString& cable, int pair, int seed);
TestBlock vfTest(const QString& wc, const QString& cable, int pair, int seed);
TestBlock dslTest(const QString& wc, const QString& cable, int pair, int seed);
TestBlock otherTest(const QString& wc, const QString& cable, int pair, int seed);

class DumpBuilder {
public:
    DumpBuilder& add(const TestBlock& b)
    {
        m_blocks.append(b);
        return *this;
    }
    const QList<TestBlock>& blocks() const { return m_blocks; }

    // The reply to "RESULTS TAB": a header line, one tab-separated line per item, CR LF line
    // ends, "[ " inside voltage brackets as the set prints them, and the final "$".
    QByteArray dump() const;
    // The results log of that reply: the cleaned lines with ", " between fields, CR LF.
    QByteArray log() const;

    // A mix of DSL, POTS, VF and other tests on a few cables, as a day's work gives.
    static DumpBuilder realistic(int tests, int seed = 1);

private:
    QList<TestBlock> m_blocks;
};

}  // namespace lx::sample
