// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class cCurve;
class cSessionDocRoot;
class QThread;
class QVcolorList;
class RegressionSolver;
class SolverThread;

// Where a virtual press run shows how far it has come: the progress window
// in the program, a recorder in tests. Called on the GUI thread only.
class iVprProgress
{
public:
    virtual ~iVprProgress();
    virtual void setMaximum(int maximum) = 0;
    virtual void updateValue(int value) = 0;
    // The run has ended, however it ended; except a run of the CMYK method
    // that wrote its file, whose progress is left open for its pane to end.
    virtual void close() = 0;
};

// What one virtual press run works with, collected by its pane.
struct cVprSettings
{
    enum class Method { Lab, CMYK };

    std::shared_ptr<cSessionDocRoot> run; // the run whose output curves are applied
    QString targetToCurve;                // measurement file of the target to curve
    QString targetToTrain;                // optional training target ("" or missing: the target itself)
    QString outputFile;                   // where the result goes
    Method method = Method::Lab;
    bool invertG7Curves = false; // CMYK method: apply the curves themselves, not their reverses
    bool nullCurves = false;     // leave the device values as they are
    double lambdaIn = 0.1;
    double lambdaOut = 10.0;

    // The smoothness slider's weight inside the training hull: 1 -> 0.1,
    // 2 -> 1, 3 -> 10 (values outside 1..3 are clamped).
    static double lambdaInForSmoothness(int sliderValue);
};

// A virtual press run: a run's output curves applied to the device values of
// another measured target, written as a measurement file.
//
//   CMYK method: the curved C, M, Y, K beside each patch's measured values
//                (by default the reverse curves are applied);
//   Lab method:  the target's own C, M, Y, K with the L*a*b* that a
//                regression trained on the training target predicts for the
//                curved device values.
//
// Threads: the object lives on the GUI thread. Reading the files, the
// regression and making the output text run on worker threads; curving,
// writing the file (atomically) and every report happen on the GUI thread. One run at a time per object.
//
// Messages go through UserMessages. A run that cannot start (no existing
// target) ends silently; every other refusal or failure shows one message,
// closes the progress and writes nothing.
class cVirtualPressRun : public QObject
{
    Q_OBJECT
public:
    explicit cVirtualPressRun(QObject* parent = nullptr);
    ~cVirtualPressRun() override;

    // Starts a run. False when it ended at once (nothing to do, or refused
    // with a message); `finished` is emitted either way, once.
    bool start(const cVprSettings& settings, iVprProgress* progress);
    // Stops a run in progress; nothing is written. `finished(false)` follows.
    void cancel();
    // Ends a run in progress now, with nothing written and nothing said
    // (its owner says why): `finished(false)` is emitted before it returns.
    // Its workers are waited for within stopWithinMs; one that does not end
    // in time (a file on a share that stopped answering) is left to end by
    // itself and reaches nothing of this object any more.
    void stop();
    bool isRunning() const { return m_running; }
    // The output file of the run under way (or of the last one).
    QString outputFile() const { return m_settings.outputFile; }
    // The workers of every press run that have not ended yet, those left
    // to end by themselves included.
    static int workersRunning();
    static inline int stopWithinMs = 10000;
    // Called on the worker before the run's files are read (a seam for tests).
    std::function<void()> beforeReading;

    // The weights the last regression was started with.
    double lastLambdaIn() const { return m_lambdaIn; }
    double lastLambdaOut() const { return m_lambdaOut; }

    // Applies the run's four output curves (C, M, Y, K) to every patch's
    // device values, as lookup(value * 2.55) / 2.55, or their reverse curves
    // when `invert`. Refuses, with "Error applying curves, input parameters
    // not properly specified" and nothing changed, without a run or when the
    // run has no output curves.
    static bool curveCMYKvalues(QVcolorList& list, const cSessionDocRoot* run, bool invert);
    // The run has its four output curves, each with points.
    static bool hasOutputCurves(const cSessionDocRoot& run);
    static QString curvesMissingMessage();
    // Makes a list's measured values L*a*b*: XYZ values are converted (D50),
    // L*a*b* is kept. False, nothing changed, for any other measured space.
    static bool makeDestinationLab(QVcolorList& list);

signals:
    // The run has ended: `written` when the output file was written.
    void finished(bool written);

private:
    struct Lists;
    // What a worker of one run reaches the object by: cut when the run is
    // stopped or the object goes, after which nothing reaches it.
    struct Relay;
    void startWorker(std::function<void(const std::shared_ptr<Relay>&)> work);
    void prepared(std::shared_ptr<Lists> lists);
    void solved();
    void compose(std::function<std::optional<QByteArray>(QString*)> text);
    void write(const std::optional<QByteArray>& bytes, const QString& composeError);
    void end(bool written, const QString& message = QString());
    void progressValue(int value);

    cVprSettings m_settings;
    iVprProgress* m_progress = nullptr;
    bool m_running = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<Relay> m_relay;
    std::unique_ptr<QThread> m_reader;
    std::shared_ptr<Lists> m_lists;
    std::shared_ptr<RegressionSolver> m_solver;
    SolverThread* m_thread = nullptr;
    double m_lambdaIn = 0.0;
    double m_lambdaOut = 0.0;
};
