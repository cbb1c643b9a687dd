// SPDX-License-Identifier: GPL-3.0-or-later
// Expected values are worked out by hand from the definitions of the
// operations (corners, whole parts, scale factors); see each case.
#include "foundation/QVpoint.h"
#include "foundation/QVrect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectCorners(const QVrect& r, double x1, double y1, double x2, double y2)
{
    EXPECT_DOUBLE_EQ(r.x1, x1);
    EXPECT_DOUBLE_EQ(r.y1, y1);
    EXPECT_DOUBLE_EQ(r.x2, x2);
    EXPECT_DOUBLE_EQ(r.y2, y2);
}

} // namespace

TEST(QVrect, constructionAndLoading)
{
    const QVrect none;
    expectCorners(none, 0, 0, 0, 0);
    EXPECT_EQ(none.scale, 1.0);
    EXPECT_EQ(none.xOffSet, 0.0);

    const QVrect corners(10, 20, 5, 8); // two corners, never reordered
    expectCorners(corners, 10, 20, 5, 8);
    EXPECT_EQ(corners.width(), -5.0);
    EXPECT_EQ(corners.height(), -12.0);

    const QVrect control(QRect(30, 40, 100, 50)); // left, top, width, height
    expectCorners(control, 30, 40, 130, 90);
    expectCorners(QVrect(QSize(640, 480)), 0, 0, 640, 480);

    QVrect r(1, 2, 3, 4);
    r.scaleBy(2);
    r.offset(5, 5);
    r.load(QRect(0, 0, 10, 10));
    EXPECT_EQ(r.scale, 1.0) << "loading a control resets the scale";
    EXPECT_EQ(r.xOffSet, 5.0) << "but keeps the offsets";
    r.scaleBy(3);
    r.set(1, 1, 2, 2);
    EXPECT_EQ(r.scale, 3.0) << "setting corners keeps the scale";
    const QVrect copy = r.clone();
    expectCorners(copy, 1, 1, 2, 2);
    EXPECT_EQ(copy.scale, 3.0);
    EXPECT_EQ(copy.xOffSet, 5.0);

    r.setWidth(7);
    EXPECT_EQ(r.x2, 8.0);
    r.setHeight(7.5);
    EXPECT_EQ(r.y2, 8.5);
}

