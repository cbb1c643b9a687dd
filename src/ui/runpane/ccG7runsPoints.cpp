// SPDX-License-Identifier: GPL-3.0-or-later
// The control-point table of the run pane: the point sets, the table of the
// run's output curves at its control points, and editing, adding and
// removing points.
#include "ui/runpane/ccG7runs.h"

#include "foundation/NumberText.h"
#include "session/ControlPointTable.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/pressmatch/ccMarovel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The point a row stands for, on 0..255; none on the row of a point being
// added. Rows find their point by its value, never by a position that a
// re-sorting of the run's points may have moved.
constexpr int kPointRole = Qt::UserRole + 1;

// Cells that sort by the number they show.
class NumericItem final : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        return ControlPointTable::compareCells(text(), other.text()) < 0;
    }
};

// The point sets: row of the pop-up -> the set code passed on.
constexpr int kCustomRow = 6;
constexpr int kMarovelRow = 12;

std::optional<int> indexOfPoint(const std::vector<double>& points, double x)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::abs(points[i] - x) < 1e-9)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<double> pointOfRow(const QVlistBox& list, int row)
{
    const QTableWidgetItem* entry = list.item(row, 0);
    if (!entry)
        return std::nullopt;
    const QVariant x = entry->data(kPointRole);
    if (!x.isValid())
        return std::nullopt;
    return x.toDouble();
}

// The cell editor open in the list, or nullptr; closed editors are hidden
// until they are deleted.
QWidget* openEditor(const QVlistBox& list)
{
    for (QWidget* child : list.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return child;
    return nullptr;
}

} // namespace

// --- the point sets --------------------------------------------------------------------------

void ccG7runs::PopupOutputCurves_Open()
{
    QComboBox* sets = PopupOutputCurves();
    {
        const QSignalBlocker block(sets);
        sets->insertSeparator(sets->count());
        sets->addItems({QStringLiteral("Rampage RIP"), QStringLiteral("Harlequin-based RIP"),
                        QStringLiteral("Xitron  Xenith/Fuji Celebrant RIP")});
        sets->insertSeparator(sets->count());
        sets->addItem(QStringLiteral("Marovel Curves"));
        // The run has applied its stored set as it was made or read: showing
        // it changes nothing.
        if (mySessionDoc)
            sets->setCurrentIndex(mySessionDoc->options().outputCurveSet);
    }
    // The press-matching controls wait above the pane until their set is chosen.
    placeMarovel(false);
    reapplyModeRules();

    // An edit ends when its editor closes, however it closes (Return, Tab,
    // a click elsewhere), also when the text did not change.
    QVlistBox* list = ListBoxOutput();
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    // Its cells are edited in turn: Tab goes on to the next one.
    list->setTabKeyNavigation(true);
    connect(list->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this](QWidget* editor) {
        const QModelIndex cell = ListBoxOutput()->indexAt(editor->geometry().center());
        m_committedRow = cell.isValid() ? cell.row() : -1;
    });
    connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &ccG7runs::outputPointEditEnded);
}

void ccG7runs::PopupOutputCurves_Change()
{
    if (!mySessionDoc)
        return;
    const int row = PopupOutputCurves()->currentIndex();
    if (row < 0 || row > kMarovelRow)
        return;
    // The run applies the set: generated points, the user's own points kept
    // for "custom", or the press-matching output.
    mySessionDoc->selectOutputCurveSet(row);
    reapplyModeRules();
    updateExportButton();
}

void ccG7runs::placeMarovel(bool shown)
{
    // In the pane's coordinates while their page is not scrolled; their
    // page keeps them at its left edge.
    place(ccMarovel1(), QRect(719, shown ? 90 : -1000, 233, 146), EdgeLayout::LockTop);
    place(marovelControls(), QRect(719, shown ? 240 : -1000, 233, 68), EdgeLayout::LockTop);
}

void ccG7runs::reapplyModeRules()
{
    const bool marovel = mySessionDoc && mySessionDoc->marovelOutputActive;
    for (QWidget* control :
         std::initializer_list<QWidget*>{ListBoxOutput(), buttonOutputPointPlus(), buttonOutputPointMinus(),
                                         CheckBoxListAsDelta(), textControlPtsTitle(), textWantedMeasured()})
        setShown(control, !marovel);
    setShown(ccMarovel1(), marovel);
    setShown(marovelControls(), marovel);
    placeMarovel(marovel);
    GroupBox_Export()->setEnabled(!marovel);
    buttonOutputPointMinus()->setEnabled(ListBoxOutput()->selectionModel()->hasSelection());
}

