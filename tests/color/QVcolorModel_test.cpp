// SPDX-License-Identifier: GPL-3.0-or-later
// The patch model: shared record, value objects, clones, spectra to CIE.
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/DeviceColors.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<QVcolorList> cmykXyzList()
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    return list;
}

} // namespace

TEST(QVcolorModel, patchesShareTheirListsRecord)
{
    auto list = cmykXyzList();
    const std::shared_ptr<QVcolor> p = list->newColor();
    EXPECT_EQ(p->myCDR, list->myCDR);
    EXPECT_EQ(list->myCDR->myList, list.get());
    ASSERT_TRUE(p->source && p->dest);
    EXPECT_EQ(p->source->channelCount(), 4);
    EXPECT_EQ(p->LabRef, p->dest); // one object for a CIE destination

    p->dest->setX(0.9642944);
    p->dest->setY(1.0);
    p->dest->setZ(0.8251038);
    EXPECT_EQ(p->c(1, 1), -1.0); // the stored, stale L*
    EXPECT_EQ(p->L(), 100.0);
    EXPECT_EQ(p->c(1, 1), 100.0);

    EXPECT_TRUE(p->setC(0, 4, 40));
    EXPECT_EQ(p->c(0, 4), 40.0);
    EXPECT_TRUE(p->setC(0, 5, 99)); // a channel CMYK does not have is ignored
    EXPECT_EQ(p->c(0, 5), 0.0);
    EXPECT_FALSE(p->setC(2, 1, 5));
    EXPECT_EQ(p->c(2, 1), 0.0);

    // Defining Lab on one patch changes the shared record for all of them.
    const std::shared_ptr<QVcolor> q = list->newColor();
    q->defineAsLab(50, 10, -10);
    EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("Lab "));
    EXPECT_EQ(p->myCDR->destSpace, QStringLiteral("Lab "));

    const cColorDefRecord* record = list->myCDR.get();
    const std::shared_ptr<cColorDefRecord> keep = list->myCDR;
    list.reset();
    EXPECT_EQ(record->myList, nullptr); // no dangling back reference
}

