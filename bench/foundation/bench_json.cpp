// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 1 MB JSON document (a generated reference colour set: rows of
// device values, Lab values and spectra) with JSONqv and, on the same text,
// with Qt's QJsonDocument. Prints both times and their ratio.
#include "foundation/JSONdictionary.h"
#include "foundation/JSONqv.h"
#include "foundation/cJSONarray.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Appends rows of the same shape until the text reaches minimumSize, so the last row may carry it
// slightly past the limit.
QByteArray colourSetText(qsizetype minimumSize)
{
    QByteArray text = R"({"name":"Generated set","illuminant":"D50","observer":2,"rows":[)";
    unsigned seed = 12345;
    // A fixed linear congruential sequence: unsigned arithmetic wraps modulo 2^32, so every run
    // builds the same text; the shift drops the weakest low bits, and the result lies in 0..99999.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 100000;
    };
    // The size is checked before each row, so rows stop as soon as the text is long enough.
    for (int row = 0; text.size() < minimumSize; ++row) {
        if (row > 0)
            text += ',';
        // The name carries the escape \/, so both readers must decode an escape sequence, not just
        // copy text.
        text += "{\"SAMPLE_ID\":" + QByteArray::number(row + 1) + ",\"SAMPLE_NAME\":\"P" +
                QByteArray::number(row % 28) + "\\/" + QByteArray::number(row) + "\"";
        // next() % 101 gives device values from 0 to 100.
        for (const char* channel : {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"})
            text += ",\"" + QByteArray(channel) + "\":" + QByteArray::number(next() % 101);
        text += ",\"LAB_L\":" + QByteArray::number(next() / 1000.0, 'f', 2);
        // a and b lie from -50 to about +50, with two decimals.
        text += ",\"LAB_A\":" + QByteArray::number(next() / 1000.0 - 50.0, 'f', 2);
        text += ",\"LAB_B\":" + QByteArray::number(next() / 1000.0 - 50.0, 'f', 2);
        text += ",\"SPECTRAL\":[";
        for (int band = 0; band < 36; ++band) {
            if (band > 0)
                text += ',';
            // 36 bands, each from 0 to 0.99999, with four decimals.
            text += QByteArray::number(next() / 100000.0, 'f', 4);
        }
        text += "],\"INCLUDED\":true}";
    }
    text += "]}";
    return text;
}

const QByteArray& document()
{
    // 1 << 20 is 1,048,576 bytes; the text is built once and shared by both benchmarks and the
    // check in main.
    static const QByteArray text = colourSetText(1 << 20);
    return text;
}

void BM_JSONqv_parse(benchmark::State& state)
{
    const QByteArray& text = document();
    for (auto _ : state) {
        // QByteArrayView lends the text without copying it, so the copy is not part of the time.
        JSONvalue root = JSONqv::parse(QByteArrayView(text));
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_JSONqv_parse)->Unit(benchmark::kMillisecond);

void BM_QJsonDocument_fromJson(benchmark::State& state)
{
    const QByteArray& text = document();
    for (auto _ : state) {
        QJsonDocument root = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_QJsonDocument_fromJson)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Both readers must read the whole document, or the comparison means nothing.
    const auto rows = JSONqv::parse(QByteArrayView(document())).dictionary()->value(u"rows").array();
    const auto qtRows = QJsonDocument::fromJson(document()).object().value(QStringLiteral("rows")).toArray();
    if (!rows || rows->Count() != qtRows.size() || rows->Count() == 0) {
        std::fprintf(stderr, "the readers disagree on the document\n");
        return 1;
    }
    std::printf("document: %lld bytes, %d rows\n", static_cast<long long>(document().size()), rows->Count());

    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A ratio below 1 means JSONqv read the same text faster than QJsonDocument.
    const double ours = reporter.milliseconds("BM_JSONqv_parse");
    const double qt = reporter.milliseconds("BM_QJsonDocument_fromJson");
    if (ours > 0 && qt > 0) {
        std::printf("JSONqv::parse %.2f ms, QJsonDocument::fromJson %.2f ms, ratio %.2f\n", ours, qt,
                    ours / qt);
        benchSummary("JSON document parse", ours, "ms", "QJsonDocument", qt);
    }
    return 0;
}
