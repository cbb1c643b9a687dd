// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's controls as designed: made in their order with their
// places, edge locks, texts, fonts and initial states, and their events
// connected to the pane's handlers.
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"

#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/graphs/Backdrops.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/pressmatch/ccMarovel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Unsigned aliases of the layout's edge locks, so that each placement below can combine them with
// |, as in Top | Right; None locks no edge at all.
constexpr unsigned None = EdgeLayout::LockNone;
constexpr unsigned Left = EdgeLayout::LockLeft;
constexpr unsigned Top = EdgeLayout::LockTop;
constexpr unsigned Right = EdgeLayout::LockRight;
constexpr unsigned Bottom = EdgeLayout::LockBottom;
constexpr unsigned All = EdgeLayout::LockAll;

// The design's fonts are given in points of a 72-dpi screen; here they are
// pixel sizes, so the texts keep the proportions of their boxes.
constexpr int kSmallSystem = 11;
// The larger of the two text sizes, used for the notes heading, the Based On and engine pop-ups,
// the aim lists and the i button; kSmallSystem serves nearly every other control.
constexpr int kSystem = 13;

// Everything styleText applies to one control; the defaults are an 11-pixel, plain, black,
// left-aligned text, so most controls need only sized() with a size and perhaps bold.
struct TextStyle
{
    int size = kSmallSystem;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Starts from the control's own font, so the family stays as the style gives it; only the pixel
// size, weight and slant are replaced.
void styleText(QWidget* w, const TextStyle& s)
{
    QFont f = w->font();
    f.setPixelSize(s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    w->setFont(f);
    // Black is the default, so a control styled in black keeps the palette it inherits; only the
    // grey and near-black texts get a palette of their own.
    if (s.color != Qt::black) {
        QPalette p = w->palette();
        // Both roles are set because labels, check boxes and group titles draw with WindowText
        // while lists and edit fields draw their contents with Text.
        p.setColor(QPalette::WindowText, s.color);
        p.setColor(QPalette::Text, s.color);
        w->setPalette(p);
    }
    // qobject_cast yields null for anything but a QLabel, so the align field is ignored for check
    // boxes, lists, pop-ups and buttons.
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setAlignment(s.align);
}

// Builds a style with the given size and flags and the default colour and alignment; callers that
// need grey text or right alignment change the returned copy, as for the busy label.
TextStyle sized(int size, bool bold = false, bool italic = false)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.italic = italic;
    return s;
}

// Makes the pane's labels and check boxes: each is styled, then registered
// under its name (and page) and placed by the pane through `add`.
struct ControlMaker
{
    // Parent used for labels whose parent argument is left null.
    QWidget* pane;
    // Called after a control is built and styled; every maker in this file passes a closure that
    // calls registerControl and then place, in that order.
    std::function<void(QWidget*, const QString& name, int page, const QRect& r, unsigned locks)> add;

    // The parent falls back to the pane, and the label is returned so callers can add a tool tip,
    // hide it or make it translucent.
    QLabel* label(const QString& name, int page, const QRect& r, unsigned locks, const QString& text,
                  const TextStyle& style, QWidget* parent = nullptr) const
    {
        auto* l = new QLabel(text, parent ? parent : pane);
        styleText(l, style);
        add(l, name, page, r, locks);
        return l;
    }

    // Unlike label, the parent must be given and the page passed on is always -1, whatever group
    // the check box sits in; its ticked state is set before it is registered.
    QCheckBox* check(const QString& name, QWidget* parent, const QRect& r, unsigned locks,
                     const QString& text, int size, bool ticked) const
    {
        auto* c = new QCheckBox(text, parent);
        styleText(c, sized(size));
        c->setChecked(ticked);
        add(c, name, -1, r, locks);
        return c;
    }
};

// Near-black text for the busy label, the selected-value label and the engine caption; kAimText is
// the grey of the gray-aim headings and percentage figures.
const QColor kDarkText(0x05, 0x05, 0x05);
const QColor kAimText(0x70, 0x70, 0x70);

} // namespace

// m_layout is created here, and _CreateControls1 adds the press-matching scroll area to it
// directly, so this has to run before the controls are made.
void ccG7runs::Layout()
{
    // The pane as designed: 978 x 497, following its window on all four
    // edges, hidden until the window shows it, no background of its own.
    move(32, 32);
    // The same design size is handed to the EdgeLayout, the frame that every rectangle given to
    // place and m_layout->add in this file is measured in.
    resize(kDesignSize);
    setVisible(false);
    setEnabled(true);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString());
    m_layout = new EdgeLayout(this, kDesignSize);
}

