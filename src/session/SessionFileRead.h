// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/HeldUserMessages.h"
#include "session/cSuperSessionDoc.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class cPrefFile;
class QThread;
class SessionContainer;

// A session file read into a new session away from the window's thread, in
// three steps:
//   - made on the GUI thread, it takes what the reading needs of the
//     application (a copy of the preferences);
//   - read() runs on a worker: the session and its runs are made there, their
//     sets read, averaged, linked and calculated, with a preferences store
//     and services of the worker's own (messages held back, no window
//     reached); handOver() then gives the objects to the GUI thread;
//   - show() on the GUI thread makes the window, shows the runs and tells
//     what was held back and what the reading found.
// A read that was stopped, or never handed over, keeps nothing: its session
// goes with the object, on the thread the session lives on.
class SessionFileRead
{
public:
    // On the GUI thread: with a copy of the application's preferences.
    explicit SessionFileRead(QString path);
    // With a copy taken earlier (REALEasyPrefs::applicationStoreCopy, on the
    // GUI thread), for a reader made on a worker.
    SessionFileRead(QString path, std::shared_ptr<const cPrefFile> preferences);
    ~SessionFileRead();
    SessionFileRead(const SessionFileRead&) = delete;
    SessionFileRead& operator=(const SessionFileRead&) = delete;

    const QString& path() const { return m_path; }

    // The worker's part. `container` as SessionContainer::open made it (null,
    // with its reason in `detail`, when it was refused: show() tells that).
    // `goOn(percent)` is asked along the way; when it answers false the
    // reading stops and nothing is kept (false).
    // `opened`: the file as its bytes were read (openSessionContainer).
    bool read(const SessionContainer* container, const QString& detail,
              const std::function<bool(int percent)>& goOn = {},
              const FileChecks::ReadFileIdentity& opened = {});
    // Gives the session read to `thread` (from the thread that read it).
    void handOver(QThread* thread);
    // The GUI thread's part: the session shown, or nullptr when the file was
    // refused (told, no window left) or nothing was read.
    std::shared_ptr<cSuperSessionDoc> show();

private:
    void drop();

    QString m_path;
    std::shared_ptr<const cPrefFile> m_preferences;
    QString m_detail;
    bool m_refused = false;
    std::shared_ptr<cSuperSessionDoc> m_session;
    cSuperSessionDoc::ReadResult m_result;
    QList<HeldUserMessages::Entry> m_said;
};
