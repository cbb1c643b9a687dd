// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/nColor.h"
#include "export/CurveExportInput.h"
#include "foundation/Averager.h"
#include "foundation/cDocument.h"
#include "session/RunOptions.h"
#include "session/calc/RegressionAids.h"

#include <QMutex>
#include <QObject>

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class cAggregateList;
class cCurve;
class iRunCalcHooks;
struct cRunCalcInput;
class cGrayAimCurve;
class cSessionDocCurve;
class cSinglaneExtraction;
class cSuperSessionDoc;
class cSurface;
class QVcolorList;

// One calibration run: its measurement sets, the options that steer its G7
// or TVI calculation, everything that calculation produces, and its final
// C, M, Y and K output curves. Panes, editors, exports, comparisons and
// reports read the properties; they change a run through its operations
// (setOptions, rename, the measurement-set operations ...), which compute
// what follows and raise the run's change notices (the signals below).
// Every run the program makes is a cSessionDocCurve, which adds the pane,
// the session file and the press-matching curves.
//
// Recalculation is a chain in which each step calls the next:
//   calcAggregateCurve   average the included sets, then
//   setupReferenceCurves the G7 aim curves, then
//   calculateGrayCurves  new gray curves, then calculateG7Curves or
//                        calculateTVICurves (by curveCalcMethod), then
//   calculateFinalCurves compose with the source run, sample at the output
//                        control points, raise setupFinalCurves and
//                        myCurvesUpdated (the session relays the change).
//
// Ownership: a run owns its sets, aggregate, slices, aims and curves; it
// refers to its session (weak), its source run (shared: a run based on a
// run that was removed from its session still composes on it; sources never
// form a cycle) and the session's TVI aim curves (shared objects).
//
// Main thread only, except while its session is read from a file on a
// worker (see cSuperSessionDoc).
class cSessionDocRoot : public QObject, public cDocument, public std::enable_shared_from_this<cSessionDocRoot>
{
    Q_OBJECT

public:
    // The new-run state, including the two preferences "defaultGrayCusp" and
    // "defaultFeatherOffStop100" of the current store, a new gray aim and
    // seven empty G7 aims.
    cSessionDocRoot();
    ~cSessionDocRoot() override;

    // --- identity and links ---------------------------------------------------
    std::weak_ptr<cSuperSessionDoc> mySuperDoc;
    // The run this run is based on; null: based on nothing. Set through
    // setSourceCurves (the session file reader links it directly).
    std::shared_ptr<cSessionDocCurve> mySourceCurveDoc;

    // --- options ----------------------------------------------------------------------
    std::int32_t curveCalcMethod = 1; // 1 G7, 2 TVI; a copy of the session's
    // The calculation's options, described by runOptionFields(). A new run
    // has the table's defaults, except the feather-off values, which follow
    // the preferences "defaultGrayCusp" and "defaultFeatherOffStop100".
    const cRunOptions& options() const { return m_options; }
    // The one way to change them: refuses (false, the reason in *error) a
    // value outside its row's range; otherwise stores the options, marks the
    // session changed, raises optionsChanged and recalculates what they
    // steer: the whole chain from the aggregate for a calculation option,
    // the output control points for outputCurveSet, the press-matching match
    // for its method, nothing for the others.
    bool setOptions(const cRunOptions& next, QString* error = nullptr);
    // setOptions(next) would recalculate the chain: `next` is valid and
    // differs from the options in one the calculation reads.
    bool optionsRecalculate(const cRunOptions& next) const;
    // The run's own note, stored with the run.
    QString noteAdditionals;
    // The user's edit of the note: stores the whole text and marks the
    // session changed, whatever the text was before (typing and deleting a
    // letter is an edit).
    void setNoteAdditionals(const QString& text);
    bool allowNonP2Ptarget = false; // nothing sets it: runs refuse non-P2P sets
    QString P2Pversion;             // "23" or "25" once a set is added

