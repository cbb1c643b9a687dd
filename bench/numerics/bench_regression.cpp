// SPDX-License-Identifier: GPL-3.0-or-later
// The regression between colour spaces on GRACoL 2006 Coated #1 (IT8.7/4,
// 1617 patches, CMYK -> Lab D50), with the virtual press run's weights:
//  - the full fit-and-predict: all 1617 patches trained and all predicted;
//  - leave-one-out: 100 seeded patches, each predicted from the other 1616,
//    for lambdaIn 0.1, 1 and 10 (lambdaOut 10), with the ΔE76 figures and
//    how often the hull minimiser did not converge.
// No peer implementation does this job, so no ratio is printed.
#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "numerics/RegressionSolver.h"
#include "support/SimulatedPress.h"

#include "Summary.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>

namespace {

// One patch's training pair: the CMYK input and the Lab it measured as, converted from the patch's
// XYZ.
struct Sample
{
    std::array<double, 4> cmyk;
    std::array<double, 3> lab;
};

// Built once, on the first call, by a function-local static, and never changed afterwards. The
// pointers handed out by allSamples therefore stay valid for the whole program.
const std::vector<Sample>& gracol()
{
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> all;
        for (const SimulatedPress::Patch& p : SimulatedPress::gracol2006().characterization())
            all.push_back({p.cmyk, SimulatedPress::labFromXYZ(p.XYZ)});
        return all;
    }();
    return samples;
}

// Index 1 of each colour channel is its first component: CMYK goes to channel 0 at 1..4 and Lab to
// channel 1 at 1..3. The i-th new colour matches samples[i], and fitAndPredict relies on that
// pairing.
std::unique_ptr<QVcolorList> makeList(const std::vector<const Sample*>& samples, bool withLab)
{
    auto list = std::make_unique<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    for (const Sample* s : samples) {
        const std::shared_ptr<QVcolor> c = list->newColor();
        for (int i = 0; i < 4; ++i)
            c->setC(0, i + 1, s->cmyk[static_cast<std::size_t>(i)]);
        // With withLab false the condition fails at once, so test colours carry CMYK only and
        // their Lab is left for the solver to fill.
        for (int i = 0; i < 3 && withLab; ++i)
            c->setC(1, i + 1, s->lab[static_cast<std::size_t>(i)]);
    }
    return list;
}

// Euclidean distance in Lab between the colour's channel 1 and the sample's measured Lab. For
// example, differences of (1, 2, 2) give sqrt(9) = 3.
double deltaE76(const QVcolor& c, const Sample& s)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = c.c(1, i + 1) - s.lab[static_cast<std::size_t>(i)];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The errors are in the order of the tests passed to fitAndPredict, one per test patch.
struct Run
{
    std::vector<double> errors;
    RegressionSolver::Statistics stats;
};

// Trains on `training`, predicts `tests`, returns their ΔE76.
Run fitAndPredict(const std::vector<const Sample*>& training, const std::vector<const Sample*>& tests,
                  double lambdaIn)
{
    // Only the training list carries Lab targets; the test list holds the same kind of CMYK inputs
    // without them.
    auto train = makeList(training, true);
    auto test = makeList(tests, false);
    // The test set is added before solving and exported after it, in the same "src2dest" direction
    // as the training list.
    RegressionSolver solver(*train, QStringLiteral("src2dest"));
    solver.AddTestSet(*test, QStringLiteral("src2dest"));
    // lambdaOut is fixed at 10 for every run, which the summary's heading states.
    solver.SolveTestSet(lambdaIn, 10.0);
    const QVcolorList& out = solver.ExportTestSet(QStringLiteral("src2dest"));
    Run run;
    run.stats = solver.statistics();
    // The exported list is read by position, so colorN(i) is taken as the prediction for tests[i].
    for (std::size_t i = 0; i < tests.size(); ++i)
        run.errors.push_back(deltaE76(*out.colorN(static_cast<int>(i)), *tests[i]));
    return run;
}

std::vector<const Sample*> allSamples()
{
    std::vector<const Sample*> all;
    for (const Sample& s : gracol())
        all.push_back(&s);
    return all;
}

