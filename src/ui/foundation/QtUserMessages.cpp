// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtUserMessages.h"

#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

// A message box grows with its text and never scrolls, so a message that
// names hundreds of files (a dropped folder) would stand taller than any
// screen, its button out of reach. The box shows what fits a small screen
// (these many lines, these many characters, long lines wrapping) and the
// whole text, every line of it, under its Show Details.
constexpr qsizetype kMessageLinesShown = 20;
constexpr qsizetype kMessageCharactersShown = 1200;

struct MessageBoxText
{
    QString shown;
    QString whole; // empty when the shown text is all of it
};

MessageBoxText fittedToTheScreen(const QString& text)
{
    if (text.size() <= kMessageCharactersShown && text.count(u'\n') < kMessageLinesShown)
        return {text, QString()};
    QString shown;
    qsizetype lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (lines == kMessageLinesShown || shown.size() + line.size() > kMessageCharactersShown)
            break;
        shown += line;
        shown += u'\n';
        ++lines;
    }
    if (lines == 0)
        shown = text.left(kMessageCharactersShown) + QStringLiteral("...\n");
    shown += QStringLiteral("\nThe whole message is under Show Details.");
    return {shown, text};
}

} // namespace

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
    const MessageBoxText fit = fittedToTheScreen(text);
    QMessageBox box(icon, QApplication::applicationDisplayName(), fit.shown, QMessageBox::Ok, dialogParent());
    box.setDetailedText(fit.whole);
    box.exec();
}

UserMessages::Answer QtUserMessages::askOnGuiThread(const Question& question)
{
    const MessageBoxText text = fittedToTheScreen(question.text);
    const MessageBoxText detail = fittedToTheScreen(question.detail);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text.shown,
                    QMessageBox::NoButton, dialogParent());
    box.setInformativeText(detail.shown);
    QStringList whole;
    for (const MessageBoxText* part : {&text, &detail})
        if (!part->whole.isEmpty())
            whole.append(part->whole);
    box.setDetailedText(whole.join(QStringLiteral("\n\n")));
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
