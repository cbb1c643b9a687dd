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

signals:
    void change();

protected:
    // Sets the selected row (the combo box's own selection).
    virtual void selectRow(int i);

private:
    bool fireUpdate_ = true;
};
