// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/RegressionSolver.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "measurement/QVcolorList.h"
#include "numerics/NumericsError.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <latch>
#include <limits>
#include <mutex>
#include <numeric>

namespace {

// The threads that share a solve's test points with the caller: one fewer
// than the processor has, kept apart from the application's pool (whose
// threads may be busy reading or saving for a while).
QThreadPool& solverPool()
{
    static QThreadPool pool;
    static std::once_flag sized;
    std::call_once(sized, [] { pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); });
    return pool;
}

// Points within this distance (per channel when condensing, Euclidean for
// the hull test) count as the same point.
constexpr double kSamePoint = 0.1;
// A neighbourhood channel with a smaller standard deviation carries no slope.
constexpr double kFlatChannel = 0.01;

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool allFinite(const eMatrix& M)
{
    return allFinite(M.data());
}

// The training rows by ascending distance from a test point, ties in row
// order and values that are not numbers last: the order IndexedSort gives.
// The neighbour search seldom looks past the first few dozen ranks, so only
// a prefix is put in order, and it grows when the search reaches its end.
class NearestFirst
{
public:
    NearestFirst(const std::vector<double>& distance, std::size_t atLeast)
        : m_distance(distance), m_order(distance.size())
    {
        std::iota(m_order.begin(), m_order.end(), 0);
        sortTo(std::max<std::size_t>(atLeast, 1));
    }

    std::int32_t operator[](std::size_t rank)
    {
        if (rank >= m_sorted)
            sortTo(std::max({rank + 1, 2 * m_sorted, std::size_t{16}}));
        return m_order[rank];
    }
    // The nearest `count` rows, nearest first.
    std::vector<std::int32_t> first(std::size_t count)
    {
        sortTo(count);
        return {m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(count)};
    }

private:
    bool closer(std::int32_t a, std::int32_t b) const
    {
        const double da = m_distance[static_cast<std::size_t>(a)];
        const double db = m_distance[static_cast<std::size_t>(b)];
        if (std::isnan(da) != std::isnan(db))
            return std::isnan(db);
        if (da < db || da > db)
            return da < db;
        return a < b;
    }
    void sortTo(std::size_t count)
    {
        count = std::min(count, m_order.size());
        if (count <= m_sorted)
            return;
        // Everything from m_sorted on is at least as far as the sorted prefix.
        const auto cmp = [this](std::int32_t a, std::int32_t b) { return closer(a, b); };
        const auto from = m_order.begin() + static_cast<std::ptrdiff_t>(m_sorted);
        std::partial_sort(from, m_order.begin() + static_cast<std::ptrdiff_t>(count), m_order.end(), cmp);
        m_sorted = count;
    }

    const std::vector<double>& m_distance;
    std::vector<std::int32_t> m_order;
    std::size_t m_sorted = 0;
};

} // namespace

RegressionProgress::~RegressionProgress() = default;

void RegressionSolver::ThrowException(const QString& method, const QString& message)
{
    throw NumericsError(QStringLiteral("RegressionSolver"), method, message);
}

RegressionSolver::RegressionSolver(QVcolorList& list, const QString& direction)
{
    AddTrainingSet(list, direction);
}

void RegressionSolver::loadList(QVcolorList& list, const QString& direction, const QString& method,
                                eMatrix& src, eMatrix& dest)
{
    if (!list.myCDR)
        ThrowException(method, QStringLiteral("List has no colour definition!"));
    ColorSpaceInfo info(*list.myCDR, direction);
    if (csInfo && !info.Compatible(*csInfo))
        ThrowException(method, QStringLiteral("Incompatible Train/Test Data!"));

    const std::int32_t last = list.colorCount0();
    src = eMatrix(last, info.dSrc);
    dest = eMatrix(last, info.dDest);
    for (std::int32_t i = 0; i <= last; ++i) {
        const std::shared_ptr<QVcolor> color = list.colorN(i);
        for (std::int32_t j = 0; j <= info.dSrc; ++j)
            src.set(i, j, color->c(info.indexSrc, j + 1));
        for (std::int32_t j = 0; j <= info.dDest; ++j)
            dest.set(i, j, color->c(info.indexDest, j + 1));
    }
    if (!csInfo)
        csInfo = info;
}

void RegressionSolver::AddTrainingSet(QVcolorList& list, const QString& direction)
{
    eMatrix src, dest;
    loadList(list, direction, QStringLiteral("AddTrainingSet"), src, dest);
    trainSrc = std::move(src);
    trainDest = std::move(dest);
}

