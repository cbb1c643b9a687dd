// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/QVpushbutton.h"

#include "ui/controls/QVcontrolGlobals.h"

// Leaves printouts blank, and sets the enabled state from updateMe while the shared disable count
// is raised.
void QVpushbutton::printQV(QPainter&, const QVrect&) {}

void QVpushbutton::updateQV()
{
    QVcontrolGlobals::disableQVcontrols();
    struct Reopen
    {
        ~Reopen() { QVcontrolGlobals::enableQVcontrols(); }
    } reopen;
    setEnabled(updateMe ? updateMe() : false);
}
