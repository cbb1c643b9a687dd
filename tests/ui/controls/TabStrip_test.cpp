// SPDX-License-Identifier: GPL-3.0-or-later
// The drawn tab strip, its tabs, their pictures and the small drawn button:
// geometry worked by hand, selection and removal driven by the mouse.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/CustomTab.h"
#include "ui/controls/CustomTabGlobals.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/LittleMiscButton.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The box covered by pixels that are not fully clear.
QRect opaqueBounds(const QImage& image)
{
    // An empty QRect is null, and uniting a null rectangle with a 1x1 one gives that 1x1
    // rectangle, so the box grows pixel by pixel and an all-clear image returns a null rectangle.
    QRect box;
    // The conversion lets qAlpha read real alpha whatever the source format. A format without
    // alpha comes back fully opaque, so its box is the whole image.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The fill is fully opaque, so opaqueBounds of a scaled copy shows exactly where the picture
// landed inside its box.
QImage solid(int w, int h, QColor c = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

// A caption long enough that its tab's preferred length is well above the
// lengths the strips below ask for.
const QString kLong = QStringLiteral("Measurement sets of the run");

// Close box x and y are relative to their tab, so the tab's own position is added to give a point
// in strip coordinates that can be sent to the strip as a mouse event.
QPoint closeBoxCentre(const CustomTabPanelTabs& strip, int index)
{
    const CustomTab* t = strip.tab(index);
    const LittleMiscButton* box = t->closeBoxButton();
    return {t->x() + box->x + box->width() / 2, t->y() + box->y + box->height() / 2};
}

// Gives a point ten pixels left of the tab's middle, in strip coordinates.
QPoint tabCentre(const CustomTabPanelTabs& strip, int index)
{
    const CustomTab* t = strip.tab(index);
    return {t->x() + t->width() / 2 - 10, t->y() + t->height() / 2};
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data feeds rows to the slot of
// the same name without it.
class TabStripTest : public QObject
{
    Q_OBJECT

private slots:
    void lengthClamp_data();
    void lengthClamp();
    void tabTakesClampedLength();
    void scaleToFit_data();
    void scaleToFit();
    void scaleToFitEdges();
    void stringWidthOfEmptyText();
    void endCapsAreShared();
    void pictureSizes();
    void smallButtonHitIncludesEdges();
    void smallButtonStates();
    void tabHitAndMouseTracking();
    void iconIsFittedAndCaptionPlaced();
    void washesByState();
    void freeLengthIsSharedOverAllTabs();
    void tabOnePixelTooLongIsHidden();
    void selection();
    void disabledTabIsNotSelected();
    void removalWithPanelKeepsFrontPage();
    void closeBoxReleaseRemovesWithSlide();
    void closeBoxReleaseOffDoesNothing();
    void disabledTabNeverCloses();
    void cancelKeepsTabAndInvalidIndexAsksNothing();
    void currentCaptionOnEmptyStrip();
    void clickSelectsAndOverflowMenuChooses();
    void verticalStripsLayOutAlongY();
};

// The rows pin the clamp rule: an 80-pixel floor, a ceiling at the preferred length, and no clamp
// for a request of zero or less. For example, 120 preferred with 50 requested rises to 80, and 60
// preferred with 100 requested also gives 80, so the floor wins over a preferred length below it.
void TabStripTest::lengthClamp_data()
{
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("shortened to the floor") << 120 << 50 << 80;
    QTest::newRow("never past preferred") << 120 << 200 << 120;
    QTest::newRow("short tab widened to the floor") << 60 << 100 << 80;
    QTest::newRow("within range") << 120 << 100 << 100;
    QTest::newRow("no request gives preferred even below the floor") << 60 << 0 << 60;
    QTest::newRow("negative request is no request") << 120 << -5 << 120;
}

void TabStripTest::lengthClamp()
{
    QFETCH(int, preferred);
    QFETCH(int, requested);
    QFETCH(int, expected);
    // The requested length comes first and the preferred length second.
    QCOMPARE(CustomTab::clampedLength(requested, preferred), expected);
}

void TabStripTest::tabTakesClampedLength()
{
    CustomTab tab(kLong, false, 0, true);
    const int preferred = tab.width();
    // The preferred length has to be above 120 so that both the floor and the ceiling are reached
    // below.
    QVERIFY(preferred > 120);
    // A horizontal tab's height is the tab depth, whatever its caption.
    QCOMPARE(tab.height(), ControlPictures::kTabDepth);
    tab.setWidth(50);
    QCOMPARE(tab.width(), 80);
    tab.setWidth(preferred + 100);
    QCOMPARE(tab.width(), preferred);
    // The same length again rebuilds nothing; a case-only caption change is
    // no change; a new caption rebuilds at the preferred length.
    const int builds = tab.buildCount();
    tab.setWidth(preferred);
    tab.setCaption(kLong.toUpper());
    QCOMPARE(tab.buildCount(), builds);
    // The case-only change leaves the stored caption as it was, not upper-cased.
    QCOMPARE(tab.caption(), kLong);
    tab.setWidth(100);
    tab.setCaption(QStringLiteral("Other"));
    // Two rebuilds: one for the new length of 100 and one for the new caption.
    QCOMPARE(tab.buildCount(), builds + 2);
    // An empty caption's preferred length is the ends and the gaps alone.
    CustomTab empty(QString(), false, 0, true);
    // With no text, the width is the two end caps plus 7 pixels of gaps. A close box adds exactly
    // its size.
    QCOMPARE(empty.width(), 2 * ControlPictures::kTabEndWidth + 7);
    CustomTab withBox(QString(), true, 0, true);
    QCOMPARE(withBox.width(), 2 * ControlPictures::kTabEndWidth + 7 + ControlPictures::kCloseBoxSize);
}

void TabStripTest::scaleToFit_data()
{
    // Each row gives a source size, the box to fit it in, and where its opaque pixels must land
    // inside that box.
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("placed");
    // 30x10 into 10x10 scales by a third. Width 30 times a third must come out as 10, not 9, and
    // height 10/3 truncates to 3, centred at (10 - 3) / 2 = 3.
    QTest::newRow("third in single precision keeps 10")
        << QSize(30, 10) << QSize(10, 10) << QRect(0, 3, 10, 3);
    // 32x16 halves to 16x8, centred down by (16 - 8) / 2 = 4. The tall row is the same case
    // turned: 20x40 becomes 8x16 at x 4.
    QTest::newRow("wide halves") << QSize(32, 16) << QSize(16, 16) << QRect(0, 4, 16, 8);
    QTest::newRow("tall") << QSize(20, 40) << QSize(16, 16) << QRect(4, 0, 8, 16);
    // A picture already smaller than the box is not scaled up, only centred: (16 - 10) / 2 = 3
    // across and (16 - 6) / 2 = 5 down.
    QTest::newRow("fits: unscaled, centred") << QSize(10, 6) << QSize(16, 16) << QRect(3, 5, 10, 6);
    QTest::newRow("exact fit") << QSize(16, 16) << QSize(16, 16) << QRect(0, 0, 16, 16);
}

void TabStripTest::scaleToFit()
{
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(QRect, placed);
    const QImage fitted = CustomTabGlobals::scaleToFit(solid(source.width(), source.height()), box.width(),
                                                       box.height(), 1, Qt::white);
    // The result is always the size of the box, not of the scaled picture. In mode 1 the margins
    // stay clear, which is what lets opaqueBounds find the picture.
    QCOMPARE(fitted.size(), box);
    QCOMPARE(opaqueBounds(fitted), placed);
}

void TabStripTest::scaleToFitEdges()
{
    // A null source gives a null result rather than a box of background.
    QVERIFY(CustomTabGlobals::scaleToFit(QImage(), 16, 16, 1, Qt::white).isNull());
    // Mode 0 fills the margins of a scaled picture with the background.
    const QImage opaque = CustomTabGlobals::scaleToFit(solid(32, 16), 16, 16, 0, Qt::blue);
    // The 32x16 source scales to 16x8 at y 4, so row 0 is margin and (8, 8) lies inside the
    // picture.
    QCOMPARE(opaque.pixelColor(8, 0), QColor(Qt::blue));
    QCOMPARE(opaque.pixelColor(8, 8), QColor(Qt::red));
    // A box of no area: no division by zero, no undefined conversion.
    QVERIFY(CustomTabGlobals::scaleToFit(solid(4, 4), 0, 16, 1, Qt::white).isNull());
}

void TabStripTest::stringWidthOfEmptyText()
{
    // An empty string measures 0 for this font and size, and a real word measures more.
    QCOMPARE(CustomTabGlobals::stringWidth(QString(), 11, QStringLiteral("System")), 0);
    QVERIFY(CustomTabGlobals::stringWidth(QStringLiteral("Cyan"), 11, QStringLiteral("System")) > 0);
}

void TabStripTest::endCapsAreShared()
{
    // Only indices 0 to 3 name an end cap. Index 4 and index -1 both give a null image.
    QVERIFY(CustomTabGlobals::leftTabImg(4).isNull());
    QVERIFY(CustomTabGlobals::rightTabImg(-1).isNull());
    // Index 2 returns the very same image object as index 0, while index 1 returns a different
    // one, so some indices share one stored picture.
    QCOMPARE(&CustomTabGlobals::leftTabImg(2), &CustomTabGlobals::leftTabImg(0));
    QVERIFY(&CustomTabGlobals::leftTabImg(1) != &CustomTabGlobals::leftTabImg(0));
    QCOMPARE(CustomTabGlobals::rightTabImg(3).size(), QSize(8, 18));
}

void TabStripTest::pictureSizes()
{
    struct Expect
    {
        const char* name;
        QSize size;
    };
    // Sizes looked up by name. The east and west pictures are the north and south ones turned,
    // which is why 8x18 becomes 18x8.
    const Expect table[] = {
        {"tabBackground", {8, 18}},        {"tabBackgroundS", {8, 18}},
        {"tabSeparator", {8, 2}},          {"tabSeparatorS", {8, 2}},
        {"tabSeparatorE", {2, 8}},         {"tabSeparatorW", {2, 8}},
        {"tabTopMostSeparatorE", {2, 8}},  {"leftTabOutline", {8, 18}},
        {"rightTabOutlineMaskS", {8, 18}}, {"leftTabMaskE", {18, 8}},
        {"rightTabMaskW", {18, 8}},        {"closeBoxData", {12, 12}},
        {"closeBoxMaskClicked", {12, 12}}, {"moreTabsData", {14, 14}},
        {"moreTabsMaskOver", {14, 14}},    {"AddImage", {24, 22}},
        {"Remove_Pressed", {24, 22}},      {"Action_Pressed_mask", {24, 22}},
        {"Add_Disabled", {24, 22}},
    };
    for (const Expect& e : table)
        QCOMPARE(ControlPictures::picture(QString::fromLatin1(e.name)).size(), e.size);
    // Names with no picture, including this one, give a null image rather than failing.
    QVERIFY(ControlPictures::picture(QStringLiteral("Action_Disabled")).isNull());
    QVERIFY(ControlPictures::picture(QStringLiteral("nothing")).isNull());
    // The band plus a tab is the 20-pixel strip.
    QCOMPARE(CustomTabPanelTabs().height(), 20);
}

void TabStripTest::smallButtonHitIncludesEdges()
{
    // A 15x15 picture placed at (100, 2); only the first picture is given.
    LittleMiscButton button(solid(15, 15), QImage(), QImage(), QImage());
    button.x = 100;
    button.y = 2;
    struct Probe
    {
        QPoint p;
        bool hit;
    };
    // Edges count on both sides, so the hit area runs from 100 to 115 across and 2 to 17 down.
    // That is one pixel more than the picture on each axis: (115, 17) hits, while (116, 2), (99,
    // 10), (110, 18) and (110, 1) miss.
    const Probe probes[] = {{{115, 17}, true}, {{100, 2}, true},   {{116, 2}, false},
                            {{99, 10}, false}, {{110, 18}, false}, {{110, 1}, false}};
    for (const Probe& probe : probes) {
        QCOMPARE(button.mouseDown(probe.p.x(), probe.p.y()), probe.hit);
        // Releasing far away clears any press, so each probe starts from an idle button.
        button.mouseUp(-1, -1);
    }
}

void TabStripTest::smallButtonStates()
{
    LittleMiscButton button(solid(10, 10), QImage(), QImage(), QImage());
    // mouseMove answers true when the hover state changes. A second move inside changes nothing
    // and answers false.
    QVERIFY(button.mouseMove(5, 5));
    QVERIFY(button.isHovered());
    QVERIFY(!button.mouseMove(6, 6));
    QVERIFY(button.mouseDown(5, 5));
    // Leaving ends the press; coming back does not press again, a drag does.
    QVERIFY(button.mouseMove(30, 30));
    QVERIFY(!button.isPressed());
    button.mouseMove(5, 5);
    QVERIFY(!button.isPressed());
    QVERIFY(button.mouseDrag(5, 5));
    QVERIFY(button.isPressed());
    // The first release after a press answers true even off the button, and it clears the hover
    // flag too. A second release has nothing to end and answers false.
    QVERIFY(button.mouseUp(-1, -1));
    QVERIFY(!button.isPressed());
    QVERIFY(!button.isHovered());
    QVERIFY(!button.mouseUp(-1, -1));
    // Hidden: no hit, flags kept, but a release still ends a press.
    button.mouseDown(5, 5);
    button.visible = false;
    QVERIFY(!button.mouseDown(5, 5));
    // Hiding blocks new hits but does not clear the press already held, so the later release is
    // still needed to end it.
    QVERIFY(button.isPressed());
    button.mouseUp(5, 5);
    QVERIFY(!button.isPressed());
}

void TabStripTest::tabHitAndMouseTracking()
{
    CustomTab tab(QStringLiteral("Cyan"), true, 0, true);
    tab.setX(10);
    tab.setY(0);
    // right is the tab's far edge in strip coordinates, since the tab sits at x 10.
    const int right = 10 + tab.width();
    // The body: edges inclusive, a release on it selects.
    QVERIFY(tab.mouseDown(right, tab.height()));
    QVERIFY(!tab.isClosing());
    QVERIFY(!tab.isMouseHit());
    // A drag inside sets the mouse-hit flag. A drag out answers true as a change of state, and a
    // release there answers false, which means no selection.
    QVERIFY(tab.mouseDrag(12, 5));
    QVERIFY(tab.isMouseHit());
    QVERIFY(tab.mouseDrag(right + 1, 5));
    QVERIFY(!tab.mouseUp(right + 1, 5));
    QVERIFY(tab.mouseDown(12, 5));
    // A press and release inside answer true, the answer that selects the tab.
    QVERIFY(tab.mouseUp(12, 5));
    // The close box: off and back on before the release still closes.
    const LittleMiscButton* box = tab.closeBoxButton();
    // The box offset is added to the tab's x of 10. Its y needs nothing added because the tab sits
    // at y 0.
    const QPoint on(10 + box->x + 3, box->y + 3);
    QVERIFY(tab.mouseDown(on.x(), on.y()));
    QVERIFY(tab.isClosing());
    tab.mouseMove(on.x(), on.y());
    QVERIFY(tab.mouseDrag(0, 40));
    QVERIFY(tab.mouseDrag(on.x(), on.y()));
    // Closing answers true on release and then clears both flags, ready for the next press.
    QVERIFY(tab.mouseUp(on.x(), on.y()));
    QVERIFY(!tab.isClosing());
    QVERIFY(!tab.isMouseHit());
    // Dragged off and released outside: neither closes nor selects.
    tab.mouseDown(on.x(), on.y());
    tab.mouseMove(on.x(), on.y());
    tab.mouseDrag(0, 40);
    QVERIFY(!tab.mouseUp(0, 40));
    // A hidden tab takes nothing, its close box included.
    tab.visible = false;
    // With visible false, press, move and drag all answer false, even on the close box.
    QVERIFY(!tab.mouseDown(on.x(), on.y()));
    QVERIFY(!tab.mouseMove(on.x(), on.y()));
    QVERIFY(!tab.mouseDrag(12, 5));
}

void TabStripTest::iconIsFittedAndCaptionPlaced()
{
    // lw is the end-cap width, the offset every caption position starts from.
    const int lw = ControlPictures::kTabEndWidth;
    CustomTab big(QStringLiteral("Gray"), solid(32, 20), false, 0, true);
    QCOMPARE(big.icon().size(), QSize(16, 16));
    // 32x20 halves to 16x10 and sits (16 - 10) / 2 = 3 down in a 16x16 icon.
    QCOMPARE(opaqueBounds(big.icon()), QRect(0, 3, 16, 10));
    // Caption start is the end cap, then the icon's fitted width, then 3 pixels: lw + 16 + 3 here,
    // and lw + 12 + 3 for an unscaled 12x12 icon.
    QCOMPARE(big.captionStart(), lw + 16 + 3);
    CustomTab small(QStringLiteral("Gray"), solid(12, 12), false, 0, true);
    QCOMPARE(small.captionStart(), lw + 12 + 3);
    CustomTab none(QStringLiteral("Gray"), false, 0, true);
    QCOMPARE(none.captionStart(), lw + 3);
    // The icon's room is reserved as 16 whatever its size.
    QCOMPARE(small.captionLimit(), big.captionLimit());
    // A tab widened past its contents does not centre its caption.
    CustomTab shortTab(QStringLiteral("K"), false, 0, true);
    shortTab.setWidth(100);
    // A 100 request on a tab whose preferred length is below the floor lands on the 80 floor, as
    // in the clamp table.
    QCOMPARE(shortTab.width(), 80);
    QCOMPARE(shortTab.captionStart(), lw + 3);
    // The close box sits against the right end, centred across the depth.
    CustomTab boxed(QStringLiteral("Cyan"), true, 0, true);
    // The box's right edge meets the right end cap, so its x is the width less the cap and the
    // box.
    QCOMPARE(boxed.closeBoxButton()->x, boxed.width() - lw - ControlPictures::kCloseBoxSize);
    // (18 - 12) / 2 = 3 centres the 12-pixel box in the 18-pixel depth, plus one pixel down,
    // giving 4.
    QCOMPARE(boxed.closeBoxButton()->y, (18 - 12) / 2 + 1);
}

void TabStripTest::washesByState()
{
    // A washed pixel is face x (1 - a) + wash x a with a = 119 / 255.
    constexpr double a = 119.0 / 255.0;
    // Each render starts from a white image, so any pixel the tab leaves undrawn stays white.
    const auto render = [](CustomTab& tab, bool front) {
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter g(&image);
        tab.paint(g, front, image.size());
        return image;
    };
    CustomTab tab(QStringLiteral("Cyan"), true, 0, false);
    // Left of the caption, clear of the end cap and of any text.
    const QPoint probe(ControlPictures::kTabEndWidth + 1, 9);
    const LittleMiscButton* box = tab.closeBoxButton();
    // The probe point inside the close box is taken from the front image and compared against
    // every other look.
    const QPoint onBox(box->x + box->width() / 2 + 2, box->y + 2);
    const QImage frontImage = render(tab, true);
    const int face = frontImage.pixelColor(probe).red();
    QVERIFY(face > 235);
    struct Look
    {
        const char* name;
        bool front;
        bool enabled;
        bool pressed;
        double expected;
    };
    // Worked example with a face of 255: 1 - a is 136/255, so grey is 136 + 136 x 119/255, about
    // 199.5. The pressed look, a black wash, gives 136. The disabled front look, a white wash,
    // gives 255. A disabled background tab washes grey again with white: 199.5 x 136/255 + 119,
    // about 225.4.
    const double grey = face * (1 - a) + 136 * a;
    const Look looks[] = {
        {"background", false, true, false, grey},
        {"pressed", false, true, true, face * (1 - a)},
        {"front disabled", true, false, false, face * (1 - a) + 255 * a},
        {"background disabled", false, false, false, grey * (1 - a) + 255 * a},
    };
    for (const Look& look : looks) {
        tab.enabled = true;
        // The press is made while the tab is enabled. The enabled flag for the look is set only
        // afterwards.
        if (look.pressed) {
            tab.mouseDown(probe.x(), probe.y());
            tab.mouseDrag(probe.x(), probe.y());
        }
        tab.enabled = look.enabled;
        const QImage image = render(tab, look.front);
        // The tolerance of 2 allows for rounding in the blend.
        QVERIFY2(std::abs(image.pixelColor(probe).red() - look.expected) <= 2, look.name);
        // The close box is drawn over the washes, never washed itself.
        QCOMPARE(image.pixelColor(onBox), frontImage.pixelColor(onBox));
        // Re-enabling and releasing far away returns the tab to an unpressed, enabled state before
        // the next look.
        tab.enabled = true;
        tab.mouseUp(-1, -1);
    }
    // Only a front tab with its separator flag joins the band below it.
    const QPoint band(30, 19);
    // Row 19 is the bottom of the strip. The boxed tab, built with its last flag false, leaves it
    // white even in front.
    QCOMPARE(frontImage.pixelColor(band), QColor(Qt::white));
    CustomTab joined(QStringLiteral("Cyan"), false, 0, true);
    // The tab built with its last flag true draws there only when in front.
    QVERIFY(render(joined, true).pixelColor(band) != QColor(Qt::white));
    QCOMPARE(render(joined, false).pixelColor(band), QColor(Qt::white));
    // A hidden tab draws nothing.
    tab.visible = false;
    const QImage hidden = render(tab, true);
    // Both the face and the close box stay white when hidden.
    QCOMPARE(hidden.pixelColor(probe), QColor(Qt::white));
    QCOMPARE(hidden.pixelColor(onBox), QColor(Qt::white));
}

void TabStripTest::freeLengthIsSharedOverAllTabs()
{
    CustomTabPanelTabs strip;
    // At 1000 pixels every tab gets its preferred length, which is over 120.
    strip.resize(1000, strip.height());
    for (int i = 0; i < 3; ++i)
        strip.appendTab(kLong);
    QVERIFY(strip.tab(0)->width() >= 120);
    // Squeezed to 190: every tab at the 80-pixel floor, packed with an
    // overlap of 8 (x = 0, 72, 144); the third ends at 224 and is hidden.
    strip.resize(190, strip.height());
    // The resize alone does not recompute the layout for the checks below; repaintStrip is called
    // to lay the tabs out again.
    strip.repaintStrip();
    QCOMPARE(strip.tab(0)->width(), 80);
    QCOMPARE(strip.tab(2)->x(), 144);
    // hiddenIndex reads 2 here, the third tab, which is the hidden one.
    QCOMPARE(strip.hiddenIndex(), 2);
    QVERIFY(!strip.tab(2)->visible);
    QVERIFY(strip.tab(1)->visible);
    // The overflow button appears once any tab is hidden.
    QVERIFY(strip.overflowButton()->visible);
    // Free length after the last shown tab: 190 - 80 - 72 - 8 = 30, shared
    // over all three tabs: the two shown tabs grow by 10, not 15.
    strip.setCaption(0, kLong.toLower());
    QCOMPARE(strip.tab(0)->width(), 90);
    QCOMPARE(strip.tab(1)->width(), 90);
    QCOMPARE(strip.tab(2)->width(), 80);
    // Tab 1 starts 8 pixels before the 90-pixel tab 0 ends: 90 - 8 = 82.
    QCOMPARE(strip.tab(1)->x(), 82);
    // nextLoc sums each tab's width less the 8-pixel overlap, the hidden tab included: 82 + (90 -
    // 8) + (80 - 8) = 236.
    QCOMPARE(strip.nextLoc(), 82 + 82 + 72);
}

void TabStripTest::tabOnePixelTooLongIsHidden()
{
    CustomTabPanelTabs strip;
    strip.resize(80, strip.height());
    strip.appendTab(kLong);
    // A long tab in an 80-pixel strip takes exactly the floor and still fits.
    QCOMPARE(strip.tab(0)->width(), 80);
    QVERIFY(strip.tab(0)->visible);
    QVERIFY(!strip.overflowButton()->visible);
    QCOMPARE(strip.hiddenIndex(), 0);
    // One pixel less and the lone tab at its 80-pixel floor no longer fits, so it is hidden rather
    // than shortened.
    strip.resize(79, strip.height());
    strip.repaintStrip();
    QVERIFY(!strip.tab(0)->visible);
    QVERIFY(strip.overflowButton()->visible);
    // The overflow button sits 17 pixels in from the strip's right end and 2 down.
    QCOMPARE(strip.overflowButton()->x, 79 - 17);
    QCOMPARE(strip.overflowButton()->y, 2);
}

void TabStripTest::selection()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    // An empty strip reads -1, and stepping either way leaves it so.
    QCOMPARE(strip.value(), -1);
    strip.nextTab(true);
    strip.previousTab(true);
    QCOMPARE(strip.value(), -1);
    QSignalSpy changed(&strip, &CustomTabPanelTabs::tabChanged);
    for (const char* name : {"All", "Cyan", "Magenta"})
        strip.appendTab(QString::fromLatin1(name));
    // Appending selects the last tab added, without any tabChanged signal.
    QCOMPARE(strip.value(), 2);
    QCOMPARE(changed.count(), 0);
    strip.setValue(2);
    // Setting the tab that is already selected emits nothing.
    QCOMPARE(changed.count(), 0);
    struct Step
    {
        int set;
        int expected;
    };
    // Past the end wraps to the first tab and below zero wraps to the last. So 3 and 99 give 0
    // while -1 and -7 give 2; 3 reaches 0 when 0 is already selected.
    const Step steps[] = {{0, 0}, {3, 0}, {-1, 2}, {-7, 2}, {99, 0}, {1, 1}};
    for (const Step& s : steps) {
        changed.clear();
        strip.setValue(s.set);
        QCOMPARE(strip.value(), s.expected);
        // Out of range always acts, even onto the selected tab.
        QCOMPARE(changed.count(), 1);
    }
    // With false, stepping stops at the ends: from 1 to 2, and then it stays at 2. With true, it
    // wraps around to 0.
    strip.nextTab(false);
    strip.nextTab(false);
    QCOMPARE(strip.value(), 2);
    strip.nextTab(true);
    QCOMPARE(strip.value(), 0);
    strip.previousTab(false);
    QCOMPARE(strip.value(), 0);
    strip.previousTab(true);
    QCOMPARE(strip.value(), 2);
    // The name match ignores case, while currentCaption returns the caption as it was added.
    strip.selectByname(QStringLiteral("cYAN"));
    QCOMPARE(strip.value(), 1);
    QCOMPARE(strip.currentCaption(), QStringLiteral("Cyan"));
    strip.appendTab(QStringLiteral("Cyan"));
    strip.setValue(0);
    strip.selectByname(QStringLiteral("cyan"));
    // With two tabs named Cyan and the first tab selected, the match picks index 3, not 1.
    QCOMPARE(strip.value(), 3);
    // Reads outside the tabs answer nothing.
    QCOMPARE(strip.caption(9), QString());
    QVERIFY(!strip.closeBox(-1));
    QVERIFY(!strip.tabEnabled(4));
}

void TabStripTest::disabledTabIsNotSelected()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    for (const char* name : {"A", "B", "C"})
        strip.appendTab(QString::fromLatin1(name));
    strip.setValue(0);
    strip.setTabEnabled(1, false);
    QSignalSpy changed(&strip, &CustomTabPanelTabs::tabChanged);
    // Neither asking for the disabled tab directly nor stepping onto it from tab 0 moves the
    // selection. Stepping does not skip on to tab 2 either, and no signal is emitted.
    strip.setValue(1);
    strip.nextTab(false);
    QCOMPARE(strip.value(), 0);
    QCOMPARE(changed.count(), 0);
}

void TabStripTest::removalWithPanelKeepsFrontPage()
{
    QStackedWidget panel;
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    // An empty frameWait lets each slide frame run without waiting.
    strip.frameWait = [] {};
    strip.attachPanel(&panel);
    // A null panel is ignored; the one already attached stays.
    strip.attachPanel(nullptr);
    QCOMPARE(strip.panel(), &panel);
    QSignalSpy added(&strip, &CustomTabPanelTabs::panelPageAdded);
    for (const char* name : {"Gray Print Aims", "Gray Aim Setup", "Gray Balance Control"})
        strip.appendTab(QString::fromLatin1(name));
    QCOMPARE(panel.count(), 3);
    QCOMPARE(added.count(), 3);
    // Each appended tab adds one page, and the signal's second argument is that page's index.
    QCOMPARE(added.at(2).at(1).toInt(), 2);
    // Appending selects the last tab yet leaves the panel on page 0. The strip already reads 2, so
    // the selection goes through 0 first to make the panel follow a real change.
    QCOMPARE(panel.currentIndex(), 0);
    QWidget* thirdPage = panel.widget(2);
    strip.setValue(0);
    strip.setValue(2);
    QCOMPARE(panel.currentIndex(), 2);
    QSignalSpy changed(&strip, &CustomTabPanelTabs::tabChanged);
    strip.removeTab(0);
    QCOMPARE(panel.count(), 2);
    // Removing an earlier tab shifts the selected index from 2 to 1. The panel keeps showing the
    // same page, no tabChanged is emitted, and the remaining tabs are renumbered.
    QCOMPARE(strip.value(), 1);
    QCOMPARE(panel.currentIndex(), 1);
    QCOMPARE(panel.currentWidget(), thirdPage);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(strip.tab(1)->index(), 1);
    // Removing the selected tab brings back the one selected before it.
    strip.appendTab(QStringLiteral("D"));
    strip.setValue(0);
    strip.setValue(1);
    strip.removeTab(1);
    // D is at index 2. Going through 0 to 1 and then removing 1 brings the selection back to 0.
    QCOMPARE(strip.value(), 0);
    // Clearing keeps the pages; new tabs add pages after them.
    strip.clear();
    QCOMPARE(panel.count(), 2);
    strip.appendTab(QStringLiteral("E"));
    QCOMPARE(panel.count(), 3);
}

void TabStripTest::closeBoxReleaseRemovesWithSlide()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    strip.frameWait = [] {};
    QStringList notices;
    // Returning false lets the removal go ahead. Each call is logged so its order against the
    // frames can be checked.
    strip.cancelRemoveTab = [&](int index) {
        notices << QStringLiteral("cancel %1").arg(index);
        return false;
    };
    connect(&strip, &CustomTabPanelTabs::slideFrame, &strip,
            [&](int frame) { notices << QStringLiteral("frame %1").arg(frame); });
    connect(&strip, &CustomTabPanelTabs::tabRemoved, &strip,
            [&](int index) { notices << QStringLiteral("removed %1").arg(index); });
    strip.appendTab(QStringLiteral("Cyan"), true);
    strip.appendTab(QStringLiteral("Magenta"), true);
    strip.appendTab(QStringLiteral("Yellow"), true);
    // The strip is shown so that the mouse events below reach a laid-out, exposed widget.
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const int successorX = strip.tab(2)->x();
    // The successor is to end its slide where tab 0 ends less one end cap, the same overlap as in
    // the layout.
    const int target = strip.tab(0)->x() + strip.tab(0)->width() - ControlPictures::kTabEndWidth;
    QList<int> positions;
    // At every frame tab(1) already reads the successor's position, so the closed tab is out of
    // the list before the first frame.
    connect(&strip, &CustomTabPanelTabs::slideFrame, &strip, [&](int) { positions << strip.tab(1)->x(); });
    const QPoint box = closeBoxCentre(strip, 1);
    QTest::mousePress(&strip, Qt::LeftButton, {}, box);
    QTest::mouseMove(&strip, box);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, box);
    const QStringList expected{
        QStringLiteral("cancel 1"), QStringLiteral("frame 1"), QStringLiteral("frame 2"),
        QStringLiteral("frame 3"),  QStringLiteral("frame 4"), QStringLiteral("frame 5"),
        QStringLiteral("frame 6"),  QStringLiteral("frame 7"), QStringLiteral("removed 1")};
    // The order is fixed: ask first, then seven frames, then the removal signal.
    QCOMPARE(notices, expected);
    QCOMPARE(strip.tabCount(), 2);
    QCOMPARE(strip.caption(1), QStringLiteral("Yellow"));
    // Seven equal steps of a seventh of the distance, truncated.
    const int step = (successorX - target) / 7;
    QCOMPARE(positions.size(), 7);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(positions.at(i), successorX - step * (i + 1));
    // After the seven truncated steps the last position is set exactly. For a distance of 100 the
    // steps are 14 each, reaching 98, and then it is set to 100.
    QCOMPARE(strip.tab(1)->x(), target);
}

