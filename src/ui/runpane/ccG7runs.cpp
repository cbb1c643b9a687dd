// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's construction, control registry, lifecycle and the link to
// its run's change notices.
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"

#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/graphs/ChartTabBinding.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/reports/CanvasReportGraphs.h"
#include "ui/reports/ReportPictureFolder.h"
#include "ui/reports/RunReportGraphs.h"
#include "ui/session/wTonvale2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

const char* const kPageProperty = "page";

} // namespace

// --- construction ---------------------------------------------------------------------------

namespace {
ccG7runs::FileChooser& fileChooser()
{
    static ccG7runs::FileChooser chooser;
    return chooser;
}
} // namespace

void ccG7runs::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

ccG7runs::FileChooser ccG7runs::currentFileChooser()
{
    return fileChooser();
}

ccG7runs::ccG7runs(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent)
    : QWidget(parent), mySessionDoc(run)
{
    setObjectName(QStringLiteral("ccG7runs"));
    Layout();
    CreateControls();
    connectControls();
    showPage(PageMeasurements);
    // The run is known before the controls open, as the window attaches it
    // before it embeds the pane.
    openControls();
    connectRun();
}

ccG7runs::~ccG7runs()
{
    // Nothing may answer the run's notices while the controls go.
    if (mySessionDoc)
        disconnect(mySessionDoc.get(), nullptr, this, nullptr);
    stopReading();
}

std::shared_ptr<RunPaneView> ccG7runs::make(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent)
{
    return std::make_shared<ccG7runs>(run, parent);
}

void ccG7runs::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
}

void ccG7runs::registerControl(QObject* control, const QString& name, int page)
{
    control->setObjectName(name);
    m_controls.insert(name, control);
    m_controlOrder.append(control);
    if (page >= 0)
        control->setProperty(kPageProperty, page);
}

QObject* ccG7runs::control(const QString& name) const
{
    return m_controls.value(name).data();
}

template <typename T> T* ccG7runs::controlAs(const char* name) const
{
    return qobject_cast<T*>(control(QLatin1String(name)));
}

int ccG7runs::pageOf(const QWidget* control)
{
    if (!control)
        return -1;
    const QVariant v = control->property(kPageProperty);
    return v.isValid() ? v.toInt() : -1;
}

void ccG7runs::place(QWidget* control, const QRect& paneRect, unsigned locks)
{
    QWidget* container = control->parentWidget();
    m_paneRects.insert(control, paneRect);
    m_paneLocks.insert(control, locks);
    if (container == this || !container) {
        m_layout->add(control, paneRect, EdgeLayout::Locks(locks));
        return;
    }
    // A control in a group box or canvas: placed in the container's own
    // coordinates; it moves with its container.
    const QRect containerRect = m_paneRects.value(container);
    EdgeLayout*& layout = m_containerLayouts[container];
    if (!layout)
        layout = new EdgeLayout(container, containerRect.size());
    layout->add(control, paneRect.translated(-containerRect.topLeft()), EdgeLayout::Locks(locks));
}

void ccG7runs::relock(QWidget* control, unsigned locks)
{
    const QRect r = m_layout->addAsPlaced(control, EdgeLayout::Locks(locks));
    m_paneRects.insert(control, r);
    m_paneLocks.insert(control, locks);
}

QRect ccG7runs::designRect(const QWidget* control) const
{
    return m_paneRects.value(const_cast<QWidget*>(control));
}

// --- the control accessors ------------------------------------------------------------------

