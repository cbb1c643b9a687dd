// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

// The program's pop-up menu: code can select a row without the window
// hearing of it. `change` is the window's notice of a new selection.
class QVpopupMenu : public QComboBox
{
    Q_OBJECT

public:
    explicit QVpopupMenu(QWidget* parent = nullptr);

    // Selects row i; with fireChange false the window is not told. The
    // notice is switched back on however the selection ends.
    void setListIndex(int i, bool fireChange);
    bool firesUpdates() const { return fireUpdate_; }
    // A row that is shown but cannot be chosen (a heading over other rows);
    // code can still select it.
    void setRowEnabled(int row, bool enabled);
    bool isRowEnabled(int row) const;

signals:
    void change();

protected:
    // Sets the selected row (the combo box's own selection).
    virtual void selectRow(int i);

private:
    bool fireUpdate_ = true;
};
