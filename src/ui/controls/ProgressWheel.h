// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBasicTimer>
#include <QWidget>

// The small spinning busy indicator shown while the program works: twelve
// spokes, the one at the current step darkest and those behind it fading.
// It turns from a timer that runs only while the wheel is on screen, so a
// hidden wheel (or one in a hidden pane) costs nothing. It takes no focus
// and lets the mouse through to what lies under it.
class ProgressWheel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    static constexpr int kStepMilliseconds = 80;

    explicit ProgressWheel(QWidget* parent = nullptr);

    // The darkest spoke, 0 to kSpokes - 1; it moves on by one at each tick.
    int step() const { return m_step; }
    // True while the timer runs, which is while the wheel is visible.
    bool isTurning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};
