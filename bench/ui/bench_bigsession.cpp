// SPDX-License-Identifier: GPL-3.0-or-later
// A big session in the session window: a generated session of 50 runs, each
// with five sheets of the sample press run and based on the run before it,
// in slice lookup and in regression mode. Measured on the offscreen platform:
// opening the file until the shown run pane is drawn and the memory that
// adds; ticking a sheet of the first run out or in until the shown pane has
// redrawn (every run after it changes); saving (the time the window is
// blocked, and until the file is written in the background); a full
// recalculation; the memory the window holds once every run was shown; the
// memory a closed 10-run session leaves behind in a program that shows its
// untitled window, as it does when it starts; and opening a generated
// 1,000-run session of two sheets a run (five would pass the session
// file's 256 MB cap), in a child process, for its peak memory and for the
// longest time the window's thread does not answer while it opens as File >
// Open opens it.
#include "Summary.h"
#include "ProcessMemory.h"
#include "QuietMessages.h"

#include "app/Application.h"
#include "color/ColorGlobals.h"
#include "compare/ColorStandardsRegistry.h"

#include "session/RunOptions.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "foundation/UserMessages.h"
#include "ui/controls/QVlistBox.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

#include "support/SessionWindowViews.h"

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using sessionwindowtest::PaneViews;
using sessionwindowtest::sample;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Freed pages go back to the system on a worker.
    QThreadPool::globalInstance()->waitForDone();
}

// Writes a session of `runs` runs, each holding `sheets` sheets and based on
// the run before it; regression mode when asked. Made without a window.
bool writeSession(const QString& path, int runs, int sheets, bool regression)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    for (int i = 1; i < runs; ++i)
        session->newSession();
    std::shared_ptr<cSessionDocCurve> previous;
    for (const auto& run : session->mySessRunDocs) {
        if (regression) {
            cRunOptions o = run->options();
            o.sliceInterpPlus = true;
            run->setOptions(o);
        }
        for (int s = 0; s < sheets; ++s)
            if (!run->addMeasurementFile(sample(s % 3 + 1))) {
                std::fprintf(stderr, "%s is not read\n", qPrintable(sample(s % 3 + 1)));
                return false;
            }
        run->calcAggregateCurve();
        if (previous)
            run->setSourceCurves(previous);
        previous = run;
    }
    session->filespec = path;
    const bool saved = session->saveSessionDocument();
    if (!saved)
        std::fprintf(stderr, "%s is not saved\n", qPrintable(path));
    session->setDirty(false);
    session->close();
    return saved;
}

struct OpenSession
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;
    ccG7runs* shown = nullptr;
};

// Opens the file in its window and waits for the shown pane to be drawn.
OpenSession openAndDraw(PaneViews& views, const QString& path)
{
    OpenSession o;
    o.session = cSuperSessionDoc::openSessionFile(path);
    o.window = views.last;
    if (!o.session || !o.window)
        return o;
    QApplication::processEvents();
    o.shown = dynamic_cast<ccG7runs*>(o.window->currentPane());
    if (o.shown) {
        o.shown->flushPendingRedraw();
        o.shown->repaint();
    }
    return o;
}

void closeSession(OpenSession& o)
{
    if (o.window)
        o.window->close();
    if (o.session) {
        o.session->setDirty(false);
        o.session->close();
    }
    o.session.reset();
    o.shown = nullptr;
    settle();
}

