// SPDX-License-Identifier: GPL-3.0-or-later
// Window placement over made-up screen layouts, and the page rectangles of
// printed controls; expected values are worked out by hand.
#include "foundation/PrintSizing.h"
#include "foundation/WindowWorks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The right screen adjoins the main one at x = 1920, and the screen above ends exactly at y = 0,
// so corners that fall on shared edges test the strictness of each check.
const QRect mainScreen(0, 0, 1920, 1080);
const QRect rightScreen(1920, 0, 1280, 1024);
const QRect screenAbove(0, -900, 1600, 900);
} // namespace

// The cases fix winIsIn's rule. The top must lie strictly between the screen's top and bottom
// edges (0 < y < 1080), while the bottom may hang off the screen. The right edge must reach more
// than 20 pixels past the screen's left edge: −780 + 800 = 20 fails and −779 passes. The left edge
// may lie up to 19 pixels beyond x = 1920, so 1939 passes and 1940 fails.
TEST(WindowPlacement, winIsInTestsTopEdgeAndHorizontalReach)
{
    struct Case
    {
        const char* what;
        QRect window;
        bool in;
    };
    const Case cases[] = {
        {"well inside", QRect(100, 100, 800, 600), true},
        {"top on the screen's top edge", QRect(100, 0, 800, 600), false},
        {"top one pixel below it", QRect(100, 1, 800, 600), true},
        {"top on the screen's bottom edge", QRect(100, 1080, 800, 600), false},
        {"top just above the bottom edge", QRect(100, 1079, 800, 600), true},
        {"bottom hangs off the screen", QRect(100, 1000, 800, 600), true},
        {"right edge exactly 20 right of the left edge", QRect(-780, 100, 800, 600), false},
        {"right edge 21 right of the left edge", QRect(-779, 100, 800, 600), true},
        {"left edge 10 beyond the right edge", QRect(1930, 100, 800, 600), true},
        {"left edge 19 beyond the right edge", QRect(1939, 100, 800, 600), true},
        {"left edge 20 beyond the right edge", QRect(1940, 100, 800, 600), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowWorks::winIsIn(c.window, mainScreen), c.in) << c.what;
}

// A window that winIsIn accepts on any screen keeps its place. Any other window keeps its size and
// moves to 40 pixels right and below the top-left corner of screen 0, wherever that screen lies: a
// screen at (100, 50) gives (140, 90). Coordinates near the int maximum must still give (40, 40).
// An empty screen list leaves the window as it was.
TEST(WindowPlacement, ensureWindowOnscreenMovesOnlyLostWindows)
{
    struct Case
    {
        const char* what;
        QList<QRect> screens;
        QRect window;
        QRect placed;
    };
    const Case cases[] = {
        {"on the only screen", {mainScreen}, QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"top on the screen's top", {mainScreen}, QRect(300, 0, 800, 600), QRect(40, 40, 800, 600)},
        {"10 beyond the right edge", {mainScreen}, QRect(1930, 200, 800, 600), QRect(1930, 200, 800, 600)},
        {"on a second screen",
         {mainScreen, rightScreen},
         QRect(2000, 100, 800, 600),
         QRect(2000, 100, 800, 600)},
        {"on a detached second screen", {mainScreen}, QRect(2500, 100, 800, 600), QRect(40, 40, 800, 600)},
        {"far away", {mainScreen, rightScreen}, QRect(-5000, 9000, 640, 480), QRect(40, 40, 640, 480)},
        {"screen 0 not at the origin",
         {QRect(100, 50, 800, 600)},
         QRect(5000, 5000, 300, 200),
         QRect(140, 90, 300, 200)},
        {"stored extremes",
         {mainScreen},
         QRect(std::numeric_limits<int>::max() - 200, std::numeric_limits<int>::max() - 200, 100, 100),
         QRect(40, 40, 100, 100)},
        {"no screens at all", {}, QRect(-5000, -5000, 10, 10), QRect(-5000, -5000, 10, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ensureWindowOnscreen(c.window, c.screens), c.placed) << c.what;
}

// The result is the index of the first screen that strictly contains the window's top-left corner.
// Otherwise it is 0, so a corner on a screen's left or top edge, or above every screen, falls back
// to the main screen.
TEST(WindowPlacement, onWhichScreenNumFindsTheTopLeftCorner)
{
    const QList<QRect> screens{mainScreen, rightScreen, screenAbove};
    struct Case
    {
        const char* what;
        QRect window;
        int screen;
    };
    const Case cases[] = {
        {"main screen", QRect(100, 100, 800, 600), 0},
        {"second screen", QRect(2000, 100, 800, 600), 1},
        {"screen above", QRect(100, -500, 800, 600), 2},
        {"above all screens", QRect(100, -2000, 800, 600), 0},
        {"corner on the shared edge: strictly inside neither", QRect(1920, 100, 800, 600), 0},
        {"corner one pixel into the second screen", QRect(1921, 100, 800, 600), 1},
        {"corner on the main screen's left edge", QRect(0, 100, 800, 600), 0},
        {"corner on the second screen's top edge", QRect(2000, 0, 800, 600), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onWhichScreenNum(c.window, screens), c.screen) << c.what;
    // With no screens, the index is still 0 rather than an error value.
    EXPECT_EQ(onWhichScreenNum(QRect(10, 10, 5, 5), {}), 0);
}

// Each corner is scaled on its own axis by page size over window size, using the control's left
// and right edges. For the first row, x: 50/500 × 1000 = 100 and 150/500 × 1000 = 300; y: 20/400 ×
// 800 = 40 and 60/400 × 800 = 120. No overall scale or offset is applied.
TEST(PrintSizing, controlsStretchWithThePageInEachDirection)
{
    struct Case
    {
        QRect control;
        QSize window;
        QSize page;
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {QRect(50, 20, 100, 40), QSize(500, 400), QSize(1000, 800), 100, 40, 300, 120},
        {QRect(50, 20, 100, 40), QSize(500, 400), QSize(500, 800), 50, 40, 150, 120},
        {QRect(0, 0, 500, 400), QSize(500, 400), QSize(612, 792), 0, 0, 612, 792},
        // 1/3 of 612 = 204 and 2/3 of 792 = 528; quotients are formed first.
        {QRect(100, 200, 100, 100), QSize(300, 300), QSize(612, 792), (100.0 / 300) * 612,
         (200.0 / 300) * 792, (200.0 / 300) * 612, (300.0 / 300) * 792},
    };
    // Exact equality is required, so the expected values must be built with the same order of
    // division and multiplication as the code.
    for (const Case& c : cases) {
        const QVrect r = printing::calcPrintSizing(c.control, c.window, c.page);
        EXPECT_EQ(r.x1, c.x1);
        EXPECT_EQ(r.y1, c.y1);
        EXPECT_EQ(r.x2, c.x2);
        EXPECT_EQ(r.y2, c.y2);
        EXPECT_EQ(r.scale, 1.0);
        EXPECT_EQ(r.xOffSet, 0.0);
    }
    // The same rectangle is checked again, within a tolerance, against the round numbers 204 and
    // 528 that the quotient-first values only come close to.
    const QVrect r = printing::calcPrintSizing(QRect(100, 200, 100, 100), QSize(300, 300), QSize(612, 792));
    EXPECT_NEAR(r.x1, 204, 1e-12);
    EXPECT_NEAR(r.y1, 528, 1e-12);
    // A window of no size is not guarded: the corners are not finite numbers.
    EXPECT_FALSE(std::isfinite(printing::calcPrintSizing(QRect(1, 1, 1, 1), QSize(0, 0), QSize(10, 10)).x1));
}

// A frame is moved just far enough to lie within the area, and shrunk only down to its minimum.
// For example, a bottom at 719 + 330 = 1049 goes past 1000, so the top becomes 670; a right edge
// at 1900 goes past 1600, so x becomes 1200. A frame 1200 high becomes the area's 970, starting at
// y = 30. On the right screen, 768 − 697 gives y = 71.
TEST(WindowPlacement, fitFrameInAreaPutsTheWholeFrameOnTheArea)
{
    // Frames inside, partly outside and larger than a screen 1000 high with
    // a 30-pixel panel at the top, and on a second screen to the right.
    const QRect area(0, 30, 1600, 970);
    // At 1024×768, this screen is smaller than the 1100×900 frame whose minimum equals its size;
    // that frame can't be shrunk, so only its corner is put on the screen's top-left.
    const QRect right(1600, 0, 1024, 768);
    struct Case
    {
        const char* what;
        QRect frame;
        QRect within;
        QSize minimum;
        QRect fitted;
    };
    const Case cases[] = {
        {"already inside", QRect(100, 100, 585, 330), area, QSize(585, 330), QRect(100, 100, 585, 330)},
        {"bottom below the screen: moved up", QRect(100, 719, 585, 330), area, QSize(585, 330),
         QRect(100, 670, 585, 330)},
        {"left of the area and above it", QRect(-50, 0, 400, 300), area, QSize(0, 0), QRect(0, 30, 400, 300)},
        {"right edge beyond the area", QRect(1500, 500, 400, 300), area, QSize(0, 0), QRect(1200, 500, 400, 300)},
        {"taller than the area: shrunk to it", QRect(10, 100, 1000, 1200), area, QSize(1000, 480),
         QRect(10, 30, 1000, 970)},
        {"cannot shrink: corner on the area", QRect(300, 200, 1100, 900), right, QSize(1100, 900),
         QRect(1600, 0, 1100, 900)},
        {"on the second screen", QRect(1700, 600, 600, 697), right, QSize(600, 697), QRect(1700, 71, 600, 697)},
        {"no area: unchanged", QRect(5, 5, 50, 50), QRect(), QSize(0, 0), QRect(5, 5, 50, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowWorks::fitFrameInArea(c.frame, c.within, c.minimum), c.fitted) << c.what;
}
