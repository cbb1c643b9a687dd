// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/wDocOpenProgress.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/shell/wAboutbox.h"

#include <QEventLoopLocker>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class FoundationDialogs;
class PreferencesHost;
class VersionCheckService;
class wTonvale2;
class QtUserMessages;
class ShellSessionViews;
class SessionViews;
class UserMessages;
class cRecentItemsList;
class cSuperSessionDoc;
class wAboutbox;

// The application object: starts the program (preferences file, the splash
// while the standards registry is built, the documents handed to it
// meanwhile, or a first empty session), opens files by kind, carries the
// commands that belong to no window, and holds the little state the whole
// program shares. There is one; Application::instance() finds it. The
// QApplication is made by the caller.
class Application final : public QObject, public iMenuHandler
{
    Q_OBJECT
public:
    Application();
    ~Application() override;
    static Application* instance();

    // --- shared state ------------------------------------------------------
    QString appName;                  // "Tonvale2" from start-up on
    bool curveMode = false;           // the calibration mode, from start-up on
    QStringList filepeg;              // files handed over before start-up was done
    // File > Quit was chosen and goes on: set by Quit, cleared when a window
    // it asked is kept (Cancel), which ends that Quit.
    bool quitting = false;
    std::unique_ptr<cRecentItemsList> recentItemsMenu;
    bool versionCheckingDisabled = false;
    bool OKtoOpen = false;            // start-up has passed the splash

    // --- start-up ----------------------------------------------------------
    // Runs start-up with the files of the command line (handed over first,
    // so they wait for the splash like any early file). Returns at once; the
    // rest follows the splash's close (startupFinished).
    void start(const QStringList& files);
    // The set-up the splash runs on its thread; the standards registry by
    // default. It must end with splash.markSetupComplete().
    void setSetupWork(std::function<void(wAboutbox&)> work);
    static void setupApp(wAboutbox& splash);
    wAboutbox* splash() const { return m_splash; }

    // --- documents -----------------------------------------------------------
    // A file handed to the program from outside (command line, a second
    // start): opened at once after start-up, queued before.
    void openDocumentEvent(const QString& path);
    // Opens a file by kind, or everything in a folder. Returns at once: the
    // files are read on a worker, a session file whole (its sets parsed, its
    // runs calculated), and opened from a later pass of the event loop; the
    // program goes on as it was meanwhile, and when that takes longer than
    // openProgressDelayMs the document-open window shows, which lets the
    // user cancel (nothing of that path is opened then, nothing is left).
    // The windows are made here, on the GUI thread. A path given while
    // another is read is opened after it. Every file that opens nothing (of
    // no known kind, a picture, a profile, a refused set …) is named with
    // its reason, in one message for all that a folder held.
    void openfile(const QString& path);
    // A path is being read, or what it found is being opened (a combined
    // target's choice may be asked meanwhile); what is handed over waits.
    bool opening() const { return m_reading; }
    int openProgressDelayMs = 300;
    // Called on the worker before each file found is read (tests make a read
    // stall with it, as a network share that stopped answering does).
    std::function<void(const QString& path)> beforeRead;
    // Called on the worker once a session file's own settings are read,
    // before its runs are (tests hold the reading there).
    std::function<void(const QString& path)> whileReadingSession;
    // Called on the worker as a session file's archive is read, between its
    // entries and between chunks of an entry inflated, with the bytes
    // inflated so far; Cancel stops the reading at the next such point
    // (tests hold the reading there).
    std::function<void(const QString& path, qint64 bytesInflated)> whileInflatingSession;
    // The document-open window while a slow read runs, else nullptr.
    wDocOpenProgress* openProgress() const { return m_openProgress; }
    // Reads of files to open still running on their workers (a cancelled
    // read runs on until its file answers).
    static int openReadsRunning();
    // Called on the worker that removes what killed writes left, before it
    // looks (tests hold it there); `ending` turns true when the application
    // ends. Taken by start().
    std::function<void(const std::atomic<bool>& ending)> beforeRemovingAbandonedWrites;
    // Threads of the application (reads of files to open, the removal of
    // what killed writes left) still running, of every application object.
    // The application waits for its own as it ends, within endThreadsWithinMs;
    // one that a file system holds up longer is left running, and the
    // program then ends without running its static destructors.
    static int threadsRunning();
    static constexpr int endThreadsWithinMs = 10000;
    // A new empty session in its own window.
    std::shared_ptr<cSuperSessionDoc> newDocument();
    // The window of the open session whose file is `path`, or nullptr.
    wTonvale2* documentIsOpen(const QString& path) const;
    // The open sessions, oldest first.
    const std::vector<std::shared_ptr<cSuperSessionDoc>>& sessions() const { return m_sessions; }
    QList<wTonvale2*> sessionWindows() const;

    // --- services ------------------------------------------------------------------
    void bringToFront();
    // A later start has handed its files over (opened by now): the user is
    // shown a window, the front one, or a new untitled session when no
    // session window shows.
    void answerLaterStart();
    void refreshDEprefs();
    wAboutbox* showAboutBox();
    // Visible, titled windows from the front, as the Window menu lists them.
    QList<QWidget*> windowsFrontToBack() const;

