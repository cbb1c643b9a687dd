// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/EdgeLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

// One axis: start and length of the control for the growth of the parent.
void placeAxis(int designStart, int designLength, int growth, bool lockStart, bool lockEnd, int& start,
               int& length)
{
    // With only the start locked, or no lock at all, the control keeps its design start and
    // length.
    start = designStart;
    length = designLength;
    // With both edges locked, the length grows with the parent and never drops below 0; with only
    // the end locked, the control moves. For example, x 20 and width 100 with 50 of growth gives
    // width 150 when both are locked, and x 70 when only the right edge is locked.
    if (lockStart && lockEnd)
        length = std::max(0, designLength + growth);
    else if (lockEnd)
        start = designStart + growth;
}

} // namespace

EdgeLayout::EdgeLayout(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), designSize_(designSize)
{
    // The layout watches the parent's events so that each resize re-places the controls.
    parent_->installEventFilter(this);
}

void EdgeLayout::add(QWidget* control, const QRect& designRect, Locks locks)
{
    if (!control)
        return;
    // Entries are keyed by control, so adding the same control again replaces its earlier entry.
    entries_.insert(control, Entry{control, designRect, locks});
    control->setGeometry(place(designRect, designSize_, parent_->size(), locks));
}

QRect EdgeLayout::addAsPlaced(QWidget* control, Locks locks)
{
    if (!control)
        return {};
    // Placing for the shrinking from the present size back to the design
    // size undoes the placing for the growth.
    const QRect design = place(control->geometry(), parent_->size(), designSize_, locks);
    add(control, design, locks);
    return design;
}

void EdgeLayout::remove(QWidget* control)
{
    entries_.remove(control);
}

// Growth is the parent size minus the design parent size, so it is negative when the parent is
// smaller.
QRect EdgeLayout::place(const QRect& design, QSize designParent, QSize parent, Locks locks)
{
    int x = 0;
    int w = 0;
    int y = 0;
    int h = 0;
    placeAxis(design.x(), design.width(), parent.width() - designParent.width(), locks.testFlag(LockLeft),
              locks.testFlag(LockRight), x, w);
    placeAxis(design.y(), design.height(), parent.height() - designParent.height(), locks.testFlag(LockTop),
              locks.testFlag(LockBottom), y, h);
    return {x, y, w, h};
}

void EdgeLayout::apply()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry whose control pointer reads null is dropped instead of placed.
        if (!it->control) {
            it = entries_.erase(it);
            continue;
        }
        it->control->setGeometry(place(it->design, designSize_, parent_->size(), it->locks));
        ++it;
    }
}

bool EdgeLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        apply();
    // The event is passed on unchanged, so the parent still handles its own resize.
    return QObject::eventFilter(watched, event);
}
