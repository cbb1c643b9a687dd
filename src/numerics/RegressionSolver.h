// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/ColorSpaceInfo.h"
#include "numerics/QPSolver.h"
#include "numerics/eMatrix.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QVcolorList;

// Where a regression reports its progress, and how it learns that it is to
// stop. Implementations are called on the solving thread.
class RegressionProgress
{
public:
    virtual ~RegressionProgress();
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(double value) = 0;
    // Asked once per test point; true ends the solve with the exception
    // "[RegressionSolver:SolveTestSet] Abort".
    virtual bool cancelRequested() const { return false; }
};

// Predicts colour values of test points from training points that pair
// source with destination values: for each test point the nearest training
// points whose convex hull encloses it get a local linear model, regularised
// (Tikhonov) towards one global linear trend of the whole training set, with
// the weight lambdaIn when the neighbourhood encloses the point and lambdaOut
// when it does not. CMYK sources are solved black level by black level first
// (CMY neighbourhoods among the training points of the same black), with the
// four-channel solve as the fallback.
//
// Use: construct with the training list and a direction ("src2dest" or
// "dest2src"), AddTestSet with the test list and the same direction,
// SolveTestSet, then ExportTestSet, which writes the predictions into the
// test list. The test list is the caller's: it must outlive the solver.
//
// Errors raise NumericsError "[RegressionSolver:" + method + "] " + text
// (and those of eMatrix and ColorSpaceInfo pass through): incompatible
// lists, training or test values that are not finite, a training set too
// small or too degenerate for a trend, a solve before a trend, a prediction
// that overflows. A solve that fails leaves the test rows solved so far and
// the rest as loaded: no test row ever holds a value that is not finite.
//
// One thread at a time; no locking. The solve runs on the caller's thread;
// without a progress report its test points, each solved on its own, are
// shared with threads of the solver's pool, with the very same results.
class RegressionSolver
{
public:
    // How the neighbour searches of the last solve went, for diagnostics and
    // the benchmark.
    struct Statistics
    {
        int testPoints = 0;
        int enclosed = 0;         // test points whose neighbourhood enclosed them
        int blackLevelSolved = 0; // CMYK: solved on their black level
        int hullSolves = 0;       // runs of the hull-distance minimiser
        int hullSolvesNotConverged = 0;
        // Of those, the ones whose distance was within 0.1 all the same: the
        // points that count as not enclosed only because the minimiser failed.
        int hullSolvesNotConvergedWithin = 0;
    };

    std::optional<eMatrix> beta0;
    std::optional<ColorSpaceInfo> csInfo;
    double Kvalue = 0.0;
    QVcolorList* testCL = nullptr;
    std::optional<eMatrix> testDest;
    std::optional<eMatrix> testSrc;
    std::optional<eMatrix> trainDest;
    std::optional<eMatrix> trainSrc;
    bool updateProgressUI = true;
    // Not owned; null reports nothing.
    RegressionProgress* progress = nullptr;

    RegressionSolver() = default;
    RegressionSolver(QVcolorList& list, const QString& direction);

    void AddTrainingSet(QVcolorList& list, const QString& direction);
    void AddTestSet(QVcolorList& list, const QString& direction);
    // Solves every test point; the neighbourhood may grow to the whole
    // training set.
    void SolveTestSet(double lambdaIn, double lambdaOut);
    // Writes the predictions into the destination side given by the
    // direction of every test patch and returns the test list itself.
    QVcolorList& ExportTestSet(const QString& direction);

    // Sorts the values ascending in place (stably; values that are not
    // numbers last) and returns for each position the index the value had.
    static std::vector<std::int32_t> IndexedSort(std::vector<double>& values);

    const Statistics& statistics() const { return m_stats; }

    [[noreturn]] static void ThrowException(const QString& method, const QString& message);

private:
    void SolveTestSet(double lambdaIn, double lambdaOut, std::int32_t limit);
    void CondenseTrainingSet();
    void GetGlobalTrend();
    // The projections run on `qp` and are counted in `stats`: each thread of
    // a shared solve has its own.
    bool GetEnclosingNeighbors(std::int32_t t, std::int32_t minimum, std::int32_t maximum,
                               std::vector<std::int32_t>& neighbours, QPSolver& qp, Statistics& stats) const;
    // The neighbourhood and prediction of every test point; several threads
    // share the points when the solve reports no progress (else each point
    // asks whether to go on and reports that it is done).
    void solveTestPoints(double lambdaIn, double lambdaOut, std::int32_t minimum, std::int32_t limit);
    void SolveTikhonov(std::int32_t t, const std::vector<std::int32_t>& neighbours, double lambda);
    // Row t of testDest = y; raises instead when y is not finite. Rows of
    // different test points may be set from different threads.
    void setPrediction(std::int32_t t, const std::vector<double>& y);
    void SolveTestSetCMYK(double lambdaIn, double lambdaOut, std::int32_t limit);
    bool TryCMYKSolver(std::int32_t t, std::int32_t limit, double lambda, RegressionSolver& level);

    // Both matrices read from a list, after the compatibility check.
    void loadList(QVcolorList& list, const QString& direction, const QString& method, eMatrix& src,
                  eMatrix& dest);
    void checkReadyToSolve() const;
    void checkCancel() const;

    QPSolver m_qp;
    Statistics m_stats;
};