// Controls 1 to 30.
void ccG7runs::_CreateControls0()
{
    // Each control made through this maker is registered under its name and page before it is
    // placed.
    const ControlMaker make{
        this, [this](QWidget* control, const QString& name, int page, const QRect& r, unsigned locks) {
            registerControl(control, name, page);
            place(control, r, locks);
        }};

    // 1
    auto* tabs = new QTabWidget(this);
    registerControl(tabs, QStringLiteral("TabPanel1"));
    for (const char* caption : {"Measurements", "Analyze", "Create Curves", "Run Notes"}) {
        auto* page = new QWidget(tabs);
        // The four pages stay empty: the pane's controls are its own children laid over the panel
        // and registered with a page, so the page widgets let mouse events pass through to them.
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        tabs->addTab(page, QString::fromLatin1(caption));
    }
    tabs->setToolTip(QStringLiteral("Press leftArrow and rightArrow to change tabs"));
    // Tabs keep their text width instead of filling the bar, which lets the style sheet below
    // centre them.
    tabs->tabBar()->setExpanding(false);
    tabs->tabBar()->setDrawBase(true);
    // The arrow keys go to the window, which hands them to the pane.
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    tabs->setCurrentIndex(0);
    // Locked on all four edges, like the pane itself, so the panel grows and shrinks with the
    // window.
    place(tabs, QRect(180, 11, 794, 481), All);

    // 2
    auto* output = new QVlistBox(this);
    registerControl(output, QStringLiteral("ListBoxOutput"), PageCreateCurves);
    // One entry column and one per ink, C, M, Y and K.
    output->setColumnCount(5);
    output->setHorizontalHeaderLabels({QStringLiteral("Entry"), QStringLiteral("C"), QStringLiteral("M"),
                                       QStringLiteral("Y"), QStringLiteral("K")});
    output->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    output->horizontalHeader()->setSectionsMovable(false);
    output->verticalHeader()->hide();
    output->verticalHeader()->setDefaultSectionSize(17);
    // Several rows can be selected at once; each change of selection reaches ListBoxOutput_Change.
    output->setSelectionMode(QAbstractItemView::ExtendedSelection);
    output->setSelectionBehavior(QAbstractItemView::SelectRows);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    output->setDragEnabled(false);
    output->setShowGrid(false);
    output->setShadeAlternateRows(false);
    // The chained assignment sets all three print colours to black.
    output->printBackColor = output->printLineColor = output->printTextColor = QColor(0, 0, 0);
    styleText(output, sized(kSmallSystem));
    // Columns 1 to 4, the ink values, are right aligned; column 0, the entry, keeps the default
    // alignment.
    for (int c = 1; c < 5; ++c)
        output->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Locked to the top, right and bottom edges, but not the left.
    place(output, QRect(727, 71, 232, 265), Top | Right | Bottom);

    // 3
    {
        TextStyle s = sized(12, true);
        // Right alignment makes the caption end at the right edge of its 113-pixel box, next to
        // the table below it.
        s.align = Qt::AlignRight | Qt::AlignVCenter;
        make.label(QStringLiteral("textControlPtsTitle"), PageCreateCurves, QRect(709, 50, 113, 20),
                   Top | Right, QStringLiteral("Control Points:"), s);
    }

    // 4
    auto* pointSets = new QComboBox(this);
    registerControl(pointSets, QStringLiteral("PopupOutputCurves"), PageCreateCurves);
    // The designed text doubles the ampersand for a toolkit that reads "&" as a
    // mnemonic; a Qt pop-up item shows its text as it stands, so one is kept.
    pointSets->addItems({QStringLiteral("highlight & shadow weighted (P2P)"), QStringLiteral("1%"),
                         QStringLiteral("5%"), QStringLiteral("10%"), QStringLiteral("25%"),
                         QStringLiteral("50%"), QStringLiteral("custom")});
    // The items are indexed from 0, the weighted P2P set, so index 3 is "10%", the starting
    // choice.
    pointSets->setCurrentIndex(3);
    styleText(pointSets, sized(kSmallSystem));
    place(pointSets, QRect(784, 337, 174, 18), Right | Bottom);

    // 5 to 10: the curve colour swatches and their labels
    make.label(QStringLiteral("StaticText5"), PageMeasurements, QRect(736, 42, 57, 20), Top | Right,
               QStringLiteral("G7 Ideal"), sized(kSmallSystem));
    // Each swatch starts white with the given patch name; its _Open handler in the graphs file
    // hands it the run and opens it.
    auto swatch = [this](const QString& name, const QString& patch, const QRect& r) {
        auto* s = new cCurveColorPatch(this);
        registerControl(s, name, PageMeasurements);
        s->patchName = patch;
        s->myColor = Qt::white;
        s->setToolTip(QStringLiteral("click to change color"));
        s->setFocusPolicy(Qt::NoFocus);
        place(s, r, Top | Right);
        return s;
    };
    // Each 26 x 7 swatch sits just left of its caption: the ideal one spans x 706 to 732, its "G7
    // Ideal" label starts at 736.
    swatch(QStringLiteral("IdealCurveColor"), QStringLiteral("Ideal Curve"), QRect(706, 49, 26, 7));
    make.label(QStringLiteral("StaticText6"), PageMeasurements, QRect(820, 42, 53, 20), Top | Right,
               QStringLiteral("Averaged"), sized(kSmallSystem));
    swatch(QStringLiteral("averagedCurveColor"), QStringLiteral("Averaged Curve"), QRect(790, 49, 26, 7));
    make.label(QStringLiteral("StaticText7"), PageMeasurements, QRect(907, 41, 48, 20), Top | Right,
               QStringLiteral("Selected"), sized(kSmallSystem));
    swatch(QStringLiteral("selectedCurveColor"), QStringLiteral("Selected Curve"), QRect(877, 49, 26, 7));

    // 11
    make.label(QStringLiteral("textKNPDCtitle"), PageMeasurements, QRect(565, 59, 267, 20), None,
               QStringLiteral("K Neutral Print Density Curve (NPDC)"), sized(12, true))
        ->setToolTip(QStringLiteral("K Neutral Print Density Curve"));
    // 12
    make.label(QStringLiteral("StaticText13"), PageCreateCurves, QRect(204, 51, 190, 20), None,
               QStringLiteral("Output Curves"), sized(12, true));
    // 13, 14
    make.label(QStringLiteral("textCMYgrayBalTitleGM"), PageMeasurements, QRect(240, 348, 196, 20),
               Left | Bottom, QStringLiteral("CMY Gray Balance"), sized(12, true));
    make.label(QStringLiteral("textTVITitleGM"), PageMeasurements, QRect(710, 348, 200, 20), Right | Bottom,
               QStringLiteral("TVI (Dot Gain) from CIEXYZ"), sized(12, true));

    // 15, 16
    auto* pointPlus = new UtilityButton(UtilityButton::Add, this);
    registerControl(pointPlus, QStringLiteral("buttonOutputPointPlus"), PageCreateCurves);
    place(pointPlus, QRect(728, 335, 24, 22), Right | Bottom);
    auto* pointMinus = new UtilityButton(UtilityButton::Remove, this);
    registerControl(pointMinus, QStringLiteral("buttonOutputPointMinus"), PageCreateCurves);
    // Removing a point starts disabled; adding one does not.
    pointMinus->setEnabled(false);
    place(pointMinus, QRect(752, 335, 24, 22), Right | Bottom);

    // 17
    auto* delta = new QCheckBox(QStringLiteral("Delta"), this);
    registerControl(delta, QStringLiteral("CheckBoxListAsDelta"), PageCreateCurves);
    styleText(delta, sized(kSmallSystem));
    place(delta, QRect(909, 369, 64, 20), Right | Bottom);

    // 18, 19: the run notes
    make.label(QStringLiteral("StaticText72"), PageRunNotes, QRect(209, 63, 537, 20), None,
               QStringLiteral("Notes:"), sized(kSystem));
    auto* notes = new QPlainTextEdit(this);
    registerControl(notes, QStringLiteral("EditField1"), PageRunNotes);
    // Tab moves the focus on instead of typing a tab character into the notes.
    notes->setTabChangesFocus(true);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines wrap at the field's width, which is why the horizontal scroll bar can stay off.
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    {
        // The notes are always black on white, whatever the palette the pane inherits.
        QPalette p = notes->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        notes->setPalette(p);
    }
    styleText(notes, sized(kSmallSystem));
    place(notes, QRect(209, 95, 744, 372), All);

    // 20
    make.label(QStringLiteral("StaticText11"), PageMeasurements, QRect(200, 59, 314, 20), None,
               QStringLiteral("CMY Neutral Print Density Curve (NPDC)"), sized(12, true))
        ->setToolTip(QStringLiteral("CMY Neutral Print Density Curve"));

    // 21 to 25: the graphs
    auto graph = [this](cQVGraphCanvas2* g, const QString& name, int page, const QRect& r, unsigned locks,
                        const QImage& backdrop) {
        // Shared set-up for the five graph canvases: registered on their page, no axis at the
        // origin, no legend, no zoom-out on hover, not expanded, keyboard focus off.
        registerControl(g, name, page);
        g->axisAtOriginX = false;
        g->axisAtOriginY = false;
        g->hoverToolZoomOut = false;
        g->expanded = false;
        g->flatCurveLine = false;
        g->legend = false;
        // The chained assignment sets all four axis bounds to ChartCanvasModel::kAutomatic.
        g->graphMinX = g->graphMaxX = g->graphMinY = g->graphMaxY = ChartCanvasModel::kAutomatic;
        g->resFactor = 1.0;
        g->setBackdrop(backdrop);
        g->setFocusPolicy(Qt::NoFocus);
        place(g, r, locks);
        // The canvas is returned so a caller can change a default after the shared set-up.
        return g;
    };
    graph(new cCurveCanvas(this), QStringLiteral("canvasCurveCMY"), PageMeasurements,
          QRect(200, 77, 388, 220), Left | Top | Right, backdrops::density());
    graph(new cCurveCanvas(this), QStringLiteral("canvasCurveK"), PageMeasurements, QRect(565, 77, 388, 220),
          Left | Top | Right, backdrops::density());
    // The gray-balance graph alone turns axisAtOriginY back on after the shared defaults and has
    // its own backdrop.
    graph(new cGraybalCanvas(this), QStringLiteral("canvasGrayBalanceGM"), PageMeasurements,
          QRect(240, 370, 230, 90), Left | Bottom, backdrops::grayBalance())
        ->axisAtOriginY = true;
    graph(new cTVIcurveCanvas(this), QStringLiteral("canvasTVIGM"), PageMeasurements,
          QRect(710, 370, 230, 90), Right | Bottom, backdrops::density());
    // canvasOutputCurves_Open later shifts this graph below its channel strip and relocks it; the
    // rectangle here is where it starts.
    auto* outputGraph = graph(new cOutputCurveCanvas(this), QStringLiteral("canvasOutputCurves"),
                              PageCreateCurves, QRect(203, 71, 510, 259), All, backdrops::density());
    // Unlike the measurement graphs, the output graph takes the keyboard.
    outputGraph->setFocusPolicy(Qt::StrongFocus);

    // 26
    auto* analyze = new ccCurveCompTool(this);
    registerControl(analyze, QStringLiteral("ccAnalyzeColorTool"), PageAnalyze);
    place(analyze, QRect(192, 46, 770, 442), All);

    // 27 to 30: the export group
    auto* exportGroup = new QGroupBox(QStringLiteral("Export"), this);
    // Only the group carries the Create Curves page; its radios, format pop-up and Export button
    // are children of the group and are registered without a page.
    registerControl(exportGroup, QStringLiteral("GroupBox_Export"), PageCreateCurves);
    styleText(exportGroup, sized(kSmallSystem, true));
    place(exportGroup, QRect(725, 394, 242, 95), Right | Bottom);
    auto* radioFile = new QRadioButton(QStringLiteral("Text File:"), exportGroup);
    registerControl(radioFile, QStringLiteral("RadioExportFile"));
    styleText(radioFile, sized(kSmallSystem));
    // The text-file radio starts checked, so the format pop-up starts enabled, the state
    // RadioExportFile_Action would give it.
    radioFile->setChecked(true);
    place(radioFile, QRect(729, 416, 72, 20), None);
    auto* radioLink = new QRadioButton(QStringLiteral("Device Link Profile"), exportGroup);
    registerControl(radioLink, QStringLiteral("RadioExportLink"));
    styleText(radioLink, sized(kSmallSystem));
    place(radioLink, QRect(729, 460, 152, 20), None);
    auto* format = new QComboBox(exportGroup);
    registerControl(format, QStringLiteral("PopupExportFormat"));
    // Indices matter here: 0 is "<select format>", 1 CGATS, 2 TED, 3 the single-channel set, 4 the
    // separator, 5 the AGFA RIP and 6 the XML form; exportOutputCurves and updateExportButton pass
    // the current index through RunCurveExport::formatForPopupIndex.
    format->addItems({QStringLiteral("<select format>"), QStringLiteral("CGATS"), QStringLiteral("TED"),
                      QStringLiteral("Single channel file set")});
    format->insertSeparator(4);
    format->addItems({QStringLiteral("AGFA apogee RIP"), QStringLiteral("Konica Minolta XML")});
    // The pop-up starts on the "<select format>" item; with the file radio checked, the Export
    // button is enabled only if formatForPopupIndex gives a form for the current index.
    format->setCurrentIndex(0);
    styleText(format, sized(kSmallSystem));
    place(format, QRect(805, 415, 154, 18), None);
}

