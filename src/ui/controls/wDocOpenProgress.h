// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small window shown while long work runs: a heading, a progress bar
// and a progress line, set by the caller. A maximum of 0 shows an
// indeterminate bar. It has no buttons and takes no input, unless its caller
// adds the Cancel button (for work on a worker that the user may give up
// on); Escape and the window manager's close then click it. Only its caller
// closes it: the window manager's close is told (closeRequested), for work
// without a Cancel button to be given up too.
class wDocOpenProgress : public QDialog
{
    Q_OBJECT

public:
    explicit wDocOpenProgress(QWidget* parent = nullptr);

    // The one shared window, made hidden when there is none or the last one
    // was closed.
    static wDocOpenProgress* shared();

    void setMax(int n);
    // Sets the bar and redraws the window before returning.
    void setValue(int v);

    QLabel* textHeading() const { return textHeading_; }
    QProgressBar* ProgressBar1() const { return progressBar_; }
    QLabel* textProgress() const { return textProgress_; }
    // Adds the Cancel button (once) and answers it.
    QPushButton* addCancelButton();
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    // The window manager's close (the close box, Alt+F4), after a click of
    // the Cancel button where there is one: the user gives the work up.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* textHeading_;
    QProgressBar* progressBar_;
    QLabel* textProgress_;
    QPushButton* cancelButton_ = nullptr;
    bool closed_ = false;
};
