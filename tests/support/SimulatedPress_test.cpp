// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated press must reproduce the published characterization data it
// is built from, or the calculation tests built on it prove nothing.
#include "support/SimulatedPress.h"
#include "support/SmoothPress.h"
#include "support/ReferenceTables.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Triple = SimulatedPress::Triple;

double dE76(const Triple& a, const Triple& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The published L*a*b* of each CMYK of the characterization file.
std::map<std::array<double, 4>, Triple> publishedLab()
{
    QFile file(TestPaths::referenceData(QStringLiteral("GRACoL2006_Coated1.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    std::map<std::array<double, 4>, Triple> out;
    bool data = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line == u"BEGIN_DATA") {
            data = true;
        } else if (line == u"END_DATA") {
            break;
        } else if (data) {
            const QStringList f = line.split(u'\t');
            out[{f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()}] = {
                f[9].toDouble(), f[10].toDouble(), f[11].toDouble()};
        }
    }
    return out;
}

TEST(SimulatedPress, reproducesTheCharacterizationData)
{
    const SimulatedPress& press = SimulatedPress::gracol2006();
    const auto published = publishedLab();
    ASSERT_EQ(published.size(), 1588u); // distinct CMYK combinations of the 1617 patches
    std::vector<double> errors;
    for (const auto& [cmyk, lab] : published)
        errors.push_back(dE76(press.printLab(cmyk), lab));
    std::sort(errors.begin(), errors.end());
    EXPECT_LT(errors[errors.size() / 2], 0.05);
    EXPECT_LT(errors[errors.size() * 9 / 10], 0.25);
    EXPECT_LT(errors.back(), 0.6);
    // Paper and the solids are grid patches: exact up to the file's rounding.
    for (const auto& cmyk : {std::array<double, 4>{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, {100, 100, 100, 0}})
        EXPECT_LT(dE76(press.printLab(cmyk), published.at(cmyk)), 0.03);
}

// The second model interpolates differently (smooth input curves, cubic
// splines of L*a*b*) but must reprint the same data as closely.
TEST(SmoothPress, reproducesTheCharacterizationData)
{
    const SmoothPress& press = SmoothPress::gracol2006();
    const SimulatedPress& cellular = SimulatedPress::gracol2006();
    const auto published = publishedLab();
    std::vector<double> errors;
    for (const auto& [cmyk, lab] : published)
        errors.push_back(dE76(press.printLab(cmyk), lab));
    std::sort(errors.begin(), errors.end());
    EXPECT_LT(errors[errors.size() / 2], 0.05);
    EXPECT_LT(errors.back(), 0.6);
    for (const auto& cmyk : {std::array<double, 4>{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, {100, 100, 100, 0},
                             {40, 40, 40, 0}, {70, 20, 100, 40}})
        EXPECT_LT(dE76(press.printLab(cmyk), published.at(cmyk)), 0.03);

    // Between the patches the two models are different interpolations: they
    // agree as closely as two good profiles of one press, not exactly.
    double largest = 0, sum = 0;
    int count = 0;
    for (double c = 2.5; c < 100; c += 7.5)
        for (double y = 5; y < 100; y += 15) {
            const std::array<double, 4> cmyk{c, 0.8 * c, y, 30};
            const double d = dE76(press.printLab(cmyk), cellular.printLab(cmyk));
            largest = std::max(largest, d);
            sum += d;
            ++count;
        }
    EXPECT_GT(sum / count, 0.02);
    EXPECT_LT(largest, 3.0);
}

TEST(SimulatedPress, toneValueIncreaseDarkensMidtonesOnly)
{
    const SimulatedPress& press = SimulatedPress::gracol2006();
    SimulatedPress::Condition heavy;
    heavy.tvi = {8, 8, 8, 8};
    EXPECT_EQ(SimulatedPress::distort(50, 8), 58);
    EXPECT_EQ(SimulatedPress::distort(0, 8), 0);
    EXPECT_EQ(SimulatedPress::distort(100, 8), 100);
    const Triple nominal = press.printLab({50, 0, 0, 0});
    const Triple darker = press.printLab({50, 0, 0, 0}, heavy);
    EXPECT_LT(darker[0], nominal[0] - 3);
    EXPECT_LT(dE76(press.printLab({100, 0, 0, 0}, heavy), press.printLab({100, 0, 0, 0})), 1e-12);
    // Lightness falls steadily along the cyan ramp.
    double last = 101;
    for (double c = 0; c <= 100; c += 2.5) {
        const double L = press.printLab({c, 0, 0, 0}, heavy)[0];
        EXPECT_LT(L, last) << c;
        last = L;
    }
}

TEST(SimulatedPress, castAndNoiseAreDeterministic)
{
    const SimulatedPress& press = SimulatedPress::gracol2006();
    SimulatedPress::Condition cast;
    cast.castB = 3;
    const Triple gray = press.printLab({50, 40, 40, 0});
    EXPECT_NEAR(press.printLab({50, 40, 40, 0}, cast)[2] - gray[2], 3 * 4 * 0.4 * 0.6, 1e-12);
    EXPECT_EQ(press.printLab({50, 0, 0, 0}, cast), press.printLab({50, 0, 0, 0}));

    SimulatedPress::Condition noisy;
    noisy.noiseSigma = 0.5;
    noisy.seed = 7;
    EXPECT_EQ(press.printLab({25, 19, 19, 0}, noisy, 3), press.printLab({25, 19, 19, 0}, noisy, 3));
    EXPECT_NE(press.printLab({25, 19, 19, 0}, noisy, 3), press.printLab({25, 19, 19, 0}, noisy, 4));
    EXPECT_LT(dE76(press.printLab({25, 19, 19, 0}, noisy, 3), press.printLab({25, 19, 19, 0})), 5 * 0.5);
}

TEST(SimulatedPress, reflectanceMatchesItsTristimulusValues)
{
    // D50 x CIE 1931 2 deg weights from the reference tables.
    const auto d50 = TestPaths::referenceColumn(QStringLiteral("illuminant_D50_5000K_10nm.txt"), 1);
    std::array<Triple, 41> weights{};
    for (int c = 0; c < 3; ++c) {
        const auto cmf = TestPaths::referenceColumn(QStringLiteral("cie1931_2deg_cmf_10nm.txt"), c + 1);
        ASSERT_EQ(cmf.size(), 41u);
        for (int i = 0; i < 41; ++i)
            weights[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = d50[static_cast<std::size_t>(i)] * cmf[static_cast<std::size_t>(i)];
    }
    double sumY = 0;
    for (const Triple& w : weights)
        sumY += w[1];
    // Grays, and the press's solids and overprints (cyan, magenta, yellow,
    // red, green, blue at GRACoL-like L*a*b*), which the spectra of the
    // samples must reach exactly too.
    for (const Triple& target :
         {Triple{0.42, 0.40, 0.30}, Triple{0.9642, 1.0, 0.8252}, Triple{0.05, 0.05, 0.04},
          Triple{0.15020, 0.22930, 0.52848}, Triple{0.33033, 0.16794, 0.15015}, Triple{0.69165, 0.74164, 0.07035},
          Triple{0.30198, 0.16019, 0.02297}, Triple{0.08156, 0.18419, 0.06742}, Triple{0.05668, 0.04100, 0.15668},
          Triple{0.02882, 0.02989, 0.02466}}) {
        const auto r = SimulatedPress::reflectanceFor(target, weights);
        Triple xyz{};
        for (int i = 0; i < 41; ++i)
            for (int c = 0; c < 3; ++c)
                xyz[static_cast<std::size_t>(c)] += r[static_cast<std::size_t>(i)] * weights[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] / sumY;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xyz[static_cast<std::size_t>(c)], target[static_cast<std::size_t>(c)], 1e-9);
    }
}

} // namespace
