// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/ProgressWheel.h"
#include "ui/session/RunPaneSlot.h"
#include "ui/shell/MenuBarCurve.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CanvasReportGraphs;
class ChartTabBinding;
class ReportPictureFolder;
class RunReportGraphs;
class iReportGraphs;
class CustomTabPanelTabs;
class EdgeLayout;
class QAbstractScrollArea;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMimeData;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QThread;
class QTimer;
class QToolButton;
class QVcolorList;
class cSinglaneExtraction;
class QVlistBox;
class QVpopupMenu;
struct RegressionAidOptions;
class UtilityButton;
class ccCurveCompTool;
class ccMarovel;
struct RunReportSource;
class ccGrayControls;
struct cRunOptions;
class ccOverLay;
class cCurveCanvas;
class cCurveColorPatch;
class cGraybalCanvas;
class cOutputCurveCanvas;
class cQVGraphCanvas2;
class cSessionDocCurve;
class cTVIcurveCanvas;
class wTonvale2;

// The calibration pane of one run: the measurement sets in the left column,
// and four tabs (Measurements, Analyze, Create Curves, Run Notes) with the
// run's graphs, comparison tests, control points, exports and notes.
//
// The pane computes nothing. Its handlers store choices on the run
// (setOptions and the run's other operations) and the run recalculates; the
// pane redraws from the run's change notices (setsChanged, curvesChanged,
// optionsChanged, nameChanged, sourceChanged), coalesced into one redraw per
// turn of the event loop. Loading controls from the run is done with their
// signals blocked, so that showing a run never changes it.
//
// Every control is registered under its name when it is made and reached
// through the accessor of that name. Controls on a page of TabPanel1 are
// children of the pane tagged with their page ("page" property) and placed
// by the pane's edge layout in the pane's own coordinates; controls inside
// a group box are children of the box.
//
// Handlers are named after their control and event (listMeasurements_Change).
// Key-down handlers take the key's character code (8 backspace, 28 left,
// 29 right, 30 up, 31 down, otherwise the character), negated with Shift
// where the window does so.
class ccG7runs final : public QWidget, public RunPaneView, public iMenuHandler
{
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{978, 497};
    // Pages of TabPanel1.
    enum Page { PageMeasurements = 0, PageAnalyze = 1, PageCreateCurves = 2, PageRunNotes = 3 };

    ccG7runs(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent = nullptr);
    ~ccG7runs() override;

    // What the session window installs as its run pane maker.
    static std::shared_ptr<RunPaneView> make(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent);

    // The page of a control on TabPanel1 (-1: on the pane itself).
    static int pageOf(const QWidget* control);
    // Every registered control, in creation order.
    const QList<QPointer<QObject>>& controls() const { return m_controlOrder; }
    // The pane's edge layout (pane coordinates).
    EdgeLayout* layoutHelper() const { return m_layout; }

    // --- seams ---------------------------------------------------------------------------
    // Asks for one measurement file to open ("" when cancelled); the Qt
    // dialog by default.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    // --- properties ----------------------------------------------------------------------
    int busyCount = 0;
    bool deferRecalc = false;
    bool measListsBusy = false;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;
    int outputCurveSpaceBottom = 0;
    int outputCurveSpaceRight = 0;
    // The session window that shows the run, or nullptr.
    wTonvale2* myCurveWindow() const;

