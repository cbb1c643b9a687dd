// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

class cCurve;
class cSessionDocRoot;
class QVcolor;

// How the gray print aims are shown: neutral density, or L*.
enum class GrayAimsDisplay { Density, Lstar };

// A run's gray print aims at 25, 50 and 75 %: the neutral densities its aim
// curves give for the CMY gray and for black, without and with the density
// of the measured paper, and the paper's own a* and b*. Computed from what
// the run holds; nothing here changes the run.
struct GrayPrintAimsResult
{
    // The tone values of the rows and the curve inputs they are looked up
    // at (the double products percent x 2.55, as every other lookup of the
    // program computes them).
    static constexpr std::array<int, 3> Percents{25, 50, 75};

    // [row][0 CMY, 1 K]: the density of the aim, paper excluded.
    std::array<std::array<double, 2>, 3> density{};
    // The paper's density from its Y; 0 without a paper patch.
    double paperDensity = 0.0;
    bool hasPaper = false;
    double paperA = 0.0;
    double paperB = 0.0;

    // Cell texts of the two lists; "Paper Excluded" is empty in the L* view.
    QString excludedText(int row, int column, GrayAimsDisplay display) const;
    QString includedText(int row, int column, GrayAimsDisplay display) const;
    // "(a, b)" of the paper white; "" without a paper patch.
    QString paperWhiteText() const;
};

namespace GrayPrintAims {
// The curve input of a row's tone value.
double curveInput(int percent);
// The aims of a run; nothing while it has no aggregate of included sets or
// no aim curves.
std::optional<GrayPrintAimsResult> compute(const cSessionDocRoot& run);
// The same from the two aim curves (relative luminance over 0..255) and the
// paper patch (none: paper density 0).
GrayPrintAimsResult compute(cCurve& cmyAim, cCurve& kAim, const QVcolor* paper);
} // namespace GrayPrintAims
