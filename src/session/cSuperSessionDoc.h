// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/FileChecks.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/RGBColor.h"
#include "foundation/cDocument.h"
#include "session/SessionKeyReader.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class cCompToolDatum;
class cCurve;
class cSessionDocCurve;
class cSessionDocRoot;
class iSessionWindow;
class QThread;
class QVcolorList;
class SessionContainer;
class SessionSaveSnapshot;

// The session document: one printing job. It keeps the job notes, the curve
// method all its runs use (1 G7, 2 TVI), the four TVI aim curves, three curve
// colours and its ordered calibration runs; it makes, names and removes runs,
// relays a change of one run's curves to the others, recalculates all runs,
// and is stored as one session file (".sess2"): a session container with
// the session's entry "prefsFile" and one folder "run<i>" per run.
//
// Sessions are shared objects (make them with create()); runs refer back to
// their session weakly. Main thread only, except while a session file is
// read into a new session on a worker (SessionFileRead), which hands the
// session and its runs to the main thread before anything else sees them.
//
// Re-entrancy: a full recalculation and the reading of the file let the
// application process events meanwhile (SessionViews). While one of them
// runs, the session refuses to close, to start another full recalculation,
// to save or load again, and its runs refuse to start a recalculation of
// their own. A save takes its copy of the session without letting events in;
// a background save (saveInBackground) then writes that copy on a worker
// while the user goes on working, and a close waits for it.
class cSuperSessionDoc : public QObject, public cDocument, public std::enable_shared_from_this<cSuperSessionDoc>
{
    Q_OBJECT

public:
    // A new session named "untitled session <n>", without window or runs.
    static std::shared_ptr<cSuperSessionDoc> create();
    // Reads a session file into a new session and shows it. nullptr, after
    // the message "Error opening session file. File may be busy or damaged"
    // with the reason on a second line, when the file is not a session file;
    // no window is left open then.
    static std::shared_ptr<cSuperSessionDoc> openSessionFile(const QString& path);
    // A new session, shown, whose first run holds the measurement file with
    // the run's output control-point set applied and its curves calculated
    // (addMeasurementFile). When the run refused the file or the user
    // cancelled (the run has told the user), the session stays open with an
    // empty run and *added is false.
    static std::shared_ptr<cSuperSessionDoc> openMeasurementFile(const QString& path, bool* added = nullptr);
    // The same two for files read elsewhere (on a worker, so that a file
    // that stalls does not stall the program): the session file's container
    // as SessionContainer::open made it (null, with its reason in `detail`,
    // when it was refused), and the measurement set as QVcolorList::readFile
    // read it (null, with its `readError`, when it could not be read).
    static std::shared_ptr<cSuperSessionDoc> openReadSessionFile(const QString& path,
                                                                 const SessionContainer* container,
                                                                 const QString& detail);
    // The container of the session file at `path` (SessionContainer's caps
    // and `goOn`), read whole here, so that the file is known by the bytes
    // read (*opened): a save over the file, or over a copy of it, finds it
    // again. Null, with the reason in *detail, when it is no container.
    static std::unique_ptr<SessionContainer>
    openSessionContainer(const QString& path, QString* detail, FileChecks::ReadFileIdentity* opened,
                         const std::function<bool(qint64)>& goOn = {});
    // `cancelled`, when given, tells whether the user cancelled the
    // extraction of a combined target (nothing was said then).
    static std::shared_ptr<cSuperSessionDoc> openReadMeasurementFile(std::shared_ptr<QVcolorList> set,
                                                                     const QString& readError,
                                                                     bool* added = nullptr,
                                                                     bool* cancelled = nullptr);
    ~cSuperSessionDoc() override;

    // --- properties ---------------------------------------------------------------
    std::vector<std::shared_ptr<cSessionDocCurve>> mySessRunDocs;
    QString noteCompany, noteOperator, notePress, notePaper, noteInkset, noteAdditionals;
    std::int32_t notePrintSystemType = -1;
    QString noteRunDate;
    bool displayAsMeasured = false;
    // The colour standard chosen in Setup as the target; set through
    // setSelectedColorStd so that the comparisons follow it.
    std::shared_ptr<cCompToolDatum> selectedColorStd;
    void setSelectedColorStd(std::shared_ptr<cCompToolDatum> standard);
    RGBColor averagedCurveColor{255, 0, 0};
    RGBColor idealCurveColor{0, 255, 0};
    RGBColor selectedCurveColor{0, 0, 255};
    bool openOffScreen = false;