// Controls 31 to 58.
void ccG7runs::_CreateControls1()
{
    const ControlMaker make{
        this, [this](QWidget* control, const QString& name, int page, const QRect& r, unsigned locks) {
            registerControl(control, name, page);
            place(control, r, locks);
        }};
    // The export group made in _CreateControls0 is fetched by its accessor, so that method has to
    // run before this one.
    QGroupBox* exportGroup = GroupBox_Export();

    // 31, 32
    auto* radioPS = new QRadioButton(QStringLiteral("Photoshop Curve (.acv file)"), exportGroup);
    registerControl(radioPS, QStringLiteral("RadioExportPScurve"));
    styleText(radioPS, sized(kSmallSystem));
    place(radioPS, QRect(729, 438, 178, 20), None);
    // The three radios are grouped only here, once the Photoshop one exists; a QButtonGroup is
    // exclusive by default, so exactly one kind stays checked.
    auto* exportKinds = new QButtonGroup(this);
    exportKinds->addButton(RadioExportFile());
    exportKinds->addButton(RadioExportPScurve());
    exportKinds->addButton(RadioExportLink());
    auto* exportButton = new QPushButton(QStringLiteral("Export..."), exportGroup);
    registerControl(exportButton, QStringLiteral("buttonExport"));
    styleText(exportButton, sized(kSmallSystem));
    // Export stays disabled until updateExportButton finds an averaged list, no press-matching
    // output and a chosen kind.
    exportButton->setEnabled(false);
    place(exportButton, QRect(879, 460, 80, 20), None);

    // 33
    make.label(QStringLiteral("textWantedMeasured"), PageCreateCurves, QRect(826, 50, 135, 20), Top | Right,
               QStringLiteral("\"wanted\" values"), sized(12, true));

    // 34
    auto* channels = new CustomTabPanelTabs(this);
    // The channel tabs themselves are appended in tabPanelOutput_Open (All, Cyan, Magenta, Yellow,
    // Black); the tab index becomes the output graph's mode.
    registerControl(channels, QStringLiteral("tabPanelOutput"), PageCreateCurves);
    channels->setDrawSeparator(false);
    channels->setFacing(0);
    channels->setToolTip(QStringLiteral("Press shift-leftArrow and shift-rightArrow to change tabs"));
    place(channels, QRect(321, 47, 44, 20), None);

    // 35
    auto* pressReport = new QPushButton(QStringLiteral("Printing Guide"), this);
    registerControl(pressReport, QStringLiteral("buttonPressReport"), PageCreateCurves);
    styleText(pressReport, sized(kSmallSystem));
    // Like the run report button, enabled by updateExportButton once the run has an averaged list.
    pressReport->setEnabled(false);
    place(pressReport, QRect(727, 370, 111, 18), Right | Bottom);

    // 36 to 39: press matching, in the place of the control-point table.
    // The editor and its method controls stand on a page of their own that
    // scrolls where the pane is too short for them: they reach 218 down
    // from the table's top, the pane at its smallest leaves 116 there above
    // the control-point pop-up. The page shows exactly while they do.
    auto* marovelArea = new QScrollArea(this);
    // The area is named rather than registered; the pane reaches it through m_marovelArea.
    marovelArea->setObjectName(QStringLiteral("marovelArea"));
    marovelArea->setFrameShape(QFrame::NoFrame);
    marovelArea->setFocusPolicy(Qt::NoFocus);
    marovelArea->setWidgetResizable(true);
    marovelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget hands it to the scroll area, which then owns it.
    auto* marovelPage = new QWidget;
    marovelPage->setObjectName(QStringLiteral("marovelPage"));
    // With a resizable widget the page fills the viewport but never shrinks below this size, so a
    // viewport shorter than the page gets the vertical scroll bar.
    marovelPage->setMinimumSize(kMarovelPage.size());
    marovelArea->setWidget(marovelPage);
    // Neither the viewport nor the page paints a background, so the pane shows through behind the
    // editor.
    marovelArea->viewport()->setAutoFillBackground(false);
    marovelPage->setAutoFillBackground(false);
    marovelArea->setVisible(false);
    m_marovelArea = marovelArea;
    m_paneRects.insert(marovelPage, kMarovelPage);
    // As wide as the page and its scroll bar; down to the control-point
    // pop-up (locked to the bottom, 337).
    const int bar = marovelArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, marovelArea);
    // Added to m_layout directly instead of through place, with its height of 243 and locks
    // written out in full.
    m_layout->add(marovelArea,
                  QRect(kMarovelPage.left(), kMarovelPage.top(), kMarovelPage.width() + bar, 243),
                  EdgeLayout::LockTop | EdgeLayout::LockRight | EdgeLayout::LockBottom);
    auto* marovel = new ccMarovel(marovelPage);
    registerControl(marovel, QStringLiteral("ccMarovel1"), PageCreateCurves);
    marovel->setVisible(false);
    // The pane's eventFilter also receives the editor's events.
    marovel->installEventFilter(this);
    auto* marovelHolder = new QWidget(marovelPage);
    registerControl(marovelHolder, QStringLiteral("marovelControls"), PageCreateCurves);
    marovelHolder->setVisible(false);
    // Called only after both the editor and its holder are registered; the method controls are
    // made afterwards inside the holder.
    placeMarovel(true);
    auto* method = new QVpopupMenu(marovelHolder);
    registerControl(method, QStringLiteral("PopupMarovelMethod"));
    method->addItems({QStringLiteral("Outlier Weighting"), QStringLiteral("Equal Weighting")});
    // Outlier Weighting, the first item, is chosen at start.
    method->setListIndex(0, false);
    styleText(method, sized(kSmallSystem));
    place(method, QRect(787, 248, 141, 18), Top);
    auto* recalcMatch = new QPushButton(QStringLiteral("*Recalc MV Match"), marovelHolder);
    registerControl(recalcMatch, QStringLiteral("PushButtonCalcMVmatch"));
    styleText(recalcMatch, sized(kSmallSystem));
    place(recalcMatch, QRect(784, 277, 135, 20), Top);

    // 40
    auto* grayControls = new ccGrayControls(this);
    registerControl(grayControls, QStringLiteral("ccGrayControls1"), PageCreateCurves);
    place(grayControls, QRect(204, 359, 509, 126), Left | Right | Bottom);

    // 41, 42: the busy label and wheel
    {
        TextStyle s = sized(kSmallSystem, false, true);
        s.color = kDarkText;
        s.align = Qt::AlignRight | Qt::AlignVCenter;
        // Registered with page -1; the trailing spaces keep the text clear of the wheel, which
        // sits at x 942 to 958 at the right end of the label's 745 to 958 span.
        auto* calc = make.label(QStringLiteral("textCalcCurves"), -1, QRect(745, 6, 213, 20), Top | Right,
                                QStringLiteral("calculating curves       "), s);
        calc->setVisible(false);
        // The wheel is a child of the label, so while the label is hidden the wheel is not shown
        // either.
        auto* wheel = new ProgressWheel(calc);
        registerControl(wheel, QStringLiteral("ProgressWheel1"));
        wheel->setVisible(false);
        place(wheel, QRect(942, 8, 16, 16), None);
    }

    // 43
    auto* refresher = new QTimer(this);
    registerControl(refresher, QStringLiteral("outputListRefresher"));
    // A single-shot timer: started again while running, QTimer restarts it, so a burst of starts
    // within 50 ms ends in one call to outputListRefresher_Action.
    refresher->setInterval(50);
    refresher->setSingleShot(true);

    // 44 to 46: the measurement list and its buttons
    auto* sets = new QVlistBox(this);
    registerControl(sets, QStringLiteral("listMeasurements"));
    sets->setColumnCount(2);
    // Column 0 is a fixed 20-pixel column with a blank heading; column 1 holds the names and takes
    // the rest of the width.
    sets->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Measurements")});
    sets->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    sets->horizontalHeader()->resizeSection(0, 20);
    sets->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    sets->horizontalHeader()->setSectionsMovable(false);
    sets->horizontalHeader()->setMinimumSectionSize(20);
    sets->verticalHeader()->hide();
    sets->verticalHeader()->setDefaultSectionSize(18);
    // One measurement set is selected at a time; changes go to listMeasurements_Change.
    sets->setSelectionMode(QAbstractItemView::SingleSelection);
    sets->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are not edited in place; changes to column 0 still arrive through itemChanged, which
    // connectControls passes on.
    sets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sets->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sets->setDragEnabled(false);
    sets->setShowGrid(false);
    // Sheets of one job share the start of their names: keep both ends.
    sets->setTextElideMode(Qt::ElideMiddle);
    sets->setShadeAlternateRows(false);
    sets->printBackColor = sets->printLineColor = sets->printTextColor = QColor(0, 0, 0);
    styleText(sets, sized(kSmallSystem));
    // Locked to the left, top and bottom edges, so the list grows with the pane's height.
    place(sets, QRect(7, 97, 160, 257), Left | Top | Bottom);
    auto* setMinus = new UtilityButton(UtilityButton::Remove, this);
    registerControl(setMinus, QStringLiteral("buttonMeasMinus"));
    setMinus->setEnabled(false);
    place(setMinus, QRect(30, 353, 24, 22), Left | Bottom);
    auto* setPlus = new UtilityButton(UtilityButton::Add, this);
    registerControl(setPlus, QStringLiteral("buttonMeasPlus"));
    place(setPlus, QRect(7, 353, 24, 22), Left | Bottom);

    // 47, 48
    auto* basedOn = new QVpopupMenu(this);
    registerControl(basedOn, QStringLiteral("popupBasedOn"));
    // "n/a" is the only entry at start and is selected.
    basedOn->addItem(QStringLiteral("n/a"));
    basedOn->setListIndex(0, false);
    styleText(basedOn, sized(kSystem));
    place(basedOn, QRect(7, 51, 160, 20), None);
    make.label(QStringLiteral("StaticText79"), -1, QRect(7, 33, 160, 20), Left, QStringLiteral("Based On:"),
               sized(12));

    // 49
    {
        TextStyle s = sized(kSmallSystem);
        s.color = kDarkText;
        make.label(QStringLiteral("textMeasSelect"), -1, QRect(7, 380, 180, 20), Left | Bottom,
                   QStringLiteral("selected value"), s);
    }

    // 50, 51: hidden options below the pane's bottom edge
    auto* absolute = make.check(QStringLiteral("checkboxOutputAbsolute"), this, QRect(20, 536, 127, 20),
                                Bottom, QStringLiteral("Absolute Values"), kSmallSystem, false);
    // Besides sitting below the pane, these are hidden and disabled, so they can be neither
    // clicked nor reached from the keyboard.
    absolute->setVisible(false);
    absolute->setEnabled(false);
    auto* skipBad = make.check(QStringLiteral("CheckBoxSkipBadSlices"), this, QRect(20, 515, 127, 20), Bottom,
                               QStringLiteral("Skip bad slices"), kSmallSystem, false);
    skipBad->setVisible(false);
    skipBad->setEnabled(false);

    // 52
    make.label(QStringLiteral("textRunName"), -1, QRect(4, 1, 394, 20), Left | Top,
               QStringLiteral("<run name>"), sized(16, true))
        ->setAttribute(Qt::WA_TranslucentBackground);

    // 53 to 58: the calculation engine's options
    // The group reaches to the tab panel, so that each caption of its small
    // check boxes shows whole, and down to the pane's last row: 70 high, the
    // pane would cut its bottom edge.
    auto* sauce = new QGroupBox(this);
    registerControl(sauce, QStringLiteral("groupBoxSecretSauce"));
    // 433 + 64 ends at 497, the pane's designed height, which is the bottom edge the comment above
    // refers to.
    place(sauce, QRect(7, 433, 172, 64), Left | Bottom);
    auto* sliceView = new QPushButton(QStringLiteral("SliceView"), sauce);
    registerControl(sliceView, QStringLiteral("buttonSliceView"));
    styleText(sliceView, sized(9));
    place(sliceView, QRect(9, 455, 63, 15), Left);
    make.check(QStringLiteral("CheckBoxSyntheticSlices"), sauce, QRect(9, 436, 88, 20), None,
               QStringLiteral("Secret Sauce"), 9, true);
    make.check(QStringLiteral("CheckBoxSaveRawSlices"), sauce, QRect(76, 456, 100, 20), None,
               QStringLiteral("Save raw slices"), 9, false);
    auto* engine = new QComboBox(sauce);
    // The engine pop-up is made empty; none of its items are added here.
    registerControl(engine, QStringLiteral("PopupMenu1"));
    styleText(engine, sized(kSystem));
    place(engine, QRect(57, 476, 104, 16), None);
    {
        TextStyle s = sized(kSmallSystem);
        s.color = kDarkText;
        s.align = Qt::AlignRight | Qt::AlignVCenter;
        // A child of the options group, so it shows and hides with it.
        make.label(QStringLiteral("textMeasSelect1"), -1, QRect(12, 477, 41, 20), Left | Bottom,
                   QStringLiteral("Engine:"), s, sauce);
    }
}