// Interpolates linearly between sorted neighbours. It sorts its own copy, so the caller's order is
// kept. With 5 values and p = 0.9: at = 3.6, lo = 3, hi = 4, giving v[3] + 0.6·(v[4] − v[3]). With
// p = 1, lo = hi = the last index, which gives the maximum.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// The percentage prints 0.0 when there were no hull solves, instead of dividing by zero.
void printStats(const RegressionSolver::Statistics& s)
{
    std::printf("    test points %d, enclosed %d, on their black level %d; hull solves %d, not converged %d "
                "(%.1f %%), of which within 0.1 %d\n",
                s.testPoints, s.enclosed, s.blackLevelSolved, s.hullSolves, s.hullSolvesNotConverged,
                s.hullSolves ? 100.0 * s.hullSolvesNotConverged / s.hullSolves : 0.0,
                s.hullSolvesNotConvergedWithin);
}

void printSummary()
{
    const std::vector<const Sample*> all = allSamples();
    std::printf("Regression on GRACoL 2006 Coated #1 (%zu patches, CMYK -> Lab), lambdaOut 10\n", all.size());

    // Starts huge so the first repetition's time always replaces it.
    double best = 1e300;
    Run full;
    for (int rep = 0; rep < 3; ++rep) {
        const auto start = std::chrono::steady_clock::now();
        // Every repetition solves the same inputs, so the errors kept from the last one stand for
        // all three.
        full = fitAndPredict(all, all, 0.1);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::printf("  full fit-and-predict of all %zu patches (lambdaIn 0.1): %.1f ms (best of 3), "
                "median ΔE76 %.3f, max %.3f\n",
                all.size(), best, percentile(full.errors, 0.5), percentile(full.errors, 1.0));
    printStats(full.stats);
    benchSummary("regression fit-and-predict, 1617 patches", best, "ms");
    benchSummary(
        "regression hull solves not converged",
        full.stats.hullSolves ? 100.0 * full.stats.hullSolvesNotConverged / full.stats.hullSolves : 0.0, "%");

    // A fixed seed picks the same 100 patches on every run on one standard library; the
    // std::shuffle algorithm differs between libraries, so the choice may not carry across them.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937_64 rng(20061617);
    std::shuffle(order.begin(), order.end(), rng);
    // Every lambdaIn reuses the same shuffled order, so the three lines compare the same 100
    // patches.
    for (double lambdaIn : {0.1, 1.0, 10.0}) {
        std::vector<double> errors;
        // Sums the statistics of the 100 solves, so printStats reports totals rather than one
        // run's figures.
        RegressionSolver::Statistics total;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t n = 0; n < 100; ++n) {
            std::vector<const Sample*> training;
            // Drops only the test patch, so with 1617 patches each fit trains on 1616.
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (i != order[n])
                    training.push_back(all[i]);
            }
            // With a single test patch, errors[0] is that patch's error.
            const Run run = fitAndPredict(training, {all[order[n]]}, lambdaIn);
            errors.push_back(run.errors[0]);
            total.testPoints += run.stats.testPoints;
            total.enclosed += run.stats.enclosed;
            total.blackLevelSolved += run.stats.blackLevelSolved;
            total.hullSolves += run.stats.hullSolves;
            total.hullSolvesNotConverged += run.stats.hullSolvesNotConverged;
            total.hullSolvesNotConvergedWithin += run.stats.hullSolvesNotConvergedWithin;
        }
        // The time covers all 100 fits, list building included.
        const auto stop = std::chrono::steady_clock::now();
        std::printf("  leave-one-out, 100 seeded patches, lambdaIn %g: ΔE76 median %.3f, 90th percentile "
                    "%.3f, max %.3f (%.0f ms)\n",
                    lambdaIn, percentile(errors, 0.5), percentile(errors, 0.9), percentile(errors, 1.0),
                    std::chrono::duration<double, std::milli>(stop - start).count());
        printStats(total);
    }
}

// The same full fit as the summary's, now timed by Google Benchmark; DoNotOptimize keeps the
// result from being discarded.
void BM_FitAndPredictAll(benchmark::State& state)
{
    const std::vector<const Sample*> all = allSamples();
    for (auto _ : state) {
        const Run run = fitAndPredict(all, all, 0.1);
        benchmark::DoNotOptimize(run.errors.data());
    }
}
// A fixed 3 iterations, since each fit takes milliseconds.
BENCHMARK(BM_FitAndPredictAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The summary runs before the benchmark flags are parsed, so flags do not affect it.
    printSummary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
