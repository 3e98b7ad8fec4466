#include "core/uConstants.h"

namespace lx {

const std::array<QStringView, 40> DSLKeys = {
    u"Serial Number:",      // 1  TESN
    u"Software Version:",   // 2  Version
    u"Thresh.",             // 3  PredThresh
    u"Job#",                // 4  JobNum
    u"Side:",               // 5  Side
    u"Segment:",            // 6  Segment
    u"Cable Type:",         // 7  CableType
    u" AWG",                // 8  Guage, then Temp from the line below
    u"T-G ",                // 9  RESTG or DCVTG/ACVTG
    u"R-G ",                // 10 RESRG or DCVRG/ACVRG
    u"T-R ",                // 11 RESTR or DCVTR/ACVTR
    u"Tip:",                // 12 DistT
    u"Ring:",               // 13 DistR
    u"Cap. Balance:",       // 14 CapBal
    u"Load Coils:",         // 15 LC
    u"Dist. to Load",       // 16 Dist2Load
    u"Nm:",                 // 17 NM
    u"P.I.:",               // 18 PI
    u"Long. Balance:",      // 19 LongBal
    u"Loop Resistance:",    // 20 LoopRes
    u"Tip Resistance:",     // 21 TipRes
    u"Ring Resistance:",    // 22 RingRes
    u"Ground Resistance:",  // 23 GndRes
    u"Resist. Unbalance:",  // 24 ResUnbal
    u"Freq.:",              // 25 Freq
    u"Loss:",               // 26 Loss
    u"WB Noise",            // 27 WBNoise, WBNoiseE/F/G
    u"HDSL2 Up.",           // 28 HDSL2Up, then WBLoss196_2 from the line above
    u"HDSL2 Dn.",           // 29 HDSL2Dn
    u"HDSL4 Up.",           // 30 HDSL4Up, then WBLoss196_4 from the line above
    u"HDSL4 Dn.",           // 31 HDSL4Dn
    u"28  KHz",             // 32 WBLoss28   (loss table: value on the line below)
    u"32  KHz",             // 33 WBLoss32
    u"40  KHz",             // 34 WBLoss40
    u"82  KHz",             // 35 WBLoss82
    u"138  KHz",            // 36 WBLoss138
    u"196  KHz",            // 37 WBLoss196, only right after the 138 kHz row
    u"772  KHz",            // 38 WBLoss772
    u"1100  KHz",           // 39 WBLoss1100
    u"WBLB",                // 40 WBLB
};

const std::array<QStringView, 21> POTSKeys = {
    u"WC:",               // 1  (not searched)
    u"DT:",               // 2  (not searched)
    u"Test Set:",         // 3  (not searched)
    u"Serial Number:",    // 4  TESN
    u"Software Version:", // 5  Version
    u"Job#",              // 6  JobNum
    u"T-G ",              // 7  RESTG or DCVTG/ACVTG
    u"R-G ",              // 8  RESRG or DCVRG/ACVRG
    u"T-R ",              // 9  RESTR or DCVTR/ACVTR
    u"Tip:",              // 10 DistT
    u"Ring:",             // 11 DistR
    u"Cap. Balance:",     // 12 CapBal
    u"Load Coils:",       // 13 LC
    u"Dist. to Load",     // 14 Dist2Load
    u"Loop Ext. / REG:",  // 15 LoopExt
    u"MTU:",              // 16 MTU
    u"NID:",              // 17 NID
    u"Ringer:",           // 18 Ringer
    u"Long. Balance:",    // 19 LongBal
    u"Nm:",               // 20 NM
    u"P.I.:",             // 21 PI
};

const std::array<QStringView, 28> VFKeys = {
    u"WC:", u"DT:", u"Test Set:", u"Serial Number:", u"Software Version:", u"Job#",
    u"T-G ", u"R-G ", u"T-R ", u"Tip:", u"Ring:", u"Cap. Balance:", u"Load Coils:",
    u"Dist. to Load", u"Loop Ext. / REG:", u"MTU:", u"NID:", u"Ringer:", u"Long. Balance:",
    u"Nm:", u"P.I.:",
    u"Loop Resistance:",    // 22 LoopRes
    u"Tip Resistance:",     // 23 TipRes
    u"Ring Resistance:",    // 24 RingRes
    u"Ground Resistance:",  // 25 GndRes
    u"Resist. Unbalance:",  // 26 ResUnbal
    u"Freq.:",              // 27 Freq
    u"Loss:",               // 28 Loss
};

// Declared types tell the store layer each column's kind: VARCHAR(n) text of at most n
// characters, INTEGER, FLOAT, DATE, TIME, DATETIME, AUTOINC (numbered by the store on
// insertion) and TEXT (a memo of any length).
const QStringView CreateResultsTable =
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

const QStringView CreateDataLinesTable =
    u"CREATE TABLE DataLines ("
    u"TestNum INTEGER, Info VARCHAR(30), tstDate DATE, tstTime TIME, Test VARCHAR(20), "
    u"Fail VARCHAR(5), Measurement VARCHAR(30))";

const QStringView CreateThresholdTable =
    u"CREATE TABLE Threshold ("
    u"Thresh_ID INTEGER NOT NULL, Threshold VARCHAR(50), Setting VARCHAR(20), "
    u"RangeHi VARCHAR(10), RangeLo VARCHAR(10), "
    u"CONSTRAINT idxMain PRIMARY KEY (Thresh_ID))";

const QStringView CreateTDRTable =
    u"CREATE TABLE TDR ("
    u"TDR_ID AUTOINC NOT NULL, Remarks VARCHAR(20), VOP VARCHAR(7), Caption VARCHAR(55), "
    u"PW VARCHAR(6), Increment VARCHAR(5), SampCount INTEGER, Indices VARCHAR(6), "
    u"KFactor VARCHAR(6), Samples TEXT)";

}  // namespace lx