// Controls 59 to 78.
void ccG7runs::_CreateControls2()
{
    const ControlMaker make{
        this, [this](QWidget* control, const QString& name, int page, const QRect& r, unsigned locks) {
            registerControl(control, name, page);
            place(control, r, locks);
        }};

    // 59
    make.check(QStringLiteral("CheckBoxKusesCMY"), groupBoxSecretSauce(), QRect(99, 437, 78, 20), None,
               QStringLiteral("K uses CMY"), 9, false);

    // 60
    auto* runReport = new QPushButton(QStringLiteral("Calibration Run Report"), this);
    registerControl(runReport, QStringLiteral("buttonPrintRunReport"));
    styleText(runReport, sized(kSmallSystem));
    // Enabled with the other report button by updateExportButton.
    runReport->setEnabled(false);
    place(runReport, QRect(7, 405, 152, 18), Left | Bottom);

    // 61, 62
    auto* marovelInput = make.label(QStringLiteral("textMarovelInput"), -1, QRect(11, 73, 136, 20), None,
                                    QStringLiteral("A22, B23, C45,D23"), sized(kSmallSystem), this);
    // The press-matching input label and its i button both start hidden.
    marovelInput->setVisible(false);
    auto* editInput = new QToolButton(this);
    registerControl(editInput, QStringLiteral("buttonEditMVinput"));
    editInput->setText(QStringLiteral("i"));
    styleText(editInput, sized(kSystem, true, true));
    editInput->setVisible(false);
    place(editInput, QRect(144, 73, 20, 20), None);

    // 63, 64: hidden options
    auto* sliceInterp = make.check(QStringLiteral("CheckBoxSliceinterp"), this, QRect(55, 592, 77, 20), None,
                                   QStringLiteral("new engine"), 9, false);
    sliceInterp->setVisible(false);
    sliceInterp->setEnabled(false);
    auto* grayOptions = new QPushButton(QStringLiteral("Options.."), this);
    registerControl(grayOptions, QStringLiteral("PushButtonGrayOptions"));
    styleText(grayOptions, sized(kSmallSystem));
    grayOptions->setVisible(false);
    place(grayOptions, QRect(46, 568, 67, 18), Right | Bottom);

    // 65 to 77: the gray aims, a second display of what the gray-balance
    // controls show; hidden below the pane's bottom edge, where its top
    // edge still measures the output graph's bottom spacing.
    auto* aims = new QGroupBox(this);
    registerControl(aims, QStringLiteral("GroupBoxGrayAims"));
    styleText(aims, sized(12, true));
    aims->setVisible(false);
    // 574 is below the designed height of 497, so the whole group starts out of sight as well as
    // hidden.
    place(aims, QRect(207, 574, 500, 95), Left | Right | Bottom);
    auto* asDensity = new QRadioButton(QStringLiteral("Neutral "), aims);
    registerControl(asDensity, QStringLiteral("radioAimsAsDensity"));
    styleText(asDensity, sized(kSmallSystem));
    // The two radios share the aims group, and Qt radios that share a parent exclude each other,
    // so Neutral and Lab need no button group.
    asDensity->setChecked(true);
    place(asDensity, QRect(438, 627, 70, 20), Bottom);
    auto* asL = new QRadioButton(QStringLiteral("Lab"), aims);
    registerControl(asL, QStringLiteral("radioAimsAsL"));
    styleText(asL, sized(kSmallSystem));
    place(asL, QRect(438, 600, 70, 20), Bottom);
    make.label(QStringLiteral("StaticText1"), -1, QRect(458, 645, 45, 18), Bottom, QStringLiteral("Density"),
               sized(kSmallSystem), aims);
    // Grey 10-pixel bold italic, shared by the two column headings.
    TextStyle heading = sized(10, true, true);
    heading.color = kAimText;
    make.label(QStringLiteral("StaticText19"), -1, QRect(347, 575, 100, 20), Bottom,
               QStringLiteral("Paper Excluded"), heading, aims);
    // Each aim list is a read-only two-column table, CMY and K, with dotted grid lines, shaded
    // rows and no scroll bars, registered without a page.
    auto aimList = [this, aims](const QString& name, const QRect& r) {
        auto* l = new QVlistBox(aims);
        registerControl(l, name);
        l->setColumnCount(2);
        l->setHorizontalHeaderLabels({QStringLiteral("CMY"), QStringLiteral("K")});
        l->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        l->verticalHeader()->hide();
        l->setShowGrid(true);
        l->setGridStyle(Qt::DotLine);
        l->setShadeAlternateRows(true);
        l->printBackColor = l->printLineColor = l->printTextColor = QColor(0, 0, 0);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        styleText(l, sized(kSystem));
        place(l, r, Bottom);
    };
    // The paper-excluded list at x 343 sits under its heading at 347; the paper-included one below
    // sits at 246 under its heading at 251.
    aimList(QStringLiteral("ListBox50aimsPX"), QRect(343, 594, 86, 69));
    make.label(QStringLiteral("StaticText18"), -1, QRect(251, 575, 100, 20), Bottom,
               QStringLiteral("Paper Included"), heading, aims);
    TextStyle figure = sized(12, true);
    figure.color = kAimText;
    figure.align = Qt::AlignRight | Qt::AlignVCenter;
    // The figures label the aim rows: "%" at y 594 lines up with the lists' header, then 25, 50
    // and 75 going down at 609, 625 and 642.
    make.label(QStringLiteral("StaticText70"), -1, QRect(217, 642, 22, 20), Bottom, QStringLiteral("75"),
               figure, aims);
    make.label(QStringLiteral("StaticText69"), -1, QRect(217, 625, 22, 20), Bottom, QStringLiteral("50"),
               figure, aims);
    make.label(QStringLiteral("StaticText14"), -1, QRect(217, 609, 22, 20), Bottom, QStringLiteral("25"),
               figure, aims);
    make.label(QStringLiteral("StaticText71"), -1, QRect(217, 594, 22, 20), Bottom, QStringLiteral("%"),
               figure, aims);
    aimList(QStringLiteral("ListBox50aimsPI"), QRect(246, 594, 86, 69));
    // The Gray Balance box starts ticked.
    make.check(QStringLiteral("CheckBox1"), aims, QRect(546, 600, 100, 20), Right | Bottom,
               QStringLiteral("Gray Balance"), kSmallSystem, true);

    // 78: the drop prompt, placed over the list's body when the list opens
    auto* prompt = new ccOverLay(this);
    registerControl(prompt, QStringLiteral("ccOverLay1"));
    place(prompt, QRect(7, 626, 29, 24), Left | Top | Bottom);
}

