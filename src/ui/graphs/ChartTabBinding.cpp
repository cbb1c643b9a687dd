// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartTabBinding.h"

#include "ui/controls/ControlPictures.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"

ChartTabBinding::ChartTabBinding(CustomTabPanelTabs* strip, EdgeLayout* layout) : m_strip(strip), m_layout(layout) {}

QWidget* ChartTabBinding::stripWidget() { return m_strip; }

QImage ChartTabBinding::tabSeparator() const { return ControlPictures::picture(QStringLiteral("tabSeparator")); }

void ChartTabBinding::setEdgeLocks(bool left, bool top, bool right, bool bottom)
{
    // Nothing is placed unless the strip and the layout still exist (both are QPointer fields, so
    // they read as null once destroyed) and the strip already has a parent widget.
    if (!m_strip || !m_layout || !m_strip->parentWidget())
        return;
    // Each true flag ORs in its own lock bit; all four false hands the strip over with LockNone.
    EdgeLayout::Locks locks = EdgeLayout::LockNone;
    if (left)
        locks |= EdgeLayout::LockLeft;
    if (top)
        locks |= EdgeLayout::LockTop;
    if (right)
        locks |= EdgeLayout::LockRight;
    if (bottom)
        locks |= EdgeLayout::LockBottom;
    m_layout->addAsPlaced(m_strip, locks);
}