void RegressionSolver::AddTestSet(QVcolorList& list, const QString& direction)
{
    eMatrix src, dest;
    loadList(list, direction, QStringLiteral("AddTestSet"), src, dest);
    testSrc = std::move(src);
    testDest = std::move(dest);
    testCL = &list;
}

QVcolorList& RegressionSolver::ExportTestSet(const QString& direction)
{
    if (!testCL || !testDest)
        ThrowException(QStringLiteral("ExportTestSet"), QStringLiteral("No test set loaded!"));
    if (!testCL->myCDR)
        ThrowException(QStringLiteral("ExportTestSet"), QStringLiteral("List has no colour definition!"));
    const ColorSpaceInfo info(*testCL->myCDR, direction);
    if (testCL->colorCount0() != testDest->nRows())
        ThrowException(QStringLiteral("ExportTestSet"),
                       QStringLiteral("The test list changed since it was loaded!"));
    for (std::int32_t i = 0; i <= testDest->nRows(); ++i) {
        const std::shared_ptr<QVcolor> color = testCL->colorN(i);
        for (std::int32_t j = 0; j <= testDest->nCols(); ++j)
            color->setC(info.indexDest, j + 1, testDest->get(i, j));
    }
    return *testCL;
}

std::vector<std::int32_t> RegressionSolver::IndexedSort(std::vector<double>& values)
{
    std::vector<std::int32_t> index(values.size());
    std::iota(index.begin(), index.end(), 0);
    // Values that are not numbers go last, so the order stays well defined.
    std::stable_sort(index.begin(), index.end(), [&values](std::int32_t l, std::int32_t r) {
        const double a = values[static_cast<std::size_t>(l)];
        const double b = values[static_cast<std::size_t>(r)];
        return a < b || (!std::isnan(a) && std::isnan(b));
    });
    std::vector<double> sorted(values.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        sorted[i] = values[static_cast<std::size_t>(index[i])];
    values = std::move(sorted);
    return index;
}

void RegressionSolver::checkReadyToSolve() const
{
    const QString method = QStringLiteral("SolveTestSet");
    if (!csInfo || !trainSrc || !trainDest)
        ThrowException(method, QStringLiteral("No training set loaded!"));
    if (!testSrc || !testDest)
        ThrowException(method, QStringLiteral("No test set loaded!"));
    if (trainSrc->nCols() < 0 || trainDest->nCols() < 0)
        ThrowException(method, QStringLiteral("The colour spaces have no channels!"));
    if (testSrc->nCols() != trainSrc->nCols() || testDest->nCols() != trainDest->nCols())
        ThrowException(method, QStringLiteral("Training and test data differ in their channels!"));
    if (!allFinite(*trainSrc) || !allFinite(*trainDest))
        ThrowException(method, QStringLiteral("Training data holds values that are not numbers!"));
    if (!allFinite(*testSrc))
        ThrowException(method, QStringLiteral("Test data holds values that are not numbers!"));
}

void RegressionSolver::checkCancel() const
{
    if (progress && progress->cancelRequested())
        ThrowException(QStringLiteral("SolveTestSet"), QStringLiteral("Abort"));
}

void RegressionSolver::SolveTestSet(double lambdaIn, double lambdaOut)
{
    const std::int32_t limit = trainSrc ? trainSrc->nRows() + 1 : 0;
    SolveTestSet(lambdaIn, lambdaOut, limit);
}

void RegressionSolver::SolveTestSet(double lambdaIn, double lambdaOut, std::int32_t limit)
{
    checkReadyToSolve();
    m_stats = Statistics();
    const std::int32_t tests = testSrc->nRows() + 1;
    m_stats.testPoints = tests;
    if (tests == 0)
        return;
    if (csInfo->csSrc == 0) {
        SolveTestSetCMYK(lambdaIn, lambdaOut, limit);
        return;
    }

    CondenseTrainingSet();
    GetGlobalTrend();
    if (progress && updateProgressUI)
        progress->setMaximum(tests - 1);
    solveTestPoints(lambdaIn, lambdaOut, trainSrc->nCols() + 1, limit);
}

void RegressionSolver::solveTestPoints(double lambdaIn, double lambdaOut, std::int32_t minimum,
                                       std::int32_t limit)
{
    // Each test point reads only the training set and writes only its own
    // prediction, so the points are handed out one at a time to the caller
    // and to the pool's threads, each with a projection solver and counts of
    // its own: every prediction is the one a solve on one thread makes. A
    // failure ends the solve as it would there, with the failure of the
    // first point that failed. A solve that reports its progress (and may
    // be cancelled) goes point after point on the caller's thread.
    const std::int32_t tests = testSrc->nRows() + 1;
    QThreadPool& pool = solverPool();
    const int helpers = progress ? 0 : std::clamp(tests / 4, 0, pool.maxThreadCount());
    struct Share
    {
        explicit Share(const QPSolver& solver) : qp(solver) {}
        QPSolver qp;
        Statistics stats;
        std::vector<std::int32_t> notEnclosed;
        std::int32_t failedAt = std::numeric_limits<std::int32_t>::max();
        std::exception_ptr failure;
    };
    std::vector<Share> shares(static_cast<std::size_t>(helpers) + 1, Share(m_qp));
    std::atomic<std::int32_t> next{0};
    const auto work = [&](Share& share) {
        for (std::int32_t i = next.fetch_add(1); i < tests; i = next.fetch_add(1)) {
            if (i > share.failedAt)
                continue;
            try {
                checkCancel();
                std::vector<std::int32_t> neighbours;
                const bool enclosed =
                    GetEnclosingNeighbors(i, minimum, limit, neighbours, share.qp, share.stats);
                if (enclosed)
                    ++share.stats.enclosed;
                else
                    share.notEnclosed.push_back(i);
                SolveTikhonov(i, neighbours, enclosed ? lambdaIn : lambdaOut);
                if (progress && updateProgressUI)
                    progress->setValue(i);
            } catch (...) {
                share.failedAt = i;
                share.failure = std::current_exception();
            }
        }
    };
    std::latch done(helpers);
    for (int k = 1; k <= helpers; ++k)
        pool.start([&work, &done, &share = shares[static_cast<std::size_t>(k)]] {
            work(share);
            done.count_down();
        });
    work(shares.front());
    done.wait();

    const Share* failed = nullptr;
    std::vector<std::int32_t> notEnclosed;
    for (const Share& share : shares) {
        m_stats.enclosed += share.stats.enclosed;
        m_stats.hullSolves += share.stats.hullSolves;
        m_stats.hullSolvesNotConverged += share.stats.hullSolvesNotConverged;
        m_stats.hullSolvesNotConvergedWithin += share.stats.hullSolvesNotConvergedWithin;
        notEnclosed.insert(notEnclosed.end(), share.notEnclosed.begin(), share.notEnclosed.end());
        if (share.failure && (!failed || share.failedAt < failed->failedAt))
            failed = &share;
    }
    std::sort(notEnclosed.begin(), notEnclosed.end());
    for (const std::int32_t i : notEnclosed)
        if (!failed || i < failed->failedAt)
            App::debugLog(QStringLiteral("Tonvale: point not enclosed(index): ") + NumberText::toText(i));
    if (failed)
        std::rethrow_exception(failed->failure);
}

void RegressionSolver::CondenseTrainingSet()
{
    const eMatrix& src = *trainSrc;
    const eMatrix& dest = *trainDest;
    const std::int32_t rows = src.nRows() + 1;
    const std::size_t srcCols = static_cast<std::size_t>(src.nCols() + 1);
    const std::size_t destCols = static_cast<std::size_t>(dest.nCols() + 1);
    if (rows == 0 || srcCols == 0)
        return;
    // The elements row by row, read directly: this runs over every pair of
    // rows that share the first channel, which a full target has many of.
    const auto srcRow = [&src, srcCols](std::int32_t r) {
        return src.data().data() + static_cast<std::size_t>(r) * srcCols;
    };
    const auto destRow = [&dest, destCols](std::int32_t r) {
        return dest.data().data() + static_cast<std::size_t>(r) * destCols;
    };

    // Rows in order of their first channel, so that the rows within 0.1 of
    // a group head are found by a binary search instead of a full scan.
    std::vector<double> first = src.getCol(0);
    const std::vector<std::int32_t> byFirst = IndexedSort(first);

    std::vector<bool> taken(static_cast<std::size_t>(rows), false);
    std::vector<std::int32_t> group;
    std::vector<double> meanSrc(srcCols), meanDest(destCols);
    std::vector<std::vector<double>> newSrc, newDest;
    for (std::int32_t i = 0; i < rows; ++i) {
        if (taken[static_cast<std::size_t>(i)])
            continue;
        const double* const head = srcRow(i);
        // A window wider than 0.1; the exact test below decides.
        const auto from = std::lower_bound(first.begin(), first.end(), head[0] - 2 * kSamePoint);
        const auto to = std::upper_bound(first.begin(), first.end(), head[0] + 2 * kSamePoint);
        group.clear();
        for (auto it = from; it != to; ++it) {
            const std::int32_t r = byFirst[static_cast<std::size_t>(it - first.begin())];
            const double* const row = srcRow(r);
            bool same = true;
            for (std::size_t c = 0; c < srcCols && same; ++c)
                same = !(std::fabs(head[c] - row[c]) > kSamePoint);
            if (same)
                group.push_back(r);
        }
        std::sort(group.begin(), group.end());

        std::fill(meanSrc.begin(), meanSrc.end(), 0.0);
        std::fill(meanDest.begin(), meanDest.end(), 0.0);
        for (std::int32_t r : group) {
            taken[static_cast<std::size_t>(r)] = true;
            for (std::size_t c = 0; c < srcCols; ++c)
                meanSrc[c] += srcRow(r)[c];
            for (std::size_t c = 0; c < destCols; ++c)
                meanDest[c] += destRow(r)[c];
        }
        const double count = static_cast<double>(group.size());
        for (double& v : meanSrc)
            v = v / count;
        for (double& v : meanDest)
            v = v / count;
        newSrc.push_back(meanSrc);
        newDest.push_back(meanDest);
    }

    const std::int32_t last = static_cast<std::int32_t>(newSrc.size()) - 1;
    eMatrix condensedSrc(last, static_cast<std::int32_t>(srcCols) - 1);
    eMatrix condensedDest(last, static_cast<std::int32_t>(destCols) - 1);
    for (std::int32_t r = 0; r <= last; ++r) {
        condensedSrc.setRow(r, newSrc[static_cast<std::size_t>(r)]);
        condensedDest.setRow(r, newDest[static_cast<std::size_t>(r)]);
    }
    trainSrc = std::move(condensedSrc);
    trainDest = std::move(condensedDest);
}

void RegressionSolver::GetGlobalTrend()
{
    const QString method = QStringLiteral("GetGlobalTrend");
    if (!trainSrc || !trainDest || trainSrc->nRows() < trainSrc->nCols() + 1)
        ThrowException(method, QStringLiteral("Not enough training points!"));
    const std::vector<double> mu = trainSrc->getMean();
    const std::vector<double> sigma = trainSrc->getStdDev();
    for (double s : sigma) {
        if (!(s > 0.0))
            ThrowException(method, QStringLiteral("A source channel does not vary in the training set!"));
    }
    const eMatrix Z = (*trainSrc - mu) / sigma;
    const eMatrix Zt = Z.T();
    eMatrix N = (Zt * Z).Inverse() * (Zt * *trainDest);
    for (std::int32_t i = 0; i <= N.nRows(); ++i)
        for (std::int32_t j = 0; j <= N.nCols(); ++j)
            N.set(i, j, N.get(i, j) / sigma[static_cast<std::size_t>(i)]);
    beta0 = std::move(N);
}

bool RegressionSolver::GetEnclosingNeighbors(std::int32_t t, std::int32_t minimum, std::int32_t maximum,
                                             std::vector<std::int32_t>& neighbours, QPSolver& qp,
                                             Statistics& stats) const
{
    const std::vector<double> x = testSrc->getRow(t);
    const eMatrix D = *trainSrc - x; // every training point relative to the test point
    const std::int32_t rows = D.nRows() + 1;
    if (rows == 0)
        ThrowException(QStringLiteral("GetEnclosingNeighbors"),
                       QStringLiteral("Not enough training points!"));
    const std::vector<double> distance = D.getNorm();
    NearestFirst order(distance, static_cast<std::size_t>(std::max(minimum, 0)));

    double h = distance[static_cast<std::size_t>(order[0])];
    bool enclosed = h < kSamePoint;
    const std::int32_t M = std::min(rows, maximum);
    std::vector<std::int32_t> hull{order[0]};
    std::int32_t R = 1;

    // A test point on a training point has no direction to look in.
    if (h > 0.0) {
        std::vector<double> u = D.getRow(order[0]);
        for (double& v : u)
            v = v / h;
        std::vector<double> p = D * u;
        while (R < M) {
            // The nearest point lying more than 0.1 on the test point's side
            // of the plane through the current nearest hull point. Points
            // already in the hull are skipped: adding one again cannot move
            // the hull and would repeat the same step forever.
            std::int32_t rank = -1;
            for (std::int32_t r = 0; r < M; ++r) {
                const std::int32_t k = order[static_cast<std::size_t>(r)];
                if (p[static_cast<std::size_t>(k)] < h - kSamePoint &&
                    std::find(hull.begin(), hull.end(), k) == hull.end()) {
                    rank = r;
                    break;
                }
            }
            if (rank < 0)
                break;
            hull.push_back(order[static_cast<std::size_t>(rank)]);
            R = std::max(R, rank + 1);

            const QPSolver::Result result = qp.getProjection(D, hull, u);
            ++stats.hullSolves;
            if (!result.converged()) {
                ++stats.hullSolvesNotConverged;
                if (result.distance < kSamePoint)
                    ++stats.hullSolvesNotConvergedWithin;
            }
            h = result.distance;
            // Only a converged solve can show that the hull reaches the point.
            enclosed = result.encloses(kSamePoint);
            if (enclosed)
                break;
            if (!(h > 0.0) || !std::isfinite(h))
                break;
            for (double& v : u)
                v = v / h;
            p = D * u;
        }
    }

    R = std::min(std::max(R, minimum), rows);
    neighbours = order.first(static_cast<std::size_t>(R));
    return enclosed;
}

void RegressionSolver::SolveTikhonov(std::int32_t t, const std::vector<std::int32_t>& neighbours,
                                     double lambda)
{
    if (!beta0)
        ThrowException(QStringLiteral("SolveTikhonov"),
                       QStringLiteral("Global Linear Trend must be called before calling Solve Tikhonov!"));
    eMatrix Xn = trainSrc->selectedRows(neighbours);
    const eMatrix Yn = trainDest->selectedRows(neighbours);
    std::vector<double> mu = Xn.getMean();
    std::vector<double> sigma = Xn.getStdDev();

    // The global slopes per neighbourhood standard deviation.
    eMatrix P = beta0->clone();
    for (std::int32_t i = 0; i <= P.nRows(); ++i)
        for (std::int32_t j = 0; j <= P.nCols(); ++j)
            P.set(i, j, P.get(i, j) * sigma[static_cast<std::size_t>(i)]);
    std::vector<double> x = testSrc->getRow(t);

    // Channels that do not vary in the neighbourhood carry no slope.
    const bool flat = std::any_of(sigma.begin(), sigma.end(), [](double s) { return !(s >= kFlatChannel); });
    if (flat) {
        std::vector<std::int32_t> keep;
        for (std::size_t i = 0; i < sigma.size(); ++i) {
            if (sigma[i] > kFlatChannel)
                keep.push_back(static_cast<std::int32_t>(i));
        }
        if (keep.empty()) {
            // Nothing varies: the neighbourhood's mean is all it can tell.
            setPrediction(t, Yn.getMean());
            return;
        }
        Xn.selectCols(keep);
        P.selectRows(keep);
        std::vector<double> reduced;
        for (std::int32_t i : keep)
            reduced.push_back(x[static_cast<std::size_t>(i)]);
        x = std::move(reduced);
        mu = Xn.getMean();
        sigma = Xn.getStdDev();
    }

    const eMatrix Z = (Xn - mu) / sigma;
    const eMatrix Zt = Z.T();
    eMatrix A = Zt * Z;
    A.addToDiagonal(lambda);
    const eMatrix beta = A.Inverse() * (Zt * Yn + P * lambda);
    eMatrix B = beta.clone();
    for (std::int32_t i = 0; i <= B.nRows(); ++i)
        for (std::int32_t j = 0; j <= B.nCols(); ++j)
            B.set(i, j, B.get(i, j) / sigma[static_cast<std::size_t>(i)]);

    // The local plane through the neighbourhood's centroid, at the test point.
    const std::vector<double> xB = x * B;
    const std::vector<double> muB = mu * B;
    const std::vector<double> yBar = Yn.getMean();
    std::vector<double> y(yBar.size());
    for (std::size_t j = 0; j < y.size(); ++j)
        y[j] = xB[j] + yBar[j] - muB[j];
    setPrediction(t, y);
}

void RegressionSolver::setPrediction(std::int32_t t, const std::vector<double>& y)
{
    // Finite inputs can still overflow in the sums of the fit; such a value
    // must not reach the caller's list as a colour.
    if (!allFinite(y))
        ThrowException(QStringLiteral("SolveTikhonov"),
                       QStringLiteral("The prediction is not a finite number!"));
    testDest->setRow(t, y);
}
