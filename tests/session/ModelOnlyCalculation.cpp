// SPDX-License-Identifier: GPL-3.0-or-later
// A program that links the model library and nothing else (no test support,
// no test main) computes the G7 curves of a sample print: the built-in tables
// the calculation needs must travel with the library. Exits 0 on success,
// 1 with the reason otherwise.
#include "color/Curve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>

namespace {

int fail(const char* why)
{
    std::fprintf(stderr, "model-only calculation: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return fail("usage: tests_model_only_calculation <measurement file>");
    const auto session = cSuperSessionDoc::create();
    const std::shared_ptr<cSessionDocCurve> run = session->newSession();
    if (!run || !run->addMeasurementFile(QString::fromLocal8Bit(argv[1])))
        return fail("the sample could not be added");
    run->calcAggregateCurve();
    if (!run->lastCalculationError.isEmpty())
        return fail(qPrintable(run->lastCalculationError));
    const std::shared_ptr<cCurve> curves[] = {run->CgrayCurve, run->MgrayCurve, run->YgrayCurve,
                                              run->KgrayCurve};
    for (const auto& curve : curves) {
        if (!curve || curve->empty())
            return fail("a gray curve is missing or empty");
        // Corrections start at paper and end at the solid; this press prints
        // its midtones too dark (high dot gain), so every channel's
        // correction asks for less than the nominal 50 % at 50 %.
        const double paper = curve->lookup(0), solid = curve->lookup(255), mid = curve->lookup(127.5);
        if (!std::isfinite(paper) || !std::isfinite(solid) || !std::isfinite(mid))
            return fail("a gray curve holds a value that is not a number");
        if (std::abs(paper) > 1.0 || std::abs(solid - 255.0) > 1.0)
            return fail("a gray curve does not run from paper to solid");
        if (!(mid < 127.5 && mid > 0.0))
            return fail("a gray curve does not lower the midtones of a high dot gain press");
    }
    std::printf("model-only calculation: G7 curves computed\n");
    return 0;
}