    // Setting the method or a TVI aim curve sets the same on every run (the
    // curve as the same object); neither recalculates nor marks a change.
    std::int32_t curveCalcMethod() const { return mCurvecalcmethod; }
    void setCurveCalcMethod(std::int32_t method);
    const std::shared_ptr<cCurve>& TVIreferenceCurve_Cyan() const { return mTvireferencecurve[0]; }
    const std::shared_ptr<cCurve>& TVIreferenceCurve_Magenta() const { return mTvireferencecurve[1]; }
    const std::shared_ptr<cCurve>& TVIreferenceCurve_Yellow() const { return mTvireferencecurve[2]; }
    const std::shared_ptr<cCurve>& TVIreferenceCurve_Black() const { return mTvireferencecurve[3]; }
    void setTVIreferenceCurve_Cyan(std::shared_ptr<cCurve> curve)
    {
        setTVIreferenceCurve(0, std::move(curve));
    }
    void setTVIreferenceCurve_Magenta(std::shared_ptr<cCurve> curve)
    {
        setTVIreferenceCurve(1, std::move(curve));
    }
    void setTVIreferenceCurve_Yellow(std::shared_ptr<cCurve> curve)
    {
        setTVIreferenceCurve(2, std::move(curve));
    }
    void setTVIreferenceCurve_Black(std::shared_ptr<cCurve> curve)
    {
        setTVIreferenceCurve(3, std::move(curve));
    }
    // Ink 0 cyan, 1 magenta, 2 yellow, 3 black.
    const std::shared_ptr<cCurve>& TVIreferenceCurve(int ink) const;
    void setTVIreferenceCurve(int ink, std::shared_ptr<cCurve> curve);

    std::shared_ptr<iSessionWindow> sessionWindow() const { return m_window; }
    bool containsRun(const cSessionDocRoot* run) const;
    // A full recalculation is running.
    bool isRecalculating() const { return m_recalculating; }
    // The session file is being read: runs are added and shown one by one,
    // and runListChanged follows once they are all in place.
    bool isLoading() const { return m_loading; }
    // The file was read without some of what it holds: sets that could not
    // be read, sets beyond what a run holds, runs beyond what a session
    // holds, entries that are no part of a session, entries damaged in its
    // archive or repaired from it, runs without their settings or whose
    // source is lost or in doubt. Saving over that file asks first, for as
    // long as the session is open: over any file that still holds the bytes
    // the open read (a save over one name of it leaves them under another).
    bool isDamaged() const
    {
        return m_unreadSets > 0 || m_setsLeftOut > 0 || !m_runsLeftOut.isEmpty() ||
               !m_entriesNotRead.isEmpty() || !m_damagedEntries.isEmpty() ||
               !m_runsWithoutSettings.isEmpty() || !m_runsWithLostSources.isEmpty() ||
               !m_runsInDoubt.isEmpty() || !m_repairedEntries.isEmpty() || !m_entriesMissing.isEmpty() ||
               !m_countedOnly.isEmpty() || !m_lossUntold.isEmpty();
    }
    // The most runs a session holds: the reader makes no more (the runs
    // beyond are told and not read), and no run is added beyond it, so that
    // no session is saved with runs its next open would leave out.
    static constexpr int maxRuns = 1000;
    bool canAddRun() const { return mySessRunDocs.size() < std::size_t(maxRuns); }
    // What the user is told when a run would be one too many.
    static QString tooManyRunsMessage();

    // A run's calculation could not run (a missing built-in table, no
    // aggregate, a failed solve): the user is told once, with the reason.
    // The same reason from other runs (the runs based on it, recalculated
    // after it) is not told again until the run that told it calculates.
    void tellCalculationProblem(const cSessionDocRoot& run, const QString& reason);
    // The run's calculation made its curves: what it told is done with.
    void calculationSucceeded(const cSessionDocRoot& run);
    // The message of a calculation problem.
    static QString calculationProblemMessage(const QString& runName, const QString& reason);

