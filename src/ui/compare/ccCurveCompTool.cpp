// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/compare/ccCurveCompTool.h"

#include "color/Curve.h"
#include "compare/CompTestG7.h"
#include "compare/CompTestR2R.h"
#include "compare/CompTestStds.h"
#include "compare/CompTestTVI.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/graphs/Backdrops.h"
#include "plot/PlotItems.h"
#include "ui/graphs/GraphCanvases.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <cmath>

namespace {

// Rectangles of the controls at the container's design size, in the
// container's coordinates; page controls are moved into their page.
constexpr QRect kPageRect(257, 50, 461, 369);

QRect onPage(const QRect& r)
{
    return r.translated(-kPageRect.topLeft());
}

QLabel* makeLabel(QWidget* parent, const QString& text, bool title, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    if (title) {
        // The titles' 12 points on the 72-dpi screens they were drawn for.
        QFont f = label->font();
        f.setPixelSize(12);
        f.setBold(true);
        label->setFont(f);
    }
    label->setAlignment(align | Qt::AlignVCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

QColor toQColor(const RGBColor& c)
{
    return QColor(c.red, c.green, c.blue);
}

// The 256-point ramp of a test curve: x is the tone value, y the curve's
// value at each device value.
std::shared_ptr<cPlotItem> grayRampOf(cCurve& curve)
{
    std::vector<double> x;
    std::vector<double> y;
    if (curve.controlCurve2DpointNum0() >= 0) {
        x.reserve(256);
        y.reserve(256);
        for (int i = 0; i <= 255; ++i) {
            x.push_back(i / 2.55);
            y.push_back(curve.lookup(i));
        }
    }
    return std::make_shared<cPlotItem_grayRamp>(curve.name, curve.curvePlotColor, std::move(x), std::move(y));
}

bool curveHasPoints(const std::shared_ptr<cCurve>& c)
{
    return c && c->controlCurve2DpointNum0() >= 0;
}

} // namespace

ccCurveCompTool::ccCurveCompTool(QWidget* parent) : QWidget(parent), m_set(*this)
{
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignSize);
    buildControls();
    showDesignRows();
}

ccCurveCompTool::~ccCurveCompTool()
{
    // The tests point back at the container; they go before its controls.
    m_curTest.reset();
}

// --- runs -----------------------------------------------------------------

std::shared_ptr<cSessionDocCurve> ccCurveCompTool::mySessDoc() const
{
    try {
        return sessDocLookup ? sessDocLookup() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<cSessionDocCurve> ccCurveCompTool::mySessDocSource() const
{
    try {
        return sessDocSourceLookup ? sessDocSourceLookup() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<cSuperSessionDoc> ccCurveCompTool::paneSession() const
{
    try {
        return paneSessionLookup ? paneSessionLookup() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const std::vector<std::shared_ptr<cCompToolDatum>>& ccCurveCompTool::colorStandards() const
{
    return standardsLookup ? standardsLookup() : iCompareHost::colorStandards();
}

// --- controls --------------------------------------------------------------

void ccCurveCompTool::buildControls()
{
    m_layout = new EdgeLayout(this, kDesignSize);
    using L = EdgeLayout;

    m_list = new QVlistBox(this);
    m_list->setObjectName(QStringLiteral("ListboxResults"));
    m_list->setColumnCount(3);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Metric"), QStringLiteral("Avg"), QStringLiteral("Max")});
    // The metric names take what the two number columns leave.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setColumnAlignment(1, Qt::AlignRight);
    m_list->setColumnAlignment(2, Qt::AlignRight);
    {
        QFont f = m_list->font();
        f.setPixelSize(11); // the small system font
        m_list->setFont(f);
    }
    m_list->cellBackgroundPaint = [this](QPainter& g, const QRect& cell, int row, int column) {
        paintResultCell(g, cell, m_results, row, column);
        return true;
    };
    // The space below the rows is painted before the rows themselves.
    m_list->viewport()->installEventFilter(this);
    // The list never keeps a selection.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_list->selectedItems().isEmpty())
            m_list->clearSelection();
    });
    m_layout->add(m_list, QRect(14, 74, 224, 345), L::LockLeft | L::LockTop | L::LockBottom);

    m_resultsTitle = makeLabel(this, QStringLiteral("Results"), true);
    m_layout->add(m_resultsTitle, QRect(14, 54, 61, 20), L::LockLeft | L::LockTop);

    m_compareLabel = makeLabel(this, QStringLiteral("Compare To:"), false, Qt::AlignRight);
    m_layout->add(m_compareLabel, QRect(349, 9, 105, 20), L::LockTop | L::LockRight);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PagePanel1"));
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(m_pages);
        m_pages->addWidget(page);
        m_pageLayouts.push_back(new EdgeLayout(page, kPageRect.size()));
    }
    m_pages->setCurrentIndex(0);
    // The stack sizes only the page it shows; every page is kept at the
    // panel's size so a page is laid out before it is first shown.
    m_pages->installEventFilter(this);
    m_layout->add(m_pages, kPageRect, L::LockAll);
    QWidget* page1 = m_pages->widget(0);
    QWidget* page2 = m_pages->widget(1);
    QWidget* page3 = m_pages->widget(2);

    // Each graph is of its kind, which fixes its axes: the square a*b*
    // plane, the gray-balance and curve-shape charts held to -7..7, and the
    // TVI chart with room above its highest curve.
    const auto makeCanvas = [this]<typename Canvas>(QWidget* page, const char* name, Canvas*& into) {
        auto* c = new Canvas(page);
        into = c;
        c->setObjectName(QString::fromLatin1(name));
        c->setFocusPolicy(Qt::NoFocus);
        connect(c, &cQVGraphCanvas2::Open, this, &ccCurveCompTool::onGraphOpened);
        connect(c, &cQVGraphCanvas2::expanding, this, &ccCurveCompTool::onExpanding);
    };

    makeCanvas(page1, "CanvasISO", m_iso);
    // Set when the container is made as well as when the graph opens: a
    // report draws the graph even when its page was never shown.
    m_iso->setupInkPlane(kISORange);
    m_iso->legend = false;
    connect(m_iso, &cQVGraphCanvas2::refreshCurvesEvent, this, [this] { emit ISOgraphRefreshCurves(); });
    m_pageLayouts[0]->add(m_iso, onPage(QRect(264, 74, 448, 344)), L::LockAll);

    m_isoTitle = makeLabel(page1, QStringLiteral("Ink Hue / Chroma"), true);
    m_pageLayouts[0]->add(m_isoTitle, onPage(QRect(263, 54, 262, 20)), L::LockLeft | L::LockTop);

    m_grayTitle = makeLabel(page2, QStringLiteral("Gray Balance (CMY a*, b*, \u2206F*)"), true);
    m_grayTitle->setGeometry(onPage(QRect(264, 244, 302, 20)));

    makeCanvas(page2, "canvasGrayBalance", m_gray);
    m_gray->setToolTip(QStringLiteral("Graph of averaged CMY curve a/b values."));
    m_gray->setAcceptDrops(true);
    m_gray->installEventFilter(this);
    m_gray->setBackdrop(backdrops::grayBalance());
    m_gray->axisAtOriginY = true;
    m_gray->legend = true;
    // Empty, before a sample and after it went, as with one.
    m_gray->emptyRangeX = {0, 100};
    m_gray->emptyRangeY = {-7, 7};
    m_gray->setGeometry(onPage(QRect(264, 267, 444, 154)));
    connect(m_gray, &cQVGraphCanvas2::refreshCurvesEvent, this, [this] {
        refreshDFgraph();
        emit abGraphRefreshCurves();
    });

    makeCanvas(page3, "canvasTVI", m_tvi);
    m_tvi->setBackdrop(backdrops::toneValueIncrease());
    connect(m_tvi, &cQVGraphCanvas2::refreshCurvesEvent, this, [this] { emit TVIgraphRefreshCurves(); });
    m_pageLayouts[2]->add(m_tvi, onPage(QRect(264, 74, 446, 345)), L::LockAll);

    m_tviTitle = makeLabel(page3, QStringLiteral("TVI (Dot Gain) from CIEXYZ"), true);
    m_pageLayouts[2]->add(m_tviTitle, onPage(QRect(264, 54, 218, 20)), L::LockNone);

    makeCanvas(page2, "canvasDeltaL", m_deltaL);
    m_deltaL->axisAtOriginY = true;
    m_deltaL->legend = true;
    m_deltaL->emptyRangeX = {0, 100};
    m_deltaL->emptyRangeY = {-7, 7};
    m_deltaL->setGeometry(onPage(QRect(264, 74, 444, 158)));
    connect(m_deltaL, &cQVGraphCanvas2::refreshCurvesEvent, this, [this] { refreshDLgraph(); });

    m_dlTitle = makeLabel(page2, QStringLiteral("Curve Shape (delta-L* for CMY & K)"), true);
    m_dlTitle->setGeometry(onPage(QRect(264, 54, 262, 20)));

    m_popup = new QVpopupMenu(this);
    m_popup->setObjectName(QStringLiteral("popupRef"));
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->installEventFilter(this);
    connect(m_popup, &QVpopupMenu::change, this, &ccCurveCompTool::onReferenceChosen);
    m_layout->add(m_popup, QRect(458, 8, 260, 20), L::LockTop | L::LockRight);

    m_tabs = new CustomTabPanelTabs(this);
    m_tabs->setObjectName(QStringLiteral("tabPanelTests"));
    m_tabs->setToolTip(QStringLiteral("Press shift-leftArrow and shift-rightArrow to change tabs"));
    m_tabs->setFacing(0);
    m_tabs->setDrawSeparator(true);
    connect(m_tabs, &CustomTabPanelTabs::tabChanged, this, &ccCurveCompTool::onTabChanged);
    m_layout->add(m_tabs, QRect(0, 25, 738, 20), L::LockLeft | L::LockTop | L::LockRight);

    m_testsLabel = makeLabel(this, QStringLiteral("Tests:"), false);
    m_layout->add(m_testsLabel, QRect(6, 2, 78, 20), L::LockNone);

    centerGraphs();
}

void ccCurveCompTool::showDesignRows()
{
    // What the list shows before any test reported: the shape of the
    // results, with no figure yet.
    m_results = cCompResults{};
    const auto group = [this](const QString& name) {
        auto& row = m_results.addRow({name, QString(), QString()}, CompColors::header);
        cCompResults::setHeaderBorders(row);
    };
    const auto rows = [this](const QStringList& labels) {
        for (const QString& l : labels)
            m_results.addRow({l, QStringLiteral("n/a"), QStringLiteral("n/a")});
    };
    const QStringList solids{QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("K")};
    const QStringList overprints{QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"),
                                 QStringLiteral("CMY")};
    for (const QString& section : {QStringLiteral("Standards"), QStringLiteral("G7"), QStringLiteral("Run-to-Run")}) {
        group(section);
        if (section == QStringLiteral("G7")) {
            rows({QStringLiteral("CurveShape"), QStringLiteral("GrayBalance")});
            continue;
        }
        m_results.addRow({QStringLiteral("Solids")});
        rows(solids);
        m_results.addRow({QStringLiteral("OverPrints")});
        rows(overprints);
        m_results.addRow({QStringLiteral("Paper")});
        rows({QStringLiteral("Paper")});
    }
    showResults();
}

void ccCurveCompTool::showResults()
{
    // The rows are written again; the list stays scrolled where it was.
    const int scrolled = m_list->verticalScrollBar()->value();
    m_list->setRowCount(0);
    m_list->horizontalHeader()->setVisible(m_results.headingVisible);
    const int height = m_results.defaultRowHeight > 0 ? m_results.defaultRowHeight
                                                      : m_list->fontMetrics().height() + 6;
    m_list->verticalHeader()->setDefaultSectionSize(height);
    for (const cCompResultRow& row : m_results.rows) {
        const QStringList cells = row.cells;
        m_list->addRow(cells.value(0), cells.mid(1));
    }
    if (m_results.graphPage >= 0 && m_results.graphPage < m_pages->count())
        m_pages->setCurrentIndex(m_results.graphPage);
    m_list->verticalScrollBar()->setValue(scrolled);
    m_list->viewport()->update();
}

void ccCurveCompTool::paintResultCell(QPainter& g, const QRect& cell, const cCompResults& results, int row,
                                      int column)
{
    if (row < 0 || row >= static_cast<int>(results.rows.size())) {
        g.fillRect(cell, QColor::fromRgb(kBelowRows));
        return;
    }
    const cCompResultRow& r = results.rows[static_cast<size_t>(row)];
    const std::optional<RGBColor> own =
        column >= 1 && column < static_cast<int>(r.cellColors.size()) ? r.cellColors[static_cast<size_t>(column)]
                                                                       : std::nullopt;
    if (own) {
        g.fillRect(cell, toQColor(*own));
    } else if (r.isSeparator()) {
        // A light ramp from 225 on the top line to 255 on the bottom line.
        const int h = cell.height() - 1;
        for (int y = 0; y <= h; ++y) {
            const int level = h > 0 ? static_cast<int>(225.0 + 30.0 * y / h) : 225;
            g.setPen(QColor(level, level, level));
            g.drawLine(cell.left(), cell.top() + y, cell.right(), cell.top() + y);
        }
    } else if (r.rowColor) {
        g.fillRect(cell, toQColor(*r.rowColor));
    }
    if (r.borderTop || r.borderBottom) {
        g.setPen(QColor(0x99, 0x99, 0x99));
        if (r.borderTop)
            g.drawLine(cell.topLeft(), cell.topRight());
        if (r.borderBottom)
            g.drawLine(cell.bottomLeft(), cell.bottomRight());
    }
}

bool ccCurveCompTool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gray && m_gray)
        return grayBalanceDragEvent(event) || QWidget::eventFilter(watched, event);
    if (watched == m_list->viewport() && event->type() == QEvent::Paint) {
        // Fill the empty space below the last row; the rows paint over it.
        QWidget* vp = m_list->viewport();
        const int rows = m_list->rowCount();
        int bottom = 0;
        if (rows > 0) {
            const int last = rows - 1;
            bottom = m_list->rowViewportPosition(last) + m_list->rowHeight(last);
        }
        if (bottom < vp->height()) {
            QPainter g(vp);
            paintResultCell(g, QRect(0, bottom, vp->width(), vp->height() - bottom), m_results, rows, 0);
        }
    } else if (watched == m_popup && event->type() == QEvent::MouseButtonPress) {
        // The pop-up opens with the current test's fresh choices.
        fillReferenceMenu();
    } else if (event->type() == QEvent::Resize && m_pages && watched == m_pages) {
        centerGraphs();
    }
    return QWidget::eventFilter(watched, event);
}

void ccCurveCompTool::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centerGraphs();
}

// --- graphs ----------------------------------------------------------------

bool ccCurveCompTool::grayBalanceDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
        // Not refused: the drag goes on over the graph, and the black curves
        // show while it does.
        canvasGrayBalance_DragEnter();
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragMove:
        // Nothing is dropped on the graph itself; the window around may take
        // the drop.
        passDragOn(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::DragLeave:
        canvasGrayBalance_DragExit();
        return true;
    case QEvent::Drop:
        // The drag ends here without a leave: the graph is as before, and
        // the drop goes on to the window.
        canvasGrayBalance_DragExit();
        passDragOn(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

void ccCurveCompTool::passDragOn(QDropEvent* event)
{
    event->ignore();
    QWidget* taker = m_gray->parentWidget();
    while (taker && !taker->acceptDrops())
        taker = taker->parentWidget();
    if (!taker)
        return;
    // The taker holds the graph: the graph's point is mapped up to it.
    const QPointF at = m_gray->mapTo(taker, event->position());
    // Straight to the taker's handlers: sent through the application, every
    // move and drop of a drag goes to the widget that took its entry (this
    // graph) whatever the receiver named, and would come back here.
    QObject* const handler = taker;
    if (event->type() == QEvent::Drop) {
        QDropEvent passed(at, event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
        handler->event(&passed);
        event->setDropAction(passed.dropAction());
        event->setAccepted(passed.isAccepted());
    } else {
        QDragMoveEvent passed(at.toPoint(), event->possibleActions(), event->mimeData(), event->buttons(),
                              event->modifiers());
        handler->event(&passed);
        event->setDropAction(passed.dropAction());
        event->setAccepted(passed.isAccepted());
    }
}

void ccCurveCompTool::canvasGrayBalance_DragEnter()
{
    m_gray->showBlackCurve = true;
    m_gray->refreshCurves();
}

void ccCurveCompTool::canvasGrayBalance_DragExit()
{
    if (!m_gray->showBlackCurve)
        return;
    m_gray->showBlackCurve = false;
    m_gray->refreshCurves();
}

void ccCurveCompTool::onGraphOpened(cQVGraphCanvas2* canvas)
{
    if (canvas == m_iso) {
        m_iso->setupInkPlane(kISORange);
    } else if (canvas == m_gray) {
        centerGraphs();
    }
}

void ccCurveCompTool::centerGraphs()
{
    if (!m_pages)
        return;
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setGeometry(m_pages->rect());
    // Nothing moves while a graph covers its page, but the graph keeps
    // covering it.
    bool anyExpanded = false;
    for (cQVGraphCanvas2* c : std::initializer_list<cQVGraphCanvas2*>{m_deltaL, m_gray, m_iso, m_tvi}) {
        if (c->expanded) {
            c->setGeometry(m_pages->rect());
            anyExpanded = true;
        }
    }
    if (anyExpanded)
        return;
    const double ph = m_pages->height();
    const int pw = m_pages->width();
    // Page coordinates: the upper title and graph keep their design tops;
    // the lower pair repeats them half a page lower, both graphs equally high.
    const int dT = m_dlTitle->y();
    const int dG = m_deltaL->y();
    const int lowerTitle = static_cast<int>(ph * 0.5 + dT);
    const int lowerGraph = static_cast<int>(ph * 0.5 + dG);
    const int h = std::max(0, static_cast<int>(ph * 0.5 - dG));
    // Both graphs are locked left and right: they widen with the page.
    const int grow = pw - m_middleWidth;
    m_middleWidth = pw;
    m_dlTitle->setGeometry(m_dlTitle->x(), dT, 262, 20);
    m_grayTitle->setGeometry(m_grayTitle->x(), lowerTitle, 302, 20);
    m_deltaL->setGeometry(m_deltaL->x(), dG, std::max(0, m_deltaL->width() + grow), h);
    m_gray->setGeometry(m_gray->x(), lowerGraph, std::max(0, m_gray->width() + grow), h);
}

void ccCurveCompTool::hidePanelSiblings(QWidget* control, bool hide)
{
    QWidget* page = control ? control->parentWidget() : nullptr;
    if (!page || page->parentWidget() != m_pages)
        return;
    for (QObject* o : page->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == control)
            continue;
        w->setEnabled(!hide);
        w->setVisible(!hide);
    }
    if (!hide)
        centerGraphs();
}

void ccCurveCompTool::onExpanding(cQVGraphCanvas2* canvas, bool expanded)
{
    const bool onMiddlePage = canvas == m_gray || canvas == m_deltaL;
    EdgeLayout* layout = canvas == m_iso ? m_pageLayouts[0] : canvas == m_tvi ? m_pageLayouts[2] : nullptr;
    if (expanded) {
        if (layout)
            layout->remove(canvas);
        canvas->raise();
        hidePanelSiblings(canvas, true);
        return;
    }
    // Fit the graph to the page as it is now (it may have been resized while
    // the graph covered it), then show the rest of the page again.
    QWidget* page = canvas->parentWidget();
    QRect r = canvas->geometry();
    r.setWidth(page->width() - 14);
    if (!onMiddlePage)
        r.setHeight(m_list->height());
    canvas->setGeometry(r);
    if (onMiddlePage) {
        // The other graph of the page did not follow while it was hidden.
        cQVGraphCanvas2* other = canvas == m_gray ? m_deltaL : m_gray;
        other->resize(std::max(0, other->width() + page->width() - m_middleWidth), other->height());
        m_middleWidth = page->width();
    }
    if (layout) {
        const QSize grow = page->size() - kPageRect.size();
        layout->add(canvas, QRect(r.x(), r.y(), r.width() - grow.width(), r.height() - grow.height()),
                    EdgeLayout::LockAll);
    }
    hidePanelSiblings(canvas, false); // lays the middle page out again
}

void ccCurveCompTool::addPlotItem(const QString& graphName, std::shared_ptr<cPlotItem> item)
{
    if (!item)
        return;
    const std::pair<const char*, cQVGraphCanvas2*> graphs[] = {
        {"CanvasISO", m_iso}, {"canvasGrayBalance", m_gray}, {"canvasDeltaL", m_deltaL}, {"canvasTVI", m_tvi}};
    for (const auto& [name, canvas] : graphs) {
        if (graphName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            canvas->addPlotItem(std::move(item));
            return;
        }
    }
}

void ccCurveCompTool::addInkSeries(QVcolorList& sample)
{
    const QString graph = QStringLiteral("CanvasISO");
    // Cyan a little darker than its pure colour, so that it reads on the
    // light backdrop.
    static constexpr std::pair<int, RGBColor> kRamps[] = {{0, {0, 225, 225}}, {1, {255, 0, 255}},
                                                          {2, {255, 255, 0}}, {3, {255, 0, 0}},
                                                          {4, {0, 255, 0}},   {5, {0, 0, 255}}};
    for (const auto& [index, colour] : kRamps) {
        const std::shared_ptr<cCurve> curve = sample.grayBalcurves(index);
        if (!curve)
            continue;
        curve->curvePlotColor = colour;
        addPlotItem(graph, std::make_shared<cPlotItem_colorRampAB>(curve));
    }
    if (const auto solids = sample.primariesSecondaries())
        addPlotItem(graph, std::make_shared<cPlotItem_points>(solids));
    // A test without a reference, or one whose reference gives no colours,
    // has no aims to draw.
    if (!m_curTest || !m_curTest->myRef)
        return;
    if (const auto reference = m_curTest->myRef->asColorList())
        if (const auto aims = reference->primariesSecondaries())
            addPlotItem(graph, std::make_shared<cPlotItem_pointAims>(aims));
}

std::shared_ptr<cComparisonTest> ccCurveCompTool::lastG7() const
{
    std::shared_ptr<cComparisonTest> found;
    for (const auto& t : m_set.tests())
        if (std::dynamic_pointer_cast<cCompTest_G7>(t))
            found = t;
    return found;
}

void ccCurveCompTool::refreshDFgraph()
{
    const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(lastG7());
    if (!g7 || !g7->CMYdeltaFcurve)
        return;
    g7->CMYdeltaFcurve->curvePlotColor = RGBColor{75, 150, 75};
    addPlotItem(QStringLiteral("canvasGrayBalance"), grayRampOf(*g7->CMYdeltaFcurve));
}

void ccCurveCompTool::refreshDLgraph()
{
    const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(lastG7());
    if (!g7)
        return;
    if (g7->dirty()) {
        if (g7 == m_curTest)
            reportCurrent();
        else
            g7->recalc();
    }
    if (curveHasPoints(g7->CMYdeltaLcurve)) {
        g7->CMYdeltaLcurve->curvePlotColor = RGBColor{251, 108, 14};
        addPlotItem(QStringLiteral("canvasDeltaL"), grayRampOf(*g7->CMYdeltaLcurve));
    }
    if (curveHasPoints(g7->KdeltaLcurve)) {
        g7->KdeltaLcurve->curvePlotColor = RGBColor{75, 75, 75};
        addPlotItem(QStringLiteral("canvasDeltaL"), grayRampOf(*g7->KdeltaLcurve));
    }
}

void ccCurveCompTool::refreshCurves()
{
    if (!m_curTest)
        return;
    const QString kind = m_curTest->kind();
    // Run-to-Run draws on the a*b* page as the standards do.
    if (kind == QLatin1String("Stds") || kind == QLatin1String("R2R"))
        m_iso->refreshCurves();
    if (kind == QLatin1String("G7"))
        m_gray->refreshCurves();
    if (kind == QLatin1String("TVI"))
        m_tvi->refreshCurves();
    if (kind == QLatin1String("G7"))
        m_deltaL->refreshCurves();
}

// --- tests -----------------------------------------------------------------

void ccCurveCompTool::setup(const QString& mode)
{
    if (!m_set.setup(mode)) {
        // Nothing to compare by: the strip, menu and list are emptied rather
        // than left pointing at tests that are gone.
        m_curTest.reset();
        m_tabs->clear();
        m_tabs->repaintStrip();
        m_menu.removeAllRows();
        showMenu();
        m_results = cCompResults{};
        showResults();
        return;
    }
    afterTestsBuilt();
}

void ccCurveCompTool::afterTestsBuilt()
{
    updateTestTabs();
}

void ccCurveCompTool::followCurveMethod()
{
    if (m_set.followCurveMethod())
        afterTestsBuilt();
}

void ccCurveCompTool::updateTestTabs()
{
    // The test in front is one that has a tab: the same kind as before while
    // it still has one (the G7 test has none in a TVI session), else the
    // first tab's. One that changed is reported and drawn.
    const auto shown = m_set.tabTests();
    const QString before = m_curTest ? m_curTest->kind() : QString();
    std::shared_ptr<cComparisonTest> front = shown.empty() ? nullptr : shown.front();
    int index = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->kind() == before) {
            front = shown[i];
            index = static_cast<int>(i);
        }
    const bool moved = front != m_curTest;
    m_curTest = front;
    m_tabs->clear();
    for (const auto& test : shown)
        m_tabs->appendTab(test->name);
    if (!m_curTest)
        return;
    fillReferenceMenu();
    m_tabs->setValue(index);
    m_tabs->repaintStrip();
    // A first build leaves the report to the tab strip (a single tab keeps
    // the design rows until a sample comes); a switch reports at once.
    if (moved && !before.isEmpty()) {
        reportCurrent();
        refreshCurves();
    }
}

void ccCurveCompTool::onTabChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(m_set.tests().size()))
        return;
    if (const auto test = m_set.testForCaption(m_tabs->caption(index)))
        m_curTest = test;
    if (!m_curTest)
        return;
    fillReferenceMenu();
    reportCurrent();
    refreshCurves();
}

