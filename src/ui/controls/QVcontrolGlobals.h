// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;

// The nesting count of brackets around a control's enabling, and emptying a
// menu. Main thread only.
namespace QVcontrolGlobals {

int disableQVcontrolCount();
void disableQVcontrols();
// Never takes the count below 0.
void enableQVcontrols();
// Removes every item of the menu.
void deleteAllRows(QMenu& menu);

} // namespace QVcontrolGlobals
