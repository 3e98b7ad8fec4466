// The identification reply: three values from fixed positions of the lines that carry their
// labels, into the texts of status panels 0 to 2.

#include "link/Identification.h"

#include "link/ReplyText.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Case {
    const char* name;
    QStringList lines;
    QString hardware, firmware, serial;  // the values after the panels' labels
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const Case kCases[] = {
    {"the_set_s_reply",
     prepareReply("VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\nSoftware Version: 2.61.4\r\n"
                  "Equip. S/N 0012345678\r\nOK\r\n$"),
     u"LX2E"_s, u"2.61.4"_s, u"0012345678"_s},
    {"no_labels_leave_the_labels_alone", {u"DUMP"_s, u"VERSION 2.61"_s, u"$"_s}, {}, {}, {}},
    {"no_lines", {}, {}, {}, {}},
    // Positions count from the start of the line, not from the label: characters 14 to 21.
    {"label_not_at_the_start", {u"  Model Number: LX2E"_s}, u"r: LX2E"_s, {}, {}},
    {"value_longer_than_its_field", {u"Model Number: LX2E-EXTENDED"_s}, u"LX2E-EX"_s, {}, {}},
    {"line_shorter_than_the_field", {u"Model Number"_s}, {}, {}, {}},
    // Quotes go first, then the blanks that the quotes enclosed.
    {"quotes_removed_then_trimmed", {u"Software Version:\" 2.61\""_s, u"Equip. S/N '0012\"34'"_s}, {},
     u"2.61"_s, u"001234"_s},
    {"serial_label_needs_its_blank", {u"Equip. S/N"_s, u"Equip. S/N:00123"_s}, {}, {}, {}},
    {"labels_are_case_sensitive", {u"model number: LX2E"_s}, {}, {}, {}},
    // One label per line, in the order firmware, model, serial.
    {"a_line_serves_one_label", {u"Software Version 2.6 Model Number"_s}, {}, u"2.6 Mod"_s, {}},
    {"a_later_line_overwrites", {u"Model Number: LX2E"_s, u"Model Number:"_s}, {}, {}, {}},
};

class IdentificationTest : public ::testing::TestWithParam<Case> {};

TEST_P(IdentificationTest, GivesTheValuesAndFillsThePanels)
{
    const Case& c = GetParam();
    const Identification id = parseIdentification(c.lines);
    EXPECT_EQ(id, (Identification{c.hardware, c.firmware, c.serial}));
    const auto panels = statusPanels(id);
    EXPECT_EQ(panels[0], u"Hardware: "_s + c.hardware);
    EXPECT_EQ(panels[1], u"Firmware: "_s + c.firmware);
    EXPECT_EQ(panels[2], u"Serial #: "_s + c.serial);
}

INSTANTIATE_TEST_SUITE_P(Replies, IdentificationTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
