// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/VersionChecker.h"

#include "foundation/Log.h"
#include "web/ServiceConfig.h"

#include <QUrl>

using VersionCheck::CheckResult;
using VersionCheck::Outcome;

cVersionChecker::cVersionChecker(QObject* parent) : QObject(parent), m_ssl(serviceSslConfiguration())
{
}

cVersionChecker::~cVersionChecker() = default; // the request under way ends with its parent

void cVersionChecker::setSslConfiguration(const QSslConfiguration& configuration)
{
    // Only its authorities count: every request verifies the peer and keeps
    // old protocols off, whatever the configuration says.
    m_ssl = configuration;
}

void cVersionChecker::CheckVersion(const QString& url, const QString& currentVersion)
{
    // A second call is ignored, so it never brings a second Finished.
    if (m_started)
        return; // a checker serves one check
    m_started = true;
    m_url = url;
    // The stored version is lower-cased before evaluateReply compares it; checkRequestInputs gets
    // it as given.
    m_currentVersion = currentVersion.toLower();
    // Inputs are checked first, then the address, before any request; each refusal emits Finished
    // synchronously, inside this call.
    if (auto bad = VersionCheck::checkRequestInputs(url, currentVersion)) {
        returnError(*bad);
        return;
    }
    switch (ServiceConfig::addressProblem(url)) {
    case ServiceConfig::AddressProblem::None: break;
    case ServiceConfig::AddressProblem::PlainHttp:
        returnError(VersionCheck::unusableAddress(ServiceReply::Failure::PlainHttp));
        return;
    // Any other address problem, such as an empty or invalid address, is reported as BadAddress.
    default: returnError(VersionCheck::unusableAddress(ServiceReply::Failure::BadAddress)); return;
    }
    ServiceCall call;
    call.url = QUrl(url, QUrl::StrictMode);
    call.ssl = m_ssl;
    // The request is the checker's child, so destroying the checker stops it without a callback.
    m_request = new ServiceRequest(std::move(call), m_limits, this,
                                   [this](const ServiceReply::Result& r) { replyFinished(r); });
}

void cVersionChecker::replyFinished(const ServiceReply::Result& reply)
{
    // The request deletes itself after this callback.
    m_request = nullptr;
    if (!reply.ok()) {
        returnError(VersionCheck::failedRequest(reply));
        return;
    }
    // Even a good reply goes through returnError, the single exit, and evaluateReply decides the
    // outcome from status, body and version.
    returnError(VersionCheck::evaluateReply(reply.status, QString::fromUtf8(reply.body), m_currentVersion));
}

void cVersionChecker::returnError(const CheckResult& result)
{
    // This keeps to one Finished per checker, whatever path reaches it.
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    App::debugLog(u"Version check of %1: %2"_qs.arg(m_url, result.message));
    emit Finished(int(result.outcome));
}
