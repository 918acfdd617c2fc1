// Where a saved window goes on the screens there are now.
#include <gtest/gtest.h>

#include <QRect>

#include <ostream>
#include <vector>

#include "platform/gui/qt/QtWindowPlacement.h"

namespace {

struct PlacementCase {
    const char* name;
    QRect saved;
    std::vector<QRect> areas;
    QRect placed;
};
void PrintTo(const PlacementCase& given, std::ostream* out) { *out << given.name; }

class PlaceOnScreensTest : public testing::TestWithParam<PlacementCase> {};

// Two screens side by side, the primary one first; each loses a panel at its top.
const QRect kLeftScreen(0, 30, 1920, 1050);
const QRect kRightScreen(1920, 30, 1280, 994);
// A title bar of 24 pixels above the window's inside.
const QMargins kFrame(0, 24, 0, 0);

TEST_P(PlaceOnScreensTest, KeepsTheWindowWhollyOnAScreenThatExists)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceOnScreens(c.saved, c.areas, kFrame), c.placed)
        << PlaceOnScreens(c.saved, c.areas, kFrame).x() << "," << PlaceOnScreens(c.saved, c.areas, kFrame).y() << " "
        << PlaceOnScreens(c.saved, c.areas, kFrame).width() << "x" << PlaceOnScreens(c.saved, c.areas, kFrame).height();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOnScreensTest,
    testing::Values(
        PlacementCase{"whereItWas", QRect(100, 200, 640, 480), {kLeftScreen, kRightScreen}, QRect(100, 200, 640, 480)},
        PlacementCase{
            "onTheSecondScreen", QRect(2100, 300, 640, 480), {kLeftScreen, kRightScreen}, QRect(2100, 300, 640, 480)},
        // The screen it was on is gone: it comes to the one that is left, at that screen's edge.
        PlacementCase{"theSecondScreenIsGone", QRect(2100, 300, 640, 480), {kLeftScreen}, QRect(1280, 300, 640, 480)},
        // Mostly on the right screen though its centre is off both: it goes onto the right one.
        PlacementCase{
            "hangingOffTheBottom", QRect(2000, 900, 640, 480), {kLeftScreen, kRightScreen}, QRect(2000, 544, 640, 480)},
        PlacementCase{"aboveTheTopKeepsItsTitleBarOnScreen",
                      QRect(100, 10, 640, 480),
                      {kLeftScreen, kRightScreen},
                      QRect(100, 54, 640, 480)},
        PlacementCase{
            "largerThanTheScreenThatIsLeft", QRect(1900, 40, 3000, 1500), {kRightScreen}, QRect(1920, 54, 1280, 970)},
        PlacementCase{"farAwayGoesToThePrimaryScreen",
                      QRect(-9000, -9000, 640, 480),
                      {kLeftScreen, kRightScreen},
                      QRect(0, 54, 640, 480)},
        PlacementCase{"noScreenKeepsItAsSaved", QRect(100, 200, 640, 480), {}, QRect(100, 200, 640, 480)}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