    // --- control accessors, in creation order ----------------------------------------------
    QTabWidget* TabPanel1() const;
    QVlistBox* ListBoxOutput() const;
    QLabel* textControlPtsTitle() const;
    QComboBox* PopupOutputCurves() const;
    QLabel* StaticText5() const;
    cCurveColorPatch* IdealCurveColor() const;
    QLabel* StaticText6() const;
    cCurveColorPatch* averagedCurveColor() const;
    QLabel* StaticText7() const;
    cCurveColorPatch* selectedCurveColor() const;
    QLabel* textKNPDCtitle() const;
    QLabel* StaticText13() const;
    QLabel* textCMYgrayBalTitleGM() const;
    QLabel* textTVITitleGM() const;
    UtilityButton* buttonOutputPointPlus() const;
    UtilityButton* buttonOutputPointMinus() const;
    QCheckBox* CheckBoxListAsDelta() const;
    QLabel* StaticText72() const;
    QPlainTextEdit* EditField1() const;
    QLabel* StaticText11() const;
    cCurveCanvas* canvasCurveCMY() const;
    cCurveCanvas* canvasCurveK() const;
    cGraybalCanvas* canvasGrayBalanceGM() const;
    cTVIcurveCanvas* canvasTVIGM() const;
    cOutputCurveCanvas* canvasOutputCurves() const;
    ccCurveCompTool* ccAnalyzeColorTool() const;
    QGroupBox* GroupBox_Export() const;
    QRadioButton* RadioExportFile() const;
    QRadioButton* RadioExportLink() const;
    QComboBox* PopupExportFormat() const;
    QRadioButton* RadioExportPScurve() const;
    QPushButton* buttonExport() const;
    QLabel* textWantedMeasured() const;
    CustomTabPanelTabs* tabPanelOutput() const;
    QPushButton* buttonPressReport() const;
    ccMarovel* ccMarovel1() const;
    QWidget* marovelControls() const;
    QVpopupMenu* PopupMarovelMethod() const;
    QPushButton* PushButtonCalcMVmatch() const;
    ccGrayControls* ccGrayControls1() const;
    QLabel* textCalcCurves() const;
    ProgressWheel* ProgressWheel1() const;
    QTimer* outputListRefresher() const;
    QVlistBox* listMeasurements() const;
    UtilityButton* buttonMeasMinus() const;
    UtilityButton* buttonMeasPlus() const;
    QVpopupMenu* popupBasedOn() const;
    QLabel* StaticText79() const;
    QLabel* textMeasSelect() const;
    QCheckBox* checkboxOutputAbsolute() const;
    QCheckBox* CheckBoxSkipBadSlices() const;
    QLabel* textRunName() const;
    QGroupBox* groupBoxSecretSauce() const;
    QPushButton* buttonSliceView() const;
    QCheckBox* CheckBoxSyntheticSlices() const;
    QCheckBox* CheckBoxSaveRawSlices() const;
    QComboBox* PopupMenu1() const;
    QLabel* textMeasSelect1() const;
    QCheckBox* CheckBoxKusesCMY() const;
    QPushButton* buttonPrintRunReport() const;
    QLabel* textMarovelInput() const;
    QToolButton* buttonEditMVinput() const;
    QCheckBox* CheckBoxSliceinterp() const;
    QPushButton* PushButtonGrayOptions() const;
    QGroupBox* GroupBoxGrayAims() const;
    QRadioButton* radioAimsAsDensity() const;
    QRadioButton* radioAimsAsL() const;
    QLabel* StaticText1() const;
    QLabel* StaticText19() const;
    QVlistBox* ListBox50aimsPX() const;
    QLabel* StaticText18() const;
    QLabel* StaticText70() const;
    QLabel* StaticText69() const;
    QLabel* StaticText14() const;
    QLabel* StaticText71() const;
    QVlistBox* ListBox50aimsPI() const;
    QCheckBox* CheckBox1() const;
    ccOverLay* ccOverLay1() const;

