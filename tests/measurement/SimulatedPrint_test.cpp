// SPDX-License-Identifier: GPL-3.0-or-later
// Targets printed on the simulated press: a print at the reference condition
// matches the published characterization data, and the files it writes are
// read back by our reader and by lcms2's IT8 parser alike.
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "support/TargetPrinter.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

using Target = TargetPrinter::PrintedTarget;
using CMYK = std::array<double, 4>;
using LabTriple = std::array<double, 3>;

// The published L*a*b* of every CMYK of the characterization data.
const std::map<CMYK, LabTriple>& published()
{
    // Parsed once. Only the lines between BEGIN_DATA and END_DATA count, split by tab: fields 2..5
    // become the CMYK key and fields 9..11 the L*a*b*. A repeated CMYK keeps its last row. Lookups
    // compare exact doubles, so a key matches only if it parses to the same values.
    static const std::map<CMYK, LabTriple> table = [] {
        std::map<CMYK, LabTriple> out;
        QFile file(TestPaths::referenceData(QStringLiteral("GRACoL2006_Coated1.txt")));
        // EXPECT, because the lambda must return. An unreadable file leaves the table empty, and
        // the match count in the test then fails.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&file);
        bool data = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line == u"BEGIN_DATA")
                data = true;
            else if (line == u"END_DATA")
                break;
            else if (data) {
                const QStringList f = line.split(u'\t');
                out[{f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()}] = {
                    f[9].toDouble(), f[10].toDouble(), f[11].toDouble()};
            }
        }
        return out;
    }();
    return table;
}

double dE76(const QVcolor& p, const LabTriple& lab)
{
    return std::hypot(p.L() - lab[0], p.a() - lab[1], p.b() - lab[2]);
}

// Returns the patch count, -1 when lcms2 cannot load the file, or -2 when the data rows do not
// number exactly NUMBER_OF_SETS. firstName is written only when row 0 has a field 1.
int lcmsPatchCount(const QString& path, QString* firstName)
{
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, QFile::encodeName(path).constData());
    if (!it8)
        return -1;
    const int sets = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    // Every row is there: the last one can be read, one more cannot.
    const bool last = cmsIT8GetDataRowCol(it8, sets - 1, 0) != nullptr;
    const bool beyond = cmsIT8GetDataRowCol(it8, sets, 0) != nullptr;
    if (const char* name = cmsIT8GetDataRowCol(it8, 0, 1))
        *firstName = QString::fromUtf8(name);
    cmsIT8Free(it8);
    return last && !beyond ? sets : -2;
}

} // namespace

TEST(SimulatedPrint, referencePressReproducesTheCharacterizationData)
{
    const auto sheet = TargetPrinter::print(Target::P2P25);
    ASSERT_TRUE(sheet);
    // colorCount0 is the last index, so 299 means 300 patches.
    ASSERT_EQ(sheet->colorCount0(), 299);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p2p25.txt"));
    ASSERT_TRUE(TargetPrinter::write(*sheet, path));
    QVcolorList back;
    QString error;
    ASSERT_TRUE(back.readFile(path, &error)) << error.toStdString();
    ASSERT_EQ(back.colorCount0(), 299);

    // Every patch whose CMYK the characterization data holds, as read back
    // from the written file (two decimals).
    double worst = 0.0;
    int matched = 0;
    // Inclusive bound, because colorCount0 is the last index.
    for (int i = 0; i <= back.colorCount0(); ++i) {
        const QVcolor& p = *back.colorN(i);
        // Channels 1..4 of the read-back colour form the key. They match only where the
        // two-decimal values equal the table's values exactly.
        const auto it = published().find(CMYK{p.c(0, 1), p.c(0, 2), p.c(0, 3), p.c(0, 4)});
        if (it == published().end())
            continue;
        ++matched;
        worst = std::max(worst, dE76(p, it->second));
    }
    // At least 60 patches must match, so the worst-case bound is not met by chance over a handful.
    EXPECT_GE(matched, 60);
    EXPECT_LT(worst, 0.5);
    std::printf(
        "P2P25 at the reference condition: %d patches of the characterization data, largest dE76 %.3f\n",
        matched, worst);
}

