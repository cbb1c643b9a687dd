// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

// What the shell asks of the desktop: the clock and timers of the splash and
// the credits, the open-file dialog, the browser, the beep and bringing the
// program forward. The application uses the Qt implementation; tests install
// a fake (a clock they advance by hand, a dialog that answers at once) so
// nothing waits for a person or for real time.
class ShellPlatform
{
public:
    virtual ~ShellPlatform();

    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 elapsed() const = 0;
    // Runs `action` once, about `ms` milliseconds from now, on the GUI thread,
    // unless `context` is destroyed first.
    virtual void singleShot(int ms, QObject* context, std::function<void()> action) = 0;
    // The open-file dialog admitting any file; "" when cancelled.
    virtual QString chooseFileToOpen(QWidget* parent) = 0;
    // The open-file dialog for a measurement file: text files first, any
    // file on request (measurement files are known by their content); ""
    // when cancelled. A stand-in that answers every dialog alike needs
    // nothing more.
    virtual QString chooseMeasurementFileToOpen(QWidget* parent) { return chooseFileToOpen(parent); }
    // The save dialog for a session file offering `suggestedName`; "" when
    // cancelled.
    virtual QString chooseSessionSaveFile(QWidget* parent, const QString& suggestedName) = 0;
    // The same dialogs in turn with the program's boxes, the caller going
    // on from `answered` (with "" when cancelled); a dialog goes with
    // `owner` (null: the program) and opens within `parent` (null: the
    // owner's window). The defaults ask the dialogs above and answer at once.
    using Answered = std::function<void(const QString& path)>;
    virtual void chooseFileToOpenInTurn(QObject* owner, QWidget* parent, Answered answered)
    {
        Q_UNUSED(owner);
        answered(chooseFileToOpen(parent));
    }
    virtual void chooseMeasurementFileToOpenInTurn(QObject* owner, QWidget* parent, Answered answered)
    {
        Q_UNUSED(owner);
        answered(chooseMeasurementFileToOpen(parent));
    }
    virtual void chooseSessionSaveFileInTurn(QObject* owner, QWidget* parent, const QString& suggestedName,
                                             Answered answered)
    {
        Q_UNUSED(owner);
        answered(chooseSessionSaveFile(parent, suggestedName));
    }
    // Hands an address to the user's browser; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void beep() = 0;
    // Makes the program's window the one the user sees.
    virtual void bringToFront(QWidget* window) = 0;

    // The installed implementation, or the Qt one.
    static ShellPlatform& current();
    // Installs an implementation (nullptr restores the Qt one) and returns
    // the one it replaces. The caller keeps ownership.
    static ShellPlatform* install(ShellPlatform* platform);
};

class ScopedShellPlatform
{
public:
    explicit ScopedShellPlatform(ShellPlatform& p) : m_previous(ShellPlatform::install(&p)) {}
    ~ScopedShellPlatform() { ShellPlatform::install(m_previous); }
    ScopedShellPlatform(const ScopedShellPlatform&) = delete;
    ScopedShellPlatform& operator=(const ScopedShellPlatform&) = delete;

private:
    ShellPlatform* m_previous;
};