// Ticks the first set of the first run out and in, `times` times; the
// median of each tick until the shown (first) pane has redrawn.
double tickFirstRun(OpenSession& o, int times)
{
    const auto first = o.session->mySessRunDocs.front();
    o.window->selectPane(3);
    o.window->selectStageItem(first);
    settle();
    auto* pane = dynamic_cast<ccG7runs*>(o.window->runPane(first.get()).get());
    if (!pane || !pane->listMeasurements()->item(0, 0))
        return 0.0;
    pane->flushPendingRedraw();
    pane->repaint();
    std::vector<double> ms;
    bool included = true;
    for (int i = 0; i < times; ++i) {
        included = !included;
        QElapsedTimer t;
        t.start();
        pane->listMeasurements()->item(0, 0)->setCheckState(included ? Qt::Checked : Qt::Unchecked);
        QApplication::processEvents();
        pane->flushPendingRedraw();
        pane->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

struct SaveTimes
{
    double blockedMs = 0.0; // the GUI thread, taking the save's copy
    double writtenMs = 0.0; // until the file is on the disk and the session has taken it
};

// File > Save as the window does it: the time until the GUI thread is back
// in its event loop, and until the save, written in the background, is done.
SaveTimes timeSaves(OpenSession& o, const QString& path, int times)
{
    o.session->filespec = path;
    std::vector<double> blocked, written;
    for (int i = 0; i < times; ++i) {
        o.session->setDirty(true);
        QElapsedTimer t;
        t.start();
        if (!o.session->saveInBackground(false))
            return {};
        blocked.push_back(double(t.nsecsElapsed()) / 1e6);
        while (o.session->isSaving())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the save's notice wakes it
        written.push_back(double(t.nsecsElapsed()) / 1e6);
        if (o.session->dirty() || o.session->filespec != path)
            return {};
    }
    settle();
    return {median(blocked), median(written)};
}

double timeRecalculations(OpenSession& o, int times)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        o.session->recalcSessions(false);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        settle();
    }
    return median(ms);
}

// The child process's part: opens the file once, prints the time to the
// shown pane drawn, the memory it added and the peak above what the process
// held before.
int openOnce(PaneViews& views, const QString& path)
{
    settle();
    const double before = statusMB("VmRSS");
    QElapsedTimer t;
    t.start();
    OpenSession o = openAndDraw(views, path);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!o.session || !o.shown)
        return 1;
    settle();
    std::printf("OPENED|%.1f|%.1f|%.1f|%zu\n", ms, statusMB("VmRSS") - before, statusMB("VmHWM") - before,
                o.session->mySessRunDocs.size());
    // Then every run shown in turn, as a user going through them does: the
    // memory the window holds then.
    for (const auto& run : o.session->mySessRunDocs) {
        o.window->selectStageItem(run);
        QApplication::processEvents();
    }
    settle();
    std::printf("SHOWN|%.1f\n", statusMB("VmRSS") - before);
    std::fflush(stdout);
    closeSession(o);
    return 0;
}

// The child process's part of the memory check: the RSS once the program
// shows its untitled session window, as it does when it starts, and the RSS
// after the session was opened, every run shown once, and closed; also the
// RSS of the process before it showed any window, which the first window
// adds the libraries' code, fonts and built-in tables to.
int openAndClose(PaneViews& views, const QString& path)
{
    settle();
    const double cold = statusMB("VmRSS");
    const auto untitled = cSuperSessionDoc::create();
    untitled->display();
    settle();
    const double before = statusMB("VmRSS");
    OpenSession o = openAndDraw(views, path);
    if (!o.session)
        return 1;
    for (const auto& run : o.session->mySessRunDocs)
        o.window->selectStageItem(run);
    settle();
    closeSession(o);
    const double after = statusMB("VmRSS");
    std::printf("CLOSED|%.1f|%.1f|%.1f\n", cold, before, after);
    std::fflush(stdout);
    untitled->setDirty(false);
    untitled->close();
    settle();
    return 0;
}