#define TONVALE_ACCESSOR(Type, name)                                                                         \
    Type* ccG7runs::name() const                                                                             \
    {                                                                                                        \
        return controlAs<Type>(#name);                                                                       \
    }

TONVALE_ACCESSOR(QTabWidget, TabPanel1)
TONVALE_ACCESSOR(QVlistBox, ListBoxOutput)
TONVALE_ACCESSOR(QLabel, textControlPtsTitle)
TONVALE_ACCESSOR(QComboBox, PopupOutputCurves)
TONVALE_ACCESSOR(QLabel, StaticText5)
TONVALE_ACCESSOR(cCurveColorPatch, IdealCurveColor)
TONVALE_ACCESSOR(QLabel, StaticText6)
TONVALE_ACCESSOR(cCurveColorPatch, averagedCurveColor)
TONVALE_ACCESSOR(QLabel, StaticText7)
TONVALE_ACCESSOR(cCurveColorPatch, selectedCurveColor)
TONVALE_ACCESSOR(QLabel, textKNPDCtitle)
TONVALE_ACCESSOR(QLabel, StaticText13)
TONVALE_ACCESSOR(QLabel, textCMYgrayBalTitleGM)
TONVALE_ACCESSOR(QLabel, textTVITitleGM)
TONVALE_ACCESSOR(UtilityButton, buttonOutputPointPlus)
TONVALE_ACCESSOR(UtilityButton, buttonOutputPointMinus)
TONVALE_ACCESSOR(QCheckBox, CheckBoxListAsDelta)
TONVALE_ACCESSOR(QLabel, StaticText72)
TONVALE_ACCESSOR(QPlainTextEdit, EditField1)
TONVALE_ACCESSOR(QLabel, StaticText11)
TONVALE_ACCESSOR(cCurveCanvas, canvasCurveCMY)
TONVALE_ACCESSOR(cCurveCanvas, canvasCurveK)
TONVALE_ACCESSOR(cGraybalCanvas, canvasGrayBalanceGM)
TONVALE_ACCESSOR(cTVIcurveCanvas, canvasTVIGM)
TONVALE_ACCESSOR(cOutputCurveCanvas, canvasOutputCurves)
TONVALE_ACCESSOR(ccCurveCompTool, ccAnalyzeColorTool)
TONVALE_ACCESSOR(QGroupBox, GroupBox_Export)
TONVALE_ACCESSOR(QRadioButton, RadioExportFile)
TONVALE_ACCESSOR(QRadioButton, RadioExportLink)
TONVALE_ACCESSOR(QComboBox, PopupExportFormat)
TONVALE_ACCESSOR(QRadioButton, RadioExportPScurve)
TONVALE_ACCESSOR(QPushButton, buttonExport)
TONVALE_ACCESSOR(QLabel, textWantedMeasured)
TONVALE_ACCESSOR(CustomTabPanelTabs, tabPanelOutput)
TONVALE_ACCESSOR(QPushButton, buttonPressReport)
TONVALE_ACCESSOR(ccMarovel, ccMarovel1)
TONVALE_ACCESSOR(QWidget, marovelControls)
TONVALE_ACCESSOR(QVpopupMenu, PopupMarovelMethod)
TONVALE_ACCESSOR(QPushButton, PushButtonCalcMVmatch)
TONVALE_ACCESSOR(ccGrayControls, ccGrayControls1)
TONVALE_ACCESSOR(QLabel, textCalcCurves)
TONVALE_ACCESSOR(ProgressWheel, ProgressWheel1)
TONVALE_ACCESSOR(QTimer, outputListRefresher)
TONVALE_ACCESSOR(QVlistBox, listMeasurements)
TONVALE_ACCESSOR(UtilityButton, buttonMeasMinus)
TONVALE_ACCESSOR(UtilityButton, buttonMeasPlus)
TONVALE_ACCESSOR(QVpopupMenu, popupBasedOn)
TONVALE_ACCESSOR(QLabel, StaticText79)
TONVALE_ACCESSOR(QLabel, textMeasSelect)
TONVALE_ACCESSOR(QCheckBox, checkboxOutputAbsolute)
TONVALE_ACCESSOR(QCheckBox, CheckBoxSkipBadSlices)
TONVALE_ACCESSOR(QLabel, textRunName)
TONVALE_ACCESSOR(QGroupBox, groupBoxSecretSauce)
TONVALE_ACCESSOR(QPushButton, buttonSliceView)
TONVALE_ACCESSOR(QCheckBox, CheckBoxSyntheticSlices)
TONVALE_ACCESSOR(QCheckBox, CheckBoxSaveRawSlices)
TONVALE_ACCESSOR(QComboBox, PopupMenu1)
TONVALE_ACCESSOR(QLabel, textMeasSelect1)
TONVALE_ACCESSOR(QCheckBox, CheckBoxKusesCMY)
TONVALE_ACCESSOR(QPushButton, buttonPrintRunReport)
TONVALE_ACCESSOR(QLabel, textMarovelInput)
TONVALE_ACCESSOR(QToolButton, buttonEditMVinput)
TONVALE_ACCESSOR(QCheckBox, CheckBoxSliceinterp)
TONVALE_ACCESSOR(QPushButton, PushButtonGrayOptions)
TONVALE_ACCESSOR(QGroupBox, GroupBoxGrayAims)
TONVALE_ACCESSOR(QRadioButton, radioAimsAsDensity)
TONVALE_ACCESSOR(QRadioButton, radioAimsAsL)
TONVALE_ACCESSOR(QLabel, StaticText1)
TONVALE_ACCESSOR(QLabel, StaticText19)
TONVALE_ACCESSOR(QVlistBox, ListBox50aimsPX)
TONVALE_ACCESSOR(QLabel, StaticText18)
TONVALE_ACCESSOR(QLabel, StaticText70)
TONVALE_ACCESSOR(QLabel, StaticText69)
TONVALE_ACCESSOR(QLabel, StaticText14)
TONVALE_ACCESSOR(QLabel, StaticText71)
TONVALE_ACCESSOR(QVlistBox, ListBox50aimsPI)
TONVALE_ACCESSOR(QCheckBox, CheckBox1)
TONVALE_ACCESSOR(ccOverLay, ccOverLay1)

#undef TONVALE_ACCESSOR

wTonvale2* ccG7runs::myCurveWindow() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<wTonvale2*>(w))
            return window;
    return nullptr;
}

