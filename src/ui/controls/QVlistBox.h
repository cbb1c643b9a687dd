// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QTableWidget>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QVrect;

// The program's list box: every other row shaded on screen when asked, rows
// added from their cell texts in one call, and printing into a rectangle of
// a page (heading row, wrapped cells, column separators and frame), with the
// columns stretched or shrunk to the rectangle's width.
//
// Printing stops at the rectangle's bottom edge and answers the first row
// left over, so the caller can go on on the next page (printAllPages does).
class QVlistBox : public QTableWidget
{
    Q_OBJECT

public:
    explicit QVlistBox(QWidget* parent = nullptr);

    QColor printBackColor{245, 245, 245};
    QColor printLineColor{221, 221, 221};
    QColor printTextColor{0, 0, 0};

    bool shadeAlternateRows() const { return shadeAlternateRows_; }
    void setShadeAlternateRows(bool on);

    // The window's own cell background painting, after the shading; answers
    // whether it painted.
    std::function<bool(QPainter& g, const QRect& cell, int row, int column)> cellBackgroundPaint;

    // Adds a row of the first text and the further texts in columns 1, 2, ...;
    // answers the new row's index.
    int addRow(const QString& first, const QStringList& further = {});

    // Alignment of a column's cells on screen and in print (left by default).
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;

    // Prints the rows from firstRow on into r: the heading, then as many rows
    // as fit above r's bottom edge (at least one). Answers the first row not
    // printed, rowCount() when all are done. The print colours are reset to
    // their defaults first.
    int printQV(QPainter& g, const QVrect& r, int firstRow = 0);
    // Prints every row, starting a new page of the device whenever a page is
    // full; the heading repeats on each page.
    void printAllPages(QPainter& g, QPagedPaintDevice& device, const QVrect& r);

    // Each column's left edge from r's left edge at the last print.
    const QList<int>& lastPrintOffsets() const { return offsets_; }

protected:
    int printHeaders(int firstColumn, QPainter& g, const QVrect& r, float scale, QList<int>& offsets);
    // Draws one cell at (x, y) from r's corner, w wide; its height through
    // cellHeight. With draw false only measures.
    void printCell(int row, int column, QPainter& g, const QVrect& r, int x, int y, int w, int& cellHeight,
                   bool draw = true);

private:
    friend class QVlistBoxDelegate;
    bool shadeAlternateRows_ = false;
    QList<Qt::Alignment> alignments_;
    QList<int> offsets_;
};
