// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in spectral tables against their published sums and values, and
// the colorimetry and density computed with them.
#include "color/CMS.h"
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
