// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/shell/MenuBarCurve.h"
#include "ui/web/PostSocket.h"
#include "web/FeedbackProtocol.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LongTask;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class cQVWebConnection;

// "Quorvex Feedback System": a feedback item (question, bug report, feature
// request) with attached files, sent to the maker's service. The form post
// names the new item; then each attached file is uploaded in turn on a long
// task with its progress dialog. At most one window, with the program's menu
// bar (File > Close and Ctrl+W close it, Ctrl+Q quits); closing it at any
// time stops what is under way, and so does the program's quitting (an
// upload then ends silently and does not hold the program up). Return
// presses the page's default button.
class wFeedbackSystem final : public QWidget, public iFeedbackWindow, public iMenuHandler
{
    Q_OBJECT
public:
    // The open window, or a new one. Nothing (after saying so) when no
    // feedback service is configured.
    static wFeedbackSystem* showWindow(cQVWebConnection& connection);
    static wFeedbackSystem* openInstance();

    // The open-file dialog ("" when cancelled); tests replace it.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    void updateStatus(const QString& s) override;

    void addFile(const QFileInfo& file);
    void removeFile();
    void refreshFilesList();
    void enableSubmitButtonCheck();
    void submitFBI();

    const QList<QFileInfo>& files() const { return m_files; }
    const FeedbackProtocol::Form& parameterSet() const { return m_parameterSet; }
    QString FBI_ID() const { return m_fbiID; }
    QString ownerPID() const { return m_ownerPID; }
    LongTask* uploadTask() const { return m_uploadTask.get(); }
    PostSocket* myPostSocket() const { return m_socket; }

    // Controls, for tests.
    QLineEdit* fieldName() const { return m_name; }
    QLineEdit* fieldEmail() const { return m_email; }
    QLineEdit* fieldSubject() const { return m_subject; }
    QPlainTextEdit* fieldDescription() const { return m_description; }
    QPlainTextEdit* fieldReprosteps() const { return m_steps; }
    QComboBox* popupFBItype() const { return m_type; }
    QComboBox* popupBehavior() const { return m_behavior; }
    QCheckBox* checkboxCCreport() const { return m_cc; }
    QTreeWidget* listFiles() const { return m_list; }
    QLabel* textFileNum() const { return m_fileNum; }
    QLabel* textStatus() const { return m_status; }
    QLabel* textComplete() const { return m_complete; }
    QPushButton* buttonSubmit() const { return m_submit; }
    QPushButton* buttonLoadFile() const { return m_loadFile; }
    QPushButton* pushButtonClose() const { return m_closeButton; }
    QStackedWidget* pagePanel() const { return m_pages; }
    QLabel* textUploading() const { return m_uploading; }
    // The window's fixed content under the menu bar.
    QWidget* content() const { return m_content; }

    // iMenuHandler
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;

signals:
    // The upload ended: all files sent (true) or stopped (false).
    void uploadEnded(bool complete);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit wFeedbackSystem(cQVWebConnection& connection);
    ~wFeedbackSystem() override;

    void buildFormPage(QWidget* page);
    void buildStatusPage(QWidget* page);
    void uploadAll(LongTask& task);
    void showComplete();
    void showStopped(const QString& why);
    void endUploadForQuit();

    cQVWebConnection& m_connection;
    FeedbackProtocol::Form m_parameterSet;
    QList<QFileInfo> m_files;
    QString m_fbiID;
    QString m_ownerPID;
    QString m_unreadable; // why a file could not be opened for its upload (GUI thread)
    PostSocket* m_socket = nullptr;
    std::unique_ptr<LongTask> m_uploadTask;

    QWidget* m_content = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_steps = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_behavior = nullptr;
    QComboBox* m_section = nullptr;
    QCheckBox* m_cc = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_fileNum = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_loadFile = nullptr;
    QProgressBar* m_wheel = nullptr;
    QLabel* m_uploading = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_complete = nullptr;
    QPushButton* m_closeButton = nullptr;
};
