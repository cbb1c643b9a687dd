// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/shell/MenuBarCurve.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

// What the preferences window needs of the application.
class PreferencesHost
{
public:
    virtual ~PreferencesHost() = default;
    virtual bool versionCheckingDisabled() const = 0;
    virtual void setVersionCheckingDisabled(bool disabled) = 0;
    // Starts a forced version check; returns at once. `recorded` runs once
    // the outcome is in the store (also when it is recorded at once).
    virtual void checkVersion(std::function<void()> recorded) = 0;
    // Has every open session window re-colour its measurement lists.
    virtual void refreshDEprefs() = 0;
};

// "Preferences": the program-wide settings in the application store. Every
// accepted edit goes into the store at once; the file is written shortly after
// typing stops (never more than a few times a second) and always by Close.
// Values out of their range, or text that is not a number, are refused with
// the reason under the fields, and the store keeps its last good value.
class wPreferences final : public QWidget, public iMenuHandler
{
    Q_OBJECT
public:
    // The open window, or a new one filled from the store.
    static wPreferences* instance(PreferencesHost& host);
    static wPreferences* openInstance();

    // Fills the Updates page from the store and shows the window.
    void display();
    // "Check Now...": starts a forced check; the status says the check is
    // running, and the Updates page shows what the store holds (the last
    // successful check and the last status) again when the outcome has been
    // recorded.
    void checkVersion();

    // Controls, for the menu code and tests.
    QLineEdit* fieldWarning() const { return m_warn; }
    QLineEdit* fieldCritical() const { return m_critical; }
    QLineEdit* fieldGrayThreshold() const { return m_gray; }
    QLineEdit* fieldPrecision() const { return m_precision; }
    QLineEdit* fieldReportPreparer() const { return m_preparer; }
    QCheckBox* checkDaily() const { return m_checkDaily; }
    QCheckBox* checkExpertTools() const { return m_expert; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* checkNowButton() const { return m_checkNow; }
    QTabBar* tabs() const { return m_tabs; }
    QLabel* problem() const { return m_problem; }
    QLabel* textVerLastChecked() const { return m_lastChecked; }
    QLabel* textVersionStatus() const { return m_status; }
    bool refreshDEprefsPending() const { return m_refreshDEprefs; }

    // The Close button: writes the file, then closes; a delta-E edit has the
    // session windows re-coloured. Refused (the window stays, with the reason)
    // while the critical threshold lies below the warning threshold.
    bool closeWindow();
    // File > Close: closes without the write and the refresh.
    void fileClose();

    bool menuAction(const QString& item, QAction* action) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The Updates page from the store.
    void fillUpdates();
    explicit wPreferences(PreferencesHost& host);
    ~wPreferences() override;

    void numberEdited(QLineEdit* field);
    void scheduleWrite();
    void writeNow();
    void showPage(int index);

    PreferencesHost& m_host;
    QTabBar* m_tabs = nullptr;
    QList<QWidget*> m_prefsPage;
    QList<QWidget*> m_updatesPage;
    QLineEdit* m_warn = nullptr;
    QLineEdit* m_critical = nullptr;
    QLineEdit* m_gray = nullptr;
    QLineEdit* m_precision = nullptr;
    QLineEdit* m_preparer = nullptr;
    QCheckBox* m_checkDaily = nullptr;
    QCheckBox* m_expert = nullptr;
    QPushButton* m_checkNow = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_thisVersion = nullptr;
    QLabel* m_lastChecked = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_problem = nullptr;
    QTimer* m_writeTimer = nullptr;
    bool m_refreshDEprefs = false;
    bool m_loading = false;
};
