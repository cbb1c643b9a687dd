// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShellSessionViews.h"

#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/graphs/wCurveView.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/ShellPlatform.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

std::shared_ptr<iSessionWindow> ShellSessionViews::createSessionWindow(cSuperSessionDoc& session)
{
    std::shared_ptr<iSessionWindow> window = wTonvale2::create(session);
    if (windowMade)
        windowMade(static_cast<wTonvale2*>(window.get()));
    return window;
}

iCurveView* ShellSessionViews::curveView()
{
    return wCurveView::instance();
}

bool ShellSessionViews::curveViewRequested()
{
    // Alt held as a G7 calculation starts opens the diagnostic curve view.
    return iModifierKeys::current().optionKey();
}

void ShellSessionViews::processEvents(int milliseconds)
{
    Q_UNUSED(milliseconds);
    // Lets windows redraw during long work; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString ShellSessionViews::chooseSessionSaveFile(const QString& suggestedName, QObject* window)
{
    return ShellPlatform::current().chooseSessionSaveFile(qobject_cast<QWidget*>(window), suggestedName);
}

void ShellSessionViews::chooseSessionSaveFileInTurn(const QString& suggestedName, QObject* window,
                                                    std::function<void(const QString&)> answered)
{
    ShellPlatform::current().chooseSessionSaveFileInTurn(window, qobject_cast<QWidget*>(window), suggestedName,
                                                         std::move(answered));
}

void ShellSessionViews::chooseRawSlicesFileInTurn(const QString& suggestedName, QObject* window,
                                                  std::function<void(const QString&)> answered)
{
    // A dialog is asked on the window's thread only; a slice set built on a
    // worker (a session being read) writes no dump.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // The dialog goes with the run's window; what the answer says is its.
    const QPointer<QObject> owner(window);
    SaveDialogs::current().chooseSaveFileInTurn(
        window, qobject_cast<QWidget*>(window), {QStringLiteral("TEXT"), QStringLiteral(".txt")},
        suggestedName, [owner, answered = std::move(answered)](const QString& path) {
            const QtUserMessages::SpeakingFor speaking(owner.data());
            answered(path);
        });
}