// --- opening --------------------------------------------------------------------------------

void ccG7runs::openControls()
{
    // The controls' Open handlers in control order, then the pane's own.
    // Loading from the run must never write back into it: every control
    // that the handlers set reports nothing while they run.
    PopupOutputCurves_Open();
    IdealCurveColor_Open();
    averagedCurveColor_Open();
    selectedCurveColor_Open();
    CheckBoxListAsDelta_Open();
    EditField1_Open();
    canvasCurveCMY()->open();
    canvasCurveK()->open();
    canvasGrayBalanceGM()->open();
    canvasTVIGM()->open();
    tabPanelOutput_Open();
    canvasOutputCurves()->open();
    ccAnalyzeColorTool_Open();
    PopupExportFormat_Open();
    ccMarovel1_Open();
    PopupMarovelMethod_Open();
    ccGrayControls1_Open();
    listMeasurements_Open();
    popupBasedOn_Open();
    textMeasSelect_Open();
    PopupMenu1_Open();
    ListBox50aimsPX_Open();
    ListBox50aimsPI_Open();
    CheckBox1_Open();
    ccOverLay1_Open();
    Event_Open();
    m_opened = true;
}

void ccG7runs::Event_Open()
{
    centerSeparators();
    if (mySessionDoc)
        textRunName()->setText(mySessionDoc->name);
    // The window's menu bar serves the pane: nothing to take over here.
    // What the run already holds is shown at once.
    refreshMeasLists();
}

void ccG7runs::Event_Activate()
{
    populateBasedOnPopup();
}

bool ccG7runs::Event_KeyDown(int key)
{
    Q_UNUSED(key);
    return false;
}

void ccG7runs::Event_Resizing()
{
    centerSeparators();
}

void ccG7runs::Event_Resized()
{
    centerSeparators();
    canvasCurveK()->refreshCurves();
    canvasCurveCMY()->refreshCurves();
}

void ccG7runs::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    centerSeparators();
    // The lists lay their rows out as they are shown; the scroll positions
    // handed over meanwhile follow.
    if (!m_pendingScrolls.isEmpty())
        QTimer::singleShot(0, this, &ccG7runs::applyPendingScrolls);
}

void ccG7runs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The edge layout has placed the controls (its filter ran first); an
    // expanded graph keeps filling its tab, the others share the space.
    for (cQVGraphCanvas2* graph :
         {static_cast<cQVGraphCanvas2*>(canvasCurveCMY()), static_cast<cQVGraphCanvas2*>(canvasCurveK()),
          static_cast<cQVGraphCanvas2*>(canvasGrayBalanceGM()), static_cast<cQVGraphCanvas2*>(canvasTVIGM()),
          static_cast<cQVGraphCanvas2*>(canvasOutputCurves())})
        if (graph && graph->expanded)
            graph->setGeometry(expandedRect(graph));
    Event_Resizing();
    // The upper graphs redraw their curves once the size has settled.
    if (!m_resizeTimer) {
        m_resizeTimer = new QTimer(this);
        m_resizeTimer->setSingleShot(true);
        m_resizeTimer->setInterval(0);
        connect(m_resizeTimer, &QTimer::timeout, this, &ccG7runs::Event_Resized);
    }
    m_resizeTimer->start();
}

