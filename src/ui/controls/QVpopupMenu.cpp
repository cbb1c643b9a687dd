// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/QVpopupMenu.h"

#include <QStandardItemModel>

// Wraps a combo box so that change follows every index change, except one made through
// setListIndex with fireChange false, which turns fireUpdate_ off for just that selection.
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
    // The guard's destructor sets the flag back to true even if selectRow throws.
    struct Restore
    {
        bool& flag;
        ~Restore() { flag = true; }
    } restore{fireUpdate_};
    fireUpdate_ = false;
    selectRow(i);
}

void QVpopupMenu::setRowEnabled(int row, bool enabled)
{
    // Only a QStandardItemModel is changed; any other model, or a row without an item, is left as
    // is.
    if (auto* rows = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = rows->item(row, modelColumn()))
            item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                   : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

bool QVpopupMenu::isRowEnabled(int row) const
{
    const QModelIndex index = model()->index(row, modelColumn(), rootModelIndex());
    return index.isValid() && model()->flags(index).testFlag(Qt::ItemIsEnabled);
}
