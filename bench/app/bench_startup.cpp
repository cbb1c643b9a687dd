// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the whole program, process by process: the time from starting
// the process to its first window shown (offscreen), and to a sample
// measurement file opened into a session with its curves computed.
//
// Each iteration starts this program again as a child ("--child"), which
// runs the real start-up and prints both times, measured on the monotonic
// clock from the moment the parent started it. The splash's fixed display
// time (3 s at least, by design) is left out of the second figure: the child
// lets the splash's timers fire at once, so what is measured is the work.
#include "app/Application.h"
#include "app/LastChance.h"
#include "ui/shell/ShellPlatform.h"

#include "Summary.h"
#include "TimeRecorder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
QString g_self;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The Qt desktop, but the splash's timers fire at once.
class PromptPlatform final : public ShellPlatform
{
public:
    qint64 elapsed() const override { return 0; }
    void singleShot(int, QObject* context, std::function<void()> action) override
    {
        QTimer::singleShot(0, context, std::move(action));
    }
    QString chooseFileToOpen(QWidget*) override { return {}; }
    QString chooseSessionSaveFile(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    void beep() override {}
    void bringToFront(QWidget*) override {}
};

// Notes the first window that is exposed.
class ExposeWatch final : public QObject
{
public:
    std::optional<qint64> firstShownNs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!firstShownNs && event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                firstShownNs = nowNs();
        }
        return false;
    }
};

int runChild(int argc, char** argv, qint64 startNs)
{
    TonvaleApplication qapp(argc, argv);
    PromptPlatform platform;
    ScopedShellPlatform scope(platform);
    ExposeWatch watch;
    qapp.installEventFilter(&watch);
    Application app;
    QObject::connect(&app, &Application::measurementFileOpened, &app, [&](const QString&, bool ok) {
        const qint64 curvesNs = nowNs();
        std::printf("%s %.3f %.3f\n", ok ? "ok" : "failed",
                    watch.firstShownNs ? (*watch.firstShownNs - startNs) / 1e6 : -1.0,
                    (curvesNs - startNs) / 1e6);
        std::fflush(stdout);
        QCoreApplication::exit(ok ? 0 : 1);
    });
    app.start({kSample});
    return QCoreApplication::exec();
}

// Starts one child; its two times in milliseconds.
bool startOnce(double& firstWindowMs, double& curvesMs)
{
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    child.setProcessEnvironment(env);
    const qint64 startNs = nowNs();
    child.start(g_self, {QStringLiteral("--child"), QString::number(startNs)});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3 || fields[0] != "ok")
        return false;
    firstWindowMs = fields[1].toDouble();
    curvesMs = fields[2].toDouble();
    return true;
}

void run(benchmark::State& state, bool curves)
{
    for (auto _ : state) {
        double firstWindowMs = 0;
        double curvesMs = 0;
        if (!startOnce(firstWindowMs, curvesMs)) {
            state.SkipWithError("the child program failed");
            break;
        }
        state.SetIterationTime((curves ? curvesMs : firstWindowMs) / 1e3);
    }
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    run(state, false);
}
void BM_StartToSampleCurves(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_StartToFirstWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartToSampleCurves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const qint64 startNs = QByteArray(argv[2]).toLongLong();
        int childArgc = 1;
        return runChild(childArgc, argv, startNs);
    }
    g_self = QString::fromLocal8Bit(argv[0]);
    QCoreApplication core(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    TimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ms = reporter.median("BM_StartToFirstWindow"); ms > 0)
        benchSummary("start to first window", ms, "ms");
    if (const double ms = reporter.median("BM_StartToSampleCurves"); ms > 0)
        benchSummary("start to the sample's curves", ms, "ms");
    benchmark::Shutdown();
    return 0;
}
