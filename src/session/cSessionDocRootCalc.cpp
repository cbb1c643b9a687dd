// SPDX-License-Identifier: GPL-3.0-or-later
// The calculation steps of a run's chain: each fills the calculation's input
// from the run's properties, runs the step of the calculation module
// (src/session/calc) and stores what the step gives back.
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "measurement/AggregateList.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"
#include "session/calc/G7Curves.h"
#include "session/calc/OutputCurvePoints.h"
#include "session/calc/ReferenceCurves.h"
#include "session/calc/RunCalcHooks.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TVICurves.h"
#include "session/calc/TrainingSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include <utility>

namespace {

// The run's diagnostic curve view and the raw-slice file dialog.
class RunHooks final : public iRunCalcHooks
{
public:
    // Holds a reference, not ownership: calculateG7Curves builds it on its own stack for one
    // solve, so the run outlives it.
    explicit RunHooks(cSessionDocRoot& run) : m_run(run) {}

    bool showCurveView() override { return SessionViews::current().curveViewRequested(); }
    void plot_clearAllCurves() override { m_run.plot_clearAllCurves(); }
    void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& label, const QString& xName,
                       const QString& yName) override
    {
        m_run.plot_addCurve(curve, label, xName, yName);
    }
    // The suggested name is the run's name followed by " raw slices.txt"; the answer can arrive
    // after this returns, so answered is moved into the callback.
    void rawSlicesFileInTurn(Answered answered) override
    {
        // A slice set built off the window's thread (a session being read)
        // writes no dump: no dialog can be asked there.
        if (const QCoreApplication* app = QCoreApplication::instance();
            app && QThread::currentThread() != app->thread())
            return;
        // Asked in turn within the run's window; the dump is written from
        // the answer only while the run is still there.
        SessionViews::current().chooseRawSlicesFileInTurn(
            m_run.name + QStringLiteral(" raw slices.txt"), m_run.myWindow,
            [here = m_run.stillWhereItIs(), answered = std::move(answered)](const QString& path) {
                // Checked when the answer arrives, not when the dialog opens: a run destroyed or
                // taken out of its session meanwhile writes no dump.
                if (here())
                    answered(path);
            });
    }

private:
    cSessionDocRoot& m_run;
};

} // namespace

// Copies the run's aggregate and curves into a fresh input; agList and agListCMY go in as bare
// pointers, so the input is only usable while the run still holds those lists.
cRunCalcInput cSessionDocRoot::calcInput(iRunCalcHooks* hooks) const
{
    cRunCalcInput in;
    in.agList = agList.get();
    in.agListAvailable = agListAvailable;
    in.agListCMY = agListCMY.get();
    in.agCurveCMY = agCurveCMY;
    in.agCurveK = agCurveK;
    in.referenceCurveCMY = referenceCurveCMY;
    in.referenceCurveK = referenceCurveK;
    in.TVIreferenceCurve_Cyan = TVIreferenceCurve_Cyan;
    in.TVIreferenceCurve_Magenta = TVIreferenceCurve_Magenta;
    in.TVIreferenceCurve_Yellow = TVIreferenceCurve_Yellow;
    in.TVIreferenceCurve_Black = TVIreferenceCurve_Black;
    in.grayAimCurve = grayAimCurve;
    // Assigns only the cRunOptions base, copying every run option at once and leaving the fields
    // set above untouched.
    static_cast<cRunOptions&>(in) = m_options;
    in.P2Pversion = P2Pversion;
    in.hooks = hooks;
    return in;
}

// The revision goes up before the attempt, so a cached solve no longer matches even when the
// calculation module returns nothing and the old reference curves stay.
void cSessionDocRoot::setupReferenceCurves()
{
    ++m_aggregateRevision;
    if (std::optional<RunCalc::cReferenceCurves> ref = RunCalc::setupReferenceCurves(calcInput(nullptr))) {
        referenceCurveCMY = ref->referenceCurveCMY;
        referenceCurveK = ref->referenceCurveK;
    }
}