    // --- runs ------------------------------------------------------------------------
    // A new run with the session's method and TVI curves, named "Run 1 -
    // Calibration" or "Run <n + 1> -Verification<n>" (n runs so far),
    // appended and returned, not shown; null, adding nothing, when the
    // session holds `maxRuns` runs already.
    std::shared_ptr<cSessionDocCurve> newSession();
    // Takes the run (by identity) out of the list; runs based on it keep it.
    void removeRun(const cSessionDocCurve* run);
    // The run a measurement file given to the session goes to: its first
    // run, made ("Run 1 - Calibration") and shown first when the session has
    // none. Null only when no run can be made.
    std::shared_ptr<cSessionDocCurve> runForGivenFiles();
    // Adds the file to the first run (runForGivenFiles), applies the run's output control-point set and
    // recalculates the run, exactly as opening a measurement file into a
    // new session does. The set, or null when the run refused the file.
    std::shared_ptr<QVcolorList> addMeasurementFile(const QString& path);
    // The same for a set already read (`cancelled` as the run's).
    std::shared_ptr<QVcolorList> addMeasurementSet(std::shared_ptr<QVcolorList> set, bool* cancelled = nullptr);
    // Every other run checks whether it depends on `changed` and
    // recalculates once when it does (raising its own curvesChanged). Not
    // while the reader composes the runs it has read, nor during a full
    // recalculation, which takes every run in dependency order itself.
    void curvesUpdated(const cSessionDocRoot* changed);
    // Recalculates the runs based on no other run (onlyIndependent; the
    // others follow through the relay) or every run, each exactly once, in
    // dependency order. False, doing nothing, while another recalculation, a
    // load or a save of this session is running.
    bool recalcSessions(bool onlyIndependent);

    // --- dependency order ---------------------------------------------------------------
    using RunList = std::vector<std::shared_ptr<cSessionDocCurve>>;
    // True when `run` is in the candidate's chain of sources.
    bool sessDocInReferenceTree(const cSessionDocRoot* run, const cSessionDocRoot* candidate) const;
    // The runs `run` may be based on (every run for a null run).
    RunList getSessionDocs(const cSessionDocCurve* run) const;
    // A copy of the list without `excluded` (and without null entries).
    static RunList duplicateDocArray(const RunList& list, const cSessionDocCurve* excluded);
    // Moves the first run of `pool` that is based on no run (or on its own
    // press-matching curves) to the end of `result` and returns it; null
    // when there is none.
    static std::shared_ptr<cSessionDocCurve> getFirstIndependent(RunList& pool, RunList& result);
    // Moves every run of `pool` that depends on `run`, however far down, to
    // the end of `result`: each run directly behind the run it is based on,
    // depth first.
    static void getDependents(RunList& pool, const cSessionDocCurve* run, RunList& result);
    // Each run after its source, its dependents directly behind it, depth
    // first; left as it is when some run cannot be placed.
    void sortDocsByDependency();

    // --- session file ------------------------------------------------------------------------
    // Writes the session to its file, asking for one when it has none, and
    // returns once it is written (after the saves still running in the
    // background). False when nothing was written (cancelled, refused or
    // failed; a failure has been reported). The question about a file the
    // session was opened from without some of it is asked in its turn
    // (saveInTurn): when it waits for the user (the program's boxes),
    // false is returned and the save follows the answer.
    bool saveSessionDocument();
    // The same save for a window that can go while the user thinks: the
    // question about a damaged file, when due, is its window's, asked in
    // turn, and `done(saved)` runs once the save is over, at once or after
    // the answer; never when the session or its window has gone first (the
    // save goes with them).
    void saveInTurn(std::function<void(bool saved)> done);
    // Save (or Save As, asking for a file) for the window, which must not
    // wait for the disk: only a copy of what is saved is taken here
    // (SessionSaveSnapshot); the archive is made and written on a worker,
    // through the same safe save. When it is on the disk, the session takes
    // the file as its own, is clean when nothing changed since the copy
    // (changeCount) and emits saved(). A failure is reported as
    // saveSessionDocument reports it, and the session stays dirty; Save As
    // keeps the file it had. Saves run one after the other, in the order
    // asked, never two on one file. False when no save was started
    // (cancelled or refused) or the copy could not be taken (reported);
    // true too while the question about a damaged file waits in its turn
    // (the save starts from its answer). `chosenFile`: the file already
    // chosen for it ("" asks for one where it needs one).
    bool saveInBackground(bool asNewFile, const QString& chosenFile = QString());
    // saveInBackground for the window, whose save dialog (Save As, or a
    // session without a file) comes in its turn with the program's other
    // boxes and goes with the window: the save starts from its answer.
    void saveInBackgroundInTurn(bool asNewFile);
    // A save started by saveInBackground has not been finished yet.
    bool isSaving() const { return !m_saves.empty(); }
    // Waits for the saves running in the background and finishes them (their
    // outcome applied and told) before it returns. Closing and quitting wait
    // here, so a save is never cut off.
    void waitForSaves();
    // Reads a session file into this new session (no runs, no window).
    bool loadSessionDocument(const QString& path);
    // The same for a file read already: its container, or null and why.
    bool loadSessionDocument(const QString& path, const SessionContainer* container, const QString& detail,
                             const FileChecks::ReadFileIdentity& opened = {});
    // The same for a container already opened (the reader's core):
    // readFromContainer, with the window made once the session's own
    // settings are read, then showRead.
    bool loadFromContainer(const SessionContainer& container,
                           const FileChecks::ReadFileIdentity& opened = {});

