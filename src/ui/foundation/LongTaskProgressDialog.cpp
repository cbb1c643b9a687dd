// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/LongTaskProgressDialog.h"

#include "foundation/LongTask.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The task's side of the dialog. The window the dialog opens within may be
// closed (and take the dialog with it) before the run ends, so the dialog is
// held weakly.
class DialogView final : public LongTaskProgressView
{
public:
    explicit DialogView(LongTask& task) : m_dialog(new LongTaskProgressDialog(&task)) {}
    ~DialogView() override { delete m_dialog.data(); }

    void showProgress(QObject* window) override
    {
        if (!m_dialog)
            return;
        if (auto* parent = qobject_cast<QWidget*>(window)) {
            m_dialog->setParent(parent, Qt::Dialog | Qt::Sheet);
            m_dialog->setWindowModality(Qt::WindowModal);
        }
        m_dialog->show();
    }
    void hideProgress() override
    {
        if (m_dialog)
            m_dialog->hide();
    }
    void setDescription(const QString& text) override
    {
        if (m_dialog)
            m_dialog->message()->setText(text);
    }
    void setInfo(const QString& text) override
    {
        if (m_dialog)
            m_dialog->info()->setText(text);
    }
    void setMaximum(int maximum) override
    {
        if (m_dialog)
            m_dialog->progressBar()->setMaximum(maximum);
    }
    void setValue(int value) override
    {
        if (m_dialog)
            m_dialog->progressBar()->setValue(value);
    }

private:
    QPointer<LongTaskProgressDialog> m_dialog;
};

} // namespace

LongTaskProgressDialog::LongTaskProgressDialog(LongTask* task, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Sheet), m_task(task)
{
    setObjectName(QStringLiteral("LongTaskProgressDialog"));
    setWindowTitle(QStringLiteral("Progress"));
    setMinimumSize(64, 64);

    m_message = new QLabel(QStringLiteral("Working..."), this);
    m_message->setObjectName(QStringLiteral("ST_Message"));
    m_message->setGeometry(20, 14, 386, 20);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PR_Major"));
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("PB_Cancel"));
    m_cancel->setAutoDefault(false);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("ST_Info"));
    QFont italic = m_info->font();
    italic.setItalic(true);
    italic.setPointSizeF(italic.pointSizeF() * 0.85);
    m_info->setFont(italic);

    setTabOrder(m_bar, m_cancel);
    // Tall enough for the info line to sit inside, under the bar, with the
    // same margin below it as the message has above.
    resize(424, kInfoTop + m_info->fontMetrics().height() + 14);
    placeControls();
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_task)
            m_task->setUserCancelled(true);
    });
}

void LongTaskProgressDialog::reject()
{
    // Escape is the Cancel button; only the task decides when the dialog goes.
    m_cancel->click();
}

void LongTaskProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_cancel->click();
}

void LongTaskProgressDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void LongTaskProgressDialog::placeControls()
{
    // The bar and the info line under it stretch with the width; Cancel
    // stands beside the bar on the right.
    const int w = width();
    m_bar->setGeometry(20, 46, w - 121, 12);
    m_cancel->setGeometry(w - 89, 42, 69, 20);
    m_info->setGeometry(20, kInfoTop, w - 121, m_info->fontMetrics().height());
}

LongTaskProgressView::Factory LongTaskProgressDialog::factory()
{
    return [](LongTask& task) -> std::unique_ptr<LongTaskProgressView> {
        return std::make_unique<DialogView>(task);
    };
}