    // --- control-event handlers, in control order ---------------------------------------------
    // Tabs (ccG7runsTabs.cpp)
    void TabPanel1_Change();
    bool TabPanel1_KeyDown(int key);
    // Control-point table (ccG7runsPoints.cpp)
    bool ListBoxOutput_CompareRows(int row1, int row2, int column, int& result);
    void ListBoxOutput_CellLostFocus(int row, int column);
    bool ListBoxOutput_KeyDown(int key);
    void ListBoxOutput_CellGotFocus(int row, int column);
    bool ListBoxOutput_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column);
    void ListBoxOutput_Change();
    bool ListBoxOutput_HeaderPressed(int column);
    void PopupOutputCurves_Change();
    void PopupOutputCurves_Open();
    // Graphs and colour swatches (ccG7runsGraphs.cpp)
    void IdealCurveColor_Open();
    void averagedCurveColor_Open();
    void selectedCurveColor_Open();
    // Control-point table
    void buttonOutputPointPlus_Action();
    void buttonOutputPointMinus_Action();
    void CheckBoxListAsDelta_Action();
    void CheckBoxListAsDelta_Open();
    // Run notes
    void EditField1_Open();
    void EditField1_TextChange();
    // Graphs
    void canvasCurveCMY_Open();
    void canvasCurveCMY_expanding(bool expanded);
    void canvasCurveK_Open();
    void canvasCurveK_expanding(bool expanded);
    void canvasGrayBalanceGM_Open();
    void canvasGrayBalanceGM_expanding(bool expanded);
    void canvasGrayBalanceGM_refreshCurves();
    void canvasTVIGM_Open();
    void canvasTVIGM_expanding(bool expanded);
    void canvasTVIGM_refreshCurves();
    void canvasOutputCurves_Open();
    void canvasOutputCurves_expanding(bool expanded);
    void ccAnalyzeColorTool_ISOgraphRefreshCurves();
    void ccAnalyzeColorTool_Open();
    void ccAnalyzeColorTool_abGraphRefreshCurves();
    void ccAnalyzeColorTool_TVIgraphRefreshCurves();
    // Curve export
    void RadioExportFile_Action();
    void RadioExportLink_Action();
    void PopupExportFormat_Change();
    void PopupExportFormat_Open();
    void RadioExportPScurve_Action();
    void buttonExport_Action();
    // Graphs: the output channel tabs
    void tabPanelOutput_Open();
    void tabPanelOutput_TabChanged(int index);
    // Printing
    void buttonPressReport_Action();
    // Press matching
    void ccMarovel1_codesUpdated();
    void ccMarovel1_Open();
    void PopupMarovelMethod_Change();
    void PopupMarovelMethod_Open();
    void PushButtonCalcMVmatch_Action();
    // Gray-balance controls
    void ccGrayControls1_Open();
    // Control-point table
    void outputListRefresher_Action();
    // Measurement sets (ccG7runsSets.cpp)
    void listMeasurements_Open();
    void listMeasurements_DropObject(const QMimeData& item, int action);
    void listMeasurements_CellAction(int row, int column);
    bool listMeasurements_KeyDown(int key);
    void listMeasurements_Change();
    // The selected set's spread under the list, from the run.
    void showSelectedSetLabel();
    bool listMeasurements_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column);
    bool listMeasurements_CompareRows(int row1, int row2, int column, int& result);
    bool listMeasurements_MouseDown(int x, int y);
    void buttonMeasMinus_Action();
    void buttonMeasPlus_Action();
    // Options and Based On
    void popupBasedOn_Open();
    void popupBasedOn_Change();
    bool popupBasedOn_MouseDown(int x, int y);
    // Measurement sets
    void textMeasSelect_Open();
    // Options
    void checkboxOutputAbsolute_Action();
    void CheckBoxSkipBadSlices_Action();
    void buttonSliceView_Action();
    void CheckBoxSyntheticSlices_Action();
    void CheckBoxSaveRawSlices_Action();
    void PopupMenu1_Change();
    void PopupMenu1_Open();
    void CheckBoxKusesCMY_Action();
    // Printing
    void buttonPrintRunReport_Action();
    // Press matching
    void buttonEditMVinput_Action();
    // Options and gray aims
    void CheckBoxSliceinterp_Action();
    void PushButtonGrayOptions_Action();
    void radioAimsAsDensity_Action();
    void radioAimsAsL_Action();
    void ListBox50aimsPX_Open();
    void ListBox50aimsPI_Open();
    void CheckBox1_Action();
    void CheckBox1_Open();
    // Measurement sets
    void ccOverLay1_Open();

    // --- the pane's own events and menu handlers ---------------------------------------------
    void AddMenuHandlers();
    void Event_Activate();
    bool Event_KeyDown(int key);
    void Event_Open();
    void Event_Resized();
    void Event_Resizing();
    bool _EditClear_Action();
    bool _FileExportMeasurementFile_Action();
    bool _FilePageSetup_Action();
    bool _FilePrint_Action();
    bool _FilePrintPress_Action();
    // The menu bar's way to the handlers above: true for a command the pane
    // carried out (it reaches no other handler), false for one it leaves to
    // the window (Page Setup, Delete while typing).
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;

    // --- methods -------------------------------------------------------------------------------
    // Measurement sets and recalculation (ccG7runsSets.cpp)
    void busy(bool on);
    // Press matching
    void calcMarovelMatch();
    // Tabs and resizing (ccG7runsTabs.cpp)
    void centerSeparators() override;
    // Curve export
    void exportOutputCurves(bool optionKey);
    // Tabs
    bool handlePaneChange(int code) override;
    void hidePanelSiblings(QWidget* control, bool hide, QWidget* keep);
    // Options (ccG7runsOptions.cpp)
    void loadPrefsIntoControls();
    // Shows the run's options in the pane's own option controls, nothing
    // reaching the run.
    void loadOptionControls();
    // Reports
    double lookupNPDCcompare(const QString& a, const QString& b, const QString& c);
    QString lookupReportVal(const QString& a, const QString& b, const std::shared_ptr<QVcolorList>& list1,
                            const std::shared_ptr<QVcolorList>& list2);
    QString lookupReportVal_Aim(const QString& a, const QString& b);
    // Measurement sets
    void openMeasurementFile();
    void addChosenMeasurementFile(const QString& chosen);
    // Options and Based On
    void populateBasedOnPopup();
    // Reports
    void printPressReport();
    void printRunReport();
    QString processReportFields(const QString& command);
    // Graphs (ccG7runsGraphs.cpp)
    void refreshGraphs(bool selectionOnly);
    // Measurement sets
    void refreshMeasLists();
    void refreshMeasLists_colorize();
    // Control-point table
    void refreshOutputList();
    // Gray aims
    void refreshPressAims();
    // Press matching
    void refreshMarovelText(const std::shared_ptr<cSessionDocCurve>& source);
    // Measurement sets
    void removeMeasFile();
    // Reports
    QString reportOutputCurveSet();
    // What the report operations are given: the run, the analyze tool's tests
    // and the window.
    RunReportSource reportSource();
    iReportGraphs& reportGraphs();
    // Run name
    void setName(const QString& name) override;
    // Curve export
    void updateExportButton();

    // --- the session window's view of the pane ------------------------------------------------
    QWidget* widget() override { return this; }
    void refreshDEprefs() override;
    Tabs tabs() const override;
    void showTabs(const Tabs& tabs) override;
    ViewState viewState() const override;
    void showViewState(const ViewState& state) override;
    void populateBasedOnPopup(bool expert) override;
    bool isReadingFiles() const override { return m_loading; }
    void addDroppedFiles(const QStringList& paths) override { addMeasurementFiles(paths); }
    void addSortedDrop(const SessionDrops::Drop& drop) override;
    QString giveUpReading(GiveUp why) override;
    void windowReadingChanged() override { updateMeasButtons(); }
    // Whether the expert slice options are shown (the window's choice).
    bool showSecretSauce() const { return m_showSecretSauce; }

    // --- what tests and the benchmark watch ------------------------------------------------
    // Files being read off the GUI thread (a drop or the open dialog).
    bool isLoading() const { return m_loading; }
    // Called on the reader's thread before each file is read (tests hold the
    // read there); taken when the read starts.
    std::function<void(int index)> beforeReadingFile;
    // Readers of dropped or chosen files still running, of every pane.
    static int readersRunning();
    // How long a window that closes waits for a read that does not end (a
    // file on a share that stopped answering): as long as the application
    // waits for its own threads. The reader is then left to end by itself.
    static inline int stopReadingWithinMs = 10000;
    // How often the pane redrew its graphs from the run's notices.
    int redrawCount() const { return m_redraws; }
    // Redraws at once what the run's notices asked for (normally the next
    // turn of the event loop does, or, while the session window hides the
    // pane, its showing).
    void flushPendingRedraw();
    // The run changed while the window hid the pane: it redraws when shown.
    bool isStale() const { return m_redrawPending && hiddenByWindow(); }
    // The run's notices asked for a redraw that has not been made yet.
    bool isRedrawPending() const { return m_redrawPending; }
    // Adds measurement files as a drop on the list does: a folder gives the
    // measurement files in it and in the folders inside it
    // (SessionDrops::sortRunDrop), hidden ones left alone.
    // Every drop on the pane or on its window comes here; one that comes
    // while a run of the window reads files is refused with a message
    // naming it.
    void addMeasurementFiles(const QStringList& paths);