    // What reading a session file found that showing it needs.
    struct ReadResult
    {
        bool complete = false; // every run was read, linked and calculated
        cSessionLoadReport report;
        std::optional<REALEasyPrefs::WindowBounds> bounds;
        std::vector<std::shared_ptr<cSessionDocCurve>> runsInFileOrder;
        // The file read, as it was read; the caller may give it (the bytes
        // read), else it is the file at the session's path as it is read.
        FileChecks::ReadFileIdentity opened;
    };
    // The model's part of reading a session file into this new session (no
    // runs): its keys, its runs with their sets read, averaged,
    // linked and calculated, nothing shown and nothing told. It runs on the
    // thread the session lives on, which may be a worker (see
    // SessionFileRead). `progressTo(percent)` is asked along the way; when it
    // answers false the reading stops, false is returned and the session is
    // to be dropped.
    bool readFromContainer(const SessionContainer& container, ReadResult& read,
                           const std::function<bool(int percent)>& progressTo);
    // The window's part (GUI thread): makes the window, shows the runs read,
    // and tells what the reading found. The session is clean afterwards.
    void showRead(const ReadResult& read);
    // Hands the session and its runs to another thread (from the thread
    // they live on).
    void moveToThreadWhole(QThread* thread);

    static QString openFailureMessage();
    // The message with, on its second line, the file (its name and folder)
    // and the reason.
    static QString openFailureMessage(const QString& path, const QString& reason);
    // Any other failed save (a new file, or contents that could not be
    // made); the reason follows on the next line.
    static QString notSavedMessage();

