// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/UserMessages.h"

#include "foundation/AppServices.h"
#include "foundation/Log.h"

namespace {

// The fallback when nothing is installed: each message goes to the log at a level matching its
// kind, and every question gets Cancel.
class LoggingUserMessages final : public UserMessages
{
public:
    void message(const QString& text, Kind kind) override
    {
        switch (kind) {
        case Kind::Note: qCInfo(lcTonvale).noquote() << text; break;
        case Kind::Caution: qCWarning(lcTonvale).noquote() << text; break;
        case Kind::Stop: qCCritical(lcTonvale).noquote() << text; break;
        }
    }
    Answer ask(const Question& question) override
    {
        qCWarning(lcTonvale).noquote() << "unanswered question:" << question.text;
        return Answer::Cancel;
    }
};

LoggingUserMessages g_loggingMessages;

} // namespace

UserMessages::~UserMessages() = default;

void UserMessages::askInTurn(const Question& question, QObject*, std::function<void(Answer)> answered)
{
    // The owner is ignored here, and the question is asked at once on the caller's thread; an
    // empty stillMatters counts as still mattering, so the question is asked.
    const Answer answer = question.stillMatters && !question.stillMatters() ? Answer::NotAsked : ask(question);
    if (answered)
        answered(answer);
}

UserMessages& UserMessages::current()
{
    UserMessages* installed = AppServices::part(&AppServices::messages);
    return installed ? *installed : g_loggingMessages;
}

UserMessages* UserMessages::install(UserMessages* messages)
{
    // The lambda only sets the pointer; the messages field of change's result is what the caller
    // gets back, and it can be passed to install again later, as ScopedUserMessages does.
    return AppServices::change([messages](AppServices& s) { s.messages = messages; }).messages;
}