// For the scope's lifetime the run holds the aids and their chooser; calculateG7Curves takes them
// out, so at most one G7 solve inside the scope uses them.
cSessionDocRoot::ScopedRegressionAids::ScopedRegressionAids(cSessionDocRoot& run,
                                                            const RegressionAidOptions& aids,
                                                            iRegressionFileChooser* chooser)
    : m_run(run)
{
    m_run.m_regressionAids = {aids, chooser};
}

cSessionDocRoot::ScopedRegressionAids::~ScopedRegressionAids()
{
    // Cleared even when a solve already took the aids, so no chooser from the ended scope stays on
    // the run.
    m_run.m_regressionAids = {};
}

// Aids matter only to a G7 solve (method 1) with gray balance and sliceInterpPlus on; with any of
// these off, calculateG7Curves drops them unused.
bool cSessionDocRoot::regressionAidsPending() const
{
    return m_regressionAids.options.any() && curveCalcMethod == 1 && m_options.doGrayBalance &&
           m_options.sliceInterpPlus;
}

// Judges a prospective option set rather than the current one and also needs at least one selected
// measurement set; unlike regressionAidsPending it ignores whether aids are held.
bool cSessionDocRoot::regressionAidsServe(const cRunOptions& next) const
{
    return curveCalcMethod == 1 && next.doGrayBalance && next.sliceInterpPlus &&
           std::any_of(measLists.begin(), measLists.end(), [](const auto& set) { return set->selected; });
}

// Snapshots now and returns a check for later: false once the run is destroyed, true if no session
// listed it at snapshot time, otherwise true only while that session lives, is still the run's
// session and still lists it.
std::function<bool()> cSessionDocRoot::stillWhereItIs() const
{
    const QPointer<const cSessionDocRoot> run(this);
    const std::weak_ptr<cSuperSessionDoc> session = mySuperDoc;
    const std::shared_ptr<cSuperSessionDoc> in = superDoc();
    const auto listedIn = [](const cSuperSessionDoc& s, const cSessionDocRoot* r) {
        return std::any_of(s.mySessRunDocs.begin(), s.mySessRunDocs.end(),
                           [r](const auto& listed) { return listed.get() == r; });
    };
    const bool listed = in && listedIn(*in, this);
    return [run, session, listed, listedIn] {
        if (!run)
            return false;
        if (!listed)
            return true;
        // The session is held weakly, so the check keeps no session alive; once it expires the
        // answer is false.
        const std::shared_ptr<cSuperSessionDoc> s = session.lock();
        return s && run->superDoc() == s && listedIn(*s, run.data());
    };
}

namespace {

QString trainingFileRefused(const QString& path, const QString& why)
{
    return QStringLiteral("The file \"%1\" cannot train the regression: %2\nThe curves are solved from the "
                          "run's own measurements.")
        .arg(QFileInfo(path).fileName(), why);
}

} // namespace

// An empty path gives no list and no message; an unreadable file gives none either but is reported
// as a caution, and the solve goes on from the run's own measurements.
std::shared_ptr<QVcolorList> cSessionDocRoot::developerTrainingList(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QString why;
    std::shared_ptr<QVcolorList> list = RunCalc::readTrainingFile(path, &why);
    if (!list)
        UserMessages::show(trainingFileRefused(path, why), UserMessages::Kind::Caution);
    return list;
}

// The file is asked for later; the callback keeps the solved aims alive, does nothing for an empty
// path or a run no longer where it was, and reports a failed save as a stop.
void cSessionDocRoot::saveSolvedAimsInTurn(iRegressionFileChooser& chooser,
                                           std::shared_ptr<const QVcolorList> solved)
{
    chooser.chooseSolvedAimsFileInTurn(
        QStringLiteral("untitled"),
        [here = stillWhereItIs(), solved = std::move(solved)](const QString& path) {
            if (path.isEmpty() || !here())
                return;
            QString error;
            if (!RunCalc::saveSolvedAims(*solved, path, &error))
                UserMessages::show(error, UserMessages::Kind::Stop);
        });
}

