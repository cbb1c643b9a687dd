// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/QVpopupMenu.h"

QVpopupMenu::QVpopupMenu(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (fireUpdate_)
            emit change();
    });
}

void QVpopupMenu::selectRow(int i)
{
    setCurrentIndex(i);
}

void QVpopupMenu::setListIndex(int i, bool fireChange)
{
    if (fireChange) {
        selectRow(i);
        return;
    }
    struct Restore
    {
        bool& flag;
        ~Restore() { flag = true; }
    } restore{fireUpdate_};
    fireUpdate_ = false;
    selectRow(i);
}
