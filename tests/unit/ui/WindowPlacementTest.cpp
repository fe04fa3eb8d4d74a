#include "ui/layout/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int rounded;
    };
    for (const Case& c :
         {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{2.4999, 2}, Case{2.5001, 3},
          Case{-0.5, 0}, Case{-1.5, -2}, Case{-2.5, -2}, Case{853.333, 853}, Case{0, 0}}) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    }
}

TEST(WindowPlacement, CentringDropsTheHalfPixelTowardsZero) {
    // 1920 - 762 = 1158 -> 579; 1040 - 304 = 736 -> 368.
    EXPECT_EQ(CenterIn({0, 0, 1920, 1040}, 762, 304), (TLayoutRect{579, 368, 762, 304}));
    // An odd difference loses its half pixel; an area to the right of the origin counts.
    EXPECT_EQ(CenterIn({100, 20, 101, 11}, 50, 4), (TLayoutRect{125, 23, 50, 4}));
    // A window larger than the area: -51 / 2 is -25, not -26.
    EXPECT_EQ(CenterIn({0, 0, 100, 100}, 151, 151), (TLayoutRect{-25, -25, 151, 151}));
}

TEST(WindowPlacement, KeepsEachDirectionOnTheWorkArea) {
    const TLayoutRect area{0, 0, 1280, 984};
    struct Case {
        const char* what;
        TLayoutRect in;
        bool sizeable;
        TLayoutRect out;
    };
    for (const Case& c : {
             Case{"inside stays", {100, 50, 400, 300}, true, {100, 50, 400, 300}},
             Case{"past the right edge", {1300, 50, 400, 300}, true, {880, 50, 400, 300}},
             Case{"sticking out right", {1000, 50, 400, 300}, true, {880, 50, 400, 300}},
             Case{"left of the screen", {-30, -5, 400, 300}, true, {0, 0, 400, 300}},
             Case{"past the bottom", {10, 2000, 400, 300}, true, {10, 684, 400, 300}},
             Case{"too wide, sizeable", {300, 10, 1500, 300}, true, {0, 10, 1280, 300}},
             Case{"too wide, fixed", {300, 10, 1500, 300}, false, {0, 10, 1500, 300}},
             Case{"too tall, sizeable", {10, 10, 400, 1000}, true, {10, 0, 400, 984}},
             Case{"exactly the width", {5, 10, 1280, 300}, true, {0, 10, 1280, 300}},
         }) {
        EXPECT_EQ(KeepOnWorkArea(c.in, c.sizeable, area), c.out) << c.what;
    }
    // A work area that does not start at the origin (a panel on the left or on top).
    EXPECT_EQ(KeepOnWorkArea({0, 0, 400, 300}, true, {48, 30, 1232, 954}),
              (TLayoutRect{48, 30, 400, 300}));
    EXPECT_EQ(KeepOnWorkArea({1200, 900, 400, 300}, true, {48, 30, 1232, 954}),
              (TLayoutRect{880, 684, 400, 300}));
}

TEST(WindowPlacement, AWindowBelongsToTheScreenThatHoldsItsCentre) {
    TScreenInfo screens;
    screens.WorkArea = {0, 0, 1920, 1040};
    screens.WorkAreas = {{0, 0, 1920, 1040}, {1920, 0, 1280, 984}};
    // On the second screen: kept there, not pulled back onto the first.
    const TLayoutRect second{2200, 100, 600, 400};
    EXPECT_EQ(WorkAreaFor(second, screens), screens.WorkAreas[1]);
    EXPECT_EQ(KeepOnWorkArea(second, true, WorkAreaFor(second, screens)), second);
    // On a screen that is gone: brought back onto the primary one.
    const TLayoutRect gone{4000, 100, 600, 400};
    EXPECT_EQ(WorkAreaFor(gone, screens), screens.WorkArea);
    EXPECT_EQ(KeepOnWorkArea(gone, true, WorkAreaFor(gone, screens)),
              (TLayoutRect{1320, 100, 600, 400}));
}

TEST(WindowPlacement, RulesCentreOverTheirAreaOrLeaveTheBounds) {
    TScreenInfo screens;
    screens.WorkArea = {0, 0, 1000, 800};
    screens.Desktop = {0, 0, 3000, 1000};
    const TLayoutRect bounds{7, 9, 200, 100};
    EXPECT_EQ(PlaceByRule(WP_ScreenCenter, bounds, screens), (TLayoutRect{400, 350, 200, 100}));
    EXPECT_EQ(PlaceByRule(WP_DesktopCenter, bounds, screens), (TLayoutRect{1400, 450, 200, 100}));
    // No main window or owner: the rule has nothing to centre over.
    EXPECT_EQ(PlaceByRule(WP_MainFormCenter, bounds, screens), bounds);
    EXPECT_EQ(PlaceByRule(WP_OwnerFormCenter, bounds, screens), bounds);
    screens.MainWindow = TLayoutRect{100, 100, 600, 500};
    screens.Owner = TLayoutRect{0, 0, 300, 300};
    EXPECT_EQ(PlaceByRule(WP_MainFormCenter, bounds, screens), (TLayoutRect{300, 300, 200, 100}));
    EXPECT_EQ(PlaceByRule(WP_OwnerFormCenter, bounds, screens), (TLayoutRect{50, 100, 200, 100}));
    for (int rule : {WP_Designed, WP_Default, WP_DefaultPosOnly, WP_DefaultSizeOnly}) {
        EXPECT_EQ(PlaceByRule(rule, bounds, screens), bounds) << rule;
    }
}

} // namespace