    // --- measurement sets and aggregate -------------------------------------------
    std::vector<std::shared_ptr<QVcolorList>> measLists;
    std::shared_ptr<QVcolorList> selectedMeas; // one of measLists, or null
    std::shared_ptr<cAggregateList> agList;
    bool agListAvailable = false;
    std::shared_ptr<QVcolorList> agListCMY; // only with sliceInterpPlus: aggregate patches with K = 0
    std::shared_ptr<cCurve> agCurveCMY;     // aggregate's "kCMY" ramp
    std::shared_ptr<cCurve> agCurveK;       // aggregate's "kBlack" ramp
    // Solid densities: 0 cyan, 1 magenta, 2 yellow, 7 black; 3 to 6 unused.
    std::vector<cAverager> densities;

    // --- G7 working data --------------------------------------------------------------
    std::shared_ptr<cGrayAimCurve> grayAimCurve;
    std::vector<nColor3> G7aims; // seven; 0-2 CMY gray, 3-5 black aims at 25/50/75 %
    std::vector<std::shared_ptr<cSurface>> sliceSet;
    std::shared_ptr<cCurve> referenceCurveCMY; // "c|Yi"
    std::shared_ptr<cCurve> referenceCurveK;   // "k|Yi"
    // The session's TVI aim curves: the very objects the session holds.
    std::shared_ptr<cCurve> TVIreferenceCurve_Cyan, TVIreferenceCurve_Magenta, TVIreferenceCurve_Yellow,
        TVIreferenceCurve_Black;

    // Why the last G7 or TVI solve made no curves ("" when it made them); the
    // run then keeps the device curves it had.
    QString lastCalculationError;
    // How many G7 or TVI solves the run has made. A recalculation whose
    // solve input (aggregate, aims, options, method, TVI aims) is what the
    // last successful solve was given keeps that solve's device curves and
    // only recomposes the final curves: a run based on another run reads
    // nothing of its source before the final composition.
    int solveCount() const { return m_solves; }
    // Rises with every renewal of the aggregate and of the aims made from it:
    // what is compared with the run is out of date once it moved.
    std::uint64_t aggregateRevision() const { return m_aggregateRevision; }

    // --- output curves ------------------------------------------------------------------
    std::vector<double> outputCurvePoints; // inputs on 0..255, in table order
    QStringList outputFileHeaderLines;
    // Exactly four (C, M, Y, K) after a G7 or TVI calculation; empty before.
    std::vector<std::shared_ptr<cCurve>> finalDeviceCurves;
    // Gray curves: the composed correction, 256 points on 0..255.
    std::shared_ptr<cCurve> CgrayCurve, MgrayCurve, YgrayCurve, KgrayCurve;
    // Final output curves: the gray curves at the output control points; the
    // curves the exports write and a dependent run composes with.
    std::shared_ptr<cCurve> CgrayCurvePts, MgrayCurvePts, YgrayCurvePts, KgrayCurvePts;
    // What graphs and the control-point table show: the objects above, or
    // their inverses while the session shows curves as measured.
    std::shared_ptr<cCurve> CgrayCurveDisplay, MgrayCurveDisplay, YgrayCurveDisplay, KgrayCurveDisplay;
    std::shared_ptr<cCurve> CgrayCurvePtsDisplay, MgrayCurvePtsDisplay, YgrayCurvePtsDisplay,
        KgrayCurvePtsDisplay;

    // --- changed state ----------------------------------------------------------------------
    // A run has no flag of its own: these read and set the session's (false
    // and no effect without a session). They hide cDocument's own flag.
    bool dirty() const;
    void setDirty(bool value);

    std::shared_ptr<cSuperSessionDoc> superDoc() const { return mySuperDoc.lock(); }
    // True once densities has its averagers (the first aggregate of a run
    // with a set).
    bool AGdensAvailable() const { return !densities.empty(); }
    // 7 gray slices for P2P version "25", otherwise 6.
    int graySlicesAvailable() const;

