// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/QVlistBox.h"

#include "foundation/QVrect.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <climits>
#include <cmath>

namespace {

// The whole part of a value as an int; a non-finite value counts as 0.
int whole(double value)
{
    // Guards the casts below: a NaN or infinite value becomes 0 and an out-of-range one is
    // clamped, since converting such a double to int is undefined.
    if (!std::isfinite(value))
        return 0;
    if (value >= INT_MAX)
        return INT_MAX;
    if (value <= INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Tall enough that wrapped text never runs out of room, while leaving headroom below INT_MAX for
// the top coordinate added to it.
constexpr int kUnbounded = INT_MAX / 4;

int wrappedHeight(const QFontMetrics& fm, const QString& text, int width)
{
    return fm.boundingRect(QRect(0, 0, std::max(1, width), kUnbounded), Qt::TextWordWrap, text).height();
}

// Text wrapped at `width` with its first baseline at (x, baseline).
void drawWrapped(QPainter& g, int x, int baseline, int width, const QString& text)
{
    // drawText with AlignTop places text by its top edge, so the baseline is turned back into a
    // top through the ascent.
    const int top = baseline - g.fontMetrics().ascent();
    g.drawText(QRect(x, top, std::max(1, width), kUnbounded), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               text);
}

} // namespace

class QVlistBoxDelegate : public QStyledItemDelegate
{
public:
    explicit QVlistBoxDelegate(QVlistBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Odd rows (the second, fourth, ...) are shaded before the window's own background and the
        // item text, so both draw over the shade.
        if (list_->shadeAlternateRows_ && index.row() % 2 == 1)
            g->fillRect(option.rect, QColor(240, 240, 255));
        if (list_->cellBackgroundPaint) {
            // save and restore keep any pen, brush or clip set by the callback from reaching the
            // item painting below.
            g->save();
            list_->cellBackgroundPaint(*g, option.rect, index.row(), index.column());
            g->restore();
        }
        QStyleOptionViewItem aligned = option;
        aligned.displayAlignment = list_->columnAlignment(index.column()) | Qt::AlignVCenter;
        QStyledItemDelegate::paint(g, aligned, index);
    }

    // A text cut short to fit its cell is shown whole on hover, unless the
    // cell has a tip of its own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Only a tooltip request on a cell without its own ToolTipRole tip is handled here; every
        // other case goes to the base delegate.
        if (event && event->type() == QEvent::ToolTip && index.isValid() &&
            !index.data(Qt::ToolTipRole).isValid()) {
            if (const QString whole = index.data(Qt::DisplayRole).toString();
                isCutShort(option, index, whole)) {
                QToolTip::showText(event->globalPos(), whole.trimmed(), view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    bool isCutShort(const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const
    {
        if (text.isEmpty())
            return false;
        // Measures with a fully initialised option, as the style has when it paints, so an icon or
        // decoration narrows the text rectangle here too.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The room the style leaves the text when it draws the cell.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect room =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0, -margin, 0);
        // E.g. text 130 pixels wide in a 120-pixel room counts as cut short.
        return cell.fontMetrics.horizontalAdvance(text) > room.width();
    }

    QVlistBox* list_;
};

QVlistBox::QVlistBox(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new QVlistBoxDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Compact rows, as lists of figures are read best.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setShowGrid(false);
    // Tab leaves a list for the next control, as everywhere in a window: a
    // list whose cells are edited in turn says so itself.
    setTabKeyNavigation(false);
}

void QVlistBox::setShadeAlternateRows(bool on)
{
    shadeAlternateRows_ = on;
    viewport()->update();
}

int QVlistBox::addRow(const QString& first, const QStringList& further)
{
    const int row = rowCount();
    insertRow(row);
    // Columns only grow: a row with fewer texts leaves its other cells empty and never shrinks the
    // table.
    if (columnCount() < 1 + further.size())
        setColumnCount(1 + static_cast<int>(further.size()));
    setItem(row, 0, new QTableWidgetItem(first));
    for (int i = 0; i < further.size(); ++i)
        setItem(row, i + 1, new QTableWidgetItem(further.at(i)));
    return row;
}

void QVlistBox::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    // Pads the columns before it with left alignment, so a column's alignment can be set before
    // that column exists.
    while (alignments_.size() <= column)
        alignments_.append(Qt::AlignLeft);
    alignments_[column] = alignment;
    viewport()->update();
}

Qt::Alignment QVlistBox::columnAlignment(int column) const
{
    return column >= 0 && column < alignments_.size() ? alignments_.at(column) : Qt::AlignLeft;
}

int QVlistBox::printHeaders(int firstColumn, QPainter& g, const QVrect& r, float scale, QList<int>& offsets)
{
    offsets.clear();
    // With the header hidden nothing is drawn and 0 is returned, but offsets are still filled for
    // every column.
    const bool heading = !horizontalHeader()->isHidden();
    if (heading)
        g.setFont(font());
    int sum = 0;
    int height = 0;
    for (int c = firstColumn; c < columnCount(); ++c) {
        // The screen width scaled to the print rectangle; e.g. 100 pixels at scale 1.5 prints 150
        // wide.
        const int w = whole(static_cast<float>(columnWidth(c)) * scale);
        if (heading) {
            const QFontMetrics fm = g.fontMetrics();
            const QTableWidgetItem* head = horizontalHeaderItem(c);
            const QString text = head ? head->text() : QString::number(c + 1);
            height = std::max(height, std::max(wrappedHeight(fm, text, w), fm.height()));
            const double tw = fm.horizontalAdvance(text);
            // Centres a heading that fits; one as wide as its column or wider starts 3 pixels in
            // and wraps.
            const int dx = tw < w ? whole(w / 2.0 - tw / 2.0) : 3;
            g.setPen(printTextColor);
            drawWrapped(g, whole(r.x1 + sum + dx), whole(r.y1 + fm.ascent()), w, text);
        }
        offsets.append(sum);
        sum += w;
    }
    if (!heading)
        return 0;
    g.setPen(printLineColor);
    g.drawLine(whole(r.x1), whole(r.y1), whole(r.x2), whole(r.y1));
    g.drawLine(whole(r.x1), whole(r.y1 + height), whole(r.x2), whole(r.y1 + height));
    g.setPen(printTextColor);
    return height;
}

void QVlistBox::printCell(int row, int column, QPainter& g, const QVrect& r, int x, int y, int w,
                          int& cellHeight, bool draw)
{
    const QTableWidgetItem* cell = item(row, column);
    const QString text = cell ? cell->text() : QString();
    // Only bold, italic and underline come from the cell; the family and size stay the list's.
    QFont f = font();
    if (cell) {
        f.setBold(cell->font().bold());
        f.setItalic(cell->font().italic());
        f.setUnderline(cell->font().underline());
    }
    g.setFont(f);
    const QFontMetrics fm = g.fontMetrics();
    // At least one line high, so an empty cell still takes a line's height.
    cellHeight = std::max(wrappedHeight(fm, text, w), fm.height());
    if (!draw)
        return;
    // In print the even rows (the first, third, ...) are banded, the opposite parity to the
    // on-screen shading.
    if (row % 2 == 0)
        g.fillRect(whole(r.x1 + x), whole(r.y1 + y), w, cellHeight, printBackColor);
    g.setPen(printTextColor);
    const int tw = whole(fm.horizontalAdvance(text));
    int tx = x + 3;
    const Qt::Alignment alignment = columnAlignment(column);
    if (alignment & Qt::AlignHCenter) {
        // E.g. x 100, w 80, text 40 wide: tx = 103 + 20 = 123; a result left of the cell falls
        // back to x + 3.
        tx = whole((x + 3) + (w / 2.0 - tw / 2.0));
        if (tx < x)
            tx = x + 3;
    } else if (alignment & Qt::AlignRight) {
        // Leaves 5 pixels at the right besides the 3-pixel inset; e.g. x 100, w 80, text 40 wide:
        // tx = 138.
        tx = x + 3 + w - tw - 5;
        if (tx < x)
            tx = x + 3;
    }
    drawWrapped(g, whole(r.x1 + tx), whole(r.y1 + y + fm.ascent()), w, text);
}

int QVlistBox::printQV(QPainter& g, const QVrect& r, int firstRow)
{
    printTextColor = QColor(0, 0, 0);
    printLineColor = QColor(221, 221, 221);
    printBackColor = QColor(245, 245, 245);
    // Restored before returning, so the caller's pen, brush and font survive the print.
    g.save();
    int total = 0;
    for (int c = 0; c < columnCount(); ++c)
        total += columnWidth(c);
    // Columns of no width at all print as no width rather than as an
    // infinite scale.
    const float scale = total > 0 ? static_cast<float>(r.width() / total) : 0.0f;
    // offsets_ gives each column's left edge to the cell placement and the separators below, and
    // stays readable through lastPrintOffsets.
    const int headerHeight = printHeaders(0, g, r, scale, offsets_);
    int y = headerHeight + 3;
    int row = std::max(0, firstRow);
    for (; row < rowCount(); ++row) {
        int rowHeight = 0;
        for (int c = 0; c < columnCount(); ++c) {
            int cellHeight = 0;
            // This first pass only measures, so the row's height is known before deciding whether
            // it fits.
            printCell(row, c, g, r, offsets_.value(c), y, whole(static_cast<float>(columnWidth(c)) * scale),
                      cellHeight, false);
            rowHeight = std::max(rowHeight, cellHeight);
        }
        // A page always takes at least one row, so printing always ends.
        if (row > std::max(0, firstRow) && r.y1 + y + rowHeight > r.y2)
            break;
        // Reached only when the row fits or is the page's first; this pass draws each cell at the
        // same offset and width.
        for (int c = 0; c < columnCount(); ++c) {
            int cellHeight = 0;
            printCell(row, c, g, r, offsets_.value(c), y, whole(static_cast<float>(columnWidth(c)) * scale),
                      cellHeight);
        }
        y += rowHeight + 2;
    }
    const int a = g.fontMetrics().ascent();
    for (int offset : std::as_const(offsets_)) {
        g.setPen(printLineColor);
        // Each column's left edge gets a separator from r's top down past the printed rows,
        // measured with the ascent of the last font set.
        g.drawLine(whole(r.x1 + offset), whole(r.y1), whole(r.x1 + offset), whole(r.y1 + (y - a - 2)));
    }
    g.setPen(printLineColor);
    g.setBrush(Qt::NoBrush);
    g.drawRect(whole(r.x1), whole(r.y1), whole(r.width()), y + a - 2);
    g.restore();
    return row;
}

void QVlistBox::printAllPages(QPainter& g, QPagedPaintDevice& device, const QVrect& r)
{
    int next = printQV(g, r, 0);
    while (next < rowCount()) {
        // If the device cannot start a new page, the rows left over are not printed.
        if (!device.newPage())
            return;
        next = printQV(g, r, next);
    }
}
