// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/REALEasyPrefs.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class cCurve;
class cSessionDocCurve;
class cSuperSessionDoc;
class iSinglaneExtractChooser;

// The windows a session and its runs talk to. The model never shows a window:
// the session window, the run panes, the diagnostic curve view and the
// progress window are GUI work that implements these interfaces, and tests
// use fakes. Everything here is called on the GUI thread.
//
// Ownership: the session holds its window (shared); the window owns the run
// panes and hands each run a shared pane that the run keeps only as a weak
// reference, so closing the window releases every pane.

// The calibration pane of one run. The pane never computes and is never
// told what to redraw: it connects to its run's change notices
// (cSessionDocRoot::curvesChanged, setsChanged, optionsChanged, nameChanged,
// sourceChanged) and redraws from what the run holds. The run keeps its pane
// only to know that it is shown.
class iRunPane
{
public:
    virtual ~iRunPane() = default;
};

// The session window. What it is asked to do here are window commands (show,
// title, place); what changed in the session reaches it as the session's
// change notices.
class iSessionWindow
{
public:
    virtual ~iSessionWindow() = default;

    // The window as a QObject (a QWidget in the application), for the
    // document's title and modified mark; nullptr when there is none.
    virtual QObject* windowObject() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void show() = 0;
    // Bounds in screen pixels.
    virtual REALEasyPrefs::WindowBounds bounds() const = 0;
    virtual void setBounds(const REALEasyPrefs::WindowBounds& bounds) = 0;
    // Moves the window onto the main screen when it lies on no screen.
    virtual void ensureOnscreen() = 0;
    // Shows the Setup pane with its button pressed.
    virtual void selectSetupPane() = 0;
    // Creates and embeds the calibration pane of a run and selects the run.
    // The window keeps the pane. The run list and the Verify pane's
    // comparison tool follow the session's change notices
    // (cSuperSessionDoc::runListChanged, runsRecalculated ...).
    virtual std::shared_ptr<iRunPane> displayRun(const std::shared_ptr<cSessionDocCurve>& run) = 0;
};

// The diagnostic curve view: a single window that lists curves.
class iCurveView
{
public:
    virtual ~iCurveView() = default;
    virtual void addCurve(const std::shared_ptr<cCurve>& curve) = 0;
    virtual void clearAllCurves() = 0;
};

// The "Opening File..." progress window of the session reader.
class iOpenProgress
{
public:
    virtual ~iOpenProgress() = default;
    virtual void setMax(int maximum) = 0;
    // The GUI lets pending events run for a moment so that the bar redraws.
    virtual void setValue(int value) = 0;
};

// The application's side of the session model: makes the windows above and
// lets pending events run. Without an installed implementation there is no
// window, no curve view, no progress window, no pause, the save dialog is
// cancelled and the P2P part of a combined data set is taken without asking,
// so a session can be used headless (tools, tests, fuzzing).
class SessionViews
{
public:
    virtual ~SessionViews();

    // The window of a session that is being displayed; nullptr: none.
    virtual std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) = 0;
    // The diagnostic curve view (made on first use), or nullptr.
    virtual iCurveView* curveView() = 0;
    // Asks what to do with a combined data set; nullptr takes the P2P part.
    virtual iSinglaneExtractChooser* singlaneChooser() = 0;
    // Lets the application process pending events for about this long, so
    // windows redraw during long work. Whatever the user does meanwhile
    // reaches the model re-entrantly; the session guards itself.
    virtual void processEvents(int milliseconds) = 0;
    // The progress window of the session reader, shown; nullptr for none.
    virtual std::unique_ptr<iOpenProgress> openProgress() = 0;
    // The save dialog of the session kind (".sess2") offering `suggestedName`;
    // "" when the user cancelled.
    virtual QString chooseSessionSaveFile(const QString& suggestedName, QObject* window) = 0;
    // The same in turn with the program's other boxes, the session going on
    // from `answered` ("" when cancelled); the dialog opens within `window`
    // and goes with it. The default asks the one above and answers at once.
    virtual void chooseSessionSaveFileInTurn(const QString& suggestedName, QObject* window,
                                             std::function<void(const QString& path)> answered)
    {
        answered(chooseSessionSaveFile(suggestedName, window));
    }
    // True when the user asks to see a G7 calculation's intermediate curves
    // in the diagnostic curve view (Alt held as the calculation starts); read
    // once per calculation. Headless: never.
    virtual bool curveViewRequested() { return false; }
    // The save dialog for a run's raw gray-slice dump (run option
    // saveRawSlices) offering `suggestedName`, asked after the slices were
    // built: in turn with the program's other boxes, within `window` (the
    // run's) and going with it; `answered` gets the path ("" when
    // cancelled), or is never called (no window to ask in, the window gone).
    // The default asks the one below and answers at once.
    virtual void chooseRawSlicesFileInTurn(const QString& suggestedName, QObject* window,
                                           std::function<void(const QString& path)> answered)
    {
        Q_UNUSED(window);
        answered(chooseRawSlicesFile(suggestedName));
    }
    // The same answered at once; "" (cancelled) headless.
    virtual QString chooseRawSlicesFile(const QString& suggestedName)
    {
        Q_UNUSED(suggestedName);
        return QString();
    }

    // The installed implementation, or the headless fallback.
    static SessionViews& current();
    // Installs an implementation (nullptr restores the fallback) and returns
    // the one it replaces. The caller keeps ownership.
    static SessionViews* install(SessionViews* views);
};

// Installs an implementation for the lifetime of the guard.
class ScopedSessionViews
{
public:
    explicit ScopedSessionViews(SessionViews& views) : m_previous(SessionViews::install(&views)) {}
    ~ScopedSessionViews() { SessionViews::install(m_previous); }
    ScopedSessionViews(const ScopedSessionViews&) = delete;
    ScopedSessionViews& operator=(const ScopedSessionViews&) = delete;

private:
    SessionViews* m_previous;
};
