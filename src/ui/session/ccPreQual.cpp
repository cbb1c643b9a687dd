// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/ccPreQual.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "compare/CompToolDatum.h"
#include "compare/CompareTestSet.h"
#include "foundation/UserMessages.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/shell/ShellPlatform.h"
#include "ui/session/PaneGraph.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {
using L = EdgeLayout;

struct Ramp
{
    int index;
    QColor color;
};
// The sample's six ink ramps; cyan is drawn a little darker to read on white.
const Ramp kRamps[6] = {{0, QColor(0, 225, 225)}, {1, QColor(255, 0, 255)}, {2, QColor(255, 255, 0)},
                        {3, QColor(255, 0, 0)},   {4, QColor(0, 255, 0)},   {5, QColor(0, 0, 255)}};

QVector<QPointF> abPoints(const QVcolorList& list)
{
    QVector<QPointF> points;
    for (int i = 0; i <= list.colorCount0(); ++i)
        if (const auto c = list.colorN(i))
            points.append(QPointF(c->a(), c->b()));
    return points;
}
} // namespace

QString ccPreQual::noDeviceValuesMessage()
{
    return QStringLiteral("Error: Evaluation files must contain CMYK device values in addition to color measurements.");
}

ccPreQual::ccPreQual(QWidget* parent)
    : QWidget(parent), m_tests(std::make_unique<cCompareTestSet>(static_cast<iCompareHost&>(*this)))
{
    setObjectName(QStringLiteral("ccPreQual1"));
    resize(kDesignSize);
    auto* layout = new EdgeLayout(this, kDesignSize);

    auto* heading = new QLabel(QStringLiteral("Ink Test"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(14);
    heading->setFont(bold);
    layout->add(heading, QRect(4, 1, 195, 20), L::LockNone);

    m_list = new QVlistBox(this);
    m_list->setObjectName(QStringLiteral("listSamples"));
    m_list->setColumnCount(1);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Samples")});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->add(m_list, QRect(10, 42, 180, 257), L::LockLeft | L::LockTop | L::LockBottom);

    m_plus = new UtilityButton(UtilityButton::Add, this);
    m_plus->setObjectName(QStringLiteral("buttonMeasPlus"));
    layout->add(m_plus, QRect(10, 298, 24, 22), L::LockLeft | L::LockBottom);
    m_minus = new UtilityButton(UtilityButton::Remove, this);
    m_minus->setObjectName(QStringLiteral("buttonMeasMinus"));
    m_minus->setEnabled(false);
    layout->add(m_minus, QRect(33, 298, 24, 22), L::LockLeft | L::LockBottom);

    auto* hint = new QLabel(QStringLiteral("P2P target format not required"), this);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setItalic(true);
    hint->setFont(small);
    layout->add(hint, QRect(10, 519, 195, 20), L::LockLeft | L::LockBottom);

    // The comparison area: reference choice, results, and the a*b* graph.
    auto* tool = new QWidget(this);
    tool->setObjectName(QStringLiteral("ccCurveCompTool1"));
    layout->add(tool, QRect(202, 36, 776, 511), L::LockAll);
    auto* toolLayout = new EdgeLayout(tool, QSize(776, 511));
    auto* refLabel = new QLabel(QStringLiteral("Reference:"), tool);
    refLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    toolLayout->add(refLabel, QRect(0, 6, 80, 20), L::LockLeft | L::LockTop);
    m_reference = new QVpopupMenu(tool);
    m_reference->setObjectName(QStringLiteral("popupReference"));
    toolLayout->add(m_reference, QRect(86, 6, 300, 22), L::LockLeft | L::LockTop);
    m_results = new QTableWidget(tool);
    m_results->setObjectName(QStringLiteral("listResults"));
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->verticalHeader()->hide();
    m_results->verticalHeader()->setDefaultSectionSize(20);
    m_results->setShowGrid(false);
    toolLayout->add(m_results, QRect(0, 36, 330, 475), L::LockLeft | L::LockTop | L::LockBottom);
    m_graph = new PaneGraph(tool);
    m_graph->setObjectName(QStringLiteral("CanvasISO"));
    m_graph->setRange(-128.0, 128.0, -128.0, 128.0);
    m_graph->setSquare(true);
    m_graph->setAxisTitles(QStringLiteral("a*"), QStringLiteral("b*"));
    toolLayout->add(m_graph, QRect(338, 36, 438, 475), L::LockAll);

    m_tests->setup(QStringLiteral("preQual"));
    if (const auto test = inkTest()) {
        test->setupReferenceMenu(m_referenceMenu);
        for (const cCompMenuRow& row : m_referenceMenu.rows) {
            if (row.separator)
                m_reference->insertSeparator(m_reference->count());
            else
                m_reference->addItem(row.text);
        }
        m_reference->setListIndex(m_referenceMenu.selected, false);
    }

    connect(m_plus, &UtilityButton::action, this, [this] { chooseFile(); });
    connect(m_minus, &UtilityButton::action, this, [this] { removeSampleFile(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(m_reference, &QVpopupMenu::change, this, [this] { referenceChosen(); });
    showResults();
}

ccPreQual::~ccPreQual() = default;

std::shared_ptr<cComparisonTest> ccPreQual::inkTest() const
{
    return m_tests->getTestByName(u"Stds");
}

bool ccPreQual::handlePaneChange(int code)
{
    // One test tab: the keys have nothing to move through.
    Q_UNUSED(code);
    return true;
}

void ccPreQual::chooseFile()
{
    const QString path = ShellPlatform::current().chooseFileToOpen(this);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    addSampleFiles({path});
}

void ccPreQual::addSampleFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Only measurement files: folders are not searched.
        if (!info.isFile())
            continue;
        addSampleFile(std::make_shared<QVcolorList>(info.canonicalFilePath()));
    }
}

bool ccPreQual::addSampleFile(const std::shared_ptr<QVcolorList>& list)
{
    if (!list)
        return false;
    if (list->isP2P())
        list->setupP2P();
    if (!list->myCDR || list->myCDR->sourceSpace.isEmpty()) {
        UserMessages::show(noDeviceValuesMessage(), UserMessages::Kind::Stop);
        return false;
    }
    m_samples.push_back(list);
    updateSampleList(list);
    return true;
}

void ccPreQual::updateSampleList(const std::shared_ptr<QVcolorList>& list)
{
    int found = -1;
    {
        const QSignalBlocker block(m_list);
        m_list->setRowCount(0);
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            const int row = m_list->addRow(m_samples[i]->name);
            if (m_samples[i] == list)
                found = row;
        }
    }
    if (found >= 0)
        m_list->selectRow(found);
    // Selecting a row that already was selected tells nobody; the pane
    // evaluates what is selected now either way.
    selectionChanged();
}

void ccPreQual::removeSampleFile()
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->selectionModel()->hasSelection() || static_cast<std::size_t>(row) >= m_samples.size())
        return;
    const std::shared_ptr<QVcolorList> taken = m_samples[static_cast<std::size_t>(row)];
    m_samples.erase(m_samples.begin() + row);
    {
        const QSignalBlocker block(m_list);
        m_list->removeRow(row);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    selectionChanged();
}

void ccPreQual::selectionChanged()
{
    m_tests->dirtyTests();
    const QList<QTableWidgetItem*> chosen = m_list->selectedItems();
    const int row = chosen.isEmpty() ? -1 : chosen.front()->row();
    if (row < 0 || static_cast<std::size_t>(row) >= m_samples.size()) {
        m_selected.reset();
        m_tests->clearSample();
    } else {
        m_selected = m_samples[static_cast<std::size_t>(row)];
        m_tests->addSampleFile(m_selected);
    }
    refreshCurves();
    m_minus->setEnabled(row >= 0);
}

void ccPreQual::referenceChosen()
{
    const auto test = inkTest();
    if (!test)
        return;
    int row = 0;
    for (int i = 0; i < static_cast<int>(m_referenceMenu.rows.size()); ++i) {
        // The combo box counts separators as rows, like the menu.
        if (i == m_reference->currentIndex())
            row = i;
    }
    m_referenceMenu.selected = row;
    test->chooseReference(m_referenceMenu, row);
    refreshCurves();
}

void ccPreQual::showResults()
{
    cCompResults results;
    if (const auto test = inkTest())
        test->reportResults(results);
    int columns = 1;
    for (const cCompResultRow& r : results.rows)
        columns = std::max(columns, static_cast<int>(r.cells.size()));
    m_results->clear();
    m_results->setColumnCount(columns);
    m_results->setRowCount(static_cast<int>(results.rows.size()));
    m_results->horizontalHeader()->hide();
    for (int r = 0; r < static_cast<int>(results.rows.size()); ++r) {
        const cCompResultRow& row = results.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(row.cells[c]);
            std::optional<RGBColor> colour = row.rowColor;
            if (c >= 1 && c < 3 && row.cellColors[static_cast<std::size_t>(c)])
                colour = row.cellColors[static_cast<std::size_t>(c)];
            if (colour)
                item->setBackground(QColor(colour->red, colour->green, colour->blue));
            m_results->setItem(r, c, item);
        }
    }
    m_results->resizeColumnsToContents();
    m_results->horizontalHeader()->setStretchLastSection(true);
}

