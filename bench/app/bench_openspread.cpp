// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open of sheets whose readings disagree, through the application as
// the menu command opens a file (read on a worker, taken into a new session
// window on the window's thread): sample sheet 2 with 50,000 more readings
// of its K 50 place whose colours spread (each L*a*b* 55.10/-0.58/-2.04 +-3,
// uniform) against sample sheet 2 with 50,000 more rows that repeat its own
// readings (each within a few tenths of the reading it repeats); and sample
// sheet 2 with a second reading, 10 L* away, for each of its first 100
// places, against the same sheet whose 100 second readings lie within a few
// tenths. The figure is the CPU time of the window's thread, from the
// command to the session shown; the goal is a ratio of at most 3 for the
// sheet of one place. Each line also says how many colour spreads the
// window's thread worked out itself (none when the read prepared them).
#include "app/Application.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/cSuperSessionDoc.h"
#include "ui/session/wTonvale2.h"

#include "QuietMessages.h"
#include "SampleSheet.h"
#include "Summary.h"
#include "TimeRecorder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

namespace {

enum class Sheet { OnePlace, OrdinaryRows, HundredDisagreeing, HundredAgreeing };

QTemporaryDir* g_folder = nullptr;

QByteArray sheetText(Sheet kind)
{
    const SampleSheet sheet = SampleSheet::read();
    const QList<QList<QByteArray>>& rows = sheet.rows;
    const qsizetype L = sheet.L;
    const auto placeOf = [cyan = sheet.cyan](const QList<QByteArray>& row) { return row.mid(cyan, 4); };
    std::mt19937 random(95);
    std::uniform_real_distribution<double> spread(-3.0, 3.0);
    std::uniform_real_distribution<double> repeat(-0.2, 0.2);
    QList<QList<QByteArray>> more;
    if (kind == Sheet::OnePlace || kind == Sheet::OrdinaryRows) {
        const double centre[3] = {55.10, -0.58, -2.04};
        const qsizetype sheetRows = rows.size();
        for (int i = 0; i < 50000; ++i) {
            QList<QByteArray> row = rows[kind == Sheet::OnePlace ? sheet.k50 : i % sheetRows];
            for (int c = 0; c < 3; ++c)
                row[L + c] =
                    QByteArray::number(kind == Sheet::OnePlace ? centre[c] + spread(random)
                                                               : row[L + c].toDouble() + repeat(random),
                                       'f', 2);
            more << row;
        }
    } else {
        QList<QList<QByteArray>> places;
        for (const QList<QByteArray>& row : std::as_const(rows)) {
            if (places.contains(placeOf(row)))
                continue;
            places << placeOf(row);
            QList<QByteArray> again = row;
            const double l = row[L].toDouble();
            again[L] = QByteArray::number(kind == Sheet::HundredAgreeing ? l + repeat(random)
                                          : l > 50                       ? l - 10
                                                                         : l + 10,
                                          'f', 2);
            more << again;
            if (places.size() == 100)
                break;
        }
    }
    return sheet.withMoreRows(more);
}

QString sheetFile(Sheet kind)
{
    static QString files[4];
    QString& file = files[static_cast<int>(kind)];
    if (file.isEmpty()) {
        file = g_folder->filePath(QStringLiteral("sheet%1.txt").arg(static_cast<int>(kind)));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(sheetText(kind)) <= 0 || !out.flush()) {
            std::fprintf(stderr, "the sheet cannot be written\n");
            std::exit(1);
        }
    }
    return file;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// File > Open of the sheet: the window's thread's CPU time from the command
// to the session shown, then the session closed unsaved.
void BM_FileOpen(benchmark::State& state)
{
    const QString file = sheetFile(static_cast<Sheet>(state.range(0)));
    Application app;
    app.OKtoOpen = true;
    QuietMessages quiet;
    ScopedUserMessages scope(quiet);
    const int workedOutBefore = QVcolorList::spreadsWorkedOutHere();
    for (auto _ : state) {
        const double start = threadCpuMs();
        app.openfile(file);
        // Read on a worker, the file opens from a later pass of the event loop.
        while (app.opening())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        const double used = threadCpuMs() - start;
        if (app.sessions().size() != 1) {
            state.SkipWithError("the sheet was not opened");
            break;
        }
        state.SetIterationTime(used / 1e3);
        const auto session = app.sessions().front();
        session->setDirty(false);
        if (auto* window = qobject_cast<QWidget*>(session->myWindow.data()))
            window->close();
        QElapsedTimer closing;
        closing.start();
        while (!app.sessions().empty() && closing.elapsed() < 30000)
            QApplication::processEvents();
        if (!app.sessions().empty()) {
            state.SkipWithError("the session did not close");
            break;
        }
    }
    state.counters["spreadsWorkedOutOnTheWindow"] = QVcolorList::spreadsWorkedOutHere() - workedOutBefore;
}

BENCHMARK(BM_FileOpen)
    ->ArgName("sheet")
    ->Arg(static_cast<int>(Sheet::OnePlace))
    ->Arg(static_cast<int>(Sheet::OrdinaryRows))
    ->Arg(static_cast<int>(Sheet::HundredDisagreeing))
    ->Arg(static_cast<int>(Sheet::HundredAgreeing))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    // The preferences of the run, not the user's.
    if (!folder.isValid() || !REALEasyPrefs::InitPrefFileIn(folder.path(), QStringLiteral("Prefs"))) {
        std::fprintf(stderr, "no folder for the preferences\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double onePlace = reporter.milliseconds("BM_FileOpen/sheet:0/iterations:5/manual_time");
    const double ordinary = reporter.milliseconds("BM_FileOpen/sheet:1/iterations:5/manual_time");
    const double disagreeing = reporter.milliseconds("BM_FileOpen/sheet:2/iterations:5/manual_time");
    const double agreeing = reporter.milliseconds("BM_FileOpen/sheet:3/iterations:5/manual_time");
    if (onePlace > 0 && ordinary > 0)
        benchSummary("File > Open, 50,000 readings of one place, window's CPU", onePlace, "ms",
                     "50,000 ordinary rows", ordinary);
    if (disagreeing > 0 && agreeing > 0)
        benchSummary("File > Open, 100 places whose readings disagree, window's CPU", disagreeing, "ms",
                     "100 that agree", agreeing);
    benchmark::Shutdown();
    return 0;
}
