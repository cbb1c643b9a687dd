// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a user sees of the controls in a window: each control's rectangle,
// clipped by every widget that holds it (a scroll area's viewport too), must
// show whole, or come into view whole through its page's scroll bars; and no
// control the user works lies over another. Controls are found by their
// kind, so a new control needs no new line in a test. Rectangles only:
// texts are drawn in fonts that differ between machines.

#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/graphs/cQVGraphCanvas2.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>

namespace ShownControls {

// A control the user works, as opposed to a label or a frame.
inline bool isWorkedControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const CustomTabPanelTabs*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const cQVGraphCanvas2*>(w);
}

// A widget the user reads or works: its whole rectangle must show (a
// group box's too: its frame). Parts of a control (a combo box's field, a
// list's header, a tab bar's arrows) go with the control.
inline bool isControl(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty();
    return isWorkedControl(w) || qobject_cast<const QGroupBox*>(w);
}

// Controls whose children are parts of them, not controls of their own.
inline bool isWholeControl(const QWidget* w)
{
    return isControl(w) && !qobject_cast<const QGroupBox*>(w);
}

// The visible controls under `root`, parents before their children.
inline void visibleControls(QWidget* root, QList<QWidget*>& out)
{
    for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->isWindow())
            continue;
        if (isControl(child))
            out.append(child);
        if (!isWholeControl(child))
            visibleControls(child, out);
    }
}

inline QRect inWindow(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The part of a widget that its ancestors let show: each clips it to its
// own rectangle, a scroll area's viewport to what it shows.
inline QRect shownPart(const QWidget* w, const QWidget* window)
{
    QRect r = inWindow(w, window);
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        r &= inWindow(a, window);
        if (a == window)
            break;
    }
    return r;
}

inline QScrollArea* scrollAreaOf(QWidget* w)
{
    for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a))
            return area;
    return nullptr;
}

inline QString describe(const QWidget* w, const QWidget* window)
{
    const QRect r = inWindow(w, window);
    const QRect s = shownPart(w, window);
    QString kind = QString::fromLatin1(w->metaObject()->className());
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7 shows %8,%9 %10x%11")
        .arg(kind, w->objectName(), text)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(s.x())
        .arg(s.y())
        .arg(s.width())
        .arg(s.height());
}

// The controls of the window (or of `root` in it) now shown that the user
// cannot see whole, even after scrolling to them, and those lying over
// another; one line each, with the control's rectangle and what shows of it.
inline QStringList cutControls(QWidget* window, QWidget* root = nullptr)
{
    QList<QWidget*> controls;
    visibleControls(root ? root : window, controls);
    QStringList cut;
    for (QWidget* w : controls) {
        if (shownPart(w, window) == inWindow(w, window))
            continue;
        if (QScrollArea* area = scrollAreaOf(w)) {
            // Where a page scrolls, its scroll bars bring the control into view.
            const QPoint scrolled(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
            area->ensureWidgetVisible(w, 0, 0);
            const bool whole = shownPart(w, window) == inWindow(w, window);
            const bool reachable =
                (area->horizontalScrollBar()->isVisible() &&
                 shownPart(area->horizontalScrollBar(), window) ==
                     inWindow(area->horizontalScrollBar(), window)) ||
                (area->verticalScrollBar()->isVisible() &&
                 shownPart(area->verticalScrollBar(), window) == inWindow(area->verticalScrollBar(), window));
            area->horizontalScrollBar()->setValue(scrolled.x());
            area->verticalScrollBar()->setValue(scrolled.y());
            if (whole && reachable)
                continue;
        }
        cut.append(describe(w, window));
    }
    // A control the user works must not lie over another. The designed
    // boxes are larger than what they show and may overlap by a few pixels.
    constexpr int kDesignedOverlap = 3;
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (!isWorkedControl(a) || !isWorkedControl(b) || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect both = shownPart(a, window) & shownPart(b, window);
            if (both.width() > kDesignedOverlap && both.height() > kDesignedOverlap)
                cut.append(describe(a, window) + QStringLiteral(" and ") + describe(b, window) +
                           QStringLiteral(" lie over each other"));
        }
    }
    return cut;
}

} // namespace ShownControls
