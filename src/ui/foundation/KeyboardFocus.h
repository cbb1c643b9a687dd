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
// reach for a while (a recalculation, a read in progress) goes through these
// functions instead of QWidget::setEnabled. A control that stays out of reach
// (nothing to export, no run chosen, nothing left to recalculate) is
// disabled as any other, and the focus moves on as Qt moves it: a control
// that keeps the focus must not look as if it took keys it swallows for
// good. Main thread only.
namespace KeyboardFocus {

// Enables the control, or takes it out of the user's reach for a transient
// busy state. A control that holds its window's focus, itself or in one of
// its children, keeps the focus and stays enabled while it is held: it is
// drawn as unavailable (its palette's active and inactive colours are its
// disabled ones) and swallows the user's input (keys, mouse presses, the
// wheel, drops) instead, until the user moves the focus elsewhere, when it
// is disabled. A held control claims no shortcut: the window's own act on
// the keys it does not take. Any other control is disabled at once.
// Enabling gives a held control back as it was, palette included.
void setEnabledKeepingFocus(QWidget* control, bool enabled);

// The one place a control's state is decided from all its inputs: a control
// that is not available (a lasting state) is disabled, held or not, whatever
// the busy state; an available control is held while `busy` and enabled
// otherwise.
void setAvailable(QWidget* control, bool available, bool busy);

// Whether the user's input reaches the control: enabled, and neither it nor
// a widget that holds it is held.
bool takesInput(const QWidget* control);

} // namespace KeyboardFocus
