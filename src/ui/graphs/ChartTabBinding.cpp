// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "ui/graphs/ChartTabBinding.h"

#include "ui/controls/ControlPictures.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"

ChartTabBinding::ChartTabBinding(CustomTabPanelTabs* strip, EdgeLayout* layout) : m_strip(strip), m_layout(layout) {}

QWidget* ChartTabBinding::stripWidget() { return m_strip; }

QImage ChartTabBinding::tabSeparator() const { return ControlPictures::picture(QStringLiteral("tabSeparator")); }

void ChartTabBinding::setEdgeLocks(bool left, bool top, bool right, bool bottom)
{
    if (!m_strip || !m_layout || !m_strip->parentWidget())
        return;
    EdgeLayout::Locks locks = EdgeLayout::LockNone;
    if (left)
        locks |= EdgeLayout::LockLeft;
    if (top)
        locks |= EdgeLayout::LockTop;
    if (right)
        locks |= EdgeLayout::LockRight;
    if (bottom)
        locks |= EdgeLayout::LockBottom;
    // The layout takes rectangles at the pane's design size: turn the strip's
    // present place back into the one it has at that size.
    const QSize design = m_layout->designSize();
    const QSize now = m_strip->parentWidget()->size();
    const int dw = design.width() - now.width();
    const int dh = design.height() - now.height();
    QRect r = m_strip->geometry();
    if (left && right)
        r.setWidth(r.width() + dw);
    else if (right)
        r.moveLeft(r.left() + dw);
    if (top && bottom)
        r.setHeight(r.height() + dh);
    else if (bottom)
        r.moveTop(r.top() + dh);
    m_layout->add(m_strip, r, locks);
}
