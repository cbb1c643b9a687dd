// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class cCMS;
class cCurve;

// The colour subsystem's globals and free functions. Names of colour spaces
// and difference kinds are compared without regard to letter case; a space
// signature's trailing blank belongs to the name ("Lab ", not "Lab").
namespace ColorGlobals {

// The value that stands for "missing" in comparisons and differences, shown as
// "n/a". Never 0: a missing value must not read as a perfect match.
inline constexpr double kMissingValue = -1000.0;

// The application's one standards registry, made on first use (the shell
// touches it at start-up, before any document is read) and kept until exit.
cCMS& gCMS();

// Number of values (columns) of a colour space or difference kind. "" gives 0
// and no reason; "TAC" and unknown names give 0 with the reason in *error.
std::int32_t channelNum(QStringView name, QString* error = nullptr);
// True for "RGB ", "GRAY", "CMYK", "CMY ", "2CLR" ... "9CLR", "ACLR" ... "FCLR".
bool isDeviceSpace(QStringView name);

// Correlated colour temperature in kelvin by Robertson's method on the CIE
// 1960 (u, v) of X, Y, Z (any common scale); -1 for black, for a chromaticity
// outside the 31 isotemperature lines, or for values that are not numbers.
double colorTemp(double X, double Y, double Z);

// A start-up hook kept for the shell's order of set-up; it does nothing.
void gSetupReferenceLUTs();

// --- press-matching curves ---------------------------------------------------
// The curves A20 ... H70 (series letter A-H = 1-8, value at 50 % input 20-70 %)
// are made by the press-matching curve class, which registers its factory
// here; the dictionary is built once, completely, before anyone can see it.
// These go to the dictionary of the installed AppServices
// (PressMatchCurveDictionary::current()).
using MarovelCurveFactory = std::function<std::shared_ptr<cCurve>(double magnitude, int series)>;
using MarovelCurveMap = QMap<QString, std::shared_ptr<cCurve>>;
void setMarovelCurveFactory(MarovelCurveFactory factory);
// Builds the 408 curves on the first call after a factory is registered;
// without a factory it logs that once and builds nothing.
void generateMarovelCurves();
// The dictionary (keys "A20" ... "H70"), or nullptr before it is built.
std::shared_ptr<const MarovelCurveMap> marovelCurvesGlobal();

} // namespace ColorGlobals