// The child process's part: opens the file as File > Open does (read on a
// worker, the document-open window while it lasts) and prints the longest
// time the window's thread did not answer meanwhile: the longest gap between
// the ticks of a timer on that thread, from the start of the open until the
// shown pane is drawn.
int openBlocked(PaneViews& views, QuietMessages& quiet, const QString& path)
{
    Application app;
    app.OKtoOpen = true;
    // What the program sets up behind its splash before it opens any file.
    ColorStandardsRegistry::shared().setup();
    ColorGlobals::gSetupReferenceLUTs();
    (void)ColorStandardsRegistry::shared().colorStandards();
    ScopedUserMessages scopeMessages(quiet);
    ScopedSessionViews scopeViews(views);
    wTonvale2::setRunPaneMaker(&ccG7runs::make);
    settle();
    QElapsedTimer clock;
    double last = 0.0, longest = 0.0;
    const auto tick = [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, tick);
    ticker.start();
    clock.start();
    app.openfile(path);
    // Read on a worker, the file opens from a later pass of the event loop.
    while (app.opening())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    auto* shown = views.last ? dynamic_cast<ccG7runs*>(views.last->currentPane()) : nullptr;
    if (shown) {
        shown->flushPendingRedraw();
        shown->repaint();
    }
    tick();
    ticker.stop();
    if (app.sessions().empty() || !shown)
        return 1;
    std::printf("BLOCKED|%.1f|%zu\n", longest, app.sessions().front()->mySessRunDocs.size());
    std::fflush(stdout);
    for (const auto& s : app.sessions()) {
        s->setDirty(false);
        if (auto* w = qobject_cast<QWidget*>(s->myWindow.data()))
            w->close();
    }
    settle();
    return 0;
}

// The longest time the window's thread was blocked while the file opened, in
// a fresh process.
double blockedInChild(const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-blocked"), path});
    if (!child.waitForFinished(15 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        return 0.0;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() == 3 && f[0] == "BLOCKED")
            return f[1].toDouble();
    }
    return 0.0;
}

struct Opened
{
    double ms = 0.0, addedMB = 0.0, peakMB = 0.0;
    int runs = 0;
    double everyRunShownMB = 0.0;
};

