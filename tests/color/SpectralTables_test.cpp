// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in spectral tables against their published sums and values, and
// the colorimetry and density computed with them.
#include "color/CMS.h"
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/SpectralTables.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace {

double sum(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// One column of a reference data file, by the column's index after the wavelength.
std::vector<double> referenceColumn(const QString& file, int column)
{
    std::vector<double> values;
    QFile f(TestPaths::referenceData(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        values.push_back(line.split(u'\t').value(column + 1).toDouble());
    }
    return values;
}

} // namespace

TEST(SpectralTables, publishedSums)
{
    struct Case
    {
        const char16_t* name;
        double sum, tolerance;
    };
    const Case cases[] = {
        {u"2x", 10.6836, 1e-9},         {u"2y", 10.6856, 1e-9},         {u"2z", 10.6770, 1e-9},
        {u"10x", 11.6646, 1e-9},        {u"10y", 11.6644, 1e-9},        {u"10z", 11.6645, 1e-9},
        {u"D50", 3505.58, 1e-9},        {u"D65", 3574.7, 1e-9},         {u"weighted10x", 96.420, 1e-9},
        {u"weighted10y", 99.997, 1e-9}, {u"weighted10z", 82.518, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const cCurve table(c.name);
        ASSERT_EQ(table.curveArray1D.size(), 41u);
        EXPECT_NEAR(sum(table.curveArray1D), c.sum, c.tolerance);
    }
    const cCurve y(u"2y");
    EXPECT_EQ(y.curveArray1D[0], 0.0);
    EXPECT_EQ(y.curveArray1D[17], 0.995);
    EXPECT_EQ(y.curveArray1D[18], 0.995);
    EXPECT_EQ(cCurve(u"2z").curveArray1D[14], 0.0782); // a value halfway in the 1 nm table
    EXPECT_EQ(cCurve(u"D65").curveArray1D[18], 100.0);
    EXPECT_EQ(cCurve(u"D65").curveArray1D[8], 117.8);
    EXPECT_EQ(cCurve(u"weighted10y").curveArray1D[17], 9.650);
    EXPECT_EQ(cCurve(u"weighted10z").curveArray1D[5], 7.862);
    // D50 is daylight at exactly 5000 K; the reference data hold the same table.
    EXPECT_EQ(cCurve(u"D50").curveArray1D,
              referenceColumn(QStringLiteral("illuminant_D50_5000K_10nm.txt"), 0));
}

TEST(SpectralTables, densityFilters)
{
    for (int filter = 1; filter <= 3; ++filter) {
        cCurve t, e;
        t.loadStatusT(filter);
        e.loadStatusE(filter);
        ASSERT_EQ(t.curveArray1D.size(), 39u);
        EXPECT_EQ(*std::max_element(t.curveArray1D.begin(), t.curveArray1D.end()), 5.0);
        EXPECT_EQ(*std::max_element(e.curveArray1D.begin(), e.curveArray1D.end()), 5.0);
        EXPECT_EQ(e.curveArray1D[0], 0.0);
        EXPECT_EQ(t.curveArray1D[38], 1.0);
    }
    cCurve blue;
    blue.loadStatusT(3);
    EXPECT_EQ(blue.curveArray1D[4], 2.477);
    EXPECT_EQ(blue.curveArray1D[12], 5.0);
    cCurve red;
    red.loadStatusT(1);
    red.loadStatusT(4); // an unknown filter keeps the values
    EXPECT_EQ(red.curveArray1D[26], 5.0);
    cCurve none;
    none.loadStatusT(4);
    EXPECT_EQ(none.curveArray1D, std::vector<double>(39, 0.0));
    cCurve visual;
    visual.loadISOdens();
    EXPECT_EQ(visual.curveArray1D[2], 0.000003917);
    EXPECT_EQ(visual.curveArray1D[21], 0.9949501);
    EXPECT_EQ(visual.curveArray1D[38], 0.001047);
}

TEST(SpectralColorimetry, perfectReflectorAndD65)
{
    QVcolorList list;
    list.myCDR->destSpace = QStringLiteral("XYZ ");
    const auto patch = list.newColor();
    patch->spec = std::make_shared<cCurve>();
    patch->spec->curveArray1D.assign(41, 1.0);
    ASSERT_TRUE(patch->defineCIEfromSpec());
    EXPECT_NEAR(patch->X(), 0.96423, 5e-5);
    EXPECT_EQ(patch->Y(), 1.0);
    EXPECT_NEAR(patch->Z(), 0.82520, 5e-5);
    // Its L*a*b* uses the white of the same weights.
    EXPECT_EQ(patch->L(), 100.0);
    EXPECT_EQ(patch->a(), 0.0);
    EXPECT_EQ(patch->b(), 0.0);

    // D65 through the 2 degree observer. Summed at 10 nm, as the tables are,
    // the white differs from the 1 nm white point of CIE 15 (0.95047, 1,
    // 1.08883) by 3e-4 in X and 5.5e-4 in Z; against the same 10 nm sum of the
    // full-precision reference data only the rounding of the tables remains.
    cCMS& cms = ColorGlobals::gCMS();
    nColor3 d65;
    ASSERT_TRUE(cms.D65curve()->calcCIEilluminant(2, d65));
    EXPECT_NEAR(d65.X(), 0.9504, 5e-4);
    EXPECT_NEAR(d65.Y(), 1.0, 1e-12);
    EXPECT_NEAR(d65.Z(), 1.0888, 6e-4);
    {
        const std::vector<double> s = referenceColumn(QStringLiteral("cie_illuminants_spd_10nm.txt"), 4);
        const std::vector<double> x = referenceColumn(QStringLiteral("cie1931_2deg_cmf_10nm.txt"), 0);
        const std::vector<double> yb = referenceColumn(QStringLiteral("cie1931_2deg_cmf_10nm.txt"), 1);
        const std::vector<double> z = referenceColumn(QStringLiteral("cie1931_2deg_cmf_10nm.txt"), 2);
        double sx = 0, sy = 0, sz = 0;
        for (std::size_t i = 0; i < 41; ++i) {
            sx += s[i] * x[i];
            sy += s[i] * yb[i];
            sz += s[i] * z[i];
        }
        EXPECT_NEAR(d65.X(), sx / sy, 1e-4);
        EXPECT_NEAR(d65.Z(), sz / sy, 2e-4);
    }
    // The level of an emission spectrum drops out.
    cCurve brighter;
    for (double v : cms.D65curve()->curveArray1D)
        brighter.curveArray1D.push_back(3 * v);
    nColor3 same;
    ASSERT_TRUE(brighter.calcCIEilluminant(2, same));
    EXPECT_NEAR(same.X(), d65.X(), 1e-12);
    nColor3 tenDegree;
    ASSERT_TRUE(cms.D65curve()->calcCIEilluminant(10, tenDegree));
    EXPECT_NEAR(tenDegree.X(), 0.9481, 5e-4); // CIE 15: D65, 10 degree observer
    EXPECT_FALSE(cms.D65curve()->calcCIEilluminant(5, tenDegree));
    nColor3 untouched;
    EXPECT_FALSE(cCurve().calcCIEilluminant(2, untouched)); // no values: nothing written, no NaN
    EXPECT_FALSE(untouched.XYZ.has_value());

    // The illuminant class integrates the same way.
    cIlluminant illuminant;
    illuminant.setIlluminant(u"d65");
    EXPECT_EQ(illuminant.name, QStringLiteral("D65"));
    EXPECT_NEAR(illuminant.XYZ.X(), d65.X(), 1e-15);
    illuminant.setIlluminant(u"F11");
    EXPECT_EQ(illuminant.name, QStringLiteral("D65"));
    const auto own = std::make_shared<cCurve>(u"D50");
    illuminant.setCurve(own); // the caller's object itself, XYZ integrated from it
    EXPECT_EQ(illuminant.spectralCurve, own);
    EXPECT_EQ(illuminant.name, QStringLiteral("D65"));
    EXPECT_NEAR(illuminant.XYZ.X(), 0.9642, 5e-4);
    illuminant.setCurve(nullptr);
    EXPECT_EQ(illuminant.spectralCurve, own);
}

TEST(SpectralColorimetry, statusTDensity)
{
    cCurve flat;
    flat.curveArray1D.assign(36, 0.1);
    for (int channel = 0; channel <= 3; ++channel)
        EXPECT_NEAR(flat.asDensity(1, channel), 1.0, 1e-12);
    flat.curveArray1D.assign(36, 1.0);
    EXPECT_NEAR(flat.asDensity(1, 2), 0.0, 1e-15);

    // Red: a cyan-like sample that reflects little above 600 nm.
    cCurve cyan;
    for (int i = 0; i < 36; ++i)
        cyan.curveArray1D.push_back(380 + 10 * i < 580 ? 0.8 : 0.05);
    EXPECT_EQ(cyan.asDensity(1, 0), cyan.asDensity(1, 1));
    EXPECT_GT(cyan.asDensity(1, 1), 1.0);
    EXPECT_LT(cyan.asDensity(1, 3), 0.2);

    EXPECT_TRUE(std::isnan(flat.asDensity(2, 1)));
    EXPECT_TRUE(std::isnan(flat.asDensity(1, 4)));
    cCurve shortSample;
    shortSample.curveArray1D.assign(20, 0.5);
    EXPECT_TRUE(std::isnan(shortSample.asDensity(1, 1))); // never read past its end
}

// Robertson's isotemperature lines, row by row against the published table
// typed here: A. R. Robertson, J. Opt. Soc. Am. 58 (1968) 1528, Table 1, as
// reproduced in Wyszecki & Stiles, Color Science, 2nd ed. (1982), p. 228,
// with the 325 row's u read 0.24792 (the misprint 0.24702 corrected). Every
// printed digit of the reciprocal temperature, u, v and slope t must agree.
TEST(SpectralTables, robertsonLinesAreThePublishedTable)
{
    struct Row
    {
        double mired, u, v, t;
    };
    const Row published[] = {
        {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
        {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
        {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
        {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
        {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
        {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
        {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
        {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
        {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
        {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
        {600, 0.33724, 0.36051, -116.45},
    };
    const auto& lines = SpectralTables::robertsonLines();
    ASSERT_EQ(lines.size(), std::size(published));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << published[i].mired);
        // The same decimal numbers give the same doubles: any digit that
        // differs fails.
        EXPECT_EQ(lines[i].mired, published[i].mired);
        EXPECT_EQ(lines[i].u, published[i].u);
        EXPECT_EQ(lines[i].v, published[i].v);
        EXPECT_EQ(lines[i].t, published[i].t);
    }
}
