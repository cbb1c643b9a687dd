// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The keyboard focus moves only by the user's act (a click, Tab, a shortcut
// that names a field) or when a window or dialog opens; no recalculation,
// redraw, list refill or busy state takes it.
//
// Qt moves the focus by itself when it disables the widget that holds it (or
// a container of that widget): the focus goes on to the next widget of the
// chain and stays there once the widget is enabled again, and the keys the
// user goes on typing act there (a Down that chooses another set, a
// Backspace that asks to delete one). What takes controls out of the user's
// reach for a while (a busy state, a control whose command is under way)
// goes through these functions instead of QWidget::setEnabled. Main thread
// only.
namespace KeyboardFocus {

// Enables the control, or takes it out of the user's reach. A control that
// holds its window's focus, itself or in one of its children, keeps the
// focus and stays enabled while it is held: it swallows the user's input
// (keys, mouse presses, the wheel, drops) instead, until the user moves the
// focus elsewhere, when it is disabled. Any other control is disabled at
// once. Enabling gives a held control back as it was.
void setEnabledKeepingFocus(QWidget* control, bool enabled);

// Whether the user's input reaches the control: enabled and not held.
bool takesInput(const QWidget* control);

} // namespace KeyboardFocus