    // --- measurement sets ----------------------------------------------------------------------
    // Reads a measurement file into a new set and appends it when it is a P2P
    // target (or holds the P2P part of a combined target); returns the set,
    // or null when nothing was appended (a read error or a refusal has been
    // shown; a cancelled extraction shows nothing). Refreshes the pane and
    // marks the session changed; does not recalculate.
    virtual std::shared_ptr<QVcolorList> addMeasurementFile(const QString& path);
    // The same for a set read from `path` before (off the window's thread):
    // whatever is said about it names the file.
    std::shared_ptr<QVcolorList> addMeasurementSetOfFile(std::shared_ptr<QVcolorList> candidate,
                                                         const QString& path);
    // A message about the file at `path`, named after it unless it names it.
    static QString namedAfterFile(const QString& path, const QString& text);
    // The same for a set already read. `cancelled`, when given, tells
    // whether the user cancelled the extraction of a combined target.
    std::shared_ptr<QVcolorList> addMeasurementSet(std::shared_ptr<QVcolorList> candidate,
                                                   bool* cancelled = nullptr);
    // The two halves of addMeasurementSet, for many sets added as one change.
    // The set as the run would take it (placed on its layout), or null when
    // it is refused (said) or the user cancelled; the run does not change,
    // and whether it has room is not asked.
    std::shared_ptr<QVcolorList> acceptableMeasurementSet(std::shared_ptr<QVcolorList> candidate,
                                                          bool* cancelled = nullptr) const;
    // The choice of a combined calibration-and-profiling data set that
    // taking `candidate` (acceptableMeasurementSet) would ask, asking and
    // saying nothing; none when it asks none. For a caller that asks it in
    // turn before the set is taken, then takes the set under the answer
    // (SinglaneChoiceInTurn).
    static std::optional<cSinglaneExtraction> combinedTargetChoice(QVcolorList& candidate);
    // Appends sets that acceptableMeasurementSet gave, as many as fit, in
    // order: one recalculation, the session marked changed and the notices
    // of one change for all of them. Returns how many were appended (none:
    // no change, no notice).
    int appendMeasurementSets(const std::vector<std::shared_ptr<QVcolorList>>& sets);
    // Removes the first occurrence of the set (by identity), then
    // recalculates and marks the session changed.
    virtual void removeMeasurementList(const std::shared_ptr<QVcolorList>& set);

    // --- the recalculation chain --------------------------------------------------------------------
    virtual void calcAggregateCurve();
    virtual void setupReferenceCurves();
    // True when it went on to calculateFinalCurves (some set is included).
    virtual bool calculateGrayCurves();
    virtual void calculateG7Curves();
    virtual void calculateTVICurves();
    virtual void calculateFinalCurves();
    virtual void setupOutputCurvePoints(double step);
    // Bases the run on `run` (null: on nothing) and recomposes its final
    // curves. A run that would end up in its own chain of sources is refused.
    virtual void setSourceCurves(const std::shared_ptr<cSessionDocCurve>& run);
    // The session's word that `changed` has new final curves: recomposes the
    // final curves when it is this run's source, otherwise nothing.
    virtual void sourceCurvesUpdated(const cSessionDocRoot* changed);
    // True when `run` is this run or one of its sources, however far up.
    bool hasInSourceChain(const cSessionDocRoot* run) const;

