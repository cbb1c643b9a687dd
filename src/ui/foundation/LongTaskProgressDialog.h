// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/LongTask.h"
#include "foundation/LongTaskProgressView.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress dialog of a LongTask: "Working..." (the task's description),
// a progress bar, an information line and Cancel. Cancel (also Escape and
// the window's close box) asks the task to stop; the dialog stays until the
// task's next CheckCancel hides it or the run ends.
class LongTaskProgressDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit LongTaskProgressDialog(LongTask* task, QWidget* parent = nullptr);

    LongTask* myTask() const { return m_task; }
    QLabel* message() const { return m_message; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* info() const { return m_info; }

    // The factory that gives every LongTask this dialog (see FoundationDialogs).
    static LongTaskProgressView::Factory factory();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    // The top of the information line, under the bar.
    static constexpr int kInfoTop = 64;

    QPointer<LongTask> m_task;
    QLabel* m_message = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_info = nullptr;
};
