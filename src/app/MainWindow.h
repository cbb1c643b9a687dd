// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QMainWindow>

#include <memory>

class QTabWidget;
class cSuperSessionDoc;

// The application's main window, titled "Tonvale2". Until the session window
// exists it shows one tab per opened session: each run's G7 print aims and
// its final C, M, Y and K output values at the run's output control points.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Adds a tab for the session, titled with its name.
    void addSession(const std::shared_ptr<cSuperSessionDoc>& session);
    int sessionCount() const;

private:
    QTabWidget* m_tabs;
};
