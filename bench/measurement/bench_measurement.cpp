// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a measurement file: the 1617 patches of an IT8.7/4 target with
// device values, XYZ and 36 spectral bands, read by QVcolorList (patches with
// their CIE values computed from the spectra) and by lcms2's IT8 parser on
// the same bytes, once parsing only and once also fetching every value.
// Then generated files of 100,000 patches (identifiers, names, CMYK and
// L*a*b*; and the same with 36 spectral bands), each read from disk in a
// child process: the time of the read and the peak memory it adds.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A measurement file of `patches` patches: identifiers and names, CMYK
// device values, L*a*b* and, when asked, 36 spectral bands; values vary
// patch by patch.
QByteArray generatedFile(int patches, bool spectra)
{
    QByteArray text = "CGATS.17\nORIGINATOR\t\"generated\"\nBEGIN_DATA_FORMAT\n"
                      "SAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B";
    for (int nm = 380; nm <= 730 && spectra; nm += 10)
        text += "\tSPECTRAL_NM" + QByteArray::number(nm);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + QByteArray::number(patches) + "\nBEGIN_DATA\n";
    char line[1024];
    for (int i = 0; i < patches; ++i) {
        const double c = (i * 7) % 101, m = (i * 13) % 101, y = (i * 29) % 101, k = (i * 3) % 101;
        int at = std::snprintf(line, sizeof line, "%d\tP%d\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f", i + 1,
                               i + 1, c, m, y, k, 95 - 0.6 * k, (m - c) * 0.4, (y - m) * 0.5);
        for (int b = 0; b < 36 && spectra; ++b)
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "\t%.4f",
                                0.05 + 0.85 * std::fabs(std::sin(0.1 * b + 0.001 * i)));
        text.append(line, at);
        text += '\n';
    }
    text += "END_DATA\n";
    return text;
}

// Processor time of this process, user and system, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Resident memory of this process in kB: the current size and the peak.
long statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

// Reads the generated file in a child process, so that the peak memory is
// the read's own: the child resets its peak mark, reads the file once and
// reports the time and how far the peak rose above the resident size it
// started from.
void readLargeFile(int patches, bool spectra)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedFile(patches, spectra)) < 0) {
            std::printf("could not write %s\n", qPrintable(path));
            return;
        }
    }
    const qint64 bytes = QFileInfo(path).size();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        {
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        const long before = statusKilobytes("VmRSS:");
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        QVcolorList list;
        QString error;
        const bool ok = list.readFile(path, &error);
        const auto stop = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds() - cpuBefore;
        const long peak = statusKilobytes("VmHWM:");
        if (!ok || list.colorCount0() != patches - 1)
            std::printf("large file not read: %s\n", qPrintable(error));
        else
            std::printf("Reading a generated file of %d patches (%.1f MB, CMYK, L*a*b*%s): %.0f ms "
                        "(processor %.0f ms), peak memory %.1f MB above the %.1f MB before\n",
                        patches, bytes / 1e6, spectra ? ", 36 bands" : "",
                        std::chrono::duration<double, std::milli>(stop - start).count(), cpu * 1e3,
                        (peak - before) / 1024.0, before / 1024.0);
        if (ok && list.colorCount0() == patches - 1) {
            const std::string what =
                "read " + std::to_string(patches / 1000) + "k-patch file" + (spectra ? " with 36 bands" : "");
            benchSummary((what + ", time").c_str(),
                         std::chrono::duration<double, std::milli>(stop - start).count(), "ms");
            benchSummary((what + ", peak memory").c_str(), (peak - before) / 1024.0, "MB");
        }
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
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
    if (ours > 0 && fetch > 0)
        benchSummary("read IT8.7/4 with spectra (1617 patches)", ours, "ms", "lcms2 IT8 + values", fetch);
    readLargeFile(100000, false);
    readLargeFile(100000, true);
    benchmark::Shutdown();
    return 0;
}
