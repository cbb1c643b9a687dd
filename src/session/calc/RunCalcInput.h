// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>

#include <memory>

class cCurve;
class cGrayAimCurve;
class iRunCalcHooks;
class QVcolorList;

// What the curve calculations of a run read: the run's properties and
// options under the run's own names. The run fills one before each step of
// its recalculation chain (cSessionDocRoot::calcInput) and stores what the
// step gives back; the calculations keep nothing after the call. Lists are
// borrowed for the call, curves and the gray aim are shared with the run:
// the calculations read them and build new curves, except where a field
// says it is written.
struct cRunCalcInput
{
    // --- measurements ------------------------------------------------------
    QVcolorList* agList = nullptr; // the average of the included sets
    bool agListAvailable = false;
    // Copies of the averaged patches printed without black (cmyPatchesOf),
    // the regression's training patches; made by the aggregate step while
    // sliceInterpPlus is on.
    QVcolorList* agListCMY = nullptr;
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

    // --- options -----------------------------------------------------------------
    QString P2Pversion; // "23" or "25"
    bool doGrayBalance = true;
    bool grayBalanceScaled = true;
    bool grayAimCustom = false;
    double paperWhiteA = 0.0;
    double paperWhiteB = -2.0;
    bool blackAimCustom = false;
    bool smoothGray = false;
    double featherOffStart100 = 50.0; // percent
    double featherOffStop100 = 100.0; // percent
    bool avgPinwheel = false;
    bool syntheticSlices = true;
    bool saveRawSlices = false;
    bool sliceInterpPlus = false; // gray balance by regression instead of slice lookup
    bool KcurveUsesCMY = false;
    bool outputCurvesAsAbsolute = false;
    // The slice lookup method ("pinwheel", "quads", ...); empty: the
    // application's current choice (SliceSettings::current()).
    QString sliceInterpMethod;

    iRunCalcHooks* hooks = nullptr;
};
