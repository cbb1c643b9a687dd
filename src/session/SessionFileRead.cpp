// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionFileRead.h"

#include "foundation/AppServices.h"
#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainer.h"
#include "foundation/UserMessages.h"

#include <QFileInfo>

namespace {

// What the reading says is held for the GUI thread to tell; a question has
// no one to answer it on the worker.
class ReadingMessages final : public UserMessages
{
public:
    // Each message is kept with its kind, in the order said; show() tells them on the GUI thread
    // once the read is done.
    void message(const QString& text, Kind kind) override { held.append({text, kind}); }
    // No one can answer on the worker, so every question is written to the debug log and answered
    // as Cancel.
    Answer ask(const Question& question) override
    {
        App::debugLog(QStringLiteral("unanswered question while a session file is read: ") + question.text);
        return Answer::Cancel;
    }
    QList<HeldUserMessages::Entry> held;
};

} // namespace

SessionFileRead::SessionFileRead(QString path) : SessionFileRead(std::move(path), REALEasyPrefs::applicationStoreCopy())
{
}

SessionFileRead::SessionFileRead(QString path, std::shared_ptr<const cPrefFile> preferences)
    : m_path(std::move(path)), m_preferences(std::move(preferences))
{
}

SessionFileRead::~SessionFileRead()
{
    drop();
}

// Any session left from an earlier read is dropped first. A refused container still counts as a
// finished read (true); it only marks the refusal, which show() tells. For the rest of the call
// the thread's services are a copy of the current ones, with messages held in `messages` and no
// views, dialogs or progress views, and the thread reads the preferences copy taken at
// construction.
bool SessionFileRead::read(const SessionContainer* container, const QString& detail,
                           const std::function<bool(int percent)>& goOn,
                           const FileChecks::ReadFileIdentity& opened)
{
    drop();
    m_detail = detail;
    // Set before the early return, so that show() knows to tell the refusal instead of showing a
    // session.
    m_refused = !container;
    if (!container)
        return true;
    ReadingMessages messages;
    AppServices services = AppServices::current();
    services.messages = &messages;
    services.views = nullptr;
    services.dialogs = nullptr;
    services.progressViews = {};
    const ScopedThreadServices threadServices(services);
    const REALEasyPrefs::ScopedThreadPrefs threadPreferences(m_preferences);

    m_session = cSuperSessionDoc::create();
    m_session->name = QFileInfo(m_path).fileName();
    m_session->filespec = m_path;
    m_result = cSuperSessionDoc::ReadResult();
    m_result.opened = opened;
    // With no `goOn` given, the reading is always told to go on; otherwise it goes on while `goOn`
    // answers true.
    const bool complete =
        m_session->readFromContainer(*container, m_result, [&goOn](int percent) { return !goOn || goOn(percent); });
    // Copied before the stopped case is handled, so the held messages stay with the object either
    // way.
    m_said = messages.held;
    if (!complete) {
        App::debugLog(QStringLiteral("reading %1 was stopped").arg(m_path));
        drop();
        return false;
    }
    return true;
}

void SessionFileRead::handOver(QThread* thread)
{
    if (m_session)
        m_session->moveToThreadWhole(thread);
}

// The refusal is told once: m_refused is cleared first, so a second call returns nullptr without
// telling it again.
std::shared_ptr<cSuperSessionDoc> SessionFileRead::show()
{
    if (m_refused) {
        m_refused = false;
        App::debugLog(QStringLiteral("\"%1\" is no session file: %2").arg(m_path, m_detail));
        UserMessages::show(cSuperSessionDoc::openFailureMessage(m_path, m_detail), UserMessages::Kind::Stop);
        return nullptr;
    }
    if (!m_session)
        return nullptr;
    // The session is taken out of the object, so the destructor's drop() does not close a session
    // that is now shown.
    const std::shared_ptr<cSuperSessionDoc> session = std::move(m_session);
    m_session.reset();
    // Told in the order they were said, before what the reading found.
    for (const HeldUserMessages::Entry& e : std::as_const(m_said))
        UserMessages::show(e.text, e.kind);
    m_said.clear();
    session->showRead(m_result);
    m_result = cSuperSessionDoc::ReadResult();
    return session;
}

// Only a session that was read and not shown is closed here. It is marked clean before close() so
// that closing asks nothing about unsaved changes.
void SessionFileRead::drop()
{
    if (!m_session)
        return;
    // Never shown: it closes without a question.
    m_result = cSuperSessionDoc::ReadResult();
    m_session->setDirty(false);
    m_session->close();
    m_session.reset();
}
