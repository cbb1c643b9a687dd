// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/DocumentDialogs.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/shell/ShellPlatform.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

// Every dialog a window can open, answered at once and counted: messages and
// questions, the save, open, page-setup and print dialogs, the browser, the
// preferences and feedback windows. A real modal dialog takes the keyboard
// focus while it is up and the focus does not always come back where it was;
// each of these does the same (the focus ends nowhere), so a command that
// re-reads the focus after its dialog shows it.
class CountingDialogs final : public UserMessages, public DocumentDialogs, public SaveDialogs, public ShellPlatform
{
public:
    CountingDialogs()
        : m_messages(*this), m_documents(*this), m_save(*this), m_platform(*this)
    {
        ccG7runs::setFileChooser([this](QWidget*) {
            opened(QStringLiteral("open measurement file"));
            return measurementFileToOpen;
        });
    }
    ~CountingDialogs() override { ccG7runs::setFileChooser({}); }
    CountingDialogs(const CountingDialogs&) = delete;
    CountingDialogs& operator=(const CountingDialogs&) = delete;

    // What the dialogs answer.
    UserMessages::Answer answer = UserMessages::Answer::Cancel;
    QString measurementFileToOpen;
    QString saveAs; // "" cancels every save dialog
    QString askSaveBeforeCloseAnswer = QStringLiteral("don't save");

    // The dialogs opened since the last clear, by kind (a message by its text).
    QStringList opened() const { return m_opened; }
    int count() const { return int(m_opened.size()); }
    void clear() { m_opened.clear(); }
    // A hook that runs whenever a dialog opens (a test's own bookkeeping).
    std::function<void(const QString&)> onOpen;

    // UserMessages
    void message(const QString& text, UserMessages::Kind) override { opened(QStringLiteral("message: ") + text); }
    UserMessages::Answer ask(const Question& question) override
    {
        opened(QStringLiteral("question: ") + question.text);
        return answer;
    }
    // DocumentDialogs
    QString askSaveBeforeClose(QObject*, const QString&) override
    {
        opened(QStringLiteral("save before close"));
        return askSaveBeforeCloseAnswer;
    }
    bool runPageSetup(QString&, QObject*) override
    {
        opened(QStringLiteral("page setup"));
        return false;
    }
    bool runPrint(const QString*, QObject*, const std::function<void(QPainter*)>&) override
    {
        opened(QStringLiteral("print"));
        return false;
    }
    // SaveDialogs
    QString chooseSaveFile(QWidget*, const SaveDialogs::Kind&, const QString&) override
    {
        opened(QStringLiteral("save file"));
        return saveAs;
    }
    // ShellPlatform
    qint64 elapsed() const override { return 0; }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        QTimer::singleShot(ms, context, std::move(action));
    }
    QString chooseFileToOpen(QWidget*) override
    {
        opened(QStringLiteral("open file"));
        return QString();
    }
    QString chooseSessionSaveFile(QWidget*, const QString&) override
    {
        opened(QStringLiteral("save session"));
        return saveAs;
    }
    bool openUrl(const QUrl& url) override
    {
        opened(QStringLiteral("browser: ") + url.toString());
        return true;
    }
    void beep() override {}
    void bringToFront(QWidget* window) override
    {
        if (window) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    }

    void opened(const QString& what)
    {
        m_opened.append(what);
        if (onOpen)
            onOpen(what);
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    }

private:
    // The installations, undone in reverse order when the fake goes.
    ScopedUserMessages m_messages;
    ScopedDocumentDialogs m_documents;
    ScopedSaveDialogs m_save;
    ScopedShellPlatform m_platform;
    QStringList m_opened;
};
