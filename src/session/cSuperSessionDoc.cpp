// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cSuperSessionDoc.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "session/FreedMemory.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Based on no run, or on its own press-matching curves (which never relay).
bool isIndependent(const cSessionDocCurve& run)
{
    return !run.mySourceCurveDoc || run.hasMarovelSource();
}

} // namespace

std::shared_ptr<cSuperSessionDoc> cSuperSessionDoc::create()
{
    return std::shared_ptr<cSuperSessionDoc>(new cSuperSessionDoc());
}

cSuperSessionDoc::cSuperSessionDoc()
{
    name = QStringLiteral("untitled session ") + QString::number(documentGlobals::getNextDocumentNumber());
}

cSuperSessionDoc::~cSuperSessionDoc()
{
    // A save still writing finishes (its file is whole); its outcome has
    // no one left to be told.
    joinSaveWorkers();
    // Runs may outlive the session (a pane or a caller still holds one); links
    // between them must not keep each other alive.
    for (const auto& run : mySessRunDocs)
        run->mySourceCurveDoc.reset();
    // The runs go with the list right after this: their memory goes back to
    // the system once the window's share is gone too.
    FreedMemory::releaseSoon();
}

void cSuperSessionDoc::setCurveCalcMethod(std::int32_t method)
{
    const bool changed = method != mCurvecalcmethod;
    mCurvecalcmethod = method;
    for (const auto& run : mySessRunDocs)
        run->curveCalcMethod = method;
    if (changed)
        emit methodChanged();
}

void cSuperSessionDoc::dirtyFlagChanged(bool value)
{
    emit dirtyChanged(value);
}

const std::shared_ptr<cCurve>& cSuperSessionDoc::TVIreferenceCurve(int ink) const
{
    static const std::shared_ptr<cCurve> none;
    return ink >= 0 && ink < 4 ? mTvireferencecurve[ink] : none;
}

void cSuperSessionDoc::setTVIreferenceCurve(int ink, std::shared_ptr<cCurve> curve)
{
    if (ink < 0 || ink > 3)
        return;
    mTvireferencecurve[ink] = std::move(curve);
    for (const auto& run : mySessRunDocs) {
        std::shared_ptr<cCurve>* target[] = {&run->TVIreferenceCurve_Cyan, &run->TVIreferenceCurve_Magenta,
                                             &run->TVIreferenceCurve_Yellow, &run->TVIreferenceCurve_Black};
        *target[ink] = mTvireferencecurve[ink];
    }
    emit methodChanged();
}

bool cSuperSessionDoc::containsRun(const cSessionDocRoot* run) const
{
    return std::any_of(mySessRunDocs.begin(), mySessRunDocs.end(),
                       [run](const auto& r) { return r.get() == run; });
}

QString cSuperSessionDoc::tooManyRunsMessage()
{
    return QStringLiteral("A session holds at most %1 runs: remove a run before you add another.").arg(maxRuns);
}

std::shared_ptr<cSessionDocCurve> cSuperSessionDoc::newSession()
{
    if (!canAddRun())
        return nullptr;
    auto run = std::make_shared<cSessionDocCurve>();
    run->mySuperDoc = weak_from_this();
    run->curveCalcMethod = mCurvecalcmethod;
    run->TVIreferenceCurve_Cyan = mTvireferencecurve[0];
    run->TVIreferenceCurve_Magenta = mTvireferencecurve[1];
    run->TVIreferenceCurve_Yellow = mTvireferencecurve[2];
    run->TVIreferenceCurve_Black = mTvireferencecurve[3];
    const auto n = static_cast<qsizetype>(mySessRunDocs.size());
    run->name = n == 0 ? QStringLiteral("Run 1 - Calibration")
                       : QStringLiteral("Run %1 -Verification%2").arg(n + 1).arg(n);
    // A new run holds the points of its chosen set from the start, as a run
    // read back from a session file does.
    if (const int set = run->options().outputCurveSet; set != 6 && set != 12)
        run->setupOutputCurvePoints(cSessionDocCurve::outputCurveSetStep(set));
    mySessRunDocs.push_back(run);
    emit runListChanged();
    return run;
}

