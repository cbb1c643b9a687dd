// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/VersionCheckService.h"

#include "foundation/REALEasyPrefs.h"
#include "ui/web/VersionChecker.h"
#include "ui/web/wUpdateWindow.h"
#include "web/ServiceConfig.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QDesktopServices>

using namespace VersionCheck;

VersionCheckService::VersionCheckService(QObject* parent)
    : QObject(parent), m_version(VersionCheck::programVersion())
{
    // Opens the address in the user's browser by default; tests replace it with setUrlOpener.
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

VersionCheckService::~VersionCheckService() = default;

cVersionChecker* VersionCheckService::checkVersion(bool force)
{
    // A forced check skips both the disabled flag and the due test.
    if (!force) {
        const QDateTime last = REALEasyPrefs::GetPrefDate(QString::fromLatin1(kKeyLast), QDateTime());
        // An invalid stored date means no check has been recorded, which reaches isCheckDue as no
        // last check.
        const std::optional<QDateTime> lastCheck = last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
        if (m_disabled || !isCheckDue(now(), lastCheck))
            return nullptr;
    }
    const QString url = descriptionURL(ServiceConfig::serviceBaseURL());
    // An empty description address means the base address is unusable: PlainHttp maps to
    // PlainHttp, Invalid maps to BadAddress, and any other problem maps to NotConfigured; the
    // outcome is recorded and signalled at once, and nullptr is still returned.
    if (url.isEmpty()) {
        using ServiceReply::Failure;
        const ServiceConfig::AddressProblem problem = ServiceConfig::serviceAddressProblem();
        const CheckResult unusable = unusableAddress(problem == ServiceConfig::AddressProblem::PlainHttp ? Failure::PlainHttp
                                                         : problem == ServiceConfig::AddressProblem::Invalid
                                                         ? Failure::BadAddress
                                                         : Failure::NotConfigured);
        recordOutcome(unusable, now());
        emit checkFinished(int(unusable.outcome));
        return nullptr;
    }
    auto* checker = new cVersionChecker(this);
    // Without settings from a test, the checker keeps its own default TLS configuration.
    if (m_sslSet)
        checker->setSslConfiguration(m_ssl);
    checker->setLimits(m_limits);
    // Connected before CheckVersion, because bad inputs emit Finished from inside that call.
    connect(checker, &cVersionChecker::Finished, this, [this, checker](int code) { finished(checker, code); });
    checker->CheckVersion(url, m_version);
    return checker;
}

void VersionCheckService::finished(cVersionChecker* checker, int code)
{
    // The outcome is recorded before checkFinished, as the signal promises.
    recordOutcome(checker->result(), now());
    if (code == int(Outcome::NewVersion)) {
        auto* window = new wUpdateWindow(m_openUrl);
        // Detaching the checker means it no longer ends with the service; it is handed to the
        // update window, which is given the URL opener.
        checker->setParent(nullptr);
        window->display(checker);
    } else {
        // Deleted later, because this runs inside the checker's own Finished signal.
        checker->deleteLater();
    }
    emit checkFinished(code);
}
