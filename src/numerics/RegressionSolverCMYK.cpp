// SPDX-License-Identifier: GPL-3.0-or-later
// CMYK sources, black level by black level: each test point is first solved
// on C, M and Y among the training points printed with the same black
// (within 0.1), by a second solver that holds that level's points and their
// own trend. A level with too few points, or whose points do not enclose the
// test point, leaves the point to the four-channel solve.
#include "numerics/RegressionSolver.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "numerics/NumericsError.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSameBlack = 0.1;
constexpr std::int32_t kBlack = 3; // source channels in the order C, M, Y, K
} // namespace

void RegressionSolver::SolveTestSetCMYK(double lambdaIn, double lambdaOut, std::int32_t limit)
{
    if (progress)
        progress->setValue(30);
    CondenseTrainingSet();
    GetGlobalTrend();
    if (!csInfo || csInfo->csSrc != 0 || trainSrc->nCols() != kBlack)
        ThrowException(QStringLiteral("CMYK"), QStringLiteral("Use this function only on CMYK Source Data!"));

    RegressionSolver level;
    level.Kvalue = -100.0;
    level.testSrc = eMatrix(0, trainSrc->nCols() - 1);
    level.testDest = eMatrix(0, trainDest->nCols());

    // Ascending black, so that each level's subset is normally built once.
    std::vector<double> blacks = testSrc->getCol(kBlack);
    const std::vector<std::int32_t> order = IndexedSort(blacks);
    if (progress)
        progress->setValue(40);

    const std::int32_t tests = static_cast<std::int32_t>(order.size());
    for (std::int32_t i = 0; i < tests; ++i) {
        checkCancel();
        const std::int32_t t = order[static_cast<std::size_t>(i)];
        if (TryCMYKSolver(t, limit, lambdaIn, level)) {
            ++m_stats.blackLevelSolved;
            ++m_stats.enclosed;
        } else {
            std::vector<std::int32_t> neighbours;
            const bool enclosed = GetEnclosingNeighbors(t, 4, limit, neighbours, m_qp, m_stats);
            if (enclosed)
                ++m_stats.enclosed;
            SolveTikhonov(t, neighbours, enclosed ? lambdaIn : lambdaOut);
        }
        if (progress)
            progress->setValue(40 + 60.0 * (i + 1) / tests);
    }
    m_stats.hullSolves += level.m_stats.hullSolves;
    m_stats.hullSolvesNotConverged += level.m_stats.hullSolvesNotConverged;
    m_stats.hullSolvesNotConvergedWithin += level.m_stats.hullSolvesNotConvergedWithin;
}

bool RegressionSolver::TryCMYKSolver(std::int32_t t, std::int32_t limit, double lambda,
                                     RegressionSolver& level)
{
    const std::vector<double> x = testSrc->getRow(t);
    const double black = x[kBlack];
    if (std::fabs(level.Kvalue - black) > kSameBlack) {
        level.Kvalue = black;
        std::vector<std::int32_t> rows;
        for (std::int32_t r = 0; r <= trainSrc->nRows(); ++r) {
            if (std::fabs(trainSrc->get(r, kBlack) - black) < kSameBlack)
                rows.push_back(r);
        }
        if (rows.size() < 3) {
            level.trainSrc.reset();
            return false;
        }
        eMatrix src = trainSrc->selectedRows(rows);
        src.selectCols({0, 1, 2});
        level.trainSrc = std::move(src);
        level.trainDest = trainDest->selectedRows(rows);
        try {
            level.GetGlobalTrend();
        } catch (const NumericsError& e) {
            // C, M and Y of this level do not vary independently: no trend to
            // draw towards, so its points take the four-channel solve.
            App::debugLog(QStringLiteral("Tonvale: no trend at black level ") + NumberText::toText(black) +
                          QStringLiteral(": ") + e.message());
            level.trainSrc.reset();
            level.beta0.reset();
            return false;
        }
    }
    if (!level.trainSrc)
        return false;

    level.testSrc->setRow(0, {x[0], x[1], x[2]});
    std::vector<std::int32_t> neighbours;
    const std::int32_t maximum = std::min(level.trainSrc->nRows() + 1, limit);
    if (!level.GetEnclosingNeighbors(0, 3, maximum, neighbours, level.m_qp, level.m_stats))
        return false;
    level.SolveTikhonov(0, neighbours, lambda);
    testDest->setRow(t, level.testDest->getRow(0));
    return true;
}