void cSuperSessionDoc::removeRun(const cSessionDocCurve* run)
{
    const auto found = std::find_if(mySessRunDocs.begin(), mySessRunDocs.end(),
                                    [run](const auto& r) { return r.get() == run; });
    if (found != mySessRunDocs.end()) {
        std::erase_if(m_toldProblems, [run](const ToldProblem& p) { return p.run == run; });
        mySessRunDocs.erase(found);
        emit runListChanged();
    }
}

QString cSuperSessionDoc::calculationProblemMessage(const QString& runName, const QString& reason)
{
    QString line = reason;
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    if (!line.endsWith(u'.'))
        line += u'.';
    return QStringLiteral("The curves of \"%1\" could not be calculated.\n").arg(runName) + line;
}

void cSuperSessionDoc::tellCalculationProblem(const cSessionDocRoot& run, const QString& reason)
{
    // Only the latest problem of a run stands; an older one was mended.
    std::erase_if(m_toldProblems, [&](const ToldProblem& p) { return p.run == &run && p.reason != reason; });
    if (std::any_of(m_toldProblems.begin(), m_toldProblems.end(),
                    [&reason](const ToldProblem& p) { return p.reason == reason; }))
        return;
    m_toldProblems.push_back({&run, reason});
    UserMessages::show(calculationProblemMessage(run.name, reason), UserMessages::Kind::Caution);
}

void cSuperSessionDoc::calculationSucceeded(const cSessionDocRoot& run)
{
    std::erase_if(m_toldProblems, [&run](const ToldProblem& p) { return p.run == &run; });
}

std::shared_ptr<cSessionDocCurve> cSuperSessionDoc::runForGivenFiles()
{
    if (mySessRunDocs.empty())
        if (const std::shared_ptr<cSessionDocCurve> run = newSession())
            run->display();
    return mySessRunDocs.empty() ? nullptr : mySessRunDocs.front();
}

std::shared_ptr<QVcolorList> cSuperSessionDoc::addMeasurementFile(const QString& path)
{
    const std::shared_ptr<cSessionDocCurve> run = runForGivenFiles();
    if (!run)
        return nullptr;
    std::shared_ptr<QVcolorList> set = run->addMeasurementFile(path);
    if (!set)
        return nullptr;
    run->selectOutputCurveSet(run->options().outputCurveSet);
    run->calcAggregateCurve();
    return set;
}

std::shared_ptr<QVcolorList> cSuperSessionDoc::addMeasurementSet(std::shared_ptr<QVcolorList> set, bool* cancelled)
{
    const std::shared_ptr<cSessionDocCurve> run = runForGivenFiles();
    if (!run)
        return nullptr;
    set = run->addMeasurementSet(std::move(set), cancelled);
    if (!set)
        return nullptr;
    run->selectOutputCurveSet(run->options().outputCurveSet);
    run->calcAggregateCurve();
    return set;
}

std::shared_ptr<cSuperSessionDoc> cSuperSessionDoc::openMeasurementFile(const QString& path, bool* added)
{
    std::shared_ptr<cSuperSessionDoc> session = create();
    session->display(); // makes and shows the first run
    const bool ok = session->addMeasurementFile(path) != nullptr;
    if (added)
        *added = ok;
    return session;
}

std::shared_ptr<cSuperSessionDoc> cSuperSessionDoc::openReadMeasurementFile(std::shared_ptr<QVcolorList> set,
                                                                            const QString& readError, bool* added,
                                                                            bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    std::shared_ptr<cSuperSessionDoc> session = create();
    session->display();
    // A file that could not be read is told as the run tells it.
    if (!set)
        UserMessages::show(readError, UserMessages::Kind::Stop);
    const bool ok = set && session->addMeasurementSet(std::move(set), cancelled) != nullptr;
    if (added)
        *added = ok;
    return session;
}

void cSuperSessionDoc::setSelectedColorStd(std::shared_ptr<cCompToolDatum> standard)
{
    if (standard == selectedColorStd)
        return;
    selectedColorStd = std::move(standard);
    emit targetChanged();
}

void cSuperSessionDoc::curvesUpdated(const cSessionDocRoot* changed)
{
    if (!changed || m_holdRelays)
        return;
    // A run that recalculates because its source changed reports its own
    // change from inside the relay; it is relayed after the current pass
    // instead of recursively, so every dependent recalculates once per change
    // and a long chain of runs needs no deep stack.
    if (m_relaying) {
        m_pendingRelays.push_back(changed);
        return;
    }
    m_relaying = true;
    struct Done
    {
        cSuperSessionDoc& s;
        ~Done()
        {
            s.m_relaying = false;
            s.m_pendingRelays.clear();
        }
    } done{*this};
    // Runs stay alive while they are relayed: the list holds them, and the
    // relay lets no event in.
    relay(changed);
    while (!m_pendingRelays.empty()) {
        const cSessionDocRoot* next = m_pendingRelays.back();
        m_pendingRelays.pop_back();
        if (containsRun(next))
            relay(next);
    }
}