signals:
    // The pane has redrawn from the run's notices.
    void redrawn();
    // Files handed to the pane have been read and added (or refused).
    void filesLoaded(int added);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct PendingFiles;

    // Construction (ccG7runs.cpp); designer settings (ccG7runsLayout.cpp).
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void connectControls();
    void registerControl(QObject* control, const QString& name, int page = -1);
    QObject* control(const QString& name) const;
    template <typename T> T* controlAs(const char* name) const;
    // Places a control by its design rectangle in pane coordinates; a
    // control in a group box or canvas moves with its container.
    void place(QWidget* control, const QRect& paneRect, unsigned locks);
    // Registers a pane-level control's present place with the layout as if
    // it had been designed there.
    void relock(QWidget* control, unsigned locks);
    // The press-matching editor and its method controls at their tops (90
    // and 240) or parked out of sight (-1000).
    void placeMarovel(bool shown);
    QRect designRect(const QWidget* control) const;
    static FileChooser currentFileChooser();
    void openControls();
    void connectRun();
    // Redraws when the run this run is based on changes its sets.
    void followSource();
    QMetaObject::Connection m_sourceSets;
    QMetaObject::Connection m_sourceName;
    void scheduleRedraw(bool sets);
    // Hidden by the session window (another run or pane is shown there).
    bool hiddenByWindow() const;
    void redrawFromRun(bool sets);
    static int keyCodeOf(const QKeyEvent* event);

    // Measurement sets (ccG7runsSets.cpp)
    void rebuildMeasList();
    void updateMeasButtons();
    // Orders the rows by a column, ascending and descending in turn.
    void sortMeasList(int column);
    // Orders the rows as the last sort did.
    void applySetsOrder();
    bool m_setsSorted = false;
    // A run of the window (this one or another) reads files: no read starts
    // beside it.
    bool windowReadsFiles() const;
    void startLoading(const std::shared_ptr<PendingFiles>& files);
    // Takes the next group of sets read, in order; once the read has ended
    // and every set is taken, hands them to the run (finishLoading).
    void takeReadSets();
    // Asks in turn which part of the combined data set `set` to take, the
    // files after it waiting; the set is taken from the answer, and the
    // read goes on.
    void askCombinedTargetChoice(const std::shared_ptr<PendingFiles>& files, std::shared_ptr<QVcolorList> set,
                                 const QString& name, const cSinglaneExtraction& asked);
    void finishLoading(PendingFiles& files);
    // The progress window's Cancel: the read and the sets taken so far are
    // given up; the run does not change.
    void cancelLoading();
    // Ends the read under way: stops it after the file in hand and waits for
    // its thread (within stopReadingWithinMs), so that nothing of it reaches
    // a pane that goes.
    void stopReading();
    std::unique_ptr<QThread> m_reader;
    std::shared_ptr<PendingFiles> m_reading;
    QPointer<QWidget> m_readingProgress;
    QPointer<QTimer> m_readTicker;
    QTimer* m_takeTimer = nullptr;
    bool listEvent(QObject* watched, QEvent* event);

    // Graphs (ccG7runsGraphs.cpp)
    QRect expandedRect(const QWidget* graph) const;
    void graphExpanding(cQVGraphCanvas2* graph, bool expanded, QWidget* keep);

    // Tabs (ccG7runsTabs.cpp)
    void showPage(int page);
    // The lists and fields whose scroll position the user sets, by name.
    QList<std::pair<QString, QAbstractScrollArea*>> scrollAreas() const;
    // Scroll positions handed over before the lists were laid out: set once
    // the pane is shown.
    void applyPendingScrolls();
    QHash<QString, QPoint> m_pendingScrolls;

    // Control-point table: the rules a grown graph's return must not undo.
    void reapplyModeRules();
    // The point of the selected row of the table (none: no row, or a row
    // being added), and selecting the row of a point again.
    std::optional<double> selectedOutputPoint() const;
    void selectOutputPoint(std::optional<double> point, int column);
    // Control-point table (ccG7runsPoints.cpp): removes the point of the
    // current row; the end of an edit, however the editor closed.
    void removeSelectedOutputPoint();
    // Tab and Shift+Tab (`hint`) go on from the cell of the row that holds
    // the edited point once the table is built again.
    void outputPointEditEnded(QWidget* editor,
                              QAbstractItemDelegate::EndEditHint hint = QAbstractItemDelegate::NoHint);
    bool m_pointEditEnding = false;
    // The row whose entry the list has just committed (-1: none), taken
    // before Tab moves the list on to the next cell.
    int m_committedRow = -1;
    // The table's rows as the user saw them when an edit ended (their spans
    // in the viewport and their points, the edited row's being the point it
    // holds now), until the table is drawn again: a press made on them (the
    // click that ended the edit, or one made before the redraw) is taken for
    // the point the user saw under the pointer, wherever its row now stands.
    struct RowsSeen
    {
        std::vector<std::pair<int, int>> spans; // top, height
        std::vector<std::optional<double>> points;
    };
    std::optional<RowsSeen> m_rowsSeen;
    bool m_pressTakenForSeenRow = false; // its release goes with it
    // A press so taken, where and when it was made: the rest of a double
    // click begun with it (a second press near it in place and time, and
    // the double click the system makes of the two) goes to the same
    // point, however the table has been drawn since, and the double click
    // opens that point's cell as one on the row itself does.
    struct SeenClick
    {
        double point = 0.0;
        int column = 0;
        QPoint at;
        quint64 time = 0;
        Qt::MouseButton button = Qt::NoButton;
    };
    std::optional<SeenClick> m_seenClick;
    // The output list's viewport: true when the event was taken.
    bool outputListViewportEvent(QEvent* event);

    // Options (ccG7runsOptions.cpp): one change of the run's options, made
    // at once or, when the developer is asked for a training file first,
    // from the answer (to the options the run has then). A change the run
    // refuses shows the run again in the controls.
    void changeRunOptions(std::function<void(cRunOptions&)> change);
    // Runs `start`, a recalculation of the run that the user asked for, with
    // the developer aids of the modifier keys held as it starts: at once, or,
    // when Shift asks for a training file and `regressionSolves` (the
    // recalculation will solve by the regression), from the open dialog's
    // answer, in turn with the program's boxes; never once the pane or its
    // run has gone.
    void startUserRecalc(bool regressionSolves, std::function<void()> start);
    void recalcWithAids(const RegressionAidOptions& aids, const std::function<void()>& start);

