// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "foundation/UserMessages.h"

#include "foundation/Log.h"

#include <atomic>

namespace {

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

LoggingUserMessages g_fallback;
std::atomic<UserMessages*> g_installed{nullptr};

} // namespace

UserMessages::~UserMessages() = default;

UserMessages& UserMessages::current()
{
    UserMessages* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : g_fallback;
}

UserMessages* UserMessages::install(UserMessages* messages)
{
    return g_installed.exchange(messages, std::memory_order_acq_rel);
}
