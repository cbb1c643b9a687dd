// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/cSessionDocRoot.h"

#include <QString>

#include <array>
#include <memory>

class QThread;
class iRunPane;
class iSessionWindow;
class SessionContainerItem;
class SessionSaveSnapshot;
class cSessionKeyReader;
struct cSessionLoadReport;
struct SharedListReading;

// The run the program makes everywhere: a session's runs, the verification
// pane's sample runs and a run's press-matching source document. It adds to
// cSessionDocRoot its pane and window, its folder in the session file, and
// its press-matching codes and curves.
//
// Press-matching, two independent uses:
// - as input: marovelDoc is a run of its own (never in the session's list)
//   whose four codes become its final curves, so a run can be based on it
//   like on another run;
// - as output: while marovelOutputActive, the run's four final output curves
//   are the press-matching curves of its own codes, which calcMarovelOutMatch
//   finds closest to the run's gray curves.
// The dictionary curves (ColorGlobals::marovelCurvesGlobal) are shared by the
// whole program and never changed here: a run installs curves of its own,
// sampled from them at the inputs 0 ... 255.
class cSessionDocCurve : public cSessionDocRoot
{
    Q_OBJECT

public:
    cSessionDocCurve();
    ~cSessionDocCurve() override;

    // --- pane, window and session file ------------------------------------------
    std::weak_ptr<iRunPane> myContainerControl;
    std::weak_ptr<iSessionWindow> mySessionWindow;
    QString saveName;         // "run" + index: the run's folder in the session file
    QString sourceCurvesName; // the source's saveName as read from a session file

    std::shared_ptr<iRunPane> pane() const { return myContainerControl.lock(); }

    // --- press-matching -------------------------------------------------------------
    // [0][channel] the series letter "A" ... "H", [1][channel] the number
    // "20" ... "70"; channels C, M, Y, K.
    std::array<std::array<QString, 4>, 2> marovelCodes;
    // The dictionary curves of the codes, C, M, Y, K (read only).
    std::array<std::shared_ptr<cCurve>, 4> marovelCurvesOut;
    bool marovelOutputActive = false;
    bool MV_isMarovelSource = false;

    // The run's press-matching source document, made on first use with A50
    // on every channel.
    const std::shared_ptr<cSessionDocCurve>& marovelDoc();
    // The run is based on its own press-matching source document.
    bool hasMarovelSource() const;
    // "A50, B45, C60, H70".
    QString marovelCodesDescription() const;
    // A code as the dictionary keys it ("B45", from " b " and "45.0"), or ""
    // when the texts are no code.
    static QString codeKey(const QString& letter, const QString& number);

    // Sets the run's own codes to those of the dictionary curves closest to
    // its gray curves at 10 % ... 90 %. Nothing before the first calculation.
    void calcMarovelOutMatch();
    void MV_loadMarovelCurvesIn(cSessionKeyReader& keys);
    void MV_saveMarovelCurvesIn() const;
    // Looks up the curves of the codes; a source document also publishes them
    // as its final curves. Empty C letter: every channel gets A50; a code the
    // dictionary does not hold (only a damaged file has one): that channel
    // gets A50.
    void MV_setupMarovelCurvesOut();
    // A code edited by hand (the code editor): writes one cell, row 0 the
    // letter "A" ... "H", row 1 the number "20" ... "70" (channel 0 ... 3 is
    // C, M, Y, K). On a run, the session is marked changed, since the codes
    // are saved with the press-matching set, and while the press-matching
    // curves are the output the final curves follow at once. A source
    // document has no session: the run based on it takes the new codes
    // through applyMarovelSourceCodes. Raises sourceChanged. A cell outside
    // the table or a text that is no letter or number of a code is refused
    // (false); writing the text a cell already holds changes nothing.
    bool setMarovelCode(int row, int channel, const QString& text);
    // Bases the run on its press-matching source document with that
    // document's current codes: the document's curves follow its codes, the
    // run is based on it and recomposes its final curves, its own codes are
    // matched again, and the session is marked changed.
    void applyMarovelSourceCodes();