TEST(QVrect, edgesBelongToTheRectangle)
{
    const QVrect r(0, 0, 10, 20);
    const double inside[][2] = {{0, 0}, {10, 0}, {0, 20}, {10, 20}, {5, 0}, {10, 7}, {5, 20}, {0, 7}, {5, 5}};
    for (const auto& p : inside)
        EXPECT_TRUE(r.isIn(p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_FALSE(r.isIn(-0.001, 5));
    EXPECT_FALSE(r.isIn(5, 20.001));
    const QVrect reversed(10, 20, 0, 0);
    EXPECT_FALSE(reversed.isIn(5, 5));
    EXPECT_FALSE(reversed.isIn(10, 20));
}

TEST(QVrect, patchNumbersOfAGrid)
{
    const QVrect r(0, 0, 100, 100);
    struct Case
    {
        double x, y;
        int number;
    };
    const Case cases[] = {
        {0, 0, 0},     {100, 100, 24}, // bottom-right corner folds into the last cell
        {19.99, 0, 0}, {20, 0, 1},     {100, 0, 4}, {0, 100, 20}, {50, 50, 12}, // the centre patch
        {-1, 0, -1},                                                            // left of the grid
        {0, -1, -5},                                                            // above it
        {120, 0, 6}, // beyond the right edge: row 0, column 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.patchNum0(c.x, c.y, 5, 5), c.number) << c.x << "," << c.y;
    EXPECT_EQ(QVrect(10, 10, 40, 30).patchNum0(39, 29, 3, 2), 5);
    // An empty rectangle divides by zero; it must not end in an undefined conversion.
    const QVrect empty(5, 5, 5, 5);
    (void)empty.patchNum0(5, 5, 5, 5);
    (void)empty.patchNum0(6, 6, 5, 5);
}

TEST(QVrect, scalingAboutTheCornerAndTheCentre)
{
    QVrect corner(10, 10, 20, 30);
    corner.scaleBy(2);
    expectCorners(corner, 10, 10, 30, 50);
    EXPECT_EQ(corner.scale, 2.0);

    QVrect centre(10, 10, 20, 30);
    centre.scaleC(2);
    expectCorners(centre, 5, 0, 25, 40);
    EXPECT_EQ(centre.scale, 1.0);

    QVrect moved(0, 0, 10, 10);
    moved.offset(3, -2);
    expectCorners(moved, 3, -2, 13, 8);
    EXPECT_EQ(moved.xOffSet, 3.0);
    EXPECT_EQ(moved.yOffSet, -2.0);
}

TEST(QVrect, centerFitsFromTheOrigin)
{
    struct Case
    {
        QVrect area;
        QVrect fitted;
        double x1, y1, x2, y2;
        double scale, xOffSet, yOffSet;
    };
    const Case cases[] = {
        // 100 x 50 area, square of 10: f = 50/10 = 5, margin (100 - 50)/2 = 25 left and right.
        {QVrect(0, 0, 100, 50), QVrect(0, 0, 10, 10), 25, 0, 75, 50, 5, 25, 0},
        // tall 10 x 40: f = 50/40 = 1.25, drawn width 12.5, margin (100 - 12.5)/2 = 43.75.
        {QVrect(0, 0, 100, 50), QVrect(0, 0, 10, 40), 43.75, 0, 56.25, 50, 1.25, 43.75, 0},
        // The same area placed elsewhere ends at the same corners, from the origin.
        {QVrect(200, 300, 300, 350), QVrect(0, 0, 10, 40), 43.75, 0, 56.25, 50, 1.25, 43.75, 0},
        // wide 40 x 10 in 100 x 50: f = 100/40 = 2.5, drawn height 25, margin 12.5 top and bottom.
        {QVrect(0, 0, 100, 50), QVrect(0, 0, 40, 10), 0, 12.5, 100, 37.5, 2.5, 0, 12.5},
        // equal ratios take the second branch: f = 100/20 = 5, no margin.
        {QVrect(0, 0, 100, 50), QVrect(0, 0, 20, 10), 0, 0, 100, 50, 5, 0, 0},
        // a width of 100.9 counts as 100.
        {QVrect(0, 0, 100.9, 50), QVrect(0, 0, 10, 10), 25, 0, 75, 50, 5, 25, 0},
    };
    for (const Case& c : cases) {
        QVrect r = c.area;
        r.center(c.fitted);
        expectCorners(r, c.x1, c.y1, c.x2, c.y2);
        EXPECT_DOUBLE_EQ(r.scale, c.scale);
        EXPECT_DOUBLE_EQ(r.xOffSet, c.xOffSet);
        EXPECT_DOUBLE_EQ(r.yOffSet, c.yOffSet);
    }
    QVrect twice(0, 0, 100, 50);
    twice.xOffSet = 1;
    twice.scale = 2;
    twice.center(QVrect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(twice.xOffSet, 26) << "the offset accumulates";
    EXPECT_DOUBLE_EQ(twice.scale, 10) << "and so does the scale";
}

TEST(QVrect, constrainAspectShortensOneSide)
{
    QVrect same(10, 10, 110, 60);
    same.constrainAspect(QVrect(0, 0, 20, 10));
    expectCorners(same, 10, 10, 110, 60);

    // r is 1:2 (taller): width becomes H / k = 50 / 2 = 25.
    QVrect narrower(10, 10, 110, 60);
    narrower.constrainAspect(QVrect(0, 0, 10, 20));
    expectCorners(narrower, 10, 10, 35, 60);

    // r is 4:1 (wider): height becomes W * k = 100 * 0.25 = 25.
    QVrect lower(10, 10, 110, 60);
    lower.constrainAspect(QVrect(0, 0, 40, 10));
    expectCorners(lower, 10, 10, 110, 35);

    // Whole parts of the own size: 100.9 x 50.7 counts as 100 x 50, a 2:1 ratio.
    QVrect fractional(0, 0, 100.9, 50.7);
    fractional.constrainAspect(QVrect(0, 0, 20, 10));
    expectCorners(fractional, 0, 0, 100.9, 50.7);
}

TEST(QVrect, constrainPointWhicheverWayTheCornersLie)
{
    const QVrect forward(0, 0, 10, 10);
    const QVrect backward(10, 10, 0, 0);
    const double points[][4] = {
        // x, y -> x, y
        {-5, 5, 0, 5}, {15, 5, 10, 5}, {5, -5, 5, 0}, {5, 15, 5, 10}, {-1, 12, 0, 10}, {5, 5, 5, 5},
    };
    for (const auto& p : points) {
        for (const QVrect* r : {&forward, &backward}) {
            QVpoint q(p[0], p[1], RGBColor{1, 2, 3});
            r->constrainPoint(q);
            EXPECT_EQ(q.x, p[2]);
            EXPECT_EQ(q.y, p[3]);
            EXPECT_EQ(q.plotColor, (RGBColor{1, 2, 3}));
        }
    }
}

TEST(QVrect, translateMeasuresFromTheOriginOffsets)
{
    // A 200 x 100 canvas onto a page rectangle (1000, 500)-(1400, 700): scale 2 both ways.
    const QVrect canvas(QRect(0, 0, 200, 100));
    const QVrect page(1000, 500, 1400, 700);
    QVpoint p(50, 25);
    canvas.translate(p, page, true);
    EXPECT_DOUBLE_EQ(p.x, 1100);
    EXPECT_DOUBLE_EQ(p.y, 550);

    QVrect fitted(0, 0, 100, 50);
    fitted.center(QVrect(0, 0, 10, 10)); // (25, 0)-(75, 50), xOffSet 25
    QVpoint q(25, 0);
    fitted.translate(q, QVrect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(q.x, 0);
    EXPECT_DOUBLE_EQ(q.y, 0);
    QVpoint far(75, 50);
    fitted.translate(far, QVrect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(far.x, 10);
    EXPECT_DOUBLE_EQ(far.y, 10);
}

TEST(QVrect, sameSizeComparesExactly)
{
    const QSize picture(120, 80);
    EXPECT_TRUE(QVrect(0, 0, 120, 80).sameSize(picture, 0));
    EXPECT_TRUE(QVrect(5, 5, 65, 45).sameSize(picture, 2));
    EXPECT_FALSE(QVrect(0, 0, 120.0001, 80).sameSize(picture, 0));
    EXPECT_FALSE(QVrect(0, 0, 120, 80).sameSize(picture, 2));
}

TEST(QVpoint, constrainFloorAndLoad)
{
    QVpoint p(-1, 12);
    p.constrain(0, 0, 10, 10);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 10.0);
    QVpoint odd(-3, 5);
    odd.constrain(0, 0, -10, 10); // xMin above xMax: the lower bound wins
    EXPECT_EQ(odd.x, 0.0);

    QVpoint f(-1.5, 2.5);
    f.floor();
    EXPECT_EQ(f.x, -2.0);
    EXPECT_EQ(f.y, 2.0);

    QVpoint mine(0, 0, RGBColor{255, 0, 0});
    mine.load(QVpoint(3, 4, RGBColor{0, 0, 255}));
    EXPECT_EQ(mine.x, 3.0);
    EXPECT_EQ(mine.y, 4.0);
    EXPECT_EQ(mine.plotColor, (RGBColor{255, 0, 0}));
    mine.load(7, 8);
    EXPECT_EQ(mine.x, 7.0);
    EXPECT_EQ(QVpoint().plotColor, RGBColor{});
}
