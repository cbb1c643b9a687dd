// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Places a pane's controls by absolute design rectangles and edge locks, and
// keeps them placed when the pane resizes.
//
// Each control is registered with the rectangle it has when its parent is at
// the design size, and with the edges locked to the parent's edges:
//
//     EdgeLayout layout(pane, QSize(600, 400));          // the design size
//     layout.add(list, QRect(10, 30, 580, 300), EdgeLayout::LockAll);
//     layout.add(addButton, QRect(10, 340, 24, 22), EdgeLayout::LockLeft | EdgeLayout::LockBottom);
//     layout.add(okButton, QRect(500, 360, 90, 28), EdgeLayout::LockRight | EdgeLayout::LockBottom);
//
// The control is placed at once and again after every resize of the parent:
// - a locked edge keeps its distance from the same edge of the parent;
// - locked left and right (or top and bottom): the control stretches;
// - locked right only (bottom only): it moves with that edge, same size;
// - neither (or only left / top): it stays where it was designed.
// A stretched size never goes below 0. The layout belongs to the parent (it is
// its QObject child) and forgets controls that are destroyed.
class EdgeLayout : public QObject
{
    Q_OBJECT

public:
    enum Lock : unsigned {
        LockNone = 0,
        LockLeft = 1,
        LockTop = 2,
        LockRight = 4,
        LockBottom = 8,
        LockAll = 15
    };
    Q_DECLARE_FLAGS(Locks, Lock)

    EdgeLayout(QWidget* parent, QSize designSize);

    // Registers (or re-registers) a control of the parent and places it.
    void add(QWidget* control, const QRect& designRect, Locks locks);
    // Registers (or re-registers) a control where it stands now, under new
    // locks: its present place is turned back into the one it has at the
    // design size (the inverse of place), which it returns.
    QRect addAsPlaced(QWidget* control, Locks locks);
    void remove(QWidget* control);
    // Places every registered control for the parent's present size.
    void apply();

    QSize designSize() const { return designSize_; }

    // Where a control designed at `design` in a parent of `designParent`
    // belongs in a parent of `parent`.
    static QRect place(const QRect& design, QSize designParent, QSize parent, Locks locks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect design;
        Locks locks;
    };
    QWidget* parent_;
    QSize designSize_;
    QHash<QWidget*, Entry> entries_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EdgeLayout::Locks)
