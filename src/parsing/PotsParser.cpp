// The POTS and VF test parser. A POTS test reports the voice-band items of a pair: foreign
// voltages, insulation resistances, distances to the open ends, capacitive balance, load
// coils, the network items (loop extender, MTU, NID, ringer), longitudinal balance and
// noise. A VF test ("Term VF ") adds loop, tip, ring and ground resistance, resistive
// unbalance, frequency and loss. Every value stands on its keyword's line, except the AC
// voltage, which stands on the line below (see VoltageOrResistance).

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/KeywordScanner.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "parsing/ParserSupport.h"
#include "parsing/ResultIntake.h"
#include "parsing/ResultLines.h"

namespace lx {

void ResultIntake::ParsePOTSTest(const QString& wc, const QString& cable, int pair, int mode,
                                 const DateTime& testDateTime)
{
    store::Table& t = m_dm.tblResults;
    const FormatSettings& fmt = m_s.fmt;
    const QStringList& sl = m_s.slResults;

    startResultsRow(wc, cable, pair, testDateTime, mode == 0 ? QStringLiteral("POTS") : QStringLiteral("VF-AT"));

    static const KeywordScanner scanner(VFKeys);
    const int lastEntry = mode == 1 ? int(VFKeys.size()) : int(POTSKeys.size());
    QString voltageLabel;

    for (qsizetype i = 0; i < sl.size(); ++i) {
        const QString line = sl[i];
        QStringView work = TrimLeftView(line);
        if (!work.isEmpty() && work[0] == u'*') {
            work = work.sliced(1);
            t.setText(QStringLiteral("Failed"), QStringLiteral("Y"));
        }
        qsizetype found[VFKeys.size()];
        scanner.scan(work, found);
        for (int k = 4; k <= lastEntry; ++k) {
            const qsizetype p = found[k - 1];
            if (p == 0)
                continue;
            try {
                switch (k) {
                case 4: t.setText(QStringLiteral("TESN"), Copy(work, p + 15, 20)); break;
                case 5: t.setText(QStringLiteral("Version"), Copy(work, p + 18, 10)); break;
                case 6: t.setText(QStringLiteral("JobNum"), Copy(work, p + 4, 4)); break;
                case 7: detail::VoltageOrResistance(t, work, p, sl, i, detail::kTipGround, voltageLabel, fmt); break;
                case 8: detail::VoltageOrResistance(t, work, p, sl, i, detail::kRingGround, voltageLabel, fmt); break;
                case 9: detail::VoltageOrResistance(t, work, p, sl, i, detail::kTipRing, voltageLabel, fmt); break;
                case 10: t.setText(QStringLiteral("DistT"), Copy(work, p + 4, 12)); break;
                case 11: t.setText(QStringLiteral("DistR"), Copy(work, p + 5, 12)); break;
                case 12: t.setText(QStringLiteral("CapBal"), Copy(work, p + 13, 7)); break;
                case 13:
                    // More than six coils shows as ">6".
                    t.setInteger(QStringLiteral("LC"),
                                 Contains(work, u">6") ? 6 : StrToInt(TrimView(CopyView(work, p + 11, 3))));
                    break;
                case 14: t.setText(QStringLiteral("Dist2Load"), Trim(CopyView(work, p + 15, 10))); break;
                case 15: t.setText(QStringLiteral("LoopExt"), Trim(CopyView(work, p + 16, 10))); break;
                case 16: t.setText(QStringLiteral("MTU"), Trim(CopyView(work, p + 4, 10))); break;
                case 17: t.setText(QStringLiteral("NID"), Trim(CopyView(work, p + 4, 10))); break;
                case 18: t.setText(QStringLiteral("Ringer"), Trim(CopyView(work, p + 7, 10))); break;
                case 19: t.setText(QStringLiteral("LongBal"), Trim(CopyView(work, p + 14, 10))); break;
                case 20: t.setText(QStringLiteral("NM"), Trim(CopyView(work, p + 3, 12))); break;
                case 21: t.setText(QStringLiteral("PI"), Trim(CopyView(work, p + 5, 12))); break;
                case 22: t.setText(QStringLiteral("LoopRes"), Trim(CopyToEnd(work, p + 16))); break;
                case 23: t.setText(QStringLiteral("TipRes"), Trim(CopyToEnd(work, p + 15))); break;
                case 24: t.setText(QStringLiteral("RingRes"), Trim(CopyToEnd(work, p + 16))); break;
                case 25: t.setText(QStringLiteral("GndRes"), Trim(CopyToEnd(work, p + 18))); break;
                case 26: t.setText(QStringLiteral("ResUnbal"), Trim(CopyToEnd(work, p + 18))); break;
                case 27: t.setText(QStringLiteral("Freq"), Trim(CopyView(work, p + 6, 8))); break;
                case 28: t.setText(QStringLiteral("Loss"), Trim(CopyToEnd(work, p + 5))); break;
                }
            } catch (const LxError&) {
                const QString item = (k >= 7 && k <= 9) ? voltageLabel : VFKeys[k - 1].toString();
                m_ui.reportParseFailure(ParseFailureText(wc, cable, pair, item));
            }
        }
    }
    storeResultsRow();
}

}  // namespace lx
