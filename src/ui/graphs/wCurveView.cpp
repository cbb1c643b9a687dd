// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/wCurveView.h"

#include "color/Curve.h"
#include "foundation/NumberText.h"
#include "ui/controls/QVlistBox.h"
#include "ui/graphs/cQVGraphCanvas.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QPointer>

namespace {
// Holds the one open view; the QPointer turns null once the window is deleted on close
// (WA_DeleteOnClose), so instance() then builds a fresh one.
QPointer<wCurveView> g_view;

// The window's starting size; resizeEvent places every child at fixed offsets measured from this
// layout.
constexpr int kDesignWidth = 746;
constexpr int kDesignHeight = 460;
} // namespace

// Makes and shows a window only when none is alive; later calls return the same window without
// showing it again.
wCurveView* wCurveView::instance()
{
    if (!g_view) {
        g_view = new wCurveView;
        g_view->show();
    }
    return g_view;
}

wCurveView* wCurveView::existing() { return g_view; }

wCurveView::wCurveView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("CurveView"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    setMinimumSize(64, 64);
    resize(kDesignWidth, kDesignHeight);

    // A one-column list with no headers; single selection matters because refreshCurveValues reads
    // only the top row of the first selected range.
    m_list = new QVlistBox(this);
    m_list->setColumnCount(1);
    m_list->horizontalHeader()->setVisible(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->setVisible(false);
    m_list->setShowGrid(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Until a row is picked the graph shows an empty grid over these fixed ranges;
    // refreshCurveValues switches autoscale on and it stays on afterwards.
    m_graph = new cQVGraphCanvas(this);
    m_graph->setFocusPolicy(Qt::NoFocus);
    m_graph->curvePixelWidth = 2.0;
    m_graph->antiAlias = true;
    m_graph->minX = 0;
    m_graph->maxX = 100;
    m_graph->minY = -10;
    m_graph->maxY = 100;
    m_graph->xDivisions = 10;
    m_graph->yDivisions = 10;
    m_graph->autoscale = false;
    m_graph->labelXaxis = false;
    m_graph->labelYaxis = false;
    m_graph->plot0curveLine = false;
    m_graph->plotBorder = true;
    m_graph->plotControlCurveInstead = false;
    m_graph->plotCurveLines = true;
    m_graph->plotCurvePoints = false;
    m_graph->plotGridLines = true;
    // The view plots values in their own units.
    m_graph->convertXvalueToGraph = [](double v) { return v; };
    m_graph->convertYvalueToGraph = [](double v) { return v; };

    m_values = new QVlistBox(this);
    m_values->setColumnCount(3);
    m_values->setHorizontalHeaderLabels({QStringLiteral("entry"), QStringLiteral("X"), QStringLiteral("Y")});
    m_values->verticalHeader()->setVisible(false);
    // Each column is as wide as its widest text, the heading's included, so
    // that every value shows whole (a curve's values run to 17 digits); the
    // table scrolls sideways where its columns are wider than it is.
    m_values->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A precision of -1 makes the header measure every row, not a sample, when it sizes columns to
    // their contents.
    m_values->horizontalHeader()->setResizeContentsPrecision(-1);
    m_values->horizontalHeader()->setStretchLastSection(false);
    m_values->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_values->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->setShadeAlternateRows(true);
    m_values->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The table uses 85% of its font; rows are the line height plus 4 pixels, so a 16-pixel line
    // gives 20-pixel rows.
    QFont small = m_values->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_values->setFont(small);
    m_values->verticalHeader()->setDefaultSectionSize(QFontMetrics(small).height() + 4);
    m_values->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_showControl = new QCheckBox(QStringLiteral("Show Control"), this);
    m_showControl->setFont(small);

    setTabOrder(m_list, m_values);
    setTabOrder(m_values, m_showControl);

    // A selection change rebuilds the table and the graph; the check box's clicked signal fires
    // only on user clicks, storing the flag and refreshing the current row.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &wCurveView::refreshCurveValues);
    connect(m_showControl, &QCheckBox::clicked, this, [this](bool on) {
        showControl = on;
        refreshCurveValues();
    });
    MenuBarCurve::installAbove(this);
}

wCurveView::~wCurveView() = default;

void wCurveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content area lies below the menu bar.
    const int top = MenuBarCurve::contentTop(this);
    const int w = width(), h = height() - top;
    // The curve list and the check box keep their place; the value table
    // follows the bottom edge; the graph keeps all four margins.
    m_list->setGeometry(19, top + 20, 201, 165);
    m_showControl->setGeometry(21, top + 190, 120, 20);
    m_values->setGeometry(19, top + 218, 201, std::max(20, h - 20 - 218));
    m_graph->setGeometry(232, top + 20, std::max(20, w - 20 - 232), std::max(20, h - 20 - 20));
}

bool wCurveView::menuAction(const QString& item, QAction*)
{
    // Any other item returns false, reporting it as not handled here.
    if (item != u"FileClose")
        return false;
    close();
    return true;
}

void wCurveView::enableMenuItems(MenuBarCurve& bar)
{
    bar.enable(QStringLiteral("FileClose"));
    bar.enable(QStringLiteral("EditSelectAll"), m_values->hasFocus());
}

void wCurveView::addCurve(const std::shared_ptr<cCurve>& curve)
{
    // A null curve is ignored and changes neither the collection nor the list.
    if (!curve)
        return;
    m_curves.push_back(curve);
    refreshCurves();
}

void wCurveView::addCurve(const std::shared_ptr<cCurve>& curve, const QString& name, const QString& xName,
                          const QString& yName)
{
    if (!curve)
        return;
    // The names are written into the shared curve itself, so every holder of that curve sees them.
    curve->name = name;
    curve->XaxisName = xName;
    curve->YaxisName = yName;
    addCurve(curve);
}

// m_rowCurves and the list rows are left as they are.
void wCurveView::clearAllCurves() { m_curves.clear(); }

void wCurveView::refreshCurves()
{
    // The graph is emptied and the selection cleared; the blocker keeps the clearing from firing
    // refreshCurveValues.
    m_graph->removeAllCurves();
    m_graph->update();
    {
        const QSignalBlocker quiet(m_list);
        m_list->clearSelection();
        m_list->setRowCount(0);
    }
    // A snapshot taken here ties list row i to m_rowCurves[i], even after clearAllCurves empties
    // m_curves.
    m_rowCurves = m_curves;
    for (const auto& curve : m_rowCurves)
        m_list->addRow(curve->name);
}

void wCurveView::refreshCurveValues()
{
    // With nothing selected the table and the graph keep what they showed.
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.isEmpty())
        return;
    const int row = ranges.front().topRow();
    if (row < 0 || row >= int(m_rowCurves.size()))
        return;
    const std::shared_ptr<cCurve> curve = m_rowCurves[std::size_t(row)];
    m_values->setRowCount(0);
    // The Y and X headings take the selected curve's own axis names on every refresh.
    m_values->setHorizontalHeaderLabels({QStringLiteral("entry"), curve->XaxisName, curve->YaxisName});
    if (!showControl) {
        // The count is a last index, so the loop is inclusive: a value of 9 gives ten rows, 0 to
        // 9, and a negative value gives none.
        const int last = curve->curve2DpointNum0();
        for (int i = 0; i <= last; ++i)
            m_values->addRow(NumberText::toText(i), {NumberText::toText(curve->curveArray2D(0, i)),
                                                     NumberText::toText(curve->curveArray2D(1, i))});
    } else {
        // The same table, built from the control curve's points instead.
        const int last = curve->controlCurve2DpointNum0();
        for (int i = 0; i <= last; ++i)
            m_values->addRow(NumberText::toText(i), {NumberText::toText(curve->controlCurveArray2D(0, i)),
                                                     NumberText::toText(curve->controlCurveArray2D(1, i))});
    }
    // The graph shows only the selected curve, rescaled to it, then is rebuilt and repainted.
    m_graph->removeAllCurves();
    m_graph->addCurve(curve);
    m_graph->autoscale = true;
    m_graph->redraw();
    m_graph->update();
}