// --- the table ---------------------------------------------------------------------------------

std::optional<double> ccG7runs::selectedOutputPoint() const
{
    const QVlistBox* list = ListBoxOutput();
    const int row = list->selectionModel()->hasSelection() ? list->currentRow() : -1;
    return row >= 0 ? pointOfRow(*list, row) : std::nullopt;
}

void ccG7runs::selectOutputPoint(std::optional<double> point, int column)
{
    QVlistBox* list = ListBoxOutput();
    {
        const QSignalBlocker block(list);
        list->clearSelection();
        for (int r = 0; point && r < list->rowCount(); ++r)
            if (pointOfRow(*list, r) == point) {
                // Through the selection model: the list's own row selection
                // makes the first cell current and reads the modifier keys
                // held (a Shift+Tab would extend the selection).
                list->selectionModel()->setCurrentIndex(
                    list->model()->index(r, std::clamp(column, 0, list->columnCount() - 1)),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
    }
    ListBoxOutput_Change();
}

void ccG7runs::refreshOutputList()
{
    QVlistBox* list = ListBoxOutput();
    // Rows built again are no longer the rows an edit's end saw.
    m_rowsSeen.reset();
    // The selected point stays selected, and the rows stay scrolled as
    // they were, through a redraw.
    const std::optional<double> selectedPoint = selectedOutputPoint();
    const int selectedColumn = list->currentColumn();
    const int scrolled = list->verticalScrollBar()->value();
    // An edit the user has just begun in another row goes on in that row's
    // new place.
    std::optional<double> editedPoint;
    QString editedText;
    if (QWidget* editor = openEditor(*list)) {
        const QModelIndex cell = list->indexAt(editor->geometry().center());
        if (cell.isValid())
            editedPoint = pointOfRow(*list, cell.row());
        if (auto* field = qobject_cast<QLineEdit*>(editor))
            editedText = field->text();
    }
    {
        const QSignalBlocker block(list);
        list->setSortingEnabled(false);
        list->setRowCount(0);
        if (mySessionDoc && mySessionDoc->agListAvailable && mySessionDoc->CgrayCurvePts) {
            const auto session = mySessionDoc->superDoc();
            const bool measured = session && session->displayAsMeasured;
            textWantedMeasured()->setText(ControlPointTable::caption(measured));
            const RGBColor c = ControlPointTable::captionColor(measured);
            QPalette p = textWantedMeasured()->palette();
            p.setColor(QPalette::WindowText, QColor(c.red, c.green, c.blue));
            textWantedMeasured()->setPalette(p);
            for (int column = 0; column < 5; ++column)
                list->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            const std::vector<ControlPointRow> rows = ControlPointTable::rows(*mySessionDoc);
            list->setRowCount(static_cast<int>(rows.size()));
            for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                const ControlPointRow& row = rows[static_cast<std::size_t>(r)];
                for (int column = 0; column < 5; ++column) {
                    auto* item = new NumericItem(row.texts[static_cast<std::size_t>(column)]);
                    item->setFlags(column == 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                    if (column == 0)
                        item->setData(kPointRole, row.point);
                    list->setItem(r, column, item);
                }
            }
        }
        const int sort = mySessionDoc ? mySessionDoc->options().outputColumnSort : 0;
        if (sort != 0)
            list->sortItems(0, sort > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The run's points are in ascending order when no order is stored.
        list->horizontalHeader()->setSortIndicatorShown(true);
        list->horizontalHeader()->setSortIndicator(0, sort < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    if (selectedPoint && !editedPoint)
        selectOutputPoint(selectedPoint, selectedColumn);
    list->verticalScrollBar()->setValue(scrolled);
    if (editedPoint) {
        for (int r = 0; r < list->rowCount(); ++r) {
            if (pointOfRow(*list, r) == editedPoint) {
                list->setCurrentCell(r, 0);
                list->editItem(list->item(r, 0));
                if (auto* field = qobject_cast<QLineEdit*>(openEditor(*list)))
                    field->setText(editedText);
                break;
            }
        }
    }
    buttonOutputPointMinus()->setEnabled(list->selectionModel()->hasSelection());
    refreshPressAims();
    updateExportButton();
}

void ccG7runs::outputListRefresher_Action()
{
    refreshOutputList();
}

bool ccG7runs::ListBoxOutput_CompareRows(int row1, int row2, int column, int& result)
{
    const QVlistBox* list = ListBoxOutput();
    const QTableWidgetItem* a = list->item(row1, column);
    const QTableWidgetItem* b = list->item(row2, column);
    result = ControlPointTable::compareCells(a ? a->text() : QString(), b ? b->text() : QString());
    return true;
}

bool ccG7runs::ListBoxOutput_HeaderPressed(int column)
{
    QVlistBox* list = ListBoxOutput();
    QHeaderView* header = list->horizontalHeader();
    // The header has turned its indicator round as it was clicked (a
    // column clicked first sorts ascending); the rows follow it.
    if (header->sortIndicatorSection() != column)
        header->setSortIndicator(column, Qt::AscendingOrder);
    const Qt::SortOrder order = header->sortIndicatorOrder();
    {
        const QSignalBlocker block(list);
        list->sortItems(column, order);
    }
    // The Entry order is kept with the run.
    if (column == 0 && mySessionDoc) {
        cRunOptions o = mySessionDoc->options();
        o.outputColumnSort = order == Qt::AscendingOrder ? 1 : -1;
        mySessionDoc->setOptions(o);
    }
    return false;
}

bool ccG7runs::ListBoxOutput_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column)
{
    const RGBColor c = ControlPointTable::cellBackground(row, column);
    g.fillRect(cell, QColor(c.red, c.green, c.blue));
    // The list still draws its selection over it.
    return false;
}

void ccG7runs::ListBoxOutput_Change()
{
    buttonOutputPointMinus()->setEnabled(ListBoxOutput()->selectionModel()->hasSelection());
}

void ccG7runs::ListBoxOutput_CellGotFocus(int row, int column)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    if (openEditor(*ListBoxOutput()))
        buttonOutputPointMinus()->setEnabled(false);
}

// --- editing, adding and removing points ------------------------------------------------------

void ccG7runs::outputPointEditEnded(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The edited row: the one committed, or (an edit given up with Escape)
    // the one under the editor, where nothing has moved.
    QVlistBox* list = ListBoxOutput();
    int row = m_committedRow;
    m_committedRow = -1;
    if (row < 0 && editor) {
        const QModelIndex cell = list->indexAt(editor->geometry().center());
        row = cell.isValid() ? cell.row() : -1;
    }
    if (row < 0)
        return;
    std::optional<double> point = pointOfRow(*list, row);
    const bool added = !point;
    const std::vector<double> before = mySessionDoc ? mySessionDoc->outputCurvePoints : std::vector<double>();
    RowsSeen seen;
    for (int r = 0; r < list->rowCount(); ++r) {
        seen.spans.emplace_back(list->rowViewportPosition(r), list->rowHeight(r));
        seen.points.push_back(pointOfRow(*list, r));
    }
    m_pointEditEnding = true;
    ListBoxOutput_CellLostFocus(row, 0);
    m_pointEditEnding = false;
    // The table was built again, and a value taken sorts its row where the
    // value belongs. However the edit ended (Return, Enter, Tab, Shift+Tab,
    // Escape, a click elsewhere), the table keeps a current cell, from the
    // row that holds the edited point now: the new point when the run took
    // it, the old one when the value was the same, refused or given up. A
    // new row that added nothing (refused, blank, given up) has gone with
    // the cells after it: the row at its place, the table's last, takes its
    // Entry cell. Tab goes on from the point's row to the next cell as the
    // table orders its cells, Shift+Tab to the cell before; at either end it
    // goes round. Every other end keeps the point's Entry cell current and
    // its row selected (a click on another cell then makes that one current).
    if (mySessionDoc)
        for (const double p : mySessionDoc->outputCurvePoints)
            if (std::find(before.begin(), before.end(), p) == before.end()) {
                point = p;
                break;
            }
    int at = -1;
    for (int r = 0; point && r < list->rowCount(); ++r)
        if (pointOfRow(*list, r) == point)
            at = r;
    const bool addedNothing = added && at < 0;
    // A click on a cell that ended the edit comes to the list once it is
    // built again, at the place of a row that the sorting may have given to
    // another point: it is taken for the point the user saw there.
    seen.points[std::size_t(row)] = addedNothing ? std::nullopt : point;
    m_rowsSeen = std::move(seen);
    if (addedNothing)
        at = std::min(row, list->rowCount() - 1);
    if (at < 0 || list->columnCount() == 0)
        return;
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if (addedNothing || (!forward && hint != QAbstractItemDelegate::EditPreviousItem)) {
        selectOutputPoint(pointOfRow(*list, at), 0);
        return;
    }
    const int last = list->columnCount() - 1;
    int nextRow = at;
    int nextColumn = forward ? 1 : -1;
    if (nextColumn > last) {
        nextColumn = 0;
        ++nextRow;
    } else if (nextColumn < 0) {
        nextColumn = last;
        --nextRow;
    }
    if (nextRow >= list->rowCount())
        nextRow = 0;
    else if (nextRow < 0)
        nextRow = list->rowCount() - 1;
    selectOutputPoint(pointOfRow(*list, nextRow), nextColumn);
    if (QTableWidgetItem* next = list->item(nextRow, nextColumn); next && (next->flags() & Qt::ItemIsEditable))
        list->editItem(next);
}

bool ccG7runs::outputListViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // What the user sees from now on is the table as it stands.
        m_rowsSeen.reset();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        QVlistBox* list = ListBoxOutput();
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        const auto rowOf = [list](std::optional<double> point) {
            int now = -1;
            for (int r = 0; point && r < list->rowCount(); ++r)
                if (pointOfRow(*list, r) == point)
                    now = r;
            return now;
        };
        // Takes the press for the point and column the user aimed at; a
        // double click opens the cell's editor, as on the row itself.
        const auto take = [&](double point, int column) {
            selectOutputPoint(point, column);
            list->scrollTo(list->currentIndex());
            if (doubleClick && (list->editTriggers() & QAbstractItemView::DoubleClicked))
                if (QTableWidgetItem* cell = list->currentItem(); cell && (cell->flags() & Qt::ItemIsEditable))
                    list->editItem(cell);
            m_pressTakenForSeenRow = true;
        };
        const std::optional<RowsSeen> seen = std::exchange(m_rowsSeen, std::nullopt);
        const std::optional<SeenClick> begun = std::exchange(m_seenClick, std::nullopt);
        if (!seen) {
            // The second press of a double click begun on a row as it was
            // seen, or the double click itself: near the first press in
            // place and time, as the system counts them.
            const QStyleHints* hints = QGuiApplication::styleHints();
            if (!begun || mouse->button() != begun->button ||
                mouse->timestamp() - begun->time >= quint64(std::max(hints->mouseDoubleClickInterval(), 0)) ||
                std::abs(at.x() - begun->at.x()) > hints->mouseDoubleClickDistance() ||
                std::abs(at.y() - begun->at.y()) > hints->mouseDoubleClickDistance() || rowOf(begun->point) < 0)
                return false;
            take(begun->point, begun->column);
            if (!doubleClick)
                m_seenClick = begun;
            return true;
        }
        std::optional<double> point;
        for (std::size_t r = 0; r < seen->spans.size(); ++r)
            if (at.y() >= seen->spans[r].first && at.y() < seen->spans[r].first + seen->spans[r].second)
                point = seen->points[r];
        const int column = list->columnAt(at.x());
        // A place that showed no point (below the rows, a new row that added
        // nothing) is the list's to answer, as it stands.
        if (rowOf(point) < 0 || column < 0)
            return false;
        take(*point, column);
        if (!doubleClick)
            m_seenClick = SeenClick{*point, column, at, mouse->timestamp(), mouse->button()};
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release of a press taken here: the list saw no press, and
        // would take it for a click on the cell now under the pointer.
        return std::exchange(m_pressTakenForSeenRow, false);
    default:
        return false;
    }
}

void ccG7runs::ListBoxOutput_CellLostFocus(int row, int column)
{
    QVlistBox* list = ListBoxOutput();
    // Moving the current cell ends no edit: only a closing editor does.
    if (!m_pointEditEnding || !mySessionDoc || column != 0 || row < 0 || row >= list->rowCount())
        return;
    const QTableWidgetItem* entry = list->item(row, 0);
    if (!entry)
        return;
    const std::optional<double> percent = ControlPointTable::readEntry(entry->text());
    const std::optional<double> point = pointOfRow(*list, row);
    const std::vector<double>& points = mySessionDoc->outputCurvePoints;
    std::optional<std::vector<double>> next;
    if (percent) {
        if (point) {
            if (const std::optional<int> index = indexOfPoint(points, *point))
                next = ControlPointTable::editedPoints(points, *index, *percent);
        } else {
            next = ControlPointTable::addedPoints(points, *percent);
        }
    }
    buttonOutputPointMinus()->setEnabled(true);
    if (next && *next == points && point) {
        // The same value again: nothing changes.
        refreshOutputList();
        return;
    }
    if (!next && !point && entry->text().trimmed().isEmpty()) {
        // A new row left blank: no point is added.
        refreshOutputList();
        return;
    }
    if (!next) {
        // Not a number, a point that is there already, or a row whose point
        // has gone: refused; the table shows the run's points again.
        QApplication::beep();
        refreshOutputList();
        return;
    }
    // The run takes the points as the user's own ("custom") and recomposes
    // its final curves; the table follows the run's notice.
    {
        const QSignalBlocker block(PopupOutputCurves());
        PopupOutputCurves()->setCurrentIndex(kCustomRow);
    }
    mySessionDoc->setOutputCurvePoints(std::move(*next));
    reapplyModeRules();
    // The rows are built again at once: no row may point at a place in the
    // list that the sorting has just given to another point.
    refreshOutputList();
}

void ccG7runs::buttonOutputPointPlus_Action()
{
    QVlistBox* list = ListBoxOutput();
    if (!mySessionDoc)
        return;
    // An edit in progress is committed first.
    if (openEditor(*list))
        list->setFocus();
    const int row = list->rowCount();
    {
        const QSignalBlocker block(list);
        list->setSortingEnabled(false);
        list->insertRow(row);
        auto* entry = new NumericItem(QStringLiteral(" "));
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        list->setItem(row, 0, entry);
        for (int column = 1; column < 5; ++column) {
            auto* item = new NumericItem(QString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            list->setItem(row, column, item);
        }
    }
    list->setCurrentCell(row, 0);
    list->scrollToItem(list->item(row, 0));
    list->setFocus();
    list->editItem(list->item(row, 0));
}

void ccG7runs::buttonOutputPointMinus_Action()
{
    QVlistBox* list = ListBoxOutput();
    // Ends an edit in progress first.
    list->setFocus();
    removeSelectedOutputPoint();
}

bool ccG7runs::ListBoxOutput_KeyDown(int key)
{
    if (key == 8 || key == 127)
        removeSelectedOutputPoint();
    return false;
}

void ccG7runs::removeSelectedOutputPoint()
{
    QVlistBox* list = ListBoxOutput();
    const int row = list->currentRow();
    if (!mySessionDoc || row < 0 || row >= list->rowCount() || !list->selectionModel()->hasSelection())
        return;
    const std::optional<double> point = pointOfRow(*list, row);
    const std::vector<double>& points = mySessionDoc->outputCurvePoints;
    const std::optional<int> index = point ? indexOfPoint(points, *point) : std::nullopt;
    std::optional<std::vector<double>> next =
        index ? ControlPointTable::removedPoints(points, *index) : std::nullopt;
    if (!next) {
        refreshOutputList();
        return;
    }
    {
        const QSignalBlocker block(PopupOutputCurves());
        PopupOutputCurves()->setCurrentIndex(kCustomRow);
    }
    mySessionDoc->setOutputCurvePoints(std::move(*next));
    refreshOutputList();
}

// --- the delta view ---------------------------------------------------------------------------

void ccG7runs::CheckBoxListAsDelta_Open()
{
    const QSignalBlocker block(CheckBoxListAsDelta());
    CheckBoxListAsDelta()->setChecked(mySessionDoc && mySessionDoc->options().outputCurvesAsDelta);
}

void ccG7runs::CheckBoxListAsDelta_Action()
{
    if (!mySessionDoc)
        return;
    cRunOptions o = mySessionDoc->options();
    o.outputCurvesAsDelta = CheckBoxListAsDelta()->isChecked();
    mySessionDoc->setOptions(o);
    refreshOutputList();
}