void ccG7runs::connectControls()
{
    // Each handled event to its handler, in control order. Framework
    // actions are the user's (clicked, activated); changes are every
    // change, also those made in code (which the loaders block).
    connect(TabPanel1(), &QTabWidget::currentChanged, this, [this](int) { TabPanel1_Change(); });
    // The pane's eventFilter also sees the tab panel's events.
    TabPanel1()->installEventFilter(this);
    QVlistBox* output = ListBoxOutput();
    // The list calls this to paint each cell's background and returns what the pane's handler
    // returns.
    output->cellBackgroundPaint = [this](QPainter& g, const QRect& cell, int row, int column) {
        return ListBoxOutput_CellBackgroundPaint(g, cell, row, column);
    };
    connect(output, &QTableWidget::itemSelectionChanged, this, [this] { ListBoxOutput_Change(); });
    connect(output->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListBoxOutput_HeaderPressed(column); });
    // Qt reports -1 for no cell, so each handler runs only for a real cell: a first click on row
    // 2, column 1 arrives as (2, 1, -1, -1) and calls only ListBoxOutput_CellGotFocus(2, 1).
    connect(output, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int oldRow, int oldColumn) {
                if (oldRow >= 0)
                    ListBoxOutput_CellLostFocus(oldRow, oldColumn);
                if (row >= 0)
                    ListBoxOutput_CellGotFocus(row, column);
            });
    // Both the table and its viewport are filtered, since an item view receives mouse events on
    // its viewport and key events on itself.
    output->installEventFilter(this);
    output->viewport()->installEventFilter(this);
    connect(PopupOutputCurves(), &QComboBox::currentIndexChanged, this,
            [this](int) { PopupOutputCurves_Change(); });
    connect(buttonOutputPointPlus(), &UtilityButton::action, this, &ccG7runs::buttonOutputPointPlus_Action);
    connect(buttonOutputPointMinus(), &UtilityButton::action, this, &ccG7runs::buttonOutputPointMinus_Action);
    connect(CheckBoxListAsDelta(), &QCheckBox::clicked, this, [this] { CheckBoxListAsDelta_Action(); });
    connect(EditField1(), &QPlainTextEdit::textChanged, this, &ccG7runs::EditField1_TextChange);
    // The canvases are cast to their common base so the braced list has a single element type.
    for (cQVGraphCanvas2* g :
         {static_cast<cQVGraphCanvas2*>(canvasCurveCMY()), static_cast<cQVGraphCanvas2*>(canvasCurveK()),
          static_cast<cQVGraphCanvas2*>(canvasGrayBalanceGM()), static_cast<cQVGraphCanvas2*>(canvasTVIGM()),
          static_cast<cQVGraphCanvas2*>(canvasOutputCurves())}) {
        // Every canvas's Open signal shares one handler that picks the canvas's own _Open method
        // by comparing the sender it passes.
        connect(g, &cQVGraphCanvas2::Open, this, [this](cQVGraphCanvas2* c) {
            if (c == canvasCurveCMY())
                canvasCurveCMY_Open();
            else if (c == canvasCurveK())
                canvasCurveK_Open();
            else if (c == canvasGrayBalanceGM())
                canvasGrayBalanceGM_Open();
            else if (c == canvasTVIGM())
                canvasTVIGM_Open();
            else if (c == canvasOutputCurves())
                canvasOutputCurves_Open();
        });
        // The same dispatch for expanding; each branch ends in graphExpanding, and the output
        // graph's also refits it to the table when it shrinks.
        connect(g, &cQVGraphCanvas2::expanding, this, [this](cQVGraphCanvas2* c, bool expanded) {
            if (c == canvasCurveCMY())
                canvasCurveCMY_expanding(expanded);
            else if (c == canvasCurveK())
                canvasCurveK_expanding(expanded);
            else if (c == canvasGrayBalanceGM())
                canvasGrayBalanceGM_expanding(expanded);
            else if (c == canvasTVIGM())
                canvasTVIGM_expanding(expanded);
            else if (c == canvasOutputCurves())
                canvasOutputCurves_expanding(expanded);
        });
    }
    // Of the five graphs, only the gray-balance and TVI graphs have their refresh request
    // connected here.
    connect(canvasGrayBalanceGM(), &cQVGraphCanvas2::refreshCurvesEvent, this,
            [this] { canvasGrayBalanceGM_refreshCurves(); });
    connect(canvasTVIGM(), &cQVGraphCanvas2::refreshCurvesEvent, this,
            [this] { canvasTVIGM_refreshCurves(); });
    ccCurveCompTool* analyze = ccAnalyzeColorTool();
    connect(analyze, &ccCurveCompTool::ISOgraphRefreshCurves, this,
            &ccG7runs::ccAnalyzeColorTool_ISOgraphRefreshCurves);
    connect(analyze, &ccCurveCompTool::abGraphRefreshCurves, this,
            &ccG7runs::ccAnalyzeColorTool_abGraphRefreshCurves);
    connect(analyze, &ccCurveCompTool::TVIgraphRefreshCurves, this,
            &ccG7runs::ccAnalyzeColorTool_TVIgraphRefreshCurves);
    // clicked comes only from the user or click(), not from setChecked, so a radio set in code
    // leaves the pop-up's enabled state and the Export button as they are.
    connect(RadioExportFile(), &QRadioButton::clicked, this, [this] { RadioExportFile_Action(); });
    connect(RadioExportLink(), &QRadioButton::clicked, this, [this] { RadioExportLink_Action(); });
    // currentIndexChanged fires on changes made in code too, which is why PopupExportFormat_Open
    // blocks the pop-up's signals while it selects CGATS.
    connect(PopupExportFormat(), &QComboBox::currentIndexChanged, this,
            [this](int) { PopupExportFormat_Change(); });
    connect(RadioExportPScurve(), &QRadioButton::clicked, this, [this] { RadioExportPScurve_Action(); });
    connect(buttonExport(), &QPushButton::clicked, this, [this] { buttonExport_Action(); });
    connect(tabPanelOutput(), &CustomTabPanelTabs::tabChanged, this, &ccG7runs::tabPanelOutput_TabChanged);
    connect(buttonPressReport(), &QPushButton::clicked, this, [this] { buttonPressReport_Action(); });
    connect(ccMarovel1(), &ccMarovel::codesUpdated, this, &ccG7runs::ccMarovel1_codesUpdated);
    connect(PopupMarovelMethod(), &QVpopupMenu::change, this, &ccG7runs::PopupMarovelMethod_Change);
    connect(PushButtonCalcMVmatch(), &QPushButton::clicked, this, [this] { PushButtonCalcMVmatch_Action(); });
    connect(outputListRefresher(), &QTimer::timeout, this, &ccG7runs::outputListRefresher_Action);

    QVlistBox* sets = listMeasurements();
    // Drops are accepted on the viewport, where an item view receives them, and the pane's
    // eventFilter sees them there.
    sets->viewport()->setAcceptDrops(true);
    sets->viewport()->installEventFilter(this);
    sets->installEventFilter(this);
    // itemChanged fires for every change to any item, including those made while the list is
    // filled; only column 0 with measListsBusy false reaches listMeasurements_CellAction, so
    // loaders set that flag while they rebuild.
    connect(sets, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item && item->column() == 0 && !measListsBusy)
            listMeasurements_CellAction(item->row(), 0);
    });
    connect(sets, &QTableWidget::itemSelectionChanged, this, &ccG7runs::listMeasurements_Change);
    // The measurement list's cells are painted through the pane's handler, as the output list's
    // are.
    sets->cellBackgroundPaint = [this](QPainter& g, const QRect& cell, int row, int column) {
        return listMeasurements_CellBackgroundPaint(g, cell, row, column);
    };
    connect(buttonMeasMinus(), &UtilityButton::action, this, &ccG7runs::buttonMeasMinus_Action);
    connect(buttonMeasPlus(), &UtilityButton::action, this, &ccG7runs::buttonMeasPlus_Action);
    connect(popupBasedOn(), &QVpopupMenu::change, this, &ccG7runs::popupBasedOn_Change);
    // The pane's eventFilter also sees the Based On pop-up's events.
    popupBasedOn()->installEventFilter(this);
    // A click on a heading orders the rows on screen (the next rebuild
    // restores the run's order).
    sets->horizontalHeader()->setSectionsClickable(true);
    connect(sets->horizontalHeader(), &QHeaderView::sectionClicked, this, &ccG7runs::sortMeasList);
    connect(checkboxOutputAbsolute(), &QCheckBox::clicked, this, [this] { checkboxOutputAbsolute_Action(); });
    connect(CheckBoxSkipBadSlices(), &QCheckBox::clicked, this, [this] { CheckBoxSkipBadSlices_Action(); });
    connect(buttonSliceView(), &QPushButton::clicked, this, [this] { buttonSliceView_Action(); });
    connect(CheckBoxSyntheticSlices(), &QCheckBox::clicked, this,
            [this] { CheckBoxSyntheticSlices_Action(); });
    connect(CheckBoxSaveRawSlices(), &QCheckBox::clicked, this, [this] { CheckBoxSaveRawSlices_Action(); });
    // The engine pop-up is made empty, and a QComboBox that gets its first item moves from index
    // -1 to 0 and emits this signal, so filling it runs PopupMenu1_Change unless signals are
    // blocked.
    connect(PopupMenu1(), &QComboBox::currentIndexChanged, this, [this](int) { PopupMenu1_Change(); });
    connect(CheckBoxKusesCMY(), &QCheckBox::clicked, this, [this] { CheckBoxKusesCMY_Action(); });
    connect(buttonPrintRunReport(), &QPushButton::clicked, this, [this] { buttonPrintRunReport_Action(); });
    connect(buttonEditMVinput(), &QToolButton::clicked, this, [this] { buttonEditMVinput_Action(); });
    connect(CheckBoxSliceinterp(), &QCheckBox::clicked, this, [this] { CheckBoxSliceinterp_Action(); });
    connect(PushButtonGrayOptions(), &QPushButton::clicked, this, [this] { PushButtonGrayOptions_Action(); });
    connect(radioAimsAsDensity(), &QRadioButton::clicked, this, [this] { radioAimsAsDensity_Action(); });
    connect(radioAimsAsL(), &QRadioButton::clicked, this, [this] { radioAimsAsL_Action(); });
    // The last connection; any control made later needs its own connect here to reach a handler.
    connect(CheckBox1(), &QCheckBox::clicked, this, [this] { CheckBox1_Action(); });
}