void cSuperSessionDoc::relay(const cSessionDocRoot* changed)
{
    for (std::size_t i = 0; i < mySessRunDocs.size(); ++i) {
        const std::shared_ptr<cSessionDocCurve> run = mySessRunDocs[i];
        if (run.get() == changed)
            continue;
        run->sourceCurvesUpdated(changed);
    }
}

void cSuperSessionDoc::pause(int milliseconds)
{
    SessionViews::current().processEvents(milliseconds);
}

bool cSuperSessionDoc::recalcSessions(bool onlyIndependent)
{
    if (m_busy > 0 || m_recalculating) {
        App::debugLog(QStringLiteral("\"%1\" is busy; the recalculation is not started").arg(name));
        return false;
    }
    BusyScope busy(*this);
    m_recalculating = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_recalculating};
    emit recalculationStarted();

    // Roots of the relay: independent runs, and runs based on a run that was
    // removed from the session (which no longer relays).
    const auto isRoot = [this](const cSessionDocCurve& run) {
        return isIndependent(run) || !containsRun(run.mySourceCurveDoc.get());
    };
    // Every run after the run it is based on. A full recalculation holds the
    // relay, so each run is solved once, with its source already final;
    // recalculating the roots only lets the relay carry the change down,
    // once per dependent.
    RunList order;
    {
        RunList pool = duplicateDocArray(mySessRunDocs, nullptr);
        while (!pool.empty()) {
            auto root = std::find_if(pool.begin(), pool.end(), [&isRoot](const auto& r) { return isRoot(*r); });
            if (root == pool.end())
                root = pool.begin(); // unreachable: sources never form a loop
            const std::shared_ptr<cSessionDocCurve> r = *root;
            pool.erase(root);
            order.push_back(r);
            getDependents(pool, r.get(), order);
        }
    }
    const bool holdRelays = !onlyIndependent;
    const bool wasHolding = m_holdRelays;
    m_holdRelays = m_holdRelays || holdRelays;
    struct Release
    {
        bool& hold;
        bool previous;
        ~Release() { hold = previous; }
    } release{m_holdRelays, wasHolding};

    // Runs whose curves changed in this recalculation. A dependent is left
    // to the relay only when its source's change reaches it: a source with
    // nothing to calculate (no sets) tells nothing, and its dependents are
    // recalculated here like roots.
    std::unordered_set<const cSessionDocRoot*> changed;
    std::vector<QMetaObject::Connection> watches;
    watches.reserve(order.size());
    for (const std::shared_ptr<cSessionDocCurve>& run : order) {
        const cSessionDocRoot* r = run.get();
        watches.push_back(connect(run.get(), &cSessionDocRoot::curvesChanged, this, [&changed, r] { changed.insert(r); }));
    }
    struct Unwatch
    {
        std::vector<QMetaObject::Connection>& watches;
        ~Unwatch()
        {
            for (const QMetaObject::Connection& c : watches)
                QObject::disconnect(c);
        }
    } unwatch{watches};

    for (const std::shared_ptr<cSessionDocCurve>& run : order) {
        if (onlyIndependent && !isRoot(*run) && changed.count(run->mySourceCurveDoc.get()) > 0)
            continue;
        pause(100);
        const bool finalDone = run->calculateGrayCurves();
        pause(100);
        if (!finalDone)
            run->calculateFinalCurves();
        pause(100);
        pause(100);
    }
    emit runsRecalculated();
    return true;
}

bool cSuperSessionDoc::cancelClose()
{
    if (m_busy > 0)
        return true;
    // A save in the background ends first: then the question, if any, is
    // about what it did not write.
    waitForSaves();
    return cDocument::cancelClose();
}

void cSuperSessionDoc::cancelCloseInTurn(std::function<void(bool keepOpen)> decided)
{
    if (m_busy > 0) {
        decided(true);
        return;
    }
    waitForSaves();
    cDocument::cancelCloseInTurn(std::move(decided));
}