    // The developer aids of a recalculation the user starts on this run, for
    // the guard's lifetime: the window reads the modifier keys as the user
    // acts, asks for the training file (Shift) when the recalculation will
    // solve by the regression (regressionAidsServe), and from the answer
    // arms the guard and starts the recalculation. The run's next G7 solve
    // in the regression mode takes them (one solve, however often the chain
    // runs meanwhile): it trains on the file given and, after it has
    // solved, keeps the solved aims and asks `chooser` in turn where to
    // write them; the answer writes them unless the run has gone or left its
    // session meanwhile. Nothing waits for the user within the calculation.
    // Other runs, and recalculations outside the guard (a file being opened,
    // runs based on this one, a full recalculation), ask nothing.
    class ScopedRegressionAids
    {
    public:
        ScopedRegressionAids(cSessionDocRoot& run, const RegressionAidOptions& aids,
                             iRegressionFileChooser* chooser);
        ~ScopedRegressionAids();
        ScopedRegressionAids(const ScopedRegressionAids&) = delete;
        ScopedRegressionAids& operator=(const ScopedRegressionAids&) = delete;

    private:
        cSessionDocRoot& m_run;
    };
    // Whether a recalculation that leaves the run with `next` as its options
    // solves by the regression, the developer aids' mode: the G7 method,
    // gray balance and the regression on, and included sets to solve from.
    bool regressionAidsServe(const cRunOptions& next) const;
    // A test, made now, of whether the run is still where it is now when it
    // runs: the run alive and, when it is in a session's list of runs, still
    // in it. What a calculation asks the user about the run is done from the
    // answer only then.
    std::function<bool()> stillWhereItIs() const;

    // --- hooks that cSessionDocCurve fills ----------------------------------------------------------------
    virtual void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& name,
                               const QString& xName, const QString& yName);
    virtual void plot_clearAllCurves();
    virtual void refreshMeasLists();

    // --- curve export ----------------------------------------------------------------------------
    // What the curve writers read of the run.
    cCurveExportInput curveExportInput() const;
    ExportResult exportOutputCurvesAsPScurves(const QString& path) const;
    ExportResult exportOutputCurvesCGATS(const QString& path, bool optionKey = false) const;
    ExportResult exportOutputCurvesSingleRaw(const QString& folderPath, bool optionKey = false) const;
    ExportResult exportOutputCurvesTED(const QString& path, bool optionKey = false) const;
    ExportResult exportOutputCurvesApogee(const QString& path, bool optionKey = false) const;
    ExportResult exportOutputCurvesKonicaMinolta(const QString& path, bool optionKey = false) const;
    ExportResult exportOutputCurvesAsDevLink(const QString& path, bool optionKey = false) const;
    // Writes the selected set; it takes the name of its new file (the
    // session changes and setsChanged is raised).
    ExportResult exportSelectedMeasFile(const QString& path);

    // The messages of a refused measurement file.
    static QString notP2PMessage();
    static QString noDeviceValuesMessage();

    // --- what the session file keeps --------------------------------------------------------------
    // The longest run name and the most measurement sets a run's entry in the
    // session file holds. The writer and the reader use these, and every
    // place where a name or a set enters refuses more, with the message
    // below, so that nothing saved is dropped when the file is opened again.
    // The session file's format sets no bound on either: these are the
    // program's own, so that a file naming any number of sets costs a bounded
    // read.
    static constexpr qsizetype maxNameLength = 1024;
    static constexpr int maxSets = 1501;
    static QString nameTooLongMessage();
    static QString tooManySetsMessage();
    // Whether `count` more sets fit into the run.
    bool setsFit(qsizetype count = 1) const;

    // --- identity ------------------------------------------------------------------------------
    // Renames the run, marks the session changed and raises nameChanged.
    // A name longer than maxNameLength is refused with a message (false).
    bool rename(const QString& newName);
    // Includes or excludes a set (by identity) in the aggregate, then
    // recalculates and marks the session changed.
    void setMeasurementIncluded(const std::shared_ptr<QVcolorList>& set, bool included);

signals:
    // The change notices views redraw from (see CONTRIBUTING.md). Raised
    // after the run holds the new state.
    void curvesChanged();  // gray, device and final output curves, aims and slices
    void setsChanged();    // measurement sets, their inclusion, the aggregate
    void optionsChanged(); // options(), the output control points
    void nameChanged();
    void sourceChanged(); // the run it is based on, or its press-matching codes