void ccCurveCompTool::reportCurrent()
{
    if (!m_curTest)
        return;
    m_curTest->reportResults(m_results);
    showResults();
}

void ccCurveCompTool::fillReferenceMenu()
{
    if (!m_curTest)
        return;
    // Fresh choices may move the test to another reference (the colour
    // space chosen in Setup changed): the results and aims follow it.
    const auto before = m_curTest->myRef;
    m_curTest->setupReferenceMenu(m_menu);
    showMenu();
    if (m_pendingReferences.contains(m_curTest->kind())) {
        applyPendingReference();
        return;
    }
    if (before && m_curTest->myRef != before) {
        reportCurrent();
        refreshCurves();
    }
}

void ccCurveCompTool::followTarget()
{
    fillReferenceMenu();
}

void ccCurveCompTool::showMenu()
{
    const QSignalBlocker quiet(m_popup);
    m_popup->clear();
    for (const cCompMenuRow& row : m_menu.rows) {
        if (row.separator) {
            m_popup->insertSeparator(m_popup->count());
        } else {
            m_popup->addItem(row.text);
            if (row.heading)
                m_popup->setRowEnabled(m_popup->count() - 1, false);
        }
    }
    m_popup->setListIndex(m_menu.selected, false);
    m_popup->setEnabled(m_menu.enabled);
}