void TabStripTest::closeBoxReleaseOffDoesNothing()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    strip.frameWait = [] {};
    int asked = 0;
    strip.cancelRemoveTab = [&](int) {
        ++asked;
        return false;
    };
    strip.appendTab(QStringLiteral("Cyan"), true);
    strip.appendTab(QStringLiteral("Magenta"), true);
    strip.setValue(1);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy changed(&strip, &CustomTabPanelTabs::tabChanged);
    const QPoint box = closeBoxCentre(strip, 0);
    QTest::mousePress(&strip, Qt::LeftButton, {}, box);
    QTest::mouseMove(&strip, box);
    // The press is on tab 0's close box, and the release is far away on the strip.
    QTest::mouseMove(&strip, QPoint(590, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(590, 10));
    // Released off the box, the tab is not asked about, not removed and not selected, and no
    // signal is emitted.
    QCOMPARE(asked, 0);
    QCOMPARE(strip.tabCount(), 2);
    QCOMPARE(strip.value(), 1);
    QCOMPARE(changed.count(), 0);
}

void TabStripTest::disabledTabNeverCloses()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    strip.frameWait = [] {};
    strip.appendTab(QStringLiteral("Cyan"), true);
    strip.appendTab(QStringLiteral("Magenta"), true);
    // A disabled tab's close box removes nothing even on a full click.
    strip.setTabEnabled(0, false);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy removed(&strip, &CustomTabPanelTabs::tabRemoved);
    const QPoint box = closeBoxCentre(strip, 0);
    QTest::mousePress(&strip, Qt::LeftButton, {}, box);
    QTest::mouseMove(&strip, box);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, box);
    QCOMPARE(strip.tabCount(), 2);
    QCOMPARE(removed.count(), 0);
    // The selection stays on the last tab added.
    QCOMPARE(strip.value(), 1);
}