TEST(SimulatedPrint, filesAreReadByOurReaderAndByLcms)
{
    // A press off the reference condition, with TVI per channel, a b* cast and seeded noise, so
    // the round trip sees realistic values.
    PressCondition noisy;
    noisy.tvi = {6, 5, 5, 8};
    noisy.castB = 2;
    noisy.noiseSigma = 0.3;
    noisy.seed = 5;
    struct Case
    {
        Target target;
        TargetPrinter::Order order;
        TargetPrinter::Values values;
        bool spectra;
        int patches;
    };
    // The cases cover both orders, both value forms, with and without spectra, across three
    // targets. Patches gives the expected count from both readers.
    const Case cases[] = {
        {Target::P2P25, TargetPrinter::Order::Rows, TargetPrinter::Values::Lab, false, 300},
        {Target::P2P25, TargetPrinter::Order::Columns, TargetPrinter::Values::XYZ, true, 300},
        {Target::P2P23, TargetPrinter::Order::Columns, TargetPrinter::Values::Lab, true, 275},
        {Target::IT874, TargetPrinter::Order::Rows, TargetPrinter::Values::XYZ, false, 1617},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patches);
        const auto sheet = TargetPrinter::print(c.target, noisy, c.order, c.spectra);
        ASSERT_TRUE(sheet);
        const QString path = dir.filePath(QStringLiteral("print.txt"));
        ASSERT_TRUE(TargetPrinter::write(*sheet, path, c.values, c.spectra));
        QVcolorList back;
        ASSERT_TRUE(back.readFile(path, nullptr));
        // Both readers must agree with the count the target should have.
        EXPECT_EQ(back.colorCount0() + 1, c.patches);
        EXPECT_EQ(back.colorN(0)->hasSpectral(), c.spectra);
        QString firstName;
        EXPECT_EQ(lcmsPatchCount(path, &firstName), c.patches);
        EXPECT_EQ(firstName, back.colorN(0)->name);
        // The values come back: L*a*b* to the written precision, through XYZ
        // (two decimals of 0..100) or through a spectrum built for them
        // (checked where the spectrum is exact: paper and the black ramp).
        for (int i = 0; i <= sheet->colorCount0(); ++i) {
            const QVcolor& a = *sheet->colorN(i);
            const QVcolor& b = *back.colorN(i);
            // Each patch keeps its CMYK through the round trip.
            EXPECT_EQ(a.asUPC(0), b.asUPC(0));
            const bool noColour = a.c(0, 1) == 0 && a.c(0, 2) == 0 && a.c(0, 3) == 0;
            // With spectra, colour comes back through a rebuilt spectrum (0.05). Without them,
            // L*a*b* comes back to its written precision (0.01), and XYZ through its two decimals
            // (0.5).
            const double tolerance = c.spectra ? 0.05 : c.values == TargetPrinter::Values::Lab ? 0.01 : 0.5;
            // Spectral cases are checked only where cyan, magenta and yellow are all zero.
            if (!c.spectra || noColour) {
                EXPECT_LT(dE76(b, {a.L(), a.a(), a.b()}), tolerance) << i;
            }
        }
        // IT8.7/4 is not a P2P target, so only the P2P cases are set up.
        if (c.target != Target::IT874) {
            ASSERT_TRUE(back.setupP2P());
            // A target printed in column order is read as having horizontal rows.
            EXPECT_EQ(back.targetRowsHorizontal, c.order == TargetPrinter::Order::Columns);
        }
    }
}

TEST(SimulatedPrint, printsAreDeterministicAndShowThePress)
{
    PressCondition condition;
    condition.tvi = {10, 0, 0, 0};
    condition.noiseSigma = 0.5;
    condition.seed = 9;
    const auto a = TargetPrinter::print(Target::P2P25, condition);
    const auto b = TargetPrinter::print(Target::P2P25, condition);
    const auto text = [](QVcolorList& list) {
        return *list.measurementText(true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false);
    };
    // The same seed gives the same text. Changing the seed must change it.
    EXPECT_EQ(text(*a), text(*b));
    condition.seed = 10;
    EXPECT_NE(text(*a), text(*TargetPrinter::print(Target::P2P25, condition)));

    // Ten points more cyan tone value increase at 50 % show in the list's
    // cyan TVI curve (point 7 is the 50 % tint), and not in magenta's.
    condition.noiseSigma = 0;
    // With noise off, the cyan curve differs from the nominal print only through the TVI.
    const auto heavy = TargetPrinter::print(Target::P2P25, condition);
    const auto nominal = TargetPrinter::print(Target::P2P25);
    ASSERT_TRUE(heavy->setupP2P() && nominal->setupP2P());
    // 2.55 turns percent into 0..255, so the input of point 7 is the 50 % tint, 127.5.
    EXPECT_DOUBLE_EQ(heavy->grayBalcurves(10)->controlCurveArray2D(0, 7), 2.55 * 50);
    // The output difference at the 50 % tint, back in percent. It should be near the 10 points of
    // extra TVI.
    const double extra = (heavy->grayBalcurves(10)->controlCurveArray2D(1, 7) -
                          nominal->grayBalcurves(10)->controlCurveArray2D(1, 7)) /
                         2.55;
    EXPECT_GT(extra, 7.0);
    EXPECT_LT(extra, 13.0);
    EXPECT_NEAR(heavy->grayBalcurves(11)->controlCurveArray2D(1, 7),
                nominal->grayBalcurves(11)->controlCurveArray2D(1, 7), 1e-9);
}