void ccCurveCompTool::onReferenceChosen()
{
    if (!m_curTest)
        return;
    const int row = m_popup->currentIndex();
    if (!m_curTest->chooseReference(m_menu, row))
        return;
    m_menu.selected = row;
    reportCurrent();
    if (m_curTest->kind() == QLatin1String("Stds") || m_curTest->kind() == QLatin1String("R2R"))
        m_iso->refreshCurves(); // clears, asks the host for its series, redraws
}

void ccCurveCompTool::addSampleFile(const std::shared_ptr<QVcolorList>& list)
{
    m_set.addSampleFile(list);
    reportCurrent();
    refreshDFgraph();
}

void ccCurveCompTool::clearSample()
{
    for (const auto& test : m_set.tests()) {
        test->clearSample();
        if (test == m_curTest)
            reportCurrent();
    }
}

void ccCurveCompTool::dirtyTests()
{
    m_set.dirtyTests();
}

std::shared_ptr<cComparisonTest> ccCurveCompTool::getTestByName(const QString& kind) const
{
    return m_set.getTestByName(kind);
}

void ccCurveCompTool::setG7Reference()
{
    m_set.setG7Reference();
}

void ccCurveCompTool::refreshCurrentTest()
{
    followCurveMethod();
    if (!m_curTest)
        return;
    reportCurrent();
    refreshCurves();
}