public:
    // Shows or hides a control of a page: on a page not shown, the control
    // takes that state when its page is shown next.
    void setShown(QWidget* control, bool shown);
    // Whether the control is shown, or will be with its page.
    bool isShown(const QWidget* control) const;

private:
    EdgeLayout* m_layout = nullptr;
    // The press-matching controls' page in the pane's coordinates, and the
    // area that scrolls it.
    static constexpr QRect kMarovelPage{719, 90, 233, 218};
    QScrollArea* m_marovelArea = nullptr;
    QHash<QString, QPointer<QObject>> m_controls;
    QList<QPointer<QObject>> m_controlOrder;
    QHash<QWidget*, EdgeLayout*> m_containerLayouts;
    QHash<QWidget*, QRect> m_paneRects;
    QHash<QWidget*, unsigned> m_paneLocks;
    QTimer* m_resizeTimer = nullptr;
    std::unique_ptr<ChartTabBinding> m_outputStrip;
    // Pictures answered by processReportFields outside a printed report: they
    // stay while the pane lives, so the URLs it hands out keep working.
    std::unique_ptr<ReportPictureFolder> m_reportPictures;
    // The report graphs: the pane's canvases, and the run's own drawing for
    // a canvas that is gone.
    std::unique_ptr<RunReportGraphs> m_reportFallback;
    std::unique_ptr<CanvasReportGraphs> m_reportGraphs;
    bool m_opened = false;
    bool m_showSecretSauce = false;
    bool m_redrawPending = false;
    bool m_setsPending = false;
    bool m_keepRows = false;
    bool m_loading = false;
    bool m_analyzeStale = false;
    int m_redraws = 0;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    int m_shownPage = 0;
};