protected:
    cRunOptions m_options;

    // Raised by calculateFinalCurves, in this order, once the final curves
    // are built.
    virtual void setupFinalCurves() {}
    virtual void myCurvesUpdated() {}

    // P2Pversion from the smallest set ("" without sets).
    void updateP2Pversion();
    // Empties the gray, final and device curves: nothing stale can be shown
    // or exported while no set is included.
    void clearCalculatedCurves();
    // clearCalculatedCurves, and tells the session when there was anything.
    void dropStaleCurves();
    // What setOptions does after a change of outputCurveSet, or of the
    // press-matching method alone (the concrete run knows both).
    virtual void applyOutputCurveSet();
    virtual void optionsMatchMethodChanged();
    // The inputs of the calculation steps, taken from this run's properties.
    cRunCalcInput calcInput(iRunCalcHooks* hooks) const;
    // A calculation step could not run: lastCalculationError becomes the
    // reason, and the user of a session is told through it (once per reason).
    void calculationFailed(const QString& reason);
    void calculationMadeCurves();

private:
    struct SolveInput;
    SolveInput solveInput() const;
    // True when the device curves came from a solve of exactly today's input.
    bool solveInputUnchanged() const;
    bool setMatchesLayout(const QVcolorList& set, const QVcolorList& reference, int rows) const;
    // Counts every renewal of the aggregate and the aims made from it.
    std::uint64_t m_aggregateRevision = 0;
    // What the last successful solve was given; null when there was none
    // since the curves were dropped or a solve failed.
    std::shared_ptr<const SolveInput> m_solvedWith;
    int m_solves = 0;
    // Sets already reported as not matching the run's first set.
    std::vector<std::weak_ptr<QVcolorList>> m_refusedSets;
    // Each set as the calculation takes it (QVcolorList::withRepeatsAveraged),
    // made once, when the set is accepted or first averaged: a set's readings
    // do not change once the run may take it, and a recalculation of many
    // sets then only sums them. Entries of sets that are gone are dropped.
    // Whether the set holds the first set's patches in their places is kept
    // with it too, for the first set and the rows it was found for.
    struct CalculationForm
    {
        std::weak_ptr<QVcolorList> set;
        std::shared_ptr<QVcolorList> taken;
        std::weak_ptr<QVcolorList> matchedFirst;
        int matchedRows = -1;
        bool matches = false;
    };
    std::shared_ptr<QVcolorList> calculationFormOf(const std::shared_ptr<QVcolorList>& set) const;
    bool setMatchesFirst(const std::shared_ptr<QVcolorList>& set, const std::shared_ptr<QVcolorList>& first,
                         int rows) const;
    void dropGoneCalculationForms() const;
    mutable QMutex m_calculationFormsMutex;
    mutable std::unordered_map<const QVcolorList*, CalculationForm> m_calculationForms;

    // The armed developer aids (ScopedRegressionAids); taken by one solve.
    struct PendingRegressionAids
    {
        RegressionAidOptions options;
        iRegressionFileChooser* chooser = nullptr;
    };
    PendingRegressionAids m_regressionAids;
    // Whether the armed aids change the next solve: the G7 regression.
    bool regressionAidsPending() const;
    // The last solve trained on a file the developer chose: its curves are
    // not what the run's own input gives, so the next recalculation solves.
    bool m_solvedWithDeveloperTraining = false;
    // The developer's training file, read; null when none was chosen or it
    // cannot be used (said to the user).
    std::shared_ptr<QVcolorList> developerTrainingList(const QString& path);
    // Asks `chooser` where to write the solved aims and writes them there
    // from the answer, which may come after the solve has returned.
    void saveSolvedAimsInTurn(iRegressionFileChooser& chooser, std::shared_ptr<const QVcolorList> solved);
};
