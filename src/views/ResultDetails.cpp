/*
 * Builds the text of the details pane. padText and measurementLine align labels and values into
 * two columns of kLabelWidth, and detailsCaption and showsMeasurementLines choose by test type.
 * detailsOf runs the shared Results query and turns each non-null field into a line. showResultRow
 * joins these: a caption, the field lines, and then either the measurement lines with their
 * failure marks appended, or failure flags set on the field lines whose lower-case names
 * failedReadingColumns returns.
 */
#include "views/ResultDetails.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "parsing/Readings.h"
#include "parsing/ResultIntake.h"
#include "views/ResultListModel.h"

namespace lx::views {

QString padText(QString text, int mode, int width)
{
    // Text already at or past the width comes back as it is, so it is never cut.
    if (text.size() >= width)
        return text;
    if (mode == 1)
        return QString(width - text.size(), u' ') + text;
    if (mode == 2)
        return text + QString(width - text.size(), u' ');
    return text;
}

QString detailsCaption(const QString& testType, const QString& current)
{
    if (testType == u"POTS")
        return QStringLiteral("POTS Test Results");
    if (testType == u"DSL")
        return QStringLiteral("DSL Test Results");
    if (testType == u"VF-AT")
        return QStringLiteral("VF-Auto Test Results");
    if (testType.isEmpty())
        return current;
    return testType + QStringLiteral(" Test Results");
}

bool showsMeasurementLines(const QString& testType)
{
    // The POTS, VF and DSL parsers store every reading in a column of its own.
    return testType != u"POTS" && testType != u"DSL" && testType != u"VF-AT";
}

QString measurementLine(QStringView line)
{
    const QStringView text = trimView(line);
    // The failure mark is looked past only for this test, so "*[0.58 VAC]" also counts as
    // bracketed; the line returned keeps the mark.
    const QStringView reading = text.startsWith(u'*') ? text.mid(1) : text;
    // An AC voltage in brackets belongs to the DC reading on the line above: it goes under
    // that reading's value.
    if (reading.startsWith(u'['))
        return padText(QString(), 2, kLabelWidth) + text.toString();
    qsizetype labelEnd = text.indexOf(u": ");
    qsizetype valueAt = labelEnd + 2;
    if (labelEnd >= 0) {
        // For "Tone: 712 Hz", labelEnd goes from 4 to 5, giving the label "Tone:", and valueAt is
        // 6, giving the value "712 Hz".
        ++labelEnd;  // the label keeps its colon
    } else {
        labelEnd = text.indexOf(u' ');
        if (labelEnd < 0)
            return text.toString();
        // Here the value starts at the blank itself; trim removes it along with any further
        // blanks.
        valueAt = labelEnd;
    }
    const QString label = text.left(labelEnd).toString();
    // A 35-character label is padded to 36, keeping one blank before its value.
    return padText(label, 2, std::max<int>(kLabelWidth, int(label.size()) + 1)) + trim(text.mid(valueAt));
}

namespace {

// The details of a test, and the name of the field each line shows.
QStringList detailsOf(store::Store& store, const DetailsKey& key, QStringList* fieldNames)
{
    store::Query& q = store.detailsView;
    // The query object is shared, so it is closed and its parameters cleared before the SQL
    // changes.
    q.close();
    q.clearParams();
    q.setSql(QStringLiteral("SELECT * FROM Results WHERE WC = :WC AND Cable = :Cable AND Pair = :Pair "
                            "AND TestType = :TestType")
             + (key.rowId > 0 ? QStringLiteral(" AND rowid = :RowIdent") : QString()));
    q.setParam(QStringLiteral("WC"), store::Value(key.wc));
    q.setParam(QStringLiteral("Cable"), store::Value(key.cable));
    try {
        // A pair cell that is not a number throws ConvertError. Its null parameter makes "Pair =
        // :Pair" never true, so no lines are returned.
        q.setParam(QStringLiteral("Pair"), store::Value(parseInt(key.pair)));
    } catch (const ConvertError&) {
        q.setParam(QStringLiteral("Pair"), store::Value());  // matches no row
    }
    q.setParam(QStringLiteral("TestType"), store::Value(key.testType));
    if (key.rowId > 0)
        q.setParam(QStringLiteral("RowIdent"), store::Value(key.rowId));
    q.open();

    QStringList lines;
    // A name is added only together with its line, so fieldNames and the lines match index for
    // index; showResultRow depends on this.
    for (int i = 0; i < q.fieldCount(); ++i) {
        if (q.isNull(i))
            continue;
        lines << padText(q.fields()[i].label + u':', 2, kLabelWidth) + trim(q.asText(i));
        if (fieldNames)
            *fieldNames << q.fields()[i].name.toLower();
    }
    return lines;
}

}  // namespace

QStringList showResultDetails(store::Store& store, const DetailsKey& key) { return detailsOf(store, key, nullptr); }

QStringList showResultDetails(store::Store& store, const ResultListModel& list, int row, const QString& testType)
{
    // List rows count from 1, but the model counts from 0.
    const ResultListRow& r = list.row(row - 1);
    return showResultDetails(store, DetailsKey{r.cells[0], r.cells[1], r.cells[2], testType, r.rowId});
}

ResultRowView showResultRow(store::Store& store, const ResultListModel& list, int row, const QString& currentCaption,
                            const MeasurementSource& measurements, const FormatSettings& fmt)
{
    const ResultListRow& r = list.row(row - 1);
    const QString testType = r.cells[3];
    QStringList fieldNames;
    ResultRowView shown{detailsCaption(testType, currentCaption),
                        detailsOf(store, DetailsKey{r.cells[0], r.cells[1], r.cells[2], testType, r.rowId}, &fieldNames), {}};
    shown.failed.fill(false, shown.lines.size());
    // The result stays fields only when no test matched, when there is no measurement source, or
    // when the row id is not known.
    if (shown.lines.isEmpty() || !measurements || r.rowId <= 0)
        return shown;
    const QStringList sent = measurements(r.rowId);
    if (showsMeasurementLines(testType)) {
        for (const QString& line : sent) {
            if (trimView(line).isEmpty())
                continue;
            shown.lines << measurementLine(line);
            // A flag is appended with each line, so failed keeps exactly one entry per shown line.
            shown.failed << parsing::carriesFailureMark(line);
        }
    } else {
        const QSet<QString> failed = failedReadingColumns(testType, sent, fmt);
        // Only field lines exist in this branch, so index i of fieldNames is also line i.
        for (qsizetype i = 0; i < fieldNames.size(); ++i)
            shown.failed[i] = failed.contains(fieldNames[i]);
    }
    return shown;
}

}  // namespace lx::views
