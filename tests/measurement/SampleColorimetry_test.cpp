// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped samples say the same colour twice where they carry spectra:
// each patch's spectrum, integrated here under D50 with the CIE 1931 2°
// observer from the public tables, gives the L*a*b* of its XYZ or L*a*b*
// columns. The files are read with lcms2's IT8 parser, not ours.
#include "support/ReferenceTables.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Triple = std::array<double, 3>;

// D50 x CIE 1931 2° colour-matching functions, 380 ... 780 nm by 10 nm.
const std::array<Triple, 41>& weights()
{
    // Built once, on the first call. Each of the 41 wavelengths holds the illuminant value times
    // the X, Y and Z matching functions. A short column is reported through EXPECT_EQ, and the
    // bounded loop then leaves the missing entries at zero instead of reading past the column.
    static const std::array<Triple, 41> w = [] {
        std::array<Triple, 41> out{};
        const std::vector<double> d50 = TestPaths::referenceColumn(QStringLiteral("illuminant_D50_5000K_10nm.txt"), 1);
        for (int c = 0; c < 3; ++c) {
            const std::vector<double> cmf = TestPaths::referenceColumn(QStringLiteral("cie1931_2deg_cmf_10nm.txt"), c + 1);
            EXPECT_EQ(cmf.size(), 41u);
            EXPECT_EQ(d50.size(), 41u);
            for (std::size_t i = 0; i < 41 && i < cmf.size() && i < d50.size(); ++i)
                out[i][static_cast<std::size_t>(c)] = d50[i] * cmf[i];
        }
        return out;
    }();
    return w;
}

double f(double t)
{
    // CIE L*a*b* companding: a cube root above the CIE threshold and a linear segment below it,
    // which keeps f continuous. For example, t = 1 gives 1, so the white point itself maps to L* =
    // 100 and a* = b* = 0.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

Triple labOf(const Triple& XYZ, const Triple& white)
{
    const double fx = f(XYZ[0] / white[0]), fy = f(XYZ[1] / white[1]), fz = f(XYZ[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// L*a*b* of a reflectance, relative to the perfect reflector under the same weights.
Triple labOfSpectrum(const std::array<double, 41>& r)
{
    // XYZ weights the reflectance. White sums the weights alone, which is the perfect reflector
    // with r = 1 everywhere. The two share every factor, so the units of the illuminant and
    // matching-function tables cancel out.
    Triple XYZ{}, white{};
    for (std::size_t i = 0; i < 41; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            XYZ[c] += r[i] * weights()[i][c];
            white[c] += weights()[i][c];
        }
    return labOf(XYZ, white);
}

double dE76(const Triple& a, const Triple& b)
{
    // CIE76 colour difference: the Euclidean distance in L*a*b*.
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Deleter for the unique_ptr, so the IT8 handle is freed on every exit, including the early return
// of a failed ASSERT.
struct It8Closer
{
    void operator()(void* h) const { cmsIT8Free(h); }
};

TEST(SampleColorimetry, everySpectrumGivesTheColourItsSampleStates)
{
    const QDir samples(QStringLiteral(TONVALE_SAMPLES_DIR));
    // Sorted by name, so files are visited and reported in a stable order.
    const QStringList files = samples.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    int spectral = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray path = QFile::encodeName(samples.filePath(name));
        const std::unique_ptr<void, It8Closer> it8(cmsIT8LoadFromFile(nullptr, path.constData()));
        ASSERT_TRUE(it8);
        // Patch count from the file's header property, read as a double and truncated to an int.
        const int patches = static_cast<int>(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"));
        const auto has = [&](const char* field) { return cmsIT8FindDataFormat(it8.get(), field) >= 0; };
        // Files that lack either end of the 380..780 nm range are skipped and are not counted as
        // spectral.
        if (!has("nm380") || !has("nm780"))
            continue;
        ++spectral;
        const bool xyz = has("XYZ_X");
        // A spectral file must also state its colour. When both forms are present, XYZ is the one
        // compared.
        ASSERT_TRUE(xyz || has("LAB_L"));
        double worst = 0.0;
        for (int p = 0; p < patches; ++p) {
            std::array<double, 41> r{};
            // Band columns are found by name, one per 10 nm: i = 0 gives nm380, and i = 40 gives
            // nm780.
            for (int i = 0; i < 41; ++i)
                r[static_cast<std::size_t>(i)] =
                    cmsIT8GetDataRowColDbl(it8.get(), p, cmsIT8FindDataFormat(it8.get(), qPrintable(QStringLiteral("nm%1").arg(380 + 10 * i))));
            const auto value = [&](const char* field) {
                return cmsIT8GetDataRowColDbl(it8.get(), p, cmsIT8FindDataFormat(it8.get(), field));
            };
            // XYZ on the 0..100 scale, relative to D50.
            const Triple stated = xyz ? labOf({value("XYZ_X"), value("XYZ_Y"), value("XYZ_Z")}, {96.42, 100.0, 82.49})
                                      : Triple{value("LAB_L"), value("LAB_A"), value("LAB_B")};
            const double dE = dE76(labOfSpectrum(r), stated);
            // The patch number is reported 1-based.
            EXPECT_LE(dE, 0.5) << "patch " << p + 1 << ": stated " << stated[0] << ", " << stated[1] << ", "
                               << stated[2];
            worst = std::max(worst, dE);
        }
        // The largest difference of each file is kept as a test property, under the file's name.
        RecordProperty(name.toStdString(), std::to_string(worst));
    }
    // Keeps the test from passing with nothing checked.
    EXPECT_GT(spectral, 0) << "no sample carries spectra";
}

} // namespace