TEST(QVcolorModel, constructorsAndLazyValues)
{
    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    QVcolor unspecified; // a record of its own; only the debug log hears of it
    EXPECT_TRUE(messages.messageTexts().isEmpty());
    ASSERT_TRUE(unspecified.myCDR);
    EXPECT_EQ(unspecified.L(), 0.0);
    EXPECT_EQ(unspecified.getLabRef(), nullptr);

    QVcolor lab(50, 0, 0);
    EXPECT_EQ(lab.L(), 50.0);
    EXPECT_NEAR(lab.Y(), std::pow(66.0 / 116.0, 3), 1e-15);
    QVcolor white(100, 0, 0);
    EXPECT_EQ(white.Y(), 1.0);

    QVcolor device(QStringLiteral("CMYK"), QStringLiteral("RGB "));
    EXPECT_EQ(device.source, nullptr);
    ASSERT_NE(device.getDest(), nullptr);
    EXPECT_EQ(device.getDest()->channelCount(), 3);
    EXPECT_EQ(device.getLabRef(), nullptr); // a device destination has a separate CIE side
    device.setupLabRef();
    EXPECT_NE(device.getLabRef(), device.dest);

    // XYZ by numbers: percent is recognised per value.
    QVcolor x(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    x.defineAsXYZ(96.42, 100, 82.49);
    EXPECT_NEAR(x.X(), 0.9642, 1e-15);
    x.defineAsXYZ(0.5, 0.5, 0.5);
    EXPECT_EQ(x.Y(), 0.5);
    EXPECT_EQ(x.UPCxx(), 0);
}

TEST(QVcolorModel, clonesShareTheRecordButNotTheValues)
{
    auto list = cmykXyzList();
    const std::shared_ptr<QVcolor> p = list->newColor();
    p->source->setC(1, 50);
    p->dest->loadXYZ(0.2, 0.3, 0.4);
    p->densities = {0.1, 0.2};
    p->name = QStringLiteral("A1");
    p->spec = std::make_shared<cCurve>();
    p->spec->curveArray1D.assign(36, 0.5);
    p->setMonitorRGB(RGBColor{1, 2, 3});

    const std::shared_ptr<QVcolor> c = p->clone();
    EXPECT_EQ(c->myCDR, p->myCDR);
    EXPECT_EQ(c->LabRef, c->dest);
    EXPECT_NE(c->dest, p->dest);
    EXPECT_NE(c->spec, p->spec);
    EXPECT_EQ(c->spec->curveArray1D, p->spec->curveArray1D);
    EXPECT_TRUE(c->densities.empty());
    EXPECT_EQ(c->name, QStringLiteral("A1"));
    EXPECT_EQ(c->monitorRGB(), (RGBColor{1, 2, 3}));
    c->dest->setX(0.9);
    c->source->setC(1, 10);
    EXPECT_EQ(p->X(), 0.2);
    EXPECT_EQ(p->c(0, 1), 50.0);
}

TEST(QVcolorModel, spectraToCIE)
{
    auto list = cmykXyzList();
    const std::shared_ptr<QVcolor> p = list->newColor();
    // A perfect reflector over 380 ... 730 nm: Y = 1 and X, Z the ratios of
    // the partial sums of the D50 weighting factors.
    p->spec = std::make_shared<cCurve>();
    p->spec->curveArray1D.assign(36, 1.0);
    ASSERT_TRUE(p->defineCIEfromSpec());
    EXPECT_NEAR(p->X(), 0.96416, 5e-6);
    EXPECT_EQ(p->Y(), 1.0);
    EXPECT_NEAR(p->Z(), 0.82523, 5e-6);
    EXPECT_EQ(p->L(), 100.0); // the white of the same weights
    EXPECT_EQ(p->a(), 0.0);
    EXPECT_EQ(p->b(), 0.0);

    // Whatever the record's observer and white: the D50 weighting factors.
    list->myCDR->setObserver(u"10");
    list->myCDR->setIlluminant(u"D65");
    p->spec->curveArray1D.assign(41, 0.5);
    ASSERT_TRUE(p->defineCIEfromSpec());
    EXPECT_NEAR(p->X(), 0.5 * 96.420 / 99.997, 1e-12);
    EXPECT_NEAR(p->L(), 116.0 * std::cbrt(0.5) - 16.0, 1e-9);
    EXPECT_NEAR(p->a(), 0.0, 1e-12);

    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    const std::shared_ptr<QVcolor> none = list->newColor();
    QString error;
    EXPECT_FALSE(none->defineCIEfromSpec(&error));
    EXPECT_EQ(error, QStringLiteral("Error, spectral information not available"));
    EXPECT_TRUE(messages.messageTexts().isEmpty());
    none->spec = std::make_shared<cCurve>(); // no values: nothing written, no NaN
    EXPECT_FALSE(none->defineCIEfromSpec());
    EXPECT_EQ(none->Y(), 0.0);
}

TEST(QVcolorModel, scaleToD50)
{
    QVcolor p(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    p.defineAsXYZ(0.3, 0.2, 0.1);
    ASSERT_TRUE(p.scaleToD50(96.42f, 100.0f, 82.49f));
    EXPECT_NEAR(p.X(), 0.3, 1e-6);
    EXPECT_NEAR(p.Y(), 0.2, 1e-12);
    // A white on the 0..1 scale gives values 100 times larger, divided back
    // unless every value stays at or below 1.5.
    ASSERT_TRUE(p.scaleToD50(0.9642f, 1.0f, 0.8249f));
    EXPECT_NEAR(p.Y(), 0.2, 1e-6);
    QVcolor dark(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    dark.defineAsXYZ(0.01, 0.01, 0.01);
    ASSERT_TRUE(dark.scaleToD50(0.9642f, 1.0f, 0.8249f));
    EXPECT_NEAR(dark.Y(), 1.0, 1e-6);
}
