// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/ShellPlatform.h"

#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace {

// Serves as the default platform when none is installed. It uses real timers, the program's file
// dialogs and the desktop services.
class QtShellPlatform final : public ShellPlatform
{
public:
    // The clock starts when the object is constructed, so elapsed() counts milliseconds since the
    // platform was first used through current().
    QtShellPlatform() { m_clock.start(); }

    qint64 elapsed() const override { return m_clock.elapsed(); }

    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        // Qt drops the call if `context` is destroyed before the timer fires.
        QTimer::singleShot(ms, context, std::move(action));
    }

    QString chooseFileToOpen(QWidget* parent) override
    {
        return FileDialogs::askOpenFile(dialogParent(parent), QStringLiteral("Open"),
                                        QStringLiteral("All files (*)"));
    }

    QString chooseMeasurementFileToOpen(QWidget* parent) override
    {
        return FileDialogs::askOpenFile(dialogParent(parent), QStringLiteral("Open"),
                                        QStringLiteral("Measurement text (*.txt);;All files (*)"));
    }

    // The scripted path is returned exactly as given, without the dialog or the extension step
    // below.
    QString chooseSessionSaveFile(QWidget* parent, const QString& suggestedName) override
    {
        // A whole-program test answers the dialog through the environment
        // (no dialog can be clicked on a virtual display).
        const QString scripted = qEnvironmentVariable("TONVALE2_AUTOMATION_SAVE_AS");
        if (!scripted.isEmpty())
            return scripted;
        QString path = FileDialogs::askSaveFile(dialogParent(parent), QStringLiteral("Save Session"),
                                                suggestedName, QStringLiteral("Tonvale2 session (*.sess2)"));
        // A missing extension is added, and the check ignores case, so "run.SESS2" is kept as it
        // is. An empty result, as from a cancelled dialog, stays empty.
        if (!path.isEmpty() && !path.endsWith(QStringLiteral(".sess2"), Qt::CaseInsensitive))
            path += QStringLiteral(".sess2");
        return path;
    }

    // The InTurn variants return at once and hand the chosen path to `answered` later. `owner` is
    // passed on to the file-dialog helper.
    void chooseFileToOpenInTurn(QObject* owner, QWidget* parent, Answered answered) override
    {
        FileDialogs::openFileInTurn(owner, parent, QStringLiteral("Open"), QStringLiteral("All files (*)"),
                                    std::move(answered));
    }

    void chooseMeasurementFileToOpenInTurn(QObject* owner, QWidget* parent, Answered answered) override
    {
        FileDialogs::openFileInTurn(owner, parent, QStringLiteral("Open"),
                                    QStringLiteral("Measurement text (*.txt);;All files (*)"), std::move(answered));
    }

    void chooseSessionSaveFileInTurn(QObject* owner, QWidget* parent, const QString& suggestedName,
                                     Answered answered) override
    {
        const QString scripted = qEnvironmentVariable("TONVALE2_AUTOMATION_SAVE_AS");
        // With a scripted answer, `answered` runs synchronously before this function returns,
        // unlike the dialog path.
        if (!scripted.isEmpty()) {
            answered(scripted);
            return;
        }
        FileDialogs::saveFileInTurn(owner, parent, QStringLiteral("Save Session"), suggestedName,
                                    QStringLiteral("Tonvale2 session (*.sess2)"),
                                    [answered = std::move(answered)](const QString& chosen) {
                                        QString path = chosen;
                                        if (!path.isEmpty() &&
                                            !path.endsWith(QStringLiteral(".sess2"), Qt::CaseInsensitive))
                                            path += QStringLiteral(".sess2");
                                        answered(path);
                                    });
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

    void beep() override { QApplication::beep(); }

    void bringToFront(QWidget* window) override
    {
        if (!window)
            return;
        // A minimized window is restored first. Then raise and activate bring it in front and give
        // it the focus.
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }

private:
    QElapsedTimer m_clock;
};

// The platform installed in place of the default, or nullptr. The atomic keeps load and exchange
// whole, but it does not own the object: the installer must keep it alive while it is installed.
std::atomic<ShellPlatform*> g_installed{nullptr};

} // namespace

ShellPlatform::~ShellPlatform() = default;

ShellPlatform& ShellPlatform::current()
{
    if (ShellPlatform* p = g_installed.load())
        return *p;
    // Falls back to a single Qt platform, created on the first call that finds nothing installed.
    static QtShellPlatform qt;
    return qt;
}

ShellPlatform* ShellPlatform::install(ShellPlatform* platform)
{
    // Returns the platform that was installed before, so a caller can put it back. Installing
    // nullptr makes current() fall back to the Qt platform.
    return g_installed.exchange(platform);
}
