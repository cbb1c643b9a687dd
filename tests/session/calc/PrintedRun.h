// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/calc/ReferenceCurves.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TrainingSet.h"

#include <memory>
#include <stdexcept>

// A run as the calculations see it after its aggregate step: one print as
// the averaged list, its measured ramps, the reference curves made from them,
// a fresh gray aim and the training patches of the regression.
struct PrintedRun
{
    std::shared_ptr<QVcolorList> print;
    std::shared_ptr<QVcolorList> cmyPatches;
    cRunCalcInput in;

    explicit PrintedRun(std::shared_ptr<QVcolorList> printed,
                        const QString& P2Pversion = QStringLiteral("25"))
        : print(std::move(printed))
    {
        in.agList = print.get();
        in.agListAvailable = true;
        in.agCurveCMY = print->grayBalcurves(6);
        in.agCurveK = print->grayBalcurves(7);
        const auto reference = RunCalc::setupReferenceCurves(in);
        if (!reference)
            throw std::runtime_error("no reference curves");
        in.referenceCurveCMY = reference->referenceCurveCMY;
        in.referenceCurveK = reference->referenceCurveK;
        in.grayAimCurve = std::make_shared<cGrayAimCurve>();
        in.P2Pversion = P2Pversion;
        cmyPatches = RunCalc::cmyPatchesOf(*print);
        in.agListCMY = cmyPatches.get();
    }
};
