// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/GrayPrintAims.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/AggregateList.h"
#include "session/cSessionDocRoot.h"

QString GrayPrintAimsResult::excludedText(int row, int column, GrayAimsDisplay display) const
{
    // The L* view has no excluded column; an index outside the 3 × 2 grid gives "" instead of
    // reading outside the array.
    if (display == GrayAimsDisplay::Lstar || row < 0 || row > 2 || column < 0 || column > 1)
        return QString();
    return NumberText::format(density[row][column], u"-##.00");
}

QString GrayPrintAimsResult::includedText(int row, int column, GrayAimsDisplay display) const
{
    if (row < 0 || row > 2 || column < 0 || column > 1)
        return QString();
    // The paper's density is added back to the aim; the L* view turns that density into Y and then
    // into L*.
    const double withPaper = density[row][column] + paperDensity;
    if (display == GrayAimsDisplay::Density)
        return NumberText::format(withPaper, u"-##.00");
    return NumberText::format(Numerics::YasLstar(Numerics::densityAsY(withPaper)), u"-##.0");
}

QString GrayPrintAimsResult::paperWhiteText() const
{
    if (!hasPaper)
        return QString();
    return QStringLiteral("(") + NumberText::format(paperA, u"-#.0#") + QStringLiteral(", ") +
           NumberText::format(paperB, u"-#.0#") + QStringLiteral(")");
}

namespace GrayPrintAims {

double curveInput(int percent)
{
    // Rows 25, 50 and 75 % give inputs 63.75, 127.5 and 191.25.
    return static_cast<double>(percent) * 2.55;
}

GrayPrintAimsResult compute(cCurve& cmyAim, cCurve& kAim, const QVcolor* paper)
{
    GrayPrintAimsResult result;
    // Without a paper patch, hasPaper stays false and paperDensity stays 0, so included texts
    // equal excluded texts in the density view.
    if (paper) {
        result.hasPaper = true;
        result.paperDensity = paper->asDensityFromY();
        result.paperA = paper->a();
        result.paperB = paper->b();
    }
    for (int row = 0; row < 3; ++row) {
        const double x = curveInput(GrayPrintAimsResult::Percents[static_cast<std::size_t>(row)]);
        auto& cells = result.density[static_cast<std::size_t>(row)];
        // The aim curves give relative luminance at x; YasDensity turns each value into the row's
        // neutral density for CMY and for black.
        cells[0] = Numerics::YasDensity(cmyAim.lookup(x));
        cells[1] = Numerics::YasDensity(kAim.lookup(x));
    }
    return result;
}

std::optional<GrayPrintAimsResult> compute(const cSessionDocRoot& run)
{
    // The aggregate and both aim curves are all needed; missing any one gives nothing rather than
    // a partial result.
    if (!run.agListAvailable || !run.agList || !run.referenceCurveCMY || !run.referenceCurveK)
        return std::nullopt;
    const std::shared_ptr<QVcolor> paper = run.agList->selectByUPChex(0, u"0");
    // The paper patch from the aggregate may be null, and compute then works without paper.
    return compute(*run.referenceCurveCMY, *run.referenceCurveK, paper.get());
}

} // namespace GrayPrintAims
