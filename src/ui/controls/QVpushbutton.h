// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/foundation/iQVcontrol.h"

#include <QPushButton>

#include <functional>

// The program's push button: it asks its window whether it should be
// enabled, and leaves no mark on a printout.
class QVpushbutton : public QPushButton, public iQVcontrol
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // The window's answer to "should this button be enabled?"; a button
    // whose window does not answer is disabled.
    std::function<bool()> updateMe;

    void printQV(QPainter& g, const QVrect& r) override;
    void updateQV() override;
};