void TabStripTest::cancelKeepsTabAndInvalidIndexAsksNothing()
{
    CustomTabPanelTabs strip;
    strip.resize(600, strip.height());
    strip.frameWait = [] {};
    QList<int> asked;
    strip.cancelRemoveTab = [&](int index) {
        asked << index;
        return true;
    };
    strip.appendTab(QStringLiteral("A"), true);
    strip.appendTab(QStringLiteral("B"), true);
    QSignalSpy removed(&strip, &CustomTabPanelTabs::tabRemoved);
    // Indices out of range return before the callback is asked.
    strip.removeTab(5);
    strip.removeTab(-1);
    QVERIFY(asked.isEmpty());
    strip.removeTab(0);
    // The callback is asked once, with the index being removed. Answering true keeps the tab, and
    // no removal signal follows.
    QCOMPARE(asked, QList<int>{0});
    QCOMPARE(strip.tabCount(), 2);
    QCOMPARE(removed.count(), 0);
}

void TabStripTest::currentCaptionOnEmptyStrip()
{
    CustomTabPanelTabs strip;
    // With no tabs, currentCaption is empty rather than failing.
    QCOMPARE(strip.currentCaption(), QString());
    strip.appendTab(QStringLiteral("Only"));
    // frameWait has to be set before the removal that slides.
    strip.frameWait = [] {};
    strip.removeTab(0);
    // Removing the only tab leaves the -1 of an empty strip.
    QCOMPARE(strip.value(), -1);
    QCOMPARE(strip.currentCaption(), QString());
}

