// SPDX-License-Identifier: GPL-3.0-or-later
// The press-matching dictionary built through its registration seam, and the
// patch base class.
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/DeviceColors.h"
#include "color/QVcolorSuper.h"

#include <gtest/gtest.h>

TEST(ColorGlobals, pressMatchingCurvesAreBuiltOnceThroughTheRegisteredClass)
{
    // This relies on no factory having been registered earlier in the same test process.
    ColorGlobals::generateMarovelCurves(); // nothing registered yet: nothing built
    EXPECT_EQ(ColorGlobals::marovelCurvesGlobal(), nullptr);

    int made = 0;
    // Each curve maps 127.5 to 255 times the magnitude, so reading C45 at 127.5 shows that its
    // magnitude is 0.45.
    ColorGlobals::setMarovelCurveFactory([&made](double magnitude, int series) {
        ++made;
        auto curve = std::make_shared<cCurve>();
        curve->appendControlPoint(0, 0);
        curve->appendControlPoint(127.5, 255 * magnitude);
        curve->appendControlPoint(255, 255);
        curve->Yat50 = series; // lets the test see which series made it
        return curve;
    });
    ColorGlobals::generateMarovelCurves();
    const auto curves = ColorGlobals::marovelCurvesGlobal();
    ASSERT_NE(curves, nullptr);
    // 408 curves, with keys running from A20 to H70, matches 8 letters times 51 numbers (20 to
    // 70).
    EXPECT_EQ(curves->size(), 408);
    EXPECT_EQ(made, 408);
    const auto c45 = curves->value(QStringLiteral("C45"));
    ASSERT_TRUE(c45);
    EXPECT_EQ(c45->name, QStringLiteral("C45"));
    // Yat50 holds the series number, so the curves with the letter C come from series 3.
    EXPECT_EQ(c45->Yat50, 3.0);
    EXPECT_NEAR(c45->lookupControl(127.5, false), 255 * 0.45, 1e-12);
    for (const char16_t* absent : {u"A19", u"A71", u"I50"})
        EXPECT_FALSE(curves->contains(QString::fromUtf16(absent)));
    EXPECT_EQ(curves->firstKey(), QStringLiteral("A20"));
    EXPECT_EQ(curves->lastKey(), QStringLiteral("H70"));

    ColorGlobals::generateMarovelCurves();
    // The count stays at 408, so a second call builds nothing. The same dictionary object survives
    // both this call and gSetupReferenceLUTs.
    EXPECT_EQ(made, 408);
    EXPECT_EQ(ColorGlobals::marovelCurvesGlobal(), curves);
    ColorGlobals::gSetupReferenceLUTs();
    EXPECT_EQ(ColorGlobals::marovelCurvesGlobal(), curves);
}

TEST(QVcolorSuper, deviceChannelsInSinglePrecision)
{
    QVcolorSuper s;
    EXPECT_EQ(s.monitorRGB(), (RGBColor{255, 255, 255}));
    EXPECT_EQ(s.asMonitorRGBstring(), QStringLiteral("Red: 255, Green: 255, Blue: 255"));
    s.setMonitorRGB(RGBColor{18, 52, 86});
    EXPECT_EQ(s.asMonitorRGBstring(), QStringLiteral("Red: 18, Green: 52, Blue: 86"));

    s.setDevC(1, 0.1);
    // Channels are stored in single precision, so 0.1 reads back as 0.1f widened to double, not as
    // 0.1.
    EXPECT_EQ(s.c1(), static_cast<double>(0.1f));
    EXPECT_NE(s.c1(), 0.1);
    s.SetDeviceColor(QStringLiteral("6CLR"), {1, 2, 3, 4, 5, 6});
    // Sets the space name and the first four channels. The channels from the 6CLR values that
    // follow are kept.
    s.defineAsRawCMYK(10, 20, 30, 40);
    EXPECT_EQ(s.definedAs, QStringLiteral("CMYK"));
    EXPECT_EQ(s.c4(), 40.0);
    EXPECT_EQ(s.c6(), 6.0); // channels 5 to 10 keep their values
    s.SetDeviceColor(QStringLiteral("ACLR"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(s.c10(), 10.0);
    s.SetDeviceColor(QStringLiteral("GRAY"), {});
    EXPECT_EQ(s.definedAs, QStringLiteral("GRAY"));
    // Passing an empty list leaves the channels as they were, so c1 still holds the 1 from the
    // ACLR values.
    EXPECT_EQ(s.c1(), 1.0);
    // Channel 11 is expected to read 0 even though twelve values were passed for ACLR.
    EXPECT_EQ(s.devC(11), 0.0);
    EXPECT_EQ(s.asNativeCol4(), nullptr);
}
