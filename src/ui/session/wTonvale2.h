// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"
#include "ui/session/RunPaneSlot.h"
#include "ui/shell/MenuBarCurve.h"

#include <QMainWindow>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ccPostQual;
class ccPreQual;
class ccSetup;
class ccVPRmodule;
class cSessionDocCurve;
class cSuperSessionDoc;
class QLabel;
class QPushButton;
class QVlistBox;
class UtilityButton;

// The window of one session: the run list indented by source, five pane
// buttons and the pane area, where the Setup, Ink Test, current run,
// verification and virtual press run panes take turns. It computes nothing:
// it lists the session's runs and passes window-level commands to the
// session.
class wTonvale2 final : public QMainWindow, public iSessionWindow, public iMenuHandler
{
    Q_OBJECT
    // The session marks its window changed through QWidget's windowModified
    // property. The title carries the mark itself (" *", so that it shows
    // on every desktop), and QWidget's own setter warns about every title
    // without a "[*]" placeholder, so this window takes the property over.
    Q_PROPERTY(bool windowModified READ isWindowModified WRITE setModifiedMark)
public:
    // The pane code of an arrow key: 28 to 31 for left, right, up, down,
    // negated with Shift; 0 for any other key.
    static int keyCode(const QKeyEvent* event);
    static constexpr QSize kDesignSize{1000, 589};
    static constexpr QRect kPaneArea{160, 90, 820, 479};

    explicit wTonvale2(const std::shared_ptr<cSuperSessionDoc>& session, QWidget* parent = nullptr);
    ~wTonvale2() override;

    // A window for the session held the way the session expects: the widget
    // goes when it closes or when the session lets go of it.
    static std::shared_ptr<iSessionWindow> create(cSuperSessionDoc& session);
    // What makes a run's pane; the placeholder until one is installed.
    static void setRunPaneMaker(RunPaneMaker maker);
    // The available width of the screen that holds a window (a seam for tests).
    static void setScreenWidthProvider(std::function<int(const QWidget*)> provider);

    std::shared_ptr<cSuperSessionDoc> session() const { return m_session.lock(); }

    // Pane numbers: 1 Setup, 2 Ink Test, 3 Calibration Runs, 4 Verify, 5 VPR.
    void selectPane(int n);
    int currentPaneID() const { return m_currentPaneID; }
    iCurvePane* currentPane() const { return m_currentPane; }
    std::shared_ptr<cSessionDocCurve> currentSessDoc() const { return m_currentRun.lock(); }
    void newRun();
    // Removes the selected run after the user agreed; nothing while files
    // are read into a run.
    void removeRun();
    // Its question about the window's close is up or waits for its turn (or
    // the save its answer asked for runs): the close goes on from it.
    bool askingBeforeClose() const { return m_closeAsked; }
    // A run's pane began or ended reading files: "-" is held meanwhile, and
    // so is whatever would start a read into another run.
    void runFilesReadingChanged();
    // A pane of this window reads files dropped or chosen for its run.
    bool readingFiles() const;
    // The run whose pane reads files; nullptr when none does.
    std::shared_ptr<cSessionDocCurve> readingRun() const;
    void selectStageItem(const std::shared_ptr<cSessionDocCurve>& run);
    static QString indentSpaces(int n);
    // The run list's rows for a session: each run's name, indented under its
    // source.
    static QStringList stageListTexts(const cSuperSessionDoc& session);
    void updateDEprefs();
    void updatePostQualButton(int method);
    void handlePanelChange(int code);
    bool showSecretSauce() const { return m_showSecretSauce; }
    void toggleSecretSauce();
    // Adds dropped measurement files where the shown pane takes them: the
    // sample panes their files, any other pane the chosen run, by the road
    // of a drop on its measurement list (a folder gives the measurement
    // files in it and in the folders inside it). An item that gives nothing
    // (a pipe, a device, a link that leads nowhere, an empty folder) is named
    // in a message with the reason.
    void dropFiles(const QStringList& paths);
    // A drag of files over a text field of the window (`event` is its enter,
    // move or drop): a text field takes dragged text only, files go the
    // window's road (dropFiles) as on any other place of it. Answers the
    // event; true.
    bool takeFileDragOnTextField(QDropEvent* event);
    // Starts renaming the selected run in the list.
    void beginRename();
    int deltaEUpdates() const { return m_deltaEUpdates; }
    int runCount() const;

    ccSetup* setupPane() const { return m_setup; }
    ccPreQual* preQualPane() const { return m_preQual; }
    ccPostQual* postQualPane() const { return m_postQual; }
    ccVPRmodule* vprPane() const { return m_vpr; }
    QWidget* content() const { return m_content; }
    QVlistBox* listBoxRuns() const { return m_list; }
    UtilityButton* buttonStagePlus() const { return m_plus; }
    UtilityButton* buttonStageMinus() const { return m_minus; }
    QPushButton* paneButton(int n) const;
    QLabel* textCompany() const { return m_company; }
    QLabel* textPress() const { return m_press; }
    QWidget* paneWidget(int n) const;
    // A run's pane, made now when the run was never shown; nullptr for a run
    // the window does not list.
    std::shared_ptr<RunPaneView> runPane(const cSessionDocCurve* run);
    // A run's pane when it was made (the run was shown) and is kept, else nullptr.
    std::shared_ptr<RunPaneView> builtRunPane(const cSessionDocCurve* run) const;
    // How many run panes the window has made.
    int runPanesMade() const { return m_runPanesMade; }
    // The run panes kept at most: the shown run's and those shown last. A
    // pane let go is made again when its run is shown again.
    static constexpr std::size_t kKeptRunPanes = 6;
    // Keeps fewer (or more) panes than kKeptRunPanes, at least the shown one.
    void setKeptRunPanes(std::size_t count) { m_keptRunPanes = std::max<std::size_t>(1, count); }

