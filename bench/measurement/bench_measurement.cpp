// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Reading a measurement file: the 1617 patches of an IT8.7/4 target with
// device values, XYZ and 36 spectral bands, read by QVcolorList (patches with
// their CIE values computed from the spectra) and by lcms2's IT8 parser on
// the same bytes, once parsing only and once also fetching every value.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

#include "TimeRecorder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The GRACoL 2006 characterization data (1617 patches) written as a
// measurement file with a smooth spectrum per patch (the spectra only need
// to look like an instrument's; no colour is checked here).
const QByteArray& it874WithSpectra()
{
    static const QByteArray bytes = [] {
        QVcolorList list;
        QString error;
        if (!list.readFile(QStringLiteral(TONVALE_REFERENCE_DATA_DIR "/GRACoL2006_Coated1.txt"), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::exit(1);
        }
        for (int i = 0; i <= list.colorCount0(); ++i) {
            QVcolor& p = *list.colorN(i);
            auto curve = std::make_shared<cCurve>();
            for (int b = 0; b < 36; ++b) {
                const double nm = 380.0 + 10.0 * b;
                const double blue = std::exp(-std::pow((nm - 450.0) / 60.0, 2.0));
                const double green = std::exp(-std::pow((nm - 550.0) / 60.0, 2.0));
                const double red = 1.0 / (1.0 + std::exp(-(nm - 600.0) / 20.0));
                curve->curveArray1D.push_back(p.Z() * 0.9 * blue + p.Y() * 0.6 * green + p.X() * 0.8 * red);
            }
            p.spec = std::move(curve);
        }
        list.savingPrecision = 4;
        return *list.measurementText(true, QStringLiteral("CMYK"), true, QStringLiteral("XYZ "), true);
    }();
    return bytes;
}

void BM_QVcolorListReadText(benchmark::State& state)
{
    const QByteArray& bytes = it874WithSpectra();
    for (auto _ : state) {
        QVcolorList list;
        if (!list.readText(bytes, QStringLiteral("it874.txt"), nullptr) || list.colorCount0() != 1616)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(list.colorN(1616)->Y());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}

void BM_lcms2IT8LoadFromMem(benchmark::State& state)
{
    const QByteArray& bytes = it874WithSpectra();
    for (auto _ : state) {
        cmsHANDLE it8 =
            cmsIT8LoadFromMem(nullptr, bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
        if (!it8 || cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS") != 1617)
            state.SkipWithError("not read");
        cmsIT8Free(it8);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}

// lcms2 keeps the values as text; a program needs them as numbers.
void BM_lcms2IT8LoadAndFetchValues(benchmark::State& state)
{
    const QByteArray& bytes = it874WithSpectra();
    for (auto _ : state) {
        cmsHANDLE it8 =
            cmsIT8LoadFromMem(nullptr, bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
        const int sets = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        const int fields = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_FIELDS"));
        double sum = 0.0;
        for (int r = 0; r < sets; ++r)
            for (int c = 2; c < fields; ++c)
                sum += cmsIT8GetDataRowColDbl(it8, r, c);
        benchmark::DoNotOptimize(sum);
        cmsIT8Free(it8);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}

BENCHMARK(BM_QVcolorListReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcms2IT8LoadFromMem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcms2IT8LoadAndFetchValues)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("input: %lld bytes, 1617 patches, CMYK, XYZ and 36 spectral bands\n",
                static_cast<long long>(it874WithSpectra().size()));
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.milliseconds("BM_QVcolorListReadText");
    const double parse = reporter.milliseconds("BM_lcms2IT8LoadFromMem");
    const double fetch = reporter.milliseconds("BM_lcms2IT8LoadAndFetchValues");
    if (ours > 0 && parse > 0 && fetch > 0)
        std::printf("IT8.7/4 with spectra: QVcolorList::readText %.2f ms, cmsIT8LoadFromMem %.2f ms "
                    "(ratio %.2f), cmsIT8LoadFromMem + every value %.2f ms (ratio %.2f)\n",
                    ours, parse, ours / parse, fetch, ours / fetch);
    benchmark::Shutdown();
    return 0;
}