    // --- document ------------------------------------------------------------------------------
    // Refused (the document stays open) while the session is busy.
    bool cancelClose() override;
    // Kept open at once while the session is busy; the question comes after
    // the saves running in the background are on the disk.
    void cancelCloseInTurn(std::function<void(bool keepOpen)> decided) override;
    // A save under way is finished first: what it wrote is no change left.
    bool changesLeftToSave() override;
    // Busy: recalculating, loading or taking a save's copy (no close then).
    bool busy() const { return m_busy > 0; }
    void close() override;

signals:
    // The change notices views redraw from (see CONTRIBUTING.md).
    void runListChanged(); // runs added, removed or reordered
    void methodChanged();  // curve method or a TVI aim curve
    void targetChanged();  // the colour standard chosen in Setup
    void dirtyChanged(bool dirty);
    void nameChanged();       // the name or file (a save under a new file)
    // A full recalculation starts; isRecalculating() is true until it has ended.
    void recalculationStarted();
    void runsRecalculated(); // a full recalculation has ended
    void saved(const QString& path); // the session was written to this file

protected:
    cSuperSessionDoc();
    void dirtyFlagChanged(bool value) override;
    void openWindow() override;
    void closeDocument() override;
    void saveMyDocument() override;
    void saveDocumentInTurn(std::function<void()> done) override;

private:
    // Marks the session busy (no close, no second recalculation, load or
    // save) for the lifetime of the scope.
    class BusyScope
    {
    public:
        explicit BusyScope(cSuperSessionDoc& session) : m_session(session) { ++m_session.m_busy; }
        ~BusyScope() { --m_session.m_busy; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        cSuperSessionDoc& m_session;
    };
    void relay(const cSessionDocRoot* changed);
    void pause(int milliseconds);
    // Links each run read to the run it is based on (see the definition).
    // `folders`: each run read and its folder in the file. Returns the runs
    // whose source is lost or in doubt, each with the line that says why,
    // for the runs based on them to be named with them.
    struct SourceDoubt
    {
        const cSessionDocCurve* run;
        QString line;
        bool lost; // the file does not hold it; else it cannot be told apart
    };
    std::vector<SourceDoubt>
    linkLoadedSources(const std::vector<std::pair<const cSessionDocCurve*, QString>>& folders,
                      cSessionLoadReport& report);
    // One save: its file, the copy it writes, and how it ended.
    struct SaveJob;
    // Asks for the file when needed and, before a file that the session was
    // opened from without some of it, whether to lose that (in turn, see
    // saveInTurn); then takes the save's copy and gives it to `then`:
    // nullptr when no save is made (busy, cancelled, refused). `then` runs
    // at once or after the answer, never when the session or its window
    // has gone first.
    // `chosenFile`: the file already chosen for it ("" asks for one where
    // it needs one).
    void beginSave(bool asNewFile, const QString& chosenFile, std::function<void(std::shared_ptr<SaveJob>)> then);
    // The save's copy of the session now, for `target`.
    std::shared_ptr<SaveJob> takeSaveCopy(const QString& target, bool asNewFile, bool overDamaged);
    // Writes a save's copy on a worker, after the saves before it; false
    // when there is nothing to write (the copy failed: told in its turn).
    bool startBackgroundSave(const std::shared_ptr<SaveJob>& job);
    // The session's entries into the snapshot.
    bool takeSnapshot(SessionSaveSnapshot& snapshot, QString* error);
    // Makes the archive and writes it (any thread).
    static void writeSave(SaveJob& job);
    // Applies a save's outcome and tells a failure; true when it was written.
    bool finishSave(SaveJob& job);
    // Finishes the background saves that are written, in order.
    void finishWrittenSaves();
    // Waits for the workers of the background saves.
    void joinSaveWorkers();

    std::int32_t mCurvecalcmethod = 1;
    std::shared_ptr<cCurve> mTvireferencecurve[4];
    std::shared_ptr<iSessionWindow> m_window;
    bool m_recalculating = false;
    bool m_loading = false;
    int m_busy = 0;
    // A save waits for the answer to its question: no second save starts.
    bool m_askingBeforeSave = false;
    // What the reading of m_damagedFile left out. The file is known by its
    // identity when it was read (the numbers the system gives it), not by
    // its path: moved or renamed since, it still holds what was left out;
    // another file put in its place does not.
    int m_unreadSets = 0;
    int m_setsLeftOut = 0;
    QStringList m_runsLeftOut;
    QStringList m_entriesNotRead;
    QStringList m_damagedEntries;
    QStringList m_runsWithoutSettings;
    QStringList m_runsWithLostSources;
    QStringList m_runsInDoubt;
    QStringList m_repairedEntries;
    QStringList m_entriesMissing; // named by the session, no longer in its file
    // Why what the file no longer holds cannot be told (the counts that
    // could name it and could not be read), or "".
    QString m_lossUntold;
    QString m_countedOnly; // what counts alone name and the file no longer holds
    FileChecks::ReadFileIdentity m_damagedFile;
    // A save replaced a name of m_damagedFile: its numbers may since be
    // those of another file (the system gives them again once no name
    // holds the file), so a file is taken for it only by its bytes.
    bool m_damagedFileReplaced = false;
    struct ToldProblem
    {
        const cSessionDocRoot* run;
        QString reason;
    };
    std::vector<ToldProblem> m_toldProblems;
    // Runs whose curve change still has to be relayed, while a relay runs.
    std::vector<const cSessionDocRoot*> m_pendingRelays;
    bool m_relaying = false;
    // The reader composes the runs itself, in dependency order: no relay.
    bool m_holdRelays = false;
    // Saves started in the background, oldest first, until finished.
    std::deque<std::shared_ptr<SaveJob>> m_saves;
    bool m_finishingSaves = false;
};