    // iSessionWindow
    QObject* windowObject() override { return this; }
    void setTitle(const QString& title) override;
    void setModifiedMark(bool modified);
    void show() override;
    REALEasyPrefs::WindowBounds bounds() const override;
    void setBounds(const REALEasyPrefs::WindowBounds& bounds) override;
    void ensureOnscreen() override;
    void selectSetupPane() override;
    std::shared_ptr<iRunPane> displayRun(const std::shared_ptr<cSessionDocCurve>& run) override;
    void updateStageList();

    // iMenuHandler
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;
    iMenuHandler* menuDelegate() const override;

signals:
    void sessionClosed(cSuperSessionDoc* session);
    // The window was told to close and stays: the user kept it (Cancel in
    // its question, a save that was not made) or it is busy.
    void closeKept();
    void savedAs(const QString& path);
    // A click on the header picture.
    void aboutBoxRequested();
    // Session files dropped on the window: each opens as a document of its
    // own (or its open window comes forward), not as a measurement set.
    void sessionFilesDropped(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The other session windows shown now.
    QList<QWidget*> otherSessionWindows() const;
    // True when some of the window lies on a screen.
    bool onScreen() const;
    // Ends every read of files under way in the window's panes, as each
    // one's Cancel ends it; what is to be said of each.
    QStringList stopReadsForClose();
    // The answer to the question before closing: the window closes now, or
    // stays.
    void closeAnswered(bool keepOpen);
    // Accepts the close: what the window has waiting goes, and the session
    // closes.
    void closeNow(QCloseEvent* event);
    // The run the user agreed to remove, if it is still the session's.
    void removeRunAgreed(const std::shared_ptr<cSessionDocCurve>& run);
    void buildControls();
    void buildVerifyPanes();
    void runSelectionChanged(bool chosen = true);
    // The run a row of the list names (nullptr: no such row, or a run the
    // session no longer holds), and the row that names a run (-1: none).
    std::shared_ptr<cSessionDocCurve> listedRun(int row) const;
    int rowOf(const cSessionDocCurve* run) const;
    // No run is chosen any more, and none is shown in the chosen one's place.
    void leaveChosenRun();
    void finishRename(int row);
    void setBusy(bool busy);
    void updateRunControls();
    void showTitle();
    void placePane(QWidget* pane);

    std::weak_ptr<cSuperSessionDoc> m_session;
    std::weak_ptr<cSessionDocCurve> m_currentRun;
    iCurvePane* m_currentPane = nullptr;
    int m_currentPaneID = 0;
    bool m_paneSync = false;
    bool m_showSecretSauce = false;
    bool m_busy = false;
    bool m_shownOnce = false;
    // The close: its question asked and not yet answered; answered so that
    // the window closes (the close that follows asks nothing); under way.
    bool m_closeAsked = false;
    bool m_closeAnswered = false;
    bool m_inCloseEvent = false;
    int m_deltaEUpdates = 0;
    int m_editingRow = -1;
    QString m_baseTitle;

    // A run the window lists: what the run holds as its pane (the pane once
    // made, else a stand-in) and the pane, made the first time the run is
    // shown.
    struct RunEntry
    {
        std::weak_ptr<cSessionDocCurve> run;
        std::shared_ptr<iRunPane> handle;
        std::shared_ptr<RunPaneView> pane;
        std::uint64_t shownAt = 0; // when the pane was last shown, in the window's count
        // What the user chose and scrolled in the pane the window let go of:
        // the pane made again shows it.
        std::optional<RunPaneView::ViewState> view;
    };
    RunEntry* entryOf(const cSessionDocCurve* run);
    // Lets go of the panes shown longest ago beyond kKeptRunPanes (on the
    // next pass of the event loop, when no handler of theirs is running),
    // except those at work.
    void keepFewRunPanes();
    // keepFewRunPanes on the next pass, when more panes are built than are kept.
    void queueKeepFewRunPanes();
    // The pane reads files into its run, or has a box of its own up or
    // waiting: letting it go would end that work without a word.
    static bool runPaneAtWork(const RunEntry& entry);
    std::vector<RunEntry> m_runPanes;
    int m_runPanesMade = 0;
    std::size_t m_keptRunPanes = kKeptRunPanes;
    std::uint64_t m_panesShown = 0;
    bool m_keepFewQueued = false;
    // Runs shown while the session file is read: the last one is selected
    // once the list is complete.
    bool m_selectLastAfterLoad = false;

    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr;
    QVlistBox* m_list = nullptr;
    UtilityButton* m_plus = nullptr;
    UtilityButton* m_minus = nullptr;
    QPushButton* m_buttons[5] = {};
    QLabel* m_company = nullptr;
    QLabel* m_press = nullptr;
    ccSetup* m_setup = nullptr;
    ccPreQual* m_preQual = nullptr;
    ccPostQual* m_postQual = nullptr;
    ccVPRmodule* m_vpr = nullptr;
};
