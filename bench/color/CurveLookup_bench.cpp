// SPDX-License-Identifier: GPL-3.0-or-later
// Tone-curve lookups as the G7 and TVI solves make them: one million lookups
// on a 256-point working curve whose x rises (a tone curve) and on one whose x
// falls (a reversed, luminance-to-tone curve), beside lcms2's evaluation of
// the same rising table (cmsEvalToneCurveFloat on a tabulated curve), with the
// ratio of the two; and the composition of two curves (operator_add), which
// makes 256 lookups and builds a new curve.
#include "color/Curve.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kLookups = 1000000;

// Tone t (0..255) to printed tone with a dot gain, and to paper-relative Y.
double printedTone(double t)
{
    return 255.0 * std::pow(t / 255.0, 0.8);
}

double relativeY(double t)
{
    return 1.0 - 0.95 * std::pow(t / 255.0, 0.75);
}

struct Curves
{
    std::shared_ptr<cCurve> rising = std::make_shared<cCurve>();
    std::shared_ptr<cCurve> falling; // x = Y from 1 down to 0.05
    cmsToneCurve* lcms = nullptr;
    std::vector<double> tones, luminances;

    Curves()
    {
        auto yCurve = std::make_shared<cCurve>();
        std::vector<float> table;
        for (int i = 0; i < 256; ++i) {
            rising->appendControlPoint(i, printedTone(i));
            yCurve->appendControlPoint(i, relativeY(i));
            table.push_back(static_cast<float>(printedTone(i) / 255.0));
        }
        falling = yCurve->createReverseCurve();
        rising->prepare();
        falling->prepare();
        lcms = cmsBuildTabulatedToneCurveFloat(nullptr, 256, table.data());

        std::mt19937_64 random(20240601);
        std::uniform_real_distribution<double> tone(0.0, 255.0), luminance(0.05, 1.0);
        for (std::size_t i = 0; i < kLookups; ++i) {
            tones.push_back(tone(random));
            luminances.push_back(luminance(random));
        }
    }
    ~Curves() { cmsFreeToneCurve(lcms); }
};

Curves& curves()
{
    static Curves c;
    return c;
}

void BM_cCurveLookupRising(benchmark::State& state)
{
    Curves& c = curves();
    for (auto _ : state) {
        double sum = 0;
        for (double x : c.tones)
            sum += c.rising->lookup(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}

void BM_cCurveLookupFalling(benchmark::State& state)
{
    Curves& c = curves();
    for (auto _ : state) {
        double sum = 0;
        for (double x : c.luminances)
            sum += c.falling->lookup(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}

void BM_lcms2EvalToneCurveFloat(benchmark::State& state)
{
    Curves& c = curves();
    for (auto _ : state) {
        double sum = 0;
        for (double x : c.tones)
            sum += 255.0 * cmsEvalToneCurveFloat(c.lcms, static_cast<cmsFloat32Number>(x / 255.0));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLookups));
}

void BM_cCurveCompose(benchmark::State& state)
{
    Curves& c = curves();
    for (auto _ : state) {
        const std::shared_ptr<cCurve> composed = c.rising->operator_add(*c.rising);
        benchmark::DoNotOptimize(composed->lookup(100.0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_cCurveLookupRising)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cCurveLookupFalling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcms2EvalToneCurveFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cCurveCompose)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    curves();
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rising = reporter.milliseconds("BM_cCurveLookupRising") / 1e3;
    const double lcms = reporter.milliseconds("BM_lcms2EvalToneCurveFloat") / 1e3;
    if (rising > 0 && lcms > 0) {
        std::printf(
            "256-point tone curve, %zu lookups: cCurve::lookup %.1f M/s, cmsEvalToneCurveFloat %.1f M/s, "
            "time ratio cCurve / lcms2 = %.2f\n",
            kLookups, kLookups / rising / 1e6, kLookups / lcms / 1e6, rising / lcms);
        benchSummary("tone curve lookup, rising curve", rising / kLookups * 1e9, "ns", "lcms2",
                     lcms / kLookups * 1e9);
    }
    const double falling = reporter.milliseconds("BM_cCurveLookupFalling") / 1e3;
    if (falling > 0)
        benchSummary("tone curve lookup, falling curve", falling / kLookups * 1e9, "ns", "lcms2",
                     lcms / kLookups * 1e9);
    const double compose = reporter.milliseconds("BM_cCurveCompose");
    if (compose > 0)
        benchSummary("tone curve composition (256 points)", compose * 1e3, "us");
    benchmark::Shutdown();
    return 0;
}