void TabStripTest::clickSelectsAndOverflowMenuChooses()
{
    CustomTabPanelTabs strip;
    // Five tabs cannot all fit in 200 pixels, so some are hidden and the overflow button shows.
    strip.resize(200, strip.height());
    for (const char* name : {"All", "Cyan", "Magenta", "Yellow", "Black"})
        strip.appendTab(QString::fromLatin1(name));
    strip.setValue(0);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // The strip is laid out again after showing, so tab positions are final before any clicks.
    strip.repaintStrip();
    QSignalSpy changed(&strip, &CustomTabPanelTabs::tabChanged);
    // A press and release on a tab selects it; released off the tab, not.
    QTest::mousePress(&strip, Qt::LeftButton, {}, tabCentre(strip, 1));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, tabCentre(strip, 1));
    QCOMPARE(strip.value(), 1);
    QTest::mousePress(&strip, Qt::LeftButton, {}, tabCentre(strip, 0));
    // y 25 is below the 20-pixel strip, so the release lands off every tab.
    QTest::mouseMove(&strip, QPoint(199, 25));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(199, 25));
    QCOMPARE(strip.value(), 1);
    // The overflow menu lists the tabs from the first hidden one, the
    // selected one ticked.
    QVERIFY(strip.overflowButton()->visible);
    const int firstHidden = strip.hiddenIndex();
    strip.setValue(4);
    strip.setValue(firstHidden);
    const LittleMiscButton* more = strip.overflowButton();
    const QPoint onMore(more->x + 4, more->y + 4);
    // The menu pops up and the press returns: nothing waits for it.
    QTest::mousePress(&strip, Qt::LeftButton, {}, onMore);
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr,
                             TestWait::kHungMs);
    QStringList listed;
    QList<bool> ticks;
    for (QAction* a : menu->actions()) {
        listed << a->text();
        ticks << a->isChecked();
    }
    // The menu lists the tabs from the first hidden one through tab 4, one entry each.
    QCOMPARE(listed.size(), 5 - firstHidden);
    QCOMPARE(listed.first(), strip.caption(firstHidden));
    QVERIFY(ticks.first());
    // Opening the menu does not change the selection.
    QCOMPARE(strip.value(), firstHidden);
    // The last entry (tab 4) chosen with the keys, as the user does.
    const QPointer<QMenu> shown(menu);
    QTest::keyClick(menu, Qt::Key_Up);
    // With no entry active, Up moves to the last entry.
    QCOMPARE(menu->activeAction(), menu->actions().last());
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!shown, TestWait::kHungMs);
    QCOMPARE(strip.value(), 4);
    // tabChanged carries the newly selected index as its first argument.
    QCOMPARE(changed.last().at(0).toInt(), 4);
}

