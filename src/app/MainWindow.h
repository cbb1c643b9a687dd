// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "session/SessionViews.h"
#include "ui/graphs/wSinglaneExtract.h"
#include "ui/shell/MenuBarCurve.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QTabWidget;
class cSessionDocCurve;
class cSuperSessionDoc;

// The window of one session, titled "Tonvale2 Session: " and the session's
// name. It shows one tab per run: the run's G7 print aims and its final C,
// M, Y and K output values at the run's output control points. Closing it
// asks the session first (save before close).
class MainWindow final : public QMainWindow, public iSessionWindow, public iMenuHandler
{
    Q_OBJECT
public:
    explicit MainWindow(const std::shared_ptr<cSuperSessionDoc>& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    std::shared_ptr<cSuperSessionDoc> session() const { return m_session.lock(); }
    int runCount() const;
    // Redraws every run's tab from what the run holds.
    void refreshRuns();
    // The delta-E thresholds of the preferences changed.
    void updateDEprefs();
    int deltaEUpdates() const { return m_deltaEUpdates; }

    // iSessionWindow
    QObject* windowObject() override { return this; }
    void setTitle(const QString& title) override { setWindowTitle(title); }
    void show() override;
    REALEasyPrefs::WindowBounds bounds() const override;
    void setBounds(const REALEasyPrefs::WindowBounds& bounds) override;
    void ensureOnscreen() override;
    void selectSetupPane() override {}
    std::shared_ptr<iRunPane> displayRun(const std::shared_ptr<cSessionDocCurve>& run) override;
    void updateStageList() override { refreshRuns(); }
    void updateVerifyTestTabs() override {}

    // iMenuHandler
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;

signals:
    // The window has closed and its session with it.
    void sessionClosed(cSuperSessionDoc* session);
    // The session was saved to this file.
    void savedAs(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::weak_ptr<cSuperSessionDoc> m_session;
    QTabWidget* m_tabs;
    std::vector<std::shared_ptr<iRunPane>> m_panes;
    int m_deltaEUpdates = 0;
};

// Makes a MainWindow for every session that is displayed.
class ShellSessionViews final : public SessionViews
{
public:
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) override;
    iCurveView* curveView() override;
    iSinglaneExtractChooser* singlaneChooser() override { return &m_singlaneChooser; }
    bool curveViewRequested() override;
    void processEvents(int milliseconds) override;
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString& suggestedName, QObject* window) override;

    // Called with each window made (the application keeps its sessions).
    std::function<void(MainWindow*)> windowMade;

private:
    SinglaneExtractChooser m_singlaneChooser;
};
