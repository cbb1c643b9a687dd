// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the session window hands the pane it shows: the left and right
// arrow keys, so that each pane can move through its own pages and tabs.
class iCurvePane
{
public:
    // Key codes: the arrows' character codes, negated with Shift held.
    static constexpr int kLeft = 28;
    static constexpr int kRight = 29;
    static constexpr int kShiftLeft = -28;
    static constexpr int kShiftRight = -29;

    virtual ~iCurvePane() = default;
    // Reacts to the key; answers whether the pane took it.
    virtual bool handlePaneChange(int code) = 0;
};