    // The web page a Web menu item opens; empty when its site is not
    // configured (the item is then disabled). Only https addresses count.
    QUrl webPage(const QString& item) const;

    // The preferences window, the feedback window and the version check;
    // tests may put their own in place.
    std::function<void()> showPreferences;
    std::function<void()> showFeedback;
    std::function<void(bool forced)> checkVersion;
    VersionCheckService& versionCheck();

    // iMenuHandler
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;

signals:
    // Start-up has opened its documents (or its first empty session).
    void startupFinished();
    // A measurement file has been opened into a session and its curves
    // computed (or refused).
    void measurementFileOpened(const QString& path, bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct OpenRead;
    class Threads;
    void continueStartup();
    // The files start-up was given are open, or were refused.
    void startupOpened();
    // Reads what `path` holds on a worker. Nothing waits for it: a pass of
    // the event loop that finds it done opens what it found.
    void startRead(const QString& path);
    bool readFinished() const;
    void readPolled();
    // The document-open window of a read still under way.
    void showReadProgress();
    // The read under way, taken out with its timers and window.
    std::shared_ptr<OpenRead> endRead();
    static void giveUp(OpenRead& read);
    // The user gave the read up: nothing of it opens; what waited does.
    void giveUpRead();
    // Opens the files the read found, from the next one on: a combined
    // target's choice is asked in turn, and the opening goes on from the
    // answer. Once all are opened, says what could not be and opens what
    // waited.
    void openFoundFromNext();
    // Asks the choice opening the read's index-th file would ask, in turn:
    // true when it was asked.
    bool askedBeforeOpening(const std::shared_ptr<OpenRead>& read, std::size_t index);
    // Opens the read's index-th file found.
    void openFound(OpenRead& read, std::size_t index);
    // Opens a measurement file the read found; a refusal becomes a line of
    // the open's summary and leaves no window behind.
    void openFoundMeasurementFile(OpenRead& read, std::size_t index);
    void adopt(const std::shared_ptr<cSuperSessionDoc>& session);
    void windowMade(wTonvale2* window);
    void sessionClosed(cSuperSessionDoc* session);
    // Puts `window` first in the front-to-back order at once, without
    // waiting for the desktop to report it active.
    void noteInFront(QWidget* window);
    // A window just shown would cover the box up (see eventFilter).
    static bool coversTheBox(const QWidget* shown);
    void buildWindowsMenu(MenuBarCurve& bar) const;
    void quit();
    // Quit's next step: closes the next session window, which closes at
    // once or asks (the Quit goes on from its answer); ends the program
    // once none is left.
    void askNextWindowToQuit();
    // A session window told to close stays: a Quit under way is over.
    void windowKept();
    // The program ends (no session window is left to stop it): what is read
    // or handed over from now on is not opened.
    void endProgram();
    // Opens the files that waited for a read or for Quit's questions, then
    // does what was asked meanwhile (the answer to a later start, the check
    // for a last window).
    void openWaiting();
    // Ends the program once no window is left that the user can see, by
    // whatever way the last one went: Qt ends it only when the last of some
    // windows is closed while shown.
    void quitWhenNoWindowIsLeft();

    std::unique_ptr<QtUserMessages> m_messages;
    UserMessages* m_previousMessages = nullptr; // put back when the application ends
    std::unique_ptr<FoundationDialogs> m_dialogs;
    std::unique_ptr<PreferencesHost> m_preferencesHost;
    VersionCheckService* m_versionCheck = nullptr;
    std::unique_ptr<ShellSessionViews> m_views;
    SessionViews* m_previousViews = nullptr;
    QString m_previousWriteRecords;
    std::vector<std::shared_ptr<cSuperSessionDoc>> m_sessions;
    QPointer<wAboutbox> m_splash;
    std::function<void(wAboutbox&)> m_setupWork;
    QList<QPointer<QWidget>> m_windowOrder; // most recently active first
    bool m_started = false;
    bool m_reading = false;         // a path to open is being read
    // Quit asks the session windows, one by one, whether they may close:
    // from Quit until the last closes or one is kept.
    bool m_askingToQuit = false;
    // The quit goes on, or the program ends otherwise: nothing more opens.
    bool m_ending = false;
    QStringList m_waitingOpens;     // paths given meanwhile
    // What the read found, opened one by one, and the next to open.
    std::shared_ptr<OpenRead> m_opening;
    std::size_t m_openingNext = 0;
    // The read under way, looked at on each pass of the poll; the window
    // shown after a delay while it lasts.
    std::shared_ptr<OpenRead> m_read;
    QTimer m_readPoll;
    QTimer m_readShownAfter;
    QPointer<wDocOpenProgress> m_openProgress;
    // Held from an open's start until every open is over.
    std::unique_ptr<QEventLoopLocker> m_opensKeepRunning;
    bool m_windowCheckQueued = false;
    // Asked while files were read: done once the reads are over.
    bool m_windowCheckAfterReads = false;
    bool m_answerAfterReads = false;
    // Start-up opens the files it was given: it ends once they are open.
    bool m_startupOpening = false;
    // The reads under way, given up when the application ends.
    std::vector<std::weak_ptr<OpenRead>> m_openReads;
    std::unique_ptr<Threads> m_threads;
};