bool cSuperSessionDoc::changesLeftToSave()
{
    waitForSaves();
    return dirty();
}

void cSuperSessionDoc::close()
{
    waitForSaves();
    if (m_busy > 0) {
        App::debugLog(QStringLiteral("\"%1\" is busy and stays open").arg(name));
        return;
    }
    cDocument::close();
}

void cSuperSessionDoc::openWindow()
{
    m_window = SessionViews::current().createSessionWindow(*this);
    myWindow = m_window ? m_window->windowObject() : nullptr;
    if (m_window) {
        if (openOffScreen) {
            REALEasyPrefs::WindowBounds b = m_window->bounds();
            b.top = -10000;
            m_window->setBounds(b);
        }
        m_window->show();
        m_window->setTitle(QStringLiteral("Tonvale2 Session: ") + displayName());
    }
    if (!openOffScreen)
        newSession()->display();
    if (m_window)
        m_window->selectSetupPane();
    setDirty(false);
}

void cSuperSessionDoc::closeDocument()
{
    for (std::size_t i = 0; i < mySessRunDocs.size(); ++i) {
        const std::shared_ptr<cSessionDocCurve> run = mySessRunDocs[i];
        run->close();
    }
    m_window.reset();
    myWindow = nullptr;
}

void cSuperSessionDoc::saveMyDocument()
{
    saveSessionDocument();
}

void cSuperSessionDoc::saveDocumentInTurn(std::function<void()> done)
{
    saveInTurn([done = std::move(done)](bool) { done(); });
}

// --- dependency order ----------------------------------------------------------

bool cSuperSessionDoc::sessDocInReferenceTree(const cSessionDocRoot* run,
                                              const cSessionDocRoot* candidate) const
{
    if (!candidate || !candidate->mySourceCurveDoc)
        return false;
    return candidate->mySourceCurveDoc->hasInSourceChain(run);
}

cSuperSessionDoc::RunList cSuperSessionDoc::getSessionDocs(const cSessionDocCurve* run) const
{
    RunList result;
    for (std::size_t i = 0; i < mySessRunDocs.size(); ++i) {
        const std::shared_ptr<cSessionDocCurve>& r = mySessRunDocs[i];
        if (!run || (r.get() != run && !sessDocInReferenceTree(run, r.get())))
            result.push_back(r);
    }
    return result;
}

cSuperSessionDoc::RunList cSuperSessionDoc::duplicateDocArray(const RunList& list,
                                                              const cSessionDocCurve* excluded)
{
    RunList copy;
    for (const auto& r : list)
        if (r && r.get() != excluded)
            copy.push_back(r);
    return copy;
}

std::shared_ptr<cSessionDocCurve> cSuperSessionDoc::getFirstIndependent(RunList& pool, RunList& result)
{
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const std::shared_ptr<cSessionDocCurve> r = pool[i];
        if (r && isIndependent(*r)) {
            result.push_back(r);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
            return r;
        }
    }
    return nullptr;
}

void cSuperSessionDoc::getDependents(RunList& pool, const cSessionDocCurve* run, RunList& result)
{
    if (!run)
        return;
    // Depth first, pre-order, without recursion: the run whose dependents
    // are being collected is the top of the stack.
    std::vector<const cSessionDocCurve*> parents{run};
    while (!parents.empty()) {
        const cSessionDocCurve* parent = parents.back();
        const auto found = std::find_if(pool.begin(), pool.end(), [parent](const auto& r) {
            return r && r->mySourceCurveDoc.get() == parent;
        });
        if (found == pool.end()) {
            parents.pop_back();
            continue;
        }
        const std::shared_ptr<cSessionDocCurve> dependent = *found;
        result.push_back(dependent);
        pool.erase(found);
        parents.push_back(dependent.get());
    }
}

void cSuperSessionDoc::sortDocsByDependency()
{
    if (mySessRunDocs.size() < 2)
        return;
    RunList pool = duplicateDocArray(mySessRunDocs, nullptr);
    RunList result;
    for (;;) {
        const std::shared_ptr<cSessionDocCurve> r = getFirstIndependent(pool, result);
        if (!r)
            break;
        getDependents(pool, r.get(), result);
    }
    if (pool.empty() && result != mySessRunDocs) {
        mySessRunDocs = std::move(result);
        emit runListChanged();
    }
}
