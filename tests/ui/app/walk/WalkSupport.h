// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the whole-program walk needs around the real program: the answers to
// its dialogs, a record of everything it said to the user, screenshots that
// must show something, and the synthetic user's hands (menus, drops).

#include "foundation/DocumentDialogs.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/reports/ReportRenderer.h"
#include "ui/shell/ShellPlatform.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class Application;
class QWidget;
class wTonvale2;

namespace Walk {

// The folders the script hands over in the environment.
struct Places
{
    QString work;    // TONVALE_WALK_WORK: sessions, exports and bad files made by the walk
    QString shots;   // TONVALE_WALK_SHOTS: the screenshots
    QString samples; // TONVALE_WALK_SAMPLES: the sample measurement files

    static const Places& get();
    QString sample(const QString& name) const;
    QString workFile(const QString& name) const;
};

// Every seam through which the program talks to the user, answered and
// recorded: messages and questions, the open and save dialogs, the
// save-before-close dialog, the print dialogs, the browser, the PDF viewer
// and the beep. A modal window that reaches the screen by another road is
// recorded as "dialog: <title>: <text>" and closed, so an unexpected dialog
// fails the step instead of hanging the walk.
class Seams final
{
public:
    explicit Seams(Application& app);
    ~Seams();
    static Seams& current();

    // Answers for the next file dialogs ("" cancels).
    void answerOpen(const QString& path) { m_openAnswers.push_back(path); }
    void answerSave(const QString& path) { m_saveAnswers.push_back(path); }
    // Answers for the next export save dialogs (curve and measurement files).
    void answerExport(const QString& path) { m_exportAnswers.push_back(path); }
    // Answers for the next print dialogs: the user picks "Print to File
    // (PDF)" and names the file ("" cancels).
    void answerPrint(const QString& pdfPath) { m_printAnswers.push_back(pdfPath); }
    // Answers for the next save-before-close questions ("save", "don't save", "cancel").
    void answerSaveBeforeClose(const QString& choice) { m_closeAnswers.push_back(choice); }
    void answerQuestion(UserMessages::Answer a) { m_questionAnswers.push_back(a); }

    // What the user was shown since the last call (messages and questions,
    // in order), and what else happened at the seams (dialogs, beeps,
    // viewer, browser). Each call empties its list.
    QStringList takeMessages();
    QStringList takeEvents();

    // The PDFs handed to the desktop's viewer, oldest first.
    QStringList viewed() const { return m_viewed; }

    // Called for each modal window the watchdog sees; answering true lets
    // the walk deal with it (e.g. the preferences or the splash).
    std::function<bool(QWidget*)> expectedModal;

private:
    class Messages;
    class Platform;
    class Dialogs;
    class Viewer;
    class Exports;
    friend class Messages;
    friend class Platform;
    friend class Dialogs;
    friend class Viewer;
    friend class Exports;

    void record(QStringList& list, const QString& text);
    void watchModals();

    mutable QMutex m_mutex;
    QStringList m_messages;
    QStringList m_events;
    QStringList m_viewed;
    std::deque<QString> m_openAnswers;
    std::deque<QString> m_saveAnswers;
    std::deque<QString> m_closeAnswers;
    std::deque<QString> m_exportAnswers;
    std::deque<QString> m_printAnswers;
    std::deque<UserMessages::Answer> m_questionAnswers;
    std::unique_ptr<Messages> m_userMessages;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<Viewer> m_viewer;
    std::unique_ptr<Exports> m_exports;
    ShellPlatform* m_qtPlatform = nullptr;
    ReportViewer* m_previousViewer = nullptr;
    SaveDialogs* m_previousExports = nullptr;
    QTimer m_watchdog;
};

// "" when the user was shown exactly these messages and the seams saw exactly
// these events since the last look (both lists are emptied), else what differs.
QString said(const QStringList& messages, const QStringList& events = {});

// --- the user's hands ----------------------------------------------------------------

// The front session window, or nullptr.
wTonvale2* frontWindow();
// True once the program has a visible session window that is not busy and
// no modal window in front of it.
bool settled();
// Chooses a menu item of the window's menu bar as a click would; "" when
// done, else why it could not be (absent, disabled).
QString chooseMenu(QWidget* window, const QString& item);
// Drops files on the widget at its centre, as the desktop delivers a drop:
// to the deepest widget there that takes drops. "" when it was taken.
QString dropFiles(QWidget* target, const QStringList& paths);
// Clicks a widget (left button, centre).
void click(QWidget* widget);

// --- what the user sees -----------------------------------------------------------------

// Saves a picture of the widget as <shots>/<name>.png and checks that it
// shows something: the widget's size and more than a handful of colours.
// "" when fine, else what is wrong.
QString screenshot(QWidget* widget, const QString& name);
// Checks a picture file the same way.
QString checkPicture(const QString& path, QSize expectedSize = {});
// The SHA-256 of a file in hex ("" when it cannot be read).
QString checksum(const QString& path);
// Checks a PDF file: its header, that it has pages (pdfinfo) and that the
// first page renders to a picture that shows something (pdftoppm, into
// <shots>/<name>.png). "" when fine.
QString checkPdf(const QString& path, const QString& name);

} // namespace Walk

// Fails the step with the reason a helper gave.
#define WALK_OK(expression)                                                                          \
    do {                                                                                              \
        const QString walkProblem_ = (expression);                                                    \
        QVERIFY2(walkProblem_.isEmpty(), qPrintable(walkProblem_));                                   \
    } while (false)
