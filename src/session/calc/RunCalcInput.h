// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class cCurve;
class cGrayAimCurve;
class iRunCalcHooks;
class QVcolorList;

// What the curve calculations of a run read: the run's properties and
// options under the run's own names. The run fills one of these before each
// step of its recalculation chain; the calculations keep nothing after the
// call. Pointers are borrowed for the call (lists) or shared with the run
// (curves, the gray aim): the calculations read them and build new curves,
// except where a field says it is written.
//
// Filling it from a run (cSessionDocRoot), field by field:
//
//   in.measLists = measLists (any contiguous list: std::span(list.data(), list.size()));
//   in.agList = agList.get();                 in.agListAvailable = agListAvailable;
//   in.agListCMY = agListCMY.get();
//   in.agCurveCMY = agCurveCMY;               in.agCurveK = agCurveK;
//   in.referenceCurveCMY = referenceCurveCMY; in.referenceCurveK = referenceCurveK;
//   in.TVIreferenceCurve_Cyan ... _Black = the run's four TVI references;
//   in.grayAimCurve = grayAimCurve;           in.curveCalcMethod = curveCalcMethod;
//   in.P2Pversion = P2Pversion;               every option below = the run's option;
//   in.sliceInterpMethod = the engine stored with the run, or empty for the
//                          application's current choice (App.sliceInterpMethod);
//   in.hooks = the run itself (plot hooks, raw-slice file), or nullptr.
//
// The aggregate's curves are its measured ramps as the measurement list makes
// them: agCurveCMY = agList->grayBalcurves(6), agCurveK = agList->grayBalcurves(7)
// (paper-relative Y, scaleFactor = 1 / paper Y).
//
// The recalculation chain, and where the results go:
//
//   calcAggregateCurve   after averaging: agListCMY = RunCalc::cmyPatchesOf(*agList)
//                        while sliceInterpPlus is on; then
//                        if (auto ref = RunCalc::setupReferenceCurves(in)) store
//                        ref->referenceCurveCMY and ref->referenceCurveK; then
//                        calculateGrayCurves.
//   calculateGrayCurves  auto r = RunCalc::calculateGrayCurves(in) (GrayCurves.h);
//                        nothing: stop, change nothing. Otherwise store the eight
//                        r->grayCurves; when r->g7: G7aims(i) gets L, a, b of
//                        r->g7->G7aims[i] (i = 0 ... 5) when aimsSet, sliceSet
//                        = *r->g7->sliceSet when set, keep r->g7->sliceInterpMethod
//                        with the run, show r->g7->error when !ok if wanted;
//                        finalDeviceCurves = r->finalDeviceCurves when not empty;
//                        then calculateFinalCurves in every case.
//   setupOutputCurvePoints(step)   outputCurvePoints = RunCalc::setupOutputCurvePoints(step).
//   graySlicesAvailable  RunCalc::graySlicesAvailable(P2Pversion).
struct cRunCalcInput
{
    // --- measurements ------------------------------------------------------
    // The run's measurement sets; a set counts when its `selected` is on.
    std::span<const std::shared_ptr<QVcolorList>> measLists;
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
    std::int32_t curveCalcMethod = 1; // 1 G7, 2 TVI
    QString P2Pversion;               // "23" or "25"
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