void ccCurveCompTool::refreshAllTests()
{
    followCurveMethod();
    const auto remembered = m_curTest;
    const auto tests = m_set.tests(); // a report must not change the loop
    for (const auto& test : tests) {
        test->reportResults(m_results);
        m_curTest = test;
        showResults();
        refreshCurves();
    }
    m_curTest = remembered;
    refreshCurrentTest();
}

// --- the user's choices ------------------------------------------------------

QString ccCurveCompTool::referenceName(const cComparisonTest& test)
{
    return test.myRef ? test.myRef->name : QString();
}

ccCurveCompTool::ViewState ccCurveCompTool::viewState() const
{
    ViewState state;
    state.test = m_tabs->currentCaption();
    state.references = m_pendingReferences;
    for (const auto& test : m_set.tests())
        if (test && test->referenceChosen() && !state.references.contains(test->kind()))
            state.references.insert(test->kind(), referenceName(*test));
    for (cQVGraphCanvas2* graph : std::initializer_list<cQVGraphCanvas2*>{m_iso, m_gray, m_tvi, m_deltaL})
        state.graphs.insert(graph->objectName(), graph->viewState());
    return state;
}

void ccCurveCompTool::showViewState(const ViewState& state)
{
    m_pendingReferences = state.references;
    // The test in front chooses its reference now; the others when their
    // tab is chosen.
    applyPendingReference();
    if (!state.test.isEmpty() && state.test != m_tabs->currentCaption())
        m_tabs->selectByname(state.test);
    for (cQVGraphCanvas2* graph : std::initializer_list<cQVGraphCanvas2*>{m_iso, m_gray, m_tvi, m_deltaL})
        if (const auto found = state.graphs.constFind(graph->objectName()); found != state.graphs.constEnd())
            graph->showViewState(*found);
}

void ccCurveCompTool::applyPendingReference()
{
    if (!m_curTest || m_pendingReferences.isEmpty())
        return;
    const auto pending = m_pendingReferences.constFind(m_curTest->kind());
    if (pending == m_pendingReferences.constEnd())
        return;
    const QString wanted = *pending;
    m_pendingReferences.erase(pending);
    // The menu as the test fills it, then the user's row when it is still
    // offered.
    m_curTest->setupReferenceMenu(m_menu);
    if (wanted.isEmpty() || referenceName(*m_curTest) == wanted) {
        showMenu();
        return;
    }
    for (int row = 0; row <= m_menu.lastRow(); ++row) {
        const cCompMenuRow& r = m_menu.rows[static_cast<std::size_t>(row)];
        if (r.datum && r.datum->name == wanted && m_curTest->chooseReference(m_menu, row)) {
            m_menu.selected = row;
            break;
        }
    }
    showMenu();
    reportCurrent();
    refreshCurves();
}

bool ccCurveCompTool::handlePaneChange(int key)
{
    if (key == kRight || key == kShiftRight)
        m_tabs->nextTab(false);
    else if (key == kLeft || key == kShiftLeft)
        m_tabs->previousTab(false);
    return true;
}
