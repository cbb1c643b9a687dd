// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/graphs/ChartSeams.h"

#include <QPointer>

class CustomTabPanelTabs;
class EdgeLayout;

// Binds a pane's tab strip to the top edge of a chart: the chart places the
// strip and sets its edge locks, which the pane's edge layout (when given)
// keeps from then on.
class ChartTabBinding final : public iChartTabStrip
{
public:
    explicit ChartTabBinding(CustomTabPanelTabs* strip, EdgeLayout* layout = nullptr);

    QWidget* stripWidget() override;
    QImage tabSeparator() const override;
    void setEdgeLocks(bool left, bool top, bool right, bool bottom) override;

private:
    QPointer<CustomTabPanelTabs> m_strip;
    QPointer<EdgeLayout> m_layout;
};