void ccG7runs::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        Event_Activate();
}

int ccG7runs::keyCodeOf(const QKeyEvent* event)
{
    // Arrows as the session window codes them (Shift negates); Backspace and
    // Delete are 8; any other key is its character.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return 8;
    if (const int arrow = wTonvale2::keyCode(event))
        return arrow;
    return event->text().isEmpty() ? 0 : event->text().at(0).unicode();
}

void ccG7runs::keyPressEvent(QKeyEvent* event)
{
    if (Event_KeyDown(keyCodeOf(event)))
        return;
    QWidget::keyPressEvent(event);
}

// --- the run's notices ------------------------------------------------------------------------

void ccG7runs::connectRun()
{
    if (!mySessionDoc)
        return;
    cSessionDocCurve* run = mySessionDoc.get();
    // Redrawn from the run's notices only, once per turn of the event loop
    // however many notices one operation raised.
    connect(run, &cSessionDocRoot::setsChanged, this, [this] { scheduleRedraw(true); });
    connect(run, &cSessionDocRoot::curvesChanged, this, [this] { scheduleRedraw(false); });
    connect(run, &cSessionDocRoot::optionsChanged, this, [this] { scheduleRedraw(false); });
    connect(run, &cSessionDocRoot::sourceChanged, this, [this] {
        // The comparison's tests follow the run it is based on: Run-to-Run
        // compares with it, and goes with it.
        if (auto* tool = ccAnalyzeColorTool())
            tool->setup(QString());
        followSource();
        scheduleRedraw(false);
    });
    followSource();
    connect(run, &cSessionDocRoot::nameChanged, this, [this] {
        if (mySessionDoc)
            setName(mySessionDoc->name);
    });
    if (const auto session = run->superDoc()) {
        connect(session.get(), &cSuperSessionDoc::methodChanged, this, [this] {
            if (auto* tool = ccAnalyzeColorTool())
                tool->setup(QString());
            scheduleRedraw(false);
        });
        connect(session.get(), &cSuperSessionDoc::targetChanged, this, [this] {
            if (auto* tool = ccAnalyzeColorTool())
                tool->followTarget();
        });
    }
}

void ccG7runs::followSource()
{
    disconnect(m_sourceSets);
    disconnect(m_sourceName);
    const std::shared_ptr<cSessionDocCurve> source = mySessionDoc ? mySessionDoc->mySourceCurveDoc : nullptr;
    if (!source)
        return;
    // The run compared with changed its sets: the comparison reports again
    // (its tests see the source's new aggregate), also while hidden, once
    // shown.
    m_sourceSets = connect(source.get(), &cSessionDocRoot::setsChanged, this, [this] { scheduleRedraw(false); });
    // Its name is the Run-to-Run test's reference row.
    m_sourceName = connect(source.get(), &cSessionDocRoot::nameChanged, this, [this] {
        if (auto* tool = ccAnalyzeColorTool())
            tool->followTarget();
    });
}

bool ccG7runs::hiddenByWindow() const
{
    return isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void ccG7runs::scheduleRedraw(bool sets)
{
    m_setsPending = m_setsPending || sets;
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // A hidden pane only notes the change: it redraws once when shown.
    if (hiddenByWindow())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!hiddenByWindow())
            flushPendingRedraw();
    });
}

bool ccG7runs::event(QEvent* event)
{
    // Shown again after the run changed: drawn before it is painted.
    if (event->type() == QEvent::ShowToParent && m_redrawPending)
        flushPendingRedraw();
    return QWidget::event(event);
}

void ccG7runs::flushPendingRedraw()
{
    if (!m_redrawPending)
        return;
    m_redrawPending = false;
    const bool sets = m_setsPending;
    m_setsPending = false;
    redrawFromRun(sets);
}

void ccG7runs::redrawFromRun(bool sets)
{
    busy(true);
    if (sets) {
        // The comparison tests read the run's sets: they recompute when next
        // shown.
        ccAnalyzeColorTool()->dirtyTests();
        if (m_keepRows)
            refreshMeasLists_colorize();
        else
            rebuildMeasList();
        showSelectedSetLabel();
    }
    refreshGraphs(false);
    refreshOutputList();
    updateExportButton();
    busy(false);
    ++m_redraws;
    emit redrawn();
}
