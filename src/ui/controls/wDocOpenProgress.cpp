// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/wDocOpenProgress.h"

#include "ui/foundation/QtUserMessages.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

wDocOpenProgress::wDocOpenProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Opening File..."));
    // Modal to its own window at most: never over another window's box. The
    // program's own (no window) blocks no window.
    setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    setFixedSize(301, 113);

    textHeading_ = new QLabel(QStringLiteral("Opening document..."), this);
    textHeading_->setObjectName(QStringLiteral("textHeading"));
    // As wide as the window allows: the headings name what is read or printed.
    textHeading_->setGeometry(14, 14, 273, 20);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setGeometry(29, 54, 243, 20);
    progressBar_->setRange(0, 0);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    // The progress line starts empty; callers fill it.
    textProgress_ = new QLabel(QString(), this);
    textProgress_->setObjectName(QStringLiteral("textProgress"));
    textProgress_->setGeometry(29, 77, 243, 20);
    QFont small = textProgress_->font();
    small.setPointSizeF(small.pointSizeF() > 0 ? small.pointSizeF() * 0.85 : 9);
    textProgress_->setFont(small);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

wDocOpenProgress* wDocOpenProgress::shared()
{
    static QPointer<wDocOpenProgress> instance;
    if (!instance || instance->closed_) {
        instance = new wDocOpenProgress;
        instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    return instance;
}

void wDocOpenProgress::setMax(int n)
{
    progressBar_->setMaximum(std::max(0, n));
}

void wDocOpenProgress::setValue(int v)
{
    progressBar_->setValue(v);
    // Drawn now, without running other events: the caller goes on with its
    // work on this thread straight away.
    if (isVisible())
        repaint();
}

void wDocOpenProgress::closeEvent(QCloseEvent* event)
{
    // The window manager's close (the close box, Alt+F4) is the user's: with
    // a Cancel button it is Cancel; the caller of a window without one gives
    // its work up on closeRequested. The window stays until its caller, who
    // ends the work, closes it.
    if (event->spontaneous()) {
        event->ignore();
        const QPointer<wDocOpenProgress> self(this);
        if (cancelButton_)
            cancelButton_->click();
        if (self)
            emit closeRequested();
        return;
    }
    closed_ = true;
    QDialog::closeEvent(event);
}

QPushButton* wDocOpenProgress::addCancelButton()
{
    if (!cancelButton_) {
        cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancelButton_->setObjectName(QStringLiteral("cancelButton"));
        cancelButton_->setGeometry(192, 10, 80, 26);
        cancelButton_->show();
        // The work can be given up while a message is up.
        QtUserMessages::keepReachable(this);
    }
    return cancelButton_;
}

void wDocOpenProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape would close it; only its caller does that. With a Cancel
    // button, Escape is that button.
    if (cancelButton_ && event->key() == Qt::Key_Escape)
        cancelButton_->click();
    event->accept();
}
