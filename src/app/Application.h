// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class FoundationDialogs;
class cSuperSessionDoc;
class MainWindow;
class QtUserMessages;
class UserMessages;

// The application object: installs the GUI halves of the model's interfaces
// and opens the first window. The QApplication is created by the caller.
class Application final : public QObject
{
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Starts the program with the files named on the command line.
    void start(const QStringList& files);
    // Opens a session file, or a measurement file into a new session whose
    // first run computes its curves; false after a message when it cannot.
    bool openFile(const QString& path);

    MainWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    std::unique_ptr<QtUserMessages> m_messages;
    UserMessages* m_previousMessages = nullptr; // put back when the application ends
    std::unique_ptr<FoundationDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::vector<std::shared_ptr<cSuperSessionDoc>> m_sessions;
};
