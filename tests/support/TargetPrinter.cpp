// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TargetPrinter.h"

#include "color/CMS.h"
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/ColorMath.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <algorithm>
#include <array>

namespace {

// Any value the switch does not name falls through to the IT874 definition, the same as IT874
// itself.
QString definitionName(TargetPrinter::PrintedTarget target)
{
    switch (target) {
    case TargetPrinter::PrintedTarget::P2P25:
        return QStringLiteral("targ_P2P25");
    case TargetPrinter::PrintedTarget::P2P23:
        return QStringLiteral("targ_P2P23");
    case TargetPrinter::PrintedTarget::P2P51:
        return QStringLiteral("targ_P2P51");
    case TargetPrinter::PrintedTarget::VL2052F:
        return QStringLiteral("targ_VL2052Fv");
    case TargetPrinter::PrintedTarget::IT874:
        break;
    }
    return QStringLiteral("targ_IT874");
}

// The registry's D50 weighting tables, as the reader integrates spectra.
struct Weights
{
    std::array<SimulatedPress::Triple, 41> table{};
    ColorMath::XYZ white; // of a perfect reflector under these weights
};

// Built once, on first use, as a function-local static. Each of the 41 entries is read from the
// registry's 10-degree X, Y and Z weighting curves, and a curve shorter than 41 counts as 0 past
// its end. The white is the summed weights scaled so that Y is 1.
const Weights& weights()
{
    static const Weights w = [] {
        Weights out;
        cCMS& cms = ColorGlobals::gCMS();
        const std::shared_ptr<cCurve> curves[3] = {cms.weighting10X(), cms.weighting10Y(),
                                                   cms.weighting10Z()};
        double sum[3] = {};
        for (std::size_t i = 0; i < 41; ++i)
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = i < curves[c]->curveArray1D.size() ? curves[c]->curveArray1D[i] : 0.0;
                out.table[i][c] = v;
                sum[c] += v;
            }
        out.white = ColorMath::XYZ{sum[0] / sum[1], 1.0, sum[2] / sum[1]};
        return out;
    }();
    return w;
}

// A reflectance whose L*a*b*, as the reader computes it from the spectrum
// (relative to the white of the weights), is the printed L*a*b*.
std::shared_ptr<cCurve> spectrumFor(const ColorMath::Lab& lab)
{
    const Weights& w = weights();
    // The press's L*a*b* is taken to XYZ under D50. X and Z are then rescaled from the D50 white
    // to the white of the weights, so a reader working relative to that white recovers the same
    // L*a*b*. Y is kept as it is.
    const ColorMath::XYZ d50 = ColorMath::xyzFromLabD50(lab);
    const SimulatedPress::Triple xyz{d50.X * w.white.X / ColorMath::kD50White.X, d50.Y,
                                     d50.Z * w.white.Z / ColorMath::kD50White.Z};
    const std::array<double, 41> r = SimulatedPress::reflectanceFor(xyz, w.table);
    auto curve = std::make_shared<cCurve>();
    // Holds 41 samples, from 380 nm in 10 nm steps, ending at 780 nm, matching the weighting
    // table.
    curve->initialValue = 380.0;
    curve->spacing = 10.0;
    curve->curveArray1D.assign(r.begin(), r.end());
    return curve;
}

void printInto(QVcolorList& sheet, const QVcolorList& definition, const PressCondition& condition,
               TargetPrinter::Order order, bool spectra, std::uint64_t& noiseIndex)
{
    // colorN is indexed from 0 to colorCount0(), so count is the number of patches in the
    // definition.
    const int count = definition.colorCount0() + 1;
    const int rows = count / 25;
    // Column order applies only when the patches fill whole rows of 25. Any other count is printed
    // row by row, even when Columns is asked for.
    const bool byColumns = order == TargetPrinter::Order::Columns && rows * 25 == count;
    for (int i = 0; i < count; ++i) {
        // Column by column: list position i holds row i mod R of column i div R.
        const int source = byColumns ? (i % rows) * 25 + i / rows : i;
        const std::shared_ptr<QVcolor> from = definition.colorN(source);
        const std::shared_ptr<QVcolor> patch = sheet.newColor();
        patch->name = from->name;
        patch->sampleID = from->sampleID;
        SimulatedPress::CMYK cmyk{};
        for (int ch = 0; ch < 4; ++ch) {
            cmyk[static_cast<std::size_t>(ch)] = from->c(0, ch + 1);
            patch->setC(0, ch + 1, cmyk[static_cast<std::size_t>(ch)]);
        }
        // The noise number is taken per patch, not per definition index. Because the counter is
        // shared by reference, a combined sheet keeps numbering across targets. Column order
        // changes which patch draws which number.
        const SimulatedPress::Triple lab = TargetPrinter::press().printLab(cmyk, condition, noiseIndex++);
        patch->dest->loadLab(lab[0], lab[1], lab[2]);
        patch->setupLabRef();
        if (spectra)
            patch->spec = spectrumFor(ColorMath::Lab{lab[0], lab[1], lab[2]});
        patch->calcRoughDisplayRGB();
    }
}

std::shared_ptr<QVcolorList> newSheet()
{
    auto sheet = std::make_shared<QVcolorList>();
    sheet->myCDR->sourceSpace = QStringLiteral("CMYK");
    sheet->myCDR->destSpace = QStringLiteral("Lab ");
    return sheet;
}

} // namespace

std::shared_ptr<QVcolorList> TargetPrinter::print(PrintedTarget target, const PressCondition& condition,
                                                  Order order, bool spectra)
{
    const std::shared_ptr<QVcolorList> definition =
        cSinglaneExtraction::targetDefinition(definitionName(target));
    // A definition that cannot be read gives nullptr rather than an empty sheet.
    if (!definition)
        return nullptr;
    auto sheet = newSheet();
    std::uint64_t noiseIndex = 0;
    printInto(*sheet, *definition, condition, order, spectra, noiseIndex);
    return sheet;
}

std::shared_ptr<QVcolorList> TargetPrinter::printCombined(std::initializer_list<PrintedTarget> targets,
                                                          const PressCondition& condition, bool spectra)
{
    auto sheet = newSheet();
    std::uint64_t noiseIndex = 0;
    for (PrintedTarget target : targets) {
        const std::shared_ptr<QVcolorList> definition =
            cSinglaneExtraction::targetDefinition(definitionName(target));
        // One definition that cannot be read discards the whole sheet, including targets already
        // printed onto it.
        if (!definition)
            return nullptr;
        // Combined sheets are always printed row by row.
        printInto(*sheet, *definition, condition, Order::Rows, spectra, noiseIndex);
    }
    return sheet;
}

std::shared_ptr<QVcolorList> TargetPrinter::printPatches(const QVcolorList& layout, const PressCondition& condition)
{
    auto sheet = newSheet();
    std::uint64_t noiseIndex = 0;
    // Spectra are never made here. The layout's own order and names are used, because Rows leaves
    // source equal to i.
    printInto(*sheet, layout, condition, Order::Rows, false, noiseIndex);
    return sheet;
}

bool TargetPrinter::write(QVcolorList& print, const QString& path, Values values, bool spectra,
                          QString* error)
{
    // The source space is always CMYK. The destination is "Lab " or "XYZ " as asked, written with
    // the same four-character space names the sheet was created with.
    return print.saveToDisk(path, true, QStringLiteral("CMYK"), true,
                            values == Values::Lab ? QStringLiteral("Lab ") : QStringLiteral("XYZ "), spectra,
                            error);
}
