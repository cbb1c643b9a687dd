// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtUserMessages.h"

#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

QtUserMessages::QtUserMessages(QObject* parent) : QObject(parent) {}

void QtUserMessages::message(const QString& text, Kind kind)
{
    if (QThread::currentThread() == thread()) {
        showOnGuiThread(text, kind);
        return;
    }
    QMetaObject::invokeMethod(this, [&] { showOnGuiThread(text, kind); }, Qt::BlockingQueuedConnection);
}

UserMessages::Answer QtUserMessages::ask(const Question& question)
{
    if (QThread::currentThread() == thread())
        return askOnGuiThread(question);
    Answer answer = Answer::Cancel;
    QMetaObject::invokeMethod(this, [&] { answer = askOnGuiThread(question); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtUserMessages::showOnGuiThread(const QString& text, Kind kind)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Caution)
        icon = QMessageBox::Warning;
    else if (kind == Kind::Stop)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    dialogParent());
    box.exec();
}

UserMessages::Answer QtUserMessages::askOnGuiThread(const Question& question)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question.text,
                    QMessageBox::NoButton, dialogParent());
    box.setInformativeText(question.detail);
    QPushButton* yes = box.addButton(question.yesText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(question.noText, QMessageBox::DestructiveRole);
    QPushButton* cancel = question.withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(yes);
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}
