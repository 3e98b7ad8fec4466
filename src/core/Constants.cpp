/*
 * Defines the table-creation statements declared in the header as views over string literals,
 * which have static storage, so the views stay valid for the whole run. Each one is a single
 * statement that the store layer runs as it stands. The declared column types and widths are the
 * only schema the store receives, so widening a VARCHAR or renaming a column changes what every
 * reader and writer of that table must expect.
 */
#include "core/Constants.h"

namespace lx {

// Declared types tell the store layer each column's kind: VARCHAR(n) text of at most n
// characters, INTEGER, FLOAT, DATE, TIME, DATETIME, AUTOINC (numbered by the store on
// insertion) and TEXT (a memo of any length).
const QStringView kCreateResultsTable =
    u"CREATE TABLE Results ("
    u"ACVRG FLOAT, ACVTG FLOAT, ACVTR FLOAT, Cable VARCHAR(20), CableType VARCHAR(20), "
    u"CapBal VARCHAR(20), DCVRG FLOAT, DCVTG FLOAT, DCVTR FLOAT, Dist2Load VARCHAR(20), "
    u"DistR VARCHAR(20), DistT VARCHAR(20), Failed VARCHAR(1), Freq VARCHAR(20), "
    u"GndRes VARCHAR(20), Guage VARCHAR(20), HDSL2Dn VARCHAR(20), HDSL2Up VARCHAR(20), "
    u"HDSL4Dn VARCHAR(20), HDSL4Up VARCHAR(20), JobNum VARCHAR(20), LC VARCHAR(3), "
    u"LongBal VARCHAR(20), LoopExt VARCHAR(20), LoopRes VARCHAR(20), Loss VARCHAR(20), "
    u"MTU VARCHAR(20), NID VARCHAR(20), NM VARCHAR(20), Pair INTEGER, PI VARCHAR(20), "
    u"PredThresh VARCHAR(20), RESRG VARCHAR(20), RESTG VARCHAR(20), RESTR VARCHAR(20), "
    u"Ringer VARCHAR(20), ResUnbal VARCHAR(20), RingRes VARCHAR(20), Segment VARCHAR(20), "
    u"Side INTEGER, Temp VARCHAR(20), TESN VARCHAR(20), TestDate DATETIME, "
    u"TestSetType VARCHAR(20), TestType VARCHAR(25), TipRes VARCHAR(20), Version VARCHAR(20), "
    u"WBLB VARCHAR(20), WBLoss1100 VARCHAR(20), WBLoss138 VARCHAR(20), WBLoss196 VARCHAR(20), "
    u"WBLoss196_2 VARCHAR(20), WBLoss196_4 VARCHAR(20), WBLoss28 VARCHAR(20), "
    u"WBLoss32 VARCHAR(20), WBLoss40 VARCHAR(20), WBLoss772 VARCHAR(20), WBLoss82 VARCHAR(20), "
    u"WBNoise VARCHAR(20), WBNoiseE VARCHAR(20), WBNoiseF VARCHAR(20), WBNoiseG VARCHAR(20), "
    u"WC VARCHAR(20))";

// DataLines keeps a test's date and time in separate DATE and TIME columns, unlike Results, whose
// TestDate is one DATETIME; it declares no key, so duplicate rows are accepted.
const QStringView kCreateDataLinesTable =
    u"CREATE TABLE DataLines ("
    u"TestNum INTEGER, Info VARCHAR(30), tstDate DATE, tstTime TIME, Test VARCHAR(20), "
    u"Fail VARCHAR(5), Measurement VARCHAR(30))";

// Thresh_ID is NOT NULL and the primary key through constraint idxMain, so a second row with the
// same id is rejected; RangeHi and RangeLo are stored as text, not numbers.
const QStringView kCreateThresholdTable =
    u"CREATE TABLE Threshold ("
    u"Thresh_ID INTEGER NOT NULL, Threshold VARCHAR(50), Setting VARCHAR(20), "
    u"RangeHi VARCHAR(10), RangeLo VARCHAR(10), "
    u"CONSTRAINT idxMain PRIMARY KEY (Thresh_ID))";

// TDR_ID is AUTOINC, so an insert need not supply it; Samples is a TEXT memo of any length, while
// its count is kept separately in SampCount.
const QStringView kCreateTdrTable =
    u"CREATE TABLE TDR ("
    u"TDR_ID AUTOINC NOT NULL, Remarks VARCHAR(20), VOP VARCHAR(7), Caption VARCHAR(55), "
    u"PW VARCHAR(6), Increment VARCHAR(5), SampCount INTEGER, Indices VARCHAR(6), "
    u"KFactor VARCHAR(6), Samples TEXT)";

}  // namespace lx