// Opens the file in a fresh process of this program.
Opened openInChild(const QString& path)
{
    Opened r;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    if (!child.waitForFinished(15 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "\"%s\" did not open within 15 minutes\n", qPrintable(path));
        return r;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() == 5 && f[0] == "OPENED")
            r = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toInt(), 0.0};
        if (f.size() == 2 && f[0] == "SHOWN")
            r.everyRunShownMB = f[1].toDouble();
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tonvale2.debug=false"));
    QuietMessages quiet;
    ScopedUserMessages scopeMessages(quiet);
    const QStringList args = QCoreApplication::arguments();
    PaneViews views;
    ScopedSessionViews scopeViews(views);
    wTonvale2::setRunPaneMaker(&ccG7runs::make);

    if (const qsizetype at = args.indexOf(QStringLiteral("--open")); at > 0 && at + 1 < args.size())
        return openOnce(views, args[at + 1]);
    if (const qsizetype at = args.indexOf(QStringLiteral("--close")); at > 0 && at + 1 < args.size())
        return openAndClose(views, args[at + 1]);
    if (const qsizetype at = args.indexOf(QStringLiteral("--open-blocked")); at > 0 && at + 1 < args.size())
        return openBlocked(views, quiet, args[at + 1]);
    // Writes the 50-run session alone, for a profiler (`--runs 1000` the
    // 1000-run session of two sheets a run).
    if (const qsizetype at = args.indexOf(QStringLiteral("--write")); at > 0 && at + 1 < args.size()) {
        const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
        const int runs = runsAt > 0 && runsAt + 1 < args.size() ? args[runsAt + 1].toInt() : 50;
        SessionViews* installed = SessionViews::install(nullptr);
        const bool ok = runs > 0 && writeSession(args[at + 1], runs, runs > 50 ? 2 : 5,
                                                 args.contains(QStringLiteral("--regression")));
        SessionViews::install(installed);
        return ok ? 0 : 1;
    }

    QTemporaryDir folder;
    const QString small = folder.filePath(QStringLiteral("runs10.sess2"));
    const QString slice = folder.filePath(QStringLiteral("runs50.sess2"));
    const QString regression = folder.filePath(QStringLiteral("runs50-regression.sess2"));
    const QString big = folder.filePath(QStringLiteral("runs1000.sess2"));
    {
        // Written without a window.
        SessionViews* installed = SessionViews::install(nullptr);
        const bool ok = writeSession(small, 10, 5, false) && writeSession(slice, 50, 5, false) &&
                        writeSession(regression, 50, 5, true) &&
                        (args.contains(QStringLiteral("--without-1000")) || writeSession(big, 1000, 2, false));
        SessionViews::install(installed);
        if (!ok) {
            std::fprintf(stderr, "the sessions could not be written\n");
            return 1;
        }
    }
    settle();

    // Memory a closed session leaves, in a fresh process.
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--close"), small});
        child.waitForFinished(10 * 60 * 1000);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split('|');
            if (f.size() != 4 || f[0] != "CLOSED")
                continue;
            const double cold = f[1].toDouble(), before = f[2].toDouble(), after = f[3].toDouble();
            std::printf("10-run session: RSS %.1f MB with the untitled window of the start (%.1f MB before any "
                        "window), %.1f MB after the session was opened and closed: %.1f MB kept (%.1f MB above "
                        "the process that had shown no window)\n",
                        before, cold, after, after - before, after - cold);
            benchSummary("10-run session, memory kept after close", after - before, "MB");
        }
    }

    for (const bool regressionMode : {false, true}) {
        const QString path = regressionMode ? regression : slice;
        const char* suffix = regressionMode ? ", regression" : "";
        std::vector<double> opens;
        OpenSession o;
        for (int i = 0; i < 3; ++i) {
            if (o.session)
                closeSession(o);
            QElapsedTimer t;
            t.start();
            o = openAndDraw(views, path);
            opens.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!o.session || !o.shown) {
                std::fprintf(stderr, "the session did not open\n");
                return 1;
            }
        }
        const QByteArray mode = suffix;
        benchSummary(("50-run session, open to pane drawn" + mode).constData(), median(opens), "ms");
        if (!regressionMode) {
            // In a fresh process: what it adds to a program that held no session.
            const Opened first = openInChild(path);
            std::printf("50-run session, first open in a fresh process: %.1f ms, %.1f MB added, peak %.1f MB\n",
                        first.ms, first.addedMB, first.peakMB);
            benchSummary("50-run session, memory added at open", first.addedMB, "MB");
            benchSummary("50-run session, memory once every run was shown", first.everyRunShownMB, "MB");
        }
        benchSummary(("50-run session, tick in run 1 to redraw" + mode).constData(), tickFirstRun(o, 10), "ms");
        const SaveTimes save = timeSaves(o, folder.filePath(QStringLiteral("saved.sess2")), 5);
        benchSummary(("50-run session, save" + mode).constData(), save.blockedMs, "ms");
        benchSummary(("50-run session, save written" + mode).constData(), save.writtenMs, "ms");
        if (!regressionMode)
            benchSummary("50-run session, full recalculation", timeRecalculations(o, 5), "ms");
        closeSession(o);
    }

    // The 1,000-run session in a process of its own, for its peak memory
    // (--without-1000 leaves it out).
    if (args.contains(QStringLiteral("--without-1000"))) {
        wTonvale2::setRunPaneMaker({});
        return 0;
    }
    const Opened big1000 = openInChild(big);
    std::printf("1000-run session (%d runs): open to pane drawn %.1f ms, %.1f MB added, peak %.1f MB\n",
                big1000.runs, big1000.ms, big1000.addedMB, big1000.peakMB);
    benchSummary("1000-run session, open to pane drawn", big1000.ms, "ms");
    benchSummary("1000-run session, peak memory added at open", big1000.peakMB, "MB");
    benchSummary("1000-run session, window blocked at open", blockedInChild(big), "ms");
    wTonvale2::setRunPaneMaker({});
    return 0;
}