    // The model half of the pane's output-curve set pop-up: row 0 to 5 and 8
    // to 10 fill outputCurvePoints with their set, 6 keeps the user's own
    // points, 12 switches to the press-matching curves; the final curves
    // follow, and optionsChanged. Choosing the current row applies it again.
    // Rows outside 0 ... 12 change nothing.
    void selectOutputCurveSet(int row);
    // Sets the user's own control points (row 6), recomposes the final
    // curves and raises optionsChanged. Points outside 0 ... 255 or not
    // finite are refused (false).
    bool setOutputCurvePoints(std::vector<double> points);
    // The step code setupOutputCurvePoints takes for a row (-1 for rows 6
    // and 12, which set no points).
    static double outputCurveSetStep(int row);

    // --- document ---------------------------------------------------------------------
    // Shows the run in its session's window, which makes its pane.
    void display() override;
    void refreshMeasLists() override;
    void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& name, const QString& xName,
                       const QString& yName) override;
    void plot_clearAllCurves() override;
    // When `changed` is this run's source or the run itself: recalculates
    // from the gray curves (the aggregate is kept), or only recomposes the
    // final curves when no set is included.
    void sourceCurvesUpdated(const cSessionDocRoot* changed) override;

    // --- session file --------------------------------------------------------------------
    // Writes the run's entry "prefsFile" and a folder "measureSet<i>" per set
    // into `folder`, which exists. False, with the reason in *error, when an
    // item cannot be written. The application's store is current afterwards.
    // With a snapshot, the sets' texts are left to it (copies of their
    // values, made into text when its archive is built).
    bool saveSessionDocument(SessionContainerItem& folder, QString* error = nullptr,
                             SessionSaveSnapshot* snapshot = nullptr);
    // Restores a run that the session has just made from `folder` (which may
    // be missing), shows it and recalculates it. Problems go to `report`; the
    // application's store is current afterwards on every path.
    // `sets`: what the sets of all runs read from one file share.
    // False when the folder holds no settings of a run (missing, damaged,
    // or keys that are none of a run's): the run then has the default
    // settings and a name that says so (settingsNotReadName), never one a
    // new run would take, which another run of the file may bear.
    bool loadSessionDocument(const SessionContainerItem& folder, cSessionLoadReport& report,
                             SharedListReading* sets = nullptr);

    // Hands the run and its press-matching source document to another
    // thread (from the thread they live on).
    void moveToThreadWhole(QThread* thread);

    // A set's name made fit to name its file in the session file.
    static QString setEntryName(const QString& setName);
    // Whether a run folder of a session file holds a run: the run's keys
    // that can be read, or a set that can be read (a run whose keys are lost
    // keeps its sets). A folder of neither (empty, a stray file, settings
    // that hold no key of a run, sets that cannot be read) would be a run
    // the file does not hold.
    static bool folderHoldsARun(const SessionContainerItem& folder);
    // Whether `keys` (a run folder's "prefsFile") holds a run's settings: it
    // is there, whole, reads as keys, and holds a key that only a run's
    // settings hold (its name, its source, its count of sets, an option).
    // An empty entry, a stray text or the session's own keys are none.
    static bool holdsRunSettings(const SessionContainerItem& keys);
    // A run folder's settings text as the reader takes it.
    struct RunSettingsText
    {
        // It holds a key that only a run's settings hold.
        bool runKeys = false;
        // It ends before the writer's last key (see runSettingsText).
        bool cutShort = false;
        // What is read of it: its whole lines, without a name whose value
        // was cut off. A line cut in two is never read as a value.
        QByteArray kept;
    };
    static RunSettingsText runSettingsText(QByteArrayView bytes);
    // The name of a run read from `folderName` whose settings could not be
    // read: it says so and names the folder.
    static QString settingsNotReadName(const QString& folderName);

protected:
    void applyOutputCurveSet() override;
    void optionsMatchMethodChanged() override;
    void closeDocument() override;
    void setupFinalCurves() override;
    void myCurvesUpdated() override;

private:
    std::shared_ptr<cSessionDocCurve> mMaroveldoc;
};