void TabStripTest::verticalStripsLayOutAlongY()
{
    // Facings 2 and 3 turn the strip to lay its tabs out along y, with depth across x.
    for (int facing : {2, 3}) {
        CustomTabPanelTabs strip;
        strip.setFacing(facing);
        // Turned, the strip's width is the 20 pixels that a horizontal strip has as height.
        QCOMPARE(strip.width(), 20);
        strip.resize(strip.width(), 400);
        strip.appendTab(QStringLiteral("Cyan"), true);
        strip.appendTab(QStringLiteral("Magenta"));
        const CustomTab* first = strip.tab(0);
        QCOMPARE(first->width(), ControlPictures::kTabDepth);
        // Facing 2 sets the tab 2 pixels in from the strip's left edge, while facing 3 sets it
        // flush at 0.
        QCOMPARE(first->x(), facing == 2 ? 2 : 0);
        // Tabs overlap by one end cap along y, as they do along x when horizontal.
        QCOMPARE(strip.tab(1)->y(), first->height() - ControlPictures::kTabEndWidth);
        // The close box: centred across, rw from the far end (east) or the
        // near end (west, one pixel further right).
        const LittleMiscButton* box = first->closeBoxButton();
        // (18 - 12) / 2 = 3 centres the box across the 18-pixel depth, with one more pixel for
        // facing 3.
        QCOMPARE(box->x, (18 - 12) / 2 + (facing == 3 ? 1 : 0));
        // For facing 2 the box sits 8 plus its 12 pixels back from the tab's far end; for facing 3
        // it sits 8 in from the near end.
        QCOMPARE(box->y, facing == 2 ? first->height() - 8 - 12 : 8);
    }
}

// The moc output included below is needed because TabStripTest is declared with Q_OBJECT inside
// this source file.
TONVALE_QTEST(TabStripTest);
#include "TabStrip_test.moc"
