/*
 * Builds the store: the database, one Table object per table, and two fixed views of Results whose
 * 61 fields come from kResultViewFields, one labelled for the details pane and one for export.
 * startDatabase() names the file, replaces an old file with a new schema written in one batch, and
 * binds each table object to its table; it always ends by opening the database if needed.
 * closeDatabase() closes the database and removes the file unless it is kept. Small reads go
 * straight through prepared statements: whether Results has a row, and the lines of one test
 * block.
 */
#include "store/Store.h"

#include "core/Constants.h"
#include "store/DataLines.h"

#include <QDir>
#include <QFile>

namespace lx::store {

// Each entry names a Results column and gives its details and export labels; the order here is the
// field order of both views. The names point at string literals, so the ViewField lists built from
// them stay valid for the program's life.
const std::array<ResultViewField, 61> kResultViewFields = {{
    {u"TestDate", u"Test Date", u"Test Date"},
    {u"TESN", u"Test Engine Serial #", u"Equipment Serial #"},
    {u"Version", u"Firmware Version", u"Firmware"},
    {u"PredThresh", u"Pred Threshold", u"Pred Threshold"},
    {u"JobNum", u"Job Number", u"Job Number"},
    {u"TestType", u"Test Type", u"Test Type"},
    {u"WC", u"Wire Center", u"Wire Center"},
    {u"Cable", u"Cable", u"Cable"},
    {u"Pair", u"Pair", u"Pair"},
    {u"LC", u"Load Coils", u"Load Coils"},
    {u"CableType", u"Cable Type", u"Cable Type"},
    {u"Guage", u"Guage", u"Guage"},
    {u"Temp", u"Temperature", u"Temperature"},
    {u"ACVTG", u"AC Volts TG", u"AC Volts TG"},
    {u"ACVRG", u"AC Volts RG", u"AC Volts RG"},
    {u"ACVTR", u"AC Volts TR", u"AC Volts TR"},
    {u"DCVTG", u"DC Volts TG", u"DC Volts TG"},
    {u"DCVRG", u"DC Volts RG", u"DC Volts RG"},
    {u"DCVTR", u"DC Volts TR", u"DC Volts TR"},
    {u"RESTG", u"Resistance TG", u"Resistance TG"},
    {u"RESRG", u"Resistance RG", u"Resistance RG"},
    {u"RESTR", u"Resistance TR", u"Resistance TR"},
    {u"DistT", u"Distance T", u"Distance T"},
    {u"DistR", u"Distance R", u"Distance R"},
    {u"CapBal", u"Capacitive Balance", u"Capacitive Balance"},
    {u"Dist2Load", u"Distance to Load", u"Distance to Load"},
    {u"LoopExt", u"Loop Extents", u"Loop Extents"},
    {u"MTU", u"MTU", u"MTU"},
    {u"NID", u"NID", u"NID"},
    {u"Ringer", u"Ringer", u"Ringer"},
    {u"LongBal", u"Longitudinal Balance", u"Longitudinal Balance"},
    {u"NM", u"Metallic Noise", u"Metallic Noise"},
    {u"PI", u"Power Influence", u"Power Influence"},
    {u"LoopRes", u"Loop Resistance", u"Loop Resistance"},
    {u"TipRes", u"Tip Resistance", u"Tip Resistance"},
    {u"RingRes", u"Ring Resistance", u"Ring Resistance"},
    {u"GndRes", u"Ground Resistance", u"Ground Resistance"},
    {u"ResUnbal", u"Resistive Unbalance", u"Resistive Unbalance"},
    {u"Freq", u"Frequency", u"Frequency"},
    {u"Loss", u"Loss", u"Loss"},
    {u"HDSL2Dn", u"HDSL2 Down", u"HDSL2 Down"},
    {u"HDSL2Up", u"HDSL2 Up", u"HDSL2 Up"},
    {u"HDSL4Dn", u"HDSL4 Down", u"HDSL4 Down"},
    {u"HDSL4Up", u"HDSL4 Up", u"HDSL4 Up"},
    {u"Segment", u"Segment", u"Segment"},
    {u"Side", u"Side", u"Side"},
    {u"TestSetType", u"Test Set Type", u"Test Set Type"},
    {u"WBLoss1100", u"WB Loss 1100", u"WB Loss 1100"},
    {u"WBLoss138", u"WB Loss 138", u"WB Loss 138"},
    {u"WBLoss196", u"WB Loss 196", u"WB Loss 196"},
    {u"WBLoss196_2", u"WB Loss 196 HDSL2", u"WB Loss 196 HDSL2"},
    {u"WBLoss196_4", u"WB Loss 196 HDSL4", u"WB Loss 196 HDSL4"},
    {u"WBLoss28", u"WB Loss 28", u"WB Loss 28"},
    {u"WBLoss32", u"WB Loss 32", u"WB Loss 32"},
    {u"WBLoss40", u"WB Loss 40", u"WB Loss 40"},
    {u"WBLoss772", u"WB Loss 772", u"WB Loss 772"},
    {u"WBLoss82", u"WB Loss 82", u"WB Loss 82"},
    {u"WBNoise", u"WB Noise", u"WB Noise"},
    {u"WBNoiseE", u"WB Noise E", u"WB Noise E"},
    {u"WBNoiseF", u"WB Noise F", u"WB Noise F"},
    {u"WBNoiseG", u"WB Noise G", u"WB Noise G"},
}};

namespace {

QList<ViewField> viewFields(bool exportLabels)
{
    // Both views get the same 61 names in the same order; only the label taken differs.
    QList<ViewField> list;
    for (const ResultViewField& f : kResultViewFields)
        list.append({f.name, exportLabels ? f.exportLabel : f.resultsLabel});
    return list;
}

}  // namespace

// Members are built in declaration order, database first, so every table and view receives an
// already constructed database.
Store::Store(const lx::FormatSettings& fmt)
    : database(fmt),
      results(database),
      dataLines(database),
      thresholds(database),
      waveforms(database),
      detailsView(database, viewFields(false)),
      exportView(database, viewFields(true))
{
    // These labels are picked up when the Threshold table's fields are first loaded.
    thresholds.setLabel(QStringLiteral("RangeHi"), QStringLiteral("Range High"));
    thresholds.setLabel(QStringLiteral("RangeLo"), QStringLiteral("Range Low"));
    detailsView.setSql(QStringLiteral("SELECT * FROM Results"));
    // The two lines are joined with a line break, giving a text that sorts the export by WC, Cable
    // and Pair.
    exportView.clearSql();
    exportView.addSql(QStringLiteral("SELECT * FROM Results"));
    exportView.addSql(QStringLiteral("ORDER BY WC, Cable, Pair"));
}

void Store::startDatabase(const QString& folder, lx::UserInterface& ui)
{
    struct Step {
        QStringView create;
        Table* table;
        QString name;
    };
    // Each step pairs a create statement with the table object and the name it is bound to once
    // that table exists.
    const Step steps[] = {
        {lx::kCreateResultsTable, &results, QStringLiteral("Results")},
        {lx::kCreateDataLinesTable, &dataLines, QStringLiteral("DataLines")},
        {lx::kCreateThresholdTable, &thresholds, QStringLiteral("Threshold")},
        {lx::kCreateTdrTable, &waveforms, QStringLiteral("TDR")},
    };
    database.setFileName(folder + QStringLiteral("/LXR.abs"));
    try {
        // A leftover file is removed. If removing fails, fileExists() is still true and the else
        // branch binds the objects to the old file's tables.
        if (database.fileExists())
            QFile::remove(database.fileName());
        if (!database.fileExists()) {
            database.createDatabase();
            if (database.isOpen()) {
                // One transaction for the whole schema: the file is written once.
                Database::Batch batch(database);
                for (const Step& step : steps) {
                    database.exec(step.create);
                    // Each object is bound right after its own table is created, so a failure part
                    // way leaves the later objects unbound.
                    step.table->setTableName(step.name);
                }
            }
        } else {
            // Another copy of the program holds the old file: use it as it is.
            for (const Step& step : steps)
                step.table->setTableName(step.name);
        }
    } catch (const std::exception&) {
        // Any exception in this block, from the removal to the last create, is shown as a message
        // rather than passed on, and the open below still runs.
        ui.showMessage(lx::MsgKind::Information,
                       lx::msg::kUnableToAccessDb.toString() + QDir::toNativeSeparators(database.fileName()));
    }
    // Reached after success or failure. If the database is still closed, open() is tried here and
    // any failure from it propagates.
    if (!database.isOpen())
        database.open();
}

void Store::closeDatabase(bool keepFile)
{
    database.close();
    // Nothing is removed when no file name was set.
    if (!keepFile && !database.fileName().isEmpty())
        QFile::remove(database.fileName());
}

bool Store::hasResults()
{
    // EXISTS gives 1 or 0, so one step answers without reading the table's rows.
    Statement st = database.prepare(u"SELECT EXISTS (SELECT 1 FROM Results)");
    return st.step() && st.columnInt(0) != 0;
}

QStringList Store::blockLines(int testNum)
{
    // ?1 is bound to the test number, and rowid order returns the block's lines in the order they
    // were stored.
    Statement st = database.prepare(u"SELECT Fail, Measurement FROM DataLines WHERE TestNum = ?1 ORDER BY rowid");
    st.bindInt(1, testNum);
    QStringList lines;
    while (st.step())
        lines.append(rebuiltLine(st.columnTextView(0), st.columnTextView(1)));
    return lines;
}

void Store::refill(Table& t)
{
    // Closing first finalizes the browse statement, so no read of the table is pending while its
    // rows are deleted. open() then finds no row and stops at the end.
    t.close();
    t.emptyTable();
    t.open();
}

}  // namespace lx::store
