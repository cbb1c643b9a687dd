// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CalibratedPrint.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/Numerics.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "support/TargetPrinter.h"

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

const QVcolorList& p2p25Definition()
{
    // The function-local static is filled on the first call only; if that lookup gives null, every
    // call throws, since the static stays null.
    static const std::shared_ptr<QVcolorList> definition =
        cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    if (!definition)
        throw std::runtime_error("no P2P25 target definition");
    return *definition;
}

using Lab = SimulatedPress::Triple;
using CMYK = SimulatedPress::CMYK;

} // namespace

std::array<double, 3> CalibratedPrint::solveGray(const PressModel& press, const Lab& aim, std::array<double, 3> x)
{
    // The residual is the printed L*a*b* minus the aim, with black held at 0, so only C, M and Y
    // are moved.
    const auto residual = [&](const std::array<double, 3>& v) {
        const Lab lab = press.printLab({v[0], v[1], v[2], 0.0});
        return Lab{lab[0] - aim[0], lab[1] - aim[1], lab[2] - aim[2]};
    };
    // Newton's method runs for at most 50 steps and stops once the summed absolute residual falls
    // below 1e-10; otherwise the throw after the loop reports the gray step.
    for (int iteration = 0; iteration < 50; ++iteration) {
        const Lab r = residual(x);
        if (std::abs(r[0]) + std::abs(r[1]) + std::abs(r[2]) < 1e-10)
            return x;
        // The Jacobian comes from central differences in percent: column j is (r(x + h e_j) - r(x
        // - h e_j)) / 2h, with h = 1e-4.
        double J[3][3];
        const double h = 1e-4;
        for (int j = 0; j < 3; ++j) {
            std::array<double, 3> up = x, down = x;
            up[static_cast<std::size_t>(j)] += h;
            down[static_cast<std::size_t>(j)] -= h;
            const Lab ru = residual(up), rd = residual(down);
            for (int i = 0; i < 3; ++i)
                J[i][j] = (ru[static_cast<std::size_t>(i)] - rd[static_cast<std::size_t>(i)]) / (2 * h);
        }
        const auto det = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det(J);
        // Cramer's rule solves J·delta = r: column k of J is replaced by r, giving delta_k =
        // det(t) / det(J), and x moves by -delta.
        for (int k = 0; k < 3; ++k) {
            double t[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    t[i][j] = j == k ? r[static_cast<std::size_t>(i)] : J[i][j];
            x[static_cast<std::size_t>(k)] -= det(t) / d;
        }
    }
    throw std::runtime_error("the G7 nominal press: a gray step did not converge");
}

namespace {

using CalibratedPrint::solveGray;

// The black that prints L* on the press.
double solveBlack(const PressModel& press, double L)
{
    // Bisection over 0 ... 100 % expects L* to fall as black rises: a mid that prints lighter than
    // L moves lo up. Sixty halvings leave an interval of 100 / 2^60.
    double lo = 0.0, hi = 100.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (press.printLab({0, 0, 0, mid})[0] > L ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

CalibratedPrint::Press makeG7NominalPress(const PressModel& press)
{
    const QVcolorList& target = p2p25Definition();
    cCurve aimCMY, aimK;
    if (!aimCMY.loadGRACoLControlCurve(u"CMY") || !aimK.loadGRACoLControlCurve(u"K"))
        throw std::runtime_error("no G7 reference curves");
    const Lab paper = press.printLab({0, 0, 0, 0});
    const double Ypaper = Numerics::LstarAsY(paper[0]);

    CalibratedPrint::InkCurves plate;
    for (auto& c : plate)
        c = std::make_shared<cCurve>();
    // Row 4 (patches 100 ... 124) is the CMY gray ramp, row 3 (75 ... 99) the black ramp.
    for (int i = 0; i < 25; ++i) {
        const QVcolor& gray = *target.colorN(100 + i);
        const double c = gray.c(0, 1), m = gray.c(0, 2), y = gray.c(0, 3);
        std::array<double, 3> solved{c, m, y};
        // Only the inner steps are solved; 0 % and 100 % keep their nominal values, so each plate
        // curve keeps its end points.
        if (c > 0 && c < 100) {
            // For c = 50, v = 127.5 and t = 0.5: the aim's a* and b* are half the paper's, and its
            // L* is that of the paper's Y times the CMY reference curve at 127.5.
            const double v = c * 2.55;
            const double t = 1.0 - v / 255.0;
            const Lab aim{Numerics::YasLstar(Ypaper * aimCMY.lookup(v)), paper[1] * t, paper[2] * t};
            solved = solveGray(press, aim, solved);
        }
        // The plate curves map a nominal device value to the solved one on the 0..255 scale, for
        // example 50 % -> (127.5, solved C × 2.55).
        plate[0]->appendControlPoint(c * 2.55, solved[0] * 2.55);
        plate[1]->appendControlPoint(m * 2.55, solved[1] * 2.55);
        plate[2]->appendControlPoint(y * 2.55, solved[2] * 2.55);

        // The black ramp's step i is patch 75 + i, channel 4.
        const double k = target.colorN(75 + i)->c(0, 4);
        const double kSolved =
            k > 0 && k < 100 ? solveBlack(press, Numerics::YasLstar(Ypaper * aimK.lookup(k * 2.55))) : k;
        plate[3]->appendControlPoint(k * 2.55, kSolved * 2.55);
    }
    return {PressCondition{}, plate, &press};
}

} // namespace

std::shared_ptr<cCurve> CalibratedPrint::finalCurveOf(cCurve& deviceCurve)
{
    auto curve = std::make_shared<cCurve>();
    // The points 0 ... 254 copy the device curve, and 255 is forced to 255.
    for (int i = 0; i < 255; ++i)
        curve->appendControlPoint(i, deviceCurve.lookup(i));
    curve->appendControlPoint(255, 255);
    return curve;
}

const PressModel& CalibratedPrint::Press::printer() const
{
    return model ? *model : TargetPrinter::press();
}

const CalibratedPrint::Press& CalibratedPrint::g7NominalPress()
{
    return g7NominalPress(TargetPrinter::press());
}

const CalibratedPrint::Press& CalibratedPrint::g7NominalPress(const PressModel& model)
{
    static std::mutex lock;
    // There is one Press per model address, kept for the life of the process so that the returned
    // references stay valid. The mutex serialises both the lookup and the build. If the build
    // throws, the map keeps an empty entry, and the next call builds again.
    static std::map<const PressModel*, std::unique_ptr<Press>> presses;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Press>& press = presses[&model];
    if (!press)
        press = std::make_unique<Press>(makeG7NominalPress(model));
    return *press;
}

std::shared_ptr<QVcolorList> CalibratedPrint::printP2P25(const Press& press, const InkCurves* correction)
{
    const QVcolorList& definition = p2p25Definition();
    // Without a correction, every entry of final stays null, and the correction stage is skipped
    // for each ink.
    InkCurves final;
    if (correction)
        for (std::size_t ink = 0; ink < 4; ++ink)
            final[ink] = finalCurveOf(*(*correction)[ink]);

    auto sheet = std::make_shared<QVcolorList>();
    sheet->myCDR->sourceSpace = QStringLiteral("CMYK");
    sheet->myCDR->destSpace = QStringLiteral("Lab ");
    // The bound is inclusive, so colorCount0() serves as the last index.
    for (int i = 0; i <= definition.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> from = definition.colorN(i);
        const std::shared_ptr<QVcolor> patch = sheet->newColor();
        patch->name = from->name;
        patch->sampleID = from->sampleID;
        CMYK device{};
        for (std::size_t ch = 0; ch < 4; ++ch) {
            const double nominal = from->c(0, static_cast<int>(ch) + 1);
            patch->setC(0, static_cast<int>(ch) + 1, nominal);
            // A value goes percent -> 0..255 -> correction final curve -> exact plate-curve lookup
            // -> percent; for example, 40 % enters both curves as 102.
            double v = nominal * 2.55;
            if (final[ch])
                v = final[ch]->lookup(v);
            if (press.plateCurves)
                v = (*press.plateCurves)[ch]->lookupControl(v, false);
            device[ch] = v / 2.55;
        }
        const Lab lab =
            press.printer().printLab(device, press.condition, static_cast<std::uint64_t>(i));
        patch->dest->loadLab(lab[0], lab[1], lab[2]);
        patch->setupLabRef();
    }
    // The printed sheet must be recognised as a P2P layout; without that, the gray-balance curves
    // used by the tolerance figures are not available.
    if (!sheet->setupP2P())
        throw std::runtime_error("the printed P2P25 target is not recognised");
    return sheet;
}