void ccPreQual::refreshCurves()
{
    showResults();
    m_graph->clearPlotItems();
    if (m_selected) {
        for (const Ramp& ramp : kRamps) {
            const std::shared_ptr<cCurve> curve = m_selected->grayBalcurves(ramp.index);
            if (!curve)
                continue;
            curve->curvePlotColor = RGBColor{static_cast<std::uint8_t>(ramp.color.red()),
                                             static_cast<std::uint8_t>(ramp.color.green()),
                                             static_cast<std::uint8_t>(ramp.color.blue())};
            PaneGraph::Series series;
            series.name = curve->name;
            series.color = ramp.color;
            for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i)
                series.points.append(
                    QPointF(curve->controlCurveArray2D(0, i), curve->controlCurveArray2D(1, i)));
            m_graph->addPlotItem(series);
        }
        if (const auto solids = m_selected->primariesSecondaries()) {
            PaneGraph::Series points;
            points.name = QStringLiteral("Sample solids");
            points.kind = PaneGraph::Kind::Points;
            points.color = QColor(90, 90, 90);
            points.points = abPoints(*solids);
            m_graph->addPlotItem(points);
        }
        const auto test = inkTest();
        if (test && test->myRef) {
            if (const auto ref = test->myRef->asColorList())
                if (const auto solids = ref->primariesSecondaries()) {
                    PaneGraph::Series aims;
                    aims.name = QStringLiteral("Aims");
                    aims.kind = PaneGraph::Kind::Aims;
                    aims.color = QColor(40, 40, 40);
                    aims.points = abPoints(*solids);
                    m_graph->addPlotItem(aims);
                }
        }
    }
    m_graph->redraw();
}
