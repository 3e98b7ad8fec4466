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

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/KeywordScanner.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "parsing/ParserSupport.h"
#include "parsing/ResultIntake.h"
#include "parsing/ResultLines.h"

namespace lx {

using detail::LineAt;

namespace {

// Loss-table keywords 32 to 39 and their columns.
const QString kLossColumns[8] = {
    QStringLiteral("WBLoss28"),  QStringLiteral("WBLoss32"),  QStringLiteral("WBLoss40"),
    QStringLiteral("WBLoss82"),  QStringLiteral("WBLoss138"), QStringLiteral("WBLoss196"),
    QStringLiteral("WBLoss772"), QStringLiteral("WBLoss1100"),
};

}  // namespace

void ResultIntake::ParseDSLTest(const QString& wc, const QString& cable, int pair, const DateTime& testDateTime)
{
    store::Table& t = m_dm.tblResults;
    const FormatSettings& fmt = m_s.fmt;
    QStringList& sl = m_s.slResults;

    startResultsRow(wc, cable, pair, testDateTime, QStringLiteral("DSL"));

    static const KeywordScanner scanner(DSLKeys);

    // Every real line gets a line below it.
    sl.append(QString());
    const qsizetype count = sl.size();
    QString voltageLabel;

    for (qsizetype i = 0; i < count; ++i) {
        const QString line = sl[i];  // keeps the text alive while the report's event loop runs
        QStringView work = TrimLeftView(line);
        if (!work.isEmpty() && work[0] == u'*') {
            work = work.sliced(1);
            t.setText(QStringLiteral("Failed"), QStringLiteral("Y"));
        }
        qsizetype found[DSLKeys.size()];
        scanner.scan(work, found);
        for (int k = 1; k <= int(DSLKeys.size()); ++k) {
            const qsizetype p = found[k - 1];
            if (p == 0)
                continue;
            try {
                switch (k) {
                case 1: t.setText(QStringLiteral("TESN"), Copy(work, p + 15, 20)); break;
                case 2: t.setText(QStringLiteral("Version"), Copy(work, p + 18, 10)); break;
                case 3:
                    t.setText(QStringLiteral("PredThresh"),
                              Contains(work, u"Pred") ? QStringLiteral("Predefined") : QStringLiteral("Custom"));
                    break;
                case 4: t.setText(QStringLiteral("JobNum"), Copy(work, p + 4, 4)); break;
                case 5: t.setInteger(QStringLiteral("Side"), StrToInt(TrimView(CopyView(work, p + 5, 25)))); break;
                case 6: t.setText(QStringLiteral("Segment"), Trim(CopyView(work, p + 8, 4))); break;
                case 7: t.setText(QStringLiteral("CableType"), Trim(CopyView(work, p + 11, 15))); break;
                case 8:
                    t.setText(QStringLiteral("Guage"), Trim(CopyView(work, p - 3, 2)));
                    t.setText(QStringLiteral("Temp"), Trim(CopyView(LineAt(sl, i + 1), p - 3, 10)));
                    break;
                case 9: detail::VoltageOrResistance(t, work, p, sl, i, detail::kTipGround, voltageLabel, fmt); break;
                case 10: detail::VoltageOrResistance(t, work, p, sl, i, detail::kRingGround, voltageLabel, fmt); break;
                case 11: detail::VoltageOrResistance(t, work, p, sl, i, detail::kTipRing, voltageLabel, fmt); break;
                case 12: t.setText(QStringLiteral("DistT"), Copy(work, p + 4, 12)); break;
                case 13: t.setText(QStringLiteral("DistR"), Copy(work, p + 5, 12)); break;
                case 14: t.setText(QStringLiteral("CapBal"), Copy(work, p + 13, 7)); break;
                case 15: t.setInteger(QStringLiteral("LC"), StrToInt(TrimView(CopyView(work, p + 11, 3)))); break;
                case 16: t.setText(QStringLiteral("Dist2Load"), Trim(CopyView(work, p + 15, 10))); break;
                case 17: t.setText(QStringLiteral("NM"), Trim(CopyView(work, p + 3, 12))); break;
                case 18: t.setText(QStringLiteral("PI"), Trim(CopyView(work, p + 5, 12))); break;
                case 19: t.setText(QStringLiteral("LongBal"), Trim(CopyView(work, p + 14, 10))); break;
                case 20: t.setText(QStringLiteral("LoopRes"), Trim(CopyToEnd(work, p + 16))); break;
                case 21: t.setText(QStringLiteral("TipRes"), Trim(CopyToEnd(work, p + 15))); break;
                case 22: t.setText(QStringLiteral("RingRes"), Trim(CopyToEnd(work, p + 16))); break;
                case 23: t.setText(QStringLiteral("GndRes"), Trim(CopyToEnd(work, p + 18))); break;
                case 24: t.setText(QStringLiteral("ResUnbal"), Trim(CopyToEnd(work, p + 18))); break;
                case 25: t.setText(QStringLiteral("Freq"), Trim(CopyView(work, p + 6, 8))); break;
                case 26: t.setText(QStringLiteral("Loss"), Trim(CopyToEnd(work, p + 5))); break;
                case 27: {
                    QString column = QStringLiteral("WBNoise");
                    if (Contains(work, u"dBrnE"))
                        column = QStringLiteral("WBNoiseE");
                    else if (Contains(work, u"dBrnF"))
                        column = QStringLiteral("WBNoiseF");
                    else if (Contains(work, u"dBrnG"))
                        column = QStringLiteral("WBNoiseG");
                    t.setText(column, Trim(CopyToEnd(work, p + 9)));
                    break;
                }
                case 28:
                    t.setText(QStringLiteral("HDSL2Up"), Trim(CopyToEnd(work, p + 9)));
                    t.setText(QStringLiteral("WBLoss196_2"), Trim(CopyToEnd(LineAt(sl, i - 1), p)));
                    break;
                case 29: t.setText(QStringLiteral("HDSL2Dn"), Trim(CopyToEnd(work, p + 9))); break;
                case 30:
                    t.setText(QStringLiteral("HDSL4Up"), Trim(CopyToEnd(work, p + 9)));
                    t.setText(QStringLiteral("WBLoss196_4"), Trim(CopyToEnd(LineAt(sl, i - 1), p)));
                    break;
                case 31: t.setText(QStringLiteral("HDSL4Dn"), Trim(CopyToEnd(work, p + 9))); break;
                case 37:
                    if (!Contains(LineAt(sl, i - 2), u"138  KHz"))
                        break;
                    [[fallthrough]];
                case 32: case 33: case 34: case 35: case 36: case 38: case 39:
                    t.setText(kLossColumns[k - 32], Trim(CopyToEnd(LineAt(sl, i + 1), p - 8)));
                    break;
                case 40: t.setText(QStringLiteral("WBLB"), Trim(CopyView(work, p + 5, 5))); break;
                }
            } catch (const LxError&) {
                const QString item = (k >= 9 && k <= 11) ? voltageLabel : DSLKeys[k - 1].toString();
                m_ui.reportParseFailure(ParseFailureText(wc, cable, pair, item));
            }
        }
    }
    storeResultsRow();
}

}  // namespace lx
