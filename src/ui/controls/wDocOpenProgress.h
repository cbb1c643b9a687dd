// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The small window shown while long work runs on the main thread: a
// heading, a progress bar and a progress line, set by the caller. A maximum
// of 0 shows an indeterminate bar. It has no buttons and takes no input.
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* textHeading_;
    QProgressBar* progressBar_;
    QLabel* textProgress_;
    bool closed_ = false;
};
