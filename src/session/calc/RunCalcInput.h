// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/RunOptions.h"

#include <QString>

#include <memory>

class cCurve;
class cGrayAimCurve;
class iRunCalcHooks;
class QVcolorList;

// What the curve calculations of a run read: the run's options (the one
// value the run holds, so an option reaches the calculation without being
// named here) and its measurements and aims. The run fills one before each
// step of its recalculation chain (cSessionDocRoot::calcInput) and stores
// what the step gives back; the calculations keep nothing after the call.
// An empty sliceInterpMethod stands for the application's current choice. Lists are
// borrowed for the call, curves and the gray aim are shared with the run:
// the calculations read them and build new curves, except where a field
// says it is written.
struct cRunCalcInput : cRunOptions
{
    // --- measurements ------------------------------------------------------
    QVcolorList* agList = nullptr; // the average of the included sets
    bool agListAvailable = false;
    // Copies of the averaged patches printed without black (cmyPatchesOf),
    // the regression's training patches; made by the aggregate step while
    // sliceInterpPlus is on.
    QVcolorList* agListCMY = nullptr;
    // The regression's training measurements when the developer chose a file
    // for them (readTrainingFile); null: agListCMY.
    const QVcolorList* trainingList = nullptr;
    std::shared_ptr<cCurve> agCurveCMY; // cyan 0..255 -> paper-relative Y of the CMY gray ramp
    std::shared_ptr<cCurve> agCurveK;   // black 0..255 -> paper-relative Y

    // --- aims ------------------------------------------------------------------
    std::shared_ptr<cCurve> referenceCurveCMY; // from setupReferenceCurves
    std::shared_ptr<cCurve> referenceCurveK;
    // The session's TVI aims (TVI curves: tone value -> increase, 0..255).
    std::shared_ptr<cCurve> TVIreferenceCurve_Cyan, TVIreferenceCurve_Magenta, TVIreferenceCurve_Yellow,
        TVIreferenceCurve_Black;
    // Written: the G7 calculation sets its paper, solid and custom fields.
    std::shared_ptr<cGrayAimCurve> grayAimCurve;

    QString P2Pversion; // "23" or "25"

    iRunCalcHooks* hooks = nullptr;
};
