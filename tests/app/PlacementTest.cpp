// Where the main window goes at start-up: saved places that are on a screen are kept exactly,
// any other is moved (and shrunk where it must) wholly onto one screen.

#include "app/Placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

using namespace lx::app;

// QRect lives in the global namespace; gtest finds this printer there.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// Available areas: a 1920 x 1080 monitor with its task bar, the same at 150 % on 1366 x 768
// (911 x 512 logical pixels, 27 of them task bar), and a second monitor beside the first.
const QRect kFullHd(0, 0, 1920, 1040);
const QRect kSmallScaled(0, 0, 911, 485);
const QRect kRight(1920, 0, 1280, 984);
const QRect kLeft(-1280, 0, 1280, 984);
const QRect kTaskBarOnTop(0, 40, 1920, 1040);

struct PlaceCase {
    const char* name;
    QPoint pos;  // the saved values as they come from the file: no rectangle adds them up
    QSize size;
    QList<QRect> screens;  // the primary first
    QRect placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kPlaceCases[] = {
    {"OnScreenIsKeptExactly", {100, 50}, {725, 645}, {kFullHd}, {100, 50, 725, 645}},
    {"TouchingEveryEdgeIsKept", {0, 0}, {1920, 1040}, {kFullHd}, {0, 0, 1920, 1040}},
    {"PastTheRightEdgeMovesLeft", {1900, 50}, {725, 645}, {kFullHd}, {1195, 50, 725, 645}},
    {"AboveTheTopOnASmallScreenMovesDownAndShrinks", {93, -42}, {725, 645}, {kSmallScaled}, {93, 0, 725, 485}},
    {"BelowTheTaskBarMovesUp", {100, 900}, {725, 645}, {kFullHd}, {100, 395, 725, 645}},
    {"UnderATaskBarOnTopMovesDown", {10, 10}, {725, 645}, {kTaskBarOnTop}, {10, 40, 725, 645}},
    {"OnAMonitorNoLongerThereGoesToThePrimary", {2500, 100}, {725, 645}, {kFullHd}, {1195, 100, 725, 645}},
    {"WhollyOnTheSecondMonitorIsKept", {2000, 100}, {725, 645}, {kFullHd, kRight}, {2000, 100, 725, 645}},
    {"OnAMonitorLeftOfThePrimaryIsKept", {-1000, 100}, {725, 645}, {kFullHd, kLeft}, {-1000, 100, 725, 645}},
    {"AcrossTwoMonitorsGoesWhereItsCornerIs", {1600, 100}, {725, 645}, {kFullHd, kRight}, {1195, 100, 725, 645}},
    {"CornerOffScreenGoesWhereMostOfItIs", {2300, -30}, {725, 645}, {kFullHd, kRight}, {2300, 0, 725, 645}},
    {"LargerThanTheScreenShrinksToIt", {-5, -5}, {2000, 1200}, {kSmallScaled}, {0, 0, 911, 485}},
    {"FarBeyondAnyDesktopLandsOnThePrimary", {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {kFullHd}, {0, 0, 1920, 1040}},
    {"NoScreensKeepsTheSavedPlace", {1900, -42}, {725, 645}, {}, {1900, -42, 725, 645}},
};

class PlaceOnScreenTest : public ::testing::TestWithParam<PlaceCase> {};

}  // namespace

TEST_P(PlaceOnScreenTest, PlacesTheWindowWhollyOnOneScreen)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placeOnScreen(c.pos, c.size, c.screens), c.placed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceOnScreenTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(centreOnScreen, CentresOnTheAvailableAreaAndNeverAboveIt)
{
    EXPECT_EQ(centreOnScreen(QSize(725, 645), kFullHd), QRect(598, 198, 725, 645));
    EXPECT_EQ(centreOnScreen(QSize(725, 645), kRight), QRect(2198, 170, 725, 645));
    EXPECT_EQ(centreOnScreen(QSize(725, 645), kTaskBarOnTop), QRect(598, 238, 725, 645));
    // Taller than the screen: the title bar stays on it.
    EXPECT_EQ(centreOnScreen(QSize(725, 645), kSmallScaled), QRect(93, 0, 725, 485));
}
