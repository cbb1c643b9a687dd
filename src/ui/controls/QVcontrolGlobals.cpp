// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/QVcontrolGlobals.h"

#include <QAction>
#include <QMenu>

namespace QVcontrolGlobals {
namespace {
int count = 0;
}

int disableQVcontrolCount()
{
    return count;
}

void disableQVcontrols()
{
    ++count;
}

void enableQVcontrols()
{
    count = count > 0 ? count - 1 : 0;
}

void deleteAllRows(QMenu& menu)
{
    const QList<QAction*> items = menu.actions();
    // Deleted later: the row chosen may be on its way to run its command.
    for (QAction* item : items) {
        menu.removeAction(item);
        if (item->parent() == &menu)
            item->deleteLater();
    }
}

} // namespace QVcontrolGlobals