void cSessionDocRoot::calculateG7Curves()
{
    // The developer aids serve one solve of the regression: the training
    // file was chosen before the calculation started; the solved aims are
    // kept, and where they go is asked once the solve is done.
    const bool aidsApply = regressionAidsPending();
    // aidsApply is read before this line because regressionAidsPending looks at m_regressionAids,
    // which the exchange empties; emptying it also means no second solve inside the same scope
    // reuses the aids.
    const PendingRegressionAids aids = std::exchange(m_regressionAids, PendingRegressionAids{});
    // in.hooks points at this local, so the input must not outlive this call.
    RunHooks hooks(*this);
    cRunCalcInput in = calcInput(&hooks);
    const QString trainingPath = aids.options.trainingFile;
    std::shared_ptr<QVcolorList> training;
    if (aidsApply && aids.options.pickTrainingFile)
        training = developerTrainingList(trainingPath);
    in.trainingList = training.get();
    RunCalc::cG7Result result = RunCalc::calculateG7Curves(in);
    if (training && !result.trainingListError.isEmpty())
        UserMessages::show(trainingFileRefused(trainingPath, result.trainingListError),
                           UserMessages::Kind::Caution);
    // Left unchanged on failure; true only when a training list was read and the solve accepted
    // it, which makes solveInputUnchanged force the next solve.
    if (result.ok)
        m_solvedWithDeveloperTraining = training && result.trainingListError.isEmpty();
    if (aidsApply && aids.options.saveSolvedAims && aids.chooser && result.solvedAims)
        saveSolvedAimsInTurn(*aids.chooser, result.solvedAims);
    if (result.aimsSet) {
        // Only as many aims as both lists hold are copied: 3 solved against 5 stored updates the
        // first 3 and leaves 2. XYZ is reset because it no longer matches the new L, a, b.
        for (std::size_t i = 0; i < result.G7aims.size() && i < G7aims.size(); ++i) {
            const RunCalc::cG7Aim& aim = result.G7aims[i];
            G7aims[i].c1 = aim.L;
            G7aims[i].c2 = aim.a;
            G7aims[i].c3 = aim.b;
            G7aims[i].XYZ.reset();
        }
    }
    // The slice set and slice method are kept even when the solve fails.
    if (result.sliceSet)
        sliceSet = std::move(*result.sliceSet);
    // The method the solve settled on goes into the options, which calculateGrayCurves reads after
    // this call for the solve it caches.
    if (!result.sliceInterpMethod.isEmpty())
        m_options.sliceInterpMethod = result.sliceInterpMethod;
    if (result.ok) {
        finalDeviceCurves = std::move(result.finalDeviceCurves);
        calculationMadeCurves();
    } else {
        App::debugLog(QStringLiteral("\"%1\": no G7 curves: %2").arg(name, result.error));
        calculationFailed(result.error);
    }
}

void cSessionDocRoot::calculateTVICurves()
{
    std::vector<std::shared_ptr<cCurve>> curves = RunCalc::calculateTVICurves(calcInput(nullptr));
    // Anything but exactly four curves counts as a failure.
    if (curves.size() == 4) {
        // A TVI solve reads no training file, so a flag left by an earlier G7 solve is cleared.
        m_solvedWithDeveloperTraining = false;
        finalDeviceCurves = std::move(curves);
        calculationMadeCurves();
    } else {
        calculationFailed(QStringLiteral("The TVI references or the measured ramps are missing."));
    }
}

void cSessionDocRoot::calculationFailed(const QString& reason)
{
    // A non-empty reason makes solveInputUnchanged false, so the next calculation solves again
    // rather than reusing the cache.
    lastCalculationError = reason;
    // A run outside a session (a verification sample, a comparison's
    // reference) is read, not calculated for the user: it only keeps the reason.
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->tellCalculationProblem(*this, reason);
}

void cSessionDocRoot::calculationMadeCurves()
{
    lastCalculationError.clear();
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->calculationSucceeded(*this);
}

void cSessionDocRoot::setupOutputCurvePoints(double step)
{
    outputCurvePoints = RunCalc::setupOutputCurvePoints(step);
}
