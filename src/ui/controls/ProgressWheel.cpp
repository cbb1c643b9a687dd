// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ProgressWheel.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

// Draws a ring of spokes, each shaded by how many steps it lies behind the current one, and
// advances the step from a timer that runs between show and hide events.
ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(16, 16);
}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 0.5;
    const double inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max(1.5, outer / 4.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // Age 0 is the current spoke; e.g. at step 3, spoke 2 has age 1 (grey 75) and spoke 4 has
        // age 11 (grey 225), the palest.
        const int age = (m_step - i + kSpokes) % kSpokes;
        const int grey = 60 + age * 15;
        pen.setColor(QColor(grey, grey, grey));
        g.setPen(pen);
        const double angle = i * 2.0 * M_PI / kSpokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        g.drawLine(centre + dir * inner, centre + dir * outer);
    }
}

void ProgressWheel::showEvent(QShowEvent*)
{
    // Also when the pane or window that holds the wheel comes back.
    m_timer.start(kStepMilliseconds, this);
}

void ProgressWheel::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void ProgressWheel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Wraps from 11 back to 0, so the step stays within 0 to kSpokes - 1.
    m_step = (m_step + 1) % kSpokes;
    update();
}
