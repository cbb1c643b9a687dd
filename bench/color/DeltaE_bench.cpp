// SPDX-License-Identifier: GPL-3.0-or-later
// CIEDE2000 throughput of QVcolor::deltaE beside lcms2's cmsCIE2000DeltaE on
// the same one million pairs of L*a*b* colours, with the ratio of the two.
#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Each timed pass computes this many distances; main divides by it to get the rate and the time
// per pair.
constexpr std::size_t kPairs = 1000000;
// The pairs draw from a pool of 4096 colours, so pairs reuse the same patches and L*a*b* values.
constexpr std::size_t kColors = 4096;

// One million pairs drawn from a pool of patches of one list (one shared
// record, as in a measurement set); lcms2 gets the same L*a*b* values.
struct Pairs
{
    QVcolorList list;
    std::vector<std::shared_ptr<QVcolor>> patches;
    std::vector<cmsCIELab> labs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;

    Pairs()
    {
        // Set before the first newColor, so every patch made from the list is created with this
        // destination space.
        list.myCDR->destSpace = QStringLiteral("Lab ");
        // A fixed seed gives both benchmarks, and every run, the same colours and the same pairs.
        std::mt19937_64 random(20050101);
        std::uniform_real_distribution<double> L(0, 100), ab(-110, 110);
        for (std::size_t i = 0; i < kColors; ++i) {
            // Braced initialization evaluates L, a and b left to right, so the patch and lcms2 get
            // the same values.
            const cmsCIELab lab{L(random), ab(random), ab(random)};
            labs.push_back(lab);
            const std::shared_ptr<QVcolor> p = list.newColor();
            p->dest->loadLab(lab.L, lab.a, lab.b);
            patches.push_back(p);
        }
        // The bounds are inclusive: indices 0 to 4095.
        std::uniform_int_distribution<std::uint32_t> pick(0, kColors - 1);
        index.reserve(kPairs);
        for (std::size_t i = 0; i < kPairs; ++i)
            index.emplace_back(pick(random), pick(random));
    }
};

Pairs& pairs()
{
    // Built once, on the first call; main calls it before the runs, so building stays out of the
    // timed loops.
    static Pairs p;
    return p;
}

void BM_QVcolorDeltaE2000(benchmark::State& state)
{
    Pairs& p = pairs();
    for (auto _ : state) {
        double sum = 0;
        // A pair may name the same patch twice; its distance is then zero in both benchmarks
        // alike.
        for (std::size_t i = 0; i < kPairs; ++i)
            sum += p.patches[p.index[i].first]->deltaE(*p.patches[p.index[i].second], u"dE2000");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPairs));
}

void BM_lcms2CIE2000DeltaE(benchmark::State& state)
{
    Pairs& p = pairs();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < kPairs; ++i)
            sum += cmsCIE2000DeltaE(&p.labs[p.index[i].first], &p.labs[p.index[i].second], 1, 1, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPairs));
}

BENCHMARK(BM_QVcolorDeltaE2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcms2CIE2000DeltaE)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    pairs();
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Seconds for one pass over all pairs: for example 50 ms becomes 0.05 s, which gives 20 M
    // pairs/s and 50 ns per pair.
    const double ours = reporter.milliseconds("BM_QVcolorDeltaE2000") / 1e3;
    const double lcms = reporter.milliseconds("BM_lcms2CIE2000DeltaE") / 1e3;
    if (ours > 0 && lcms > 0) {
        std::printf("dE2000 on %zu pairs: QVcolor::deltaE %.1f M pairs/s, cmsCIE2000DeltaE %.1f M pairs/s, "
                    "time ratio QVcolor / lcms2 = %.2f\n",
                    kPairs, kPairs / ours / 1e6, kPairs / lcms / 1e6, ours / lcms);
        benchSummary("dE2000 per pair", ours / kPairs * 1e9, "ns", "lcms2", lcms / kPairs * 1e9);
    }
    benchmark::Shutdown();
    return 0;
}
