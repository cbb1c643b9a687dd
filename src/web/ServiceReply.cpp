// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ServiceReply.h"

#include <algorithm>
#include <limits>

namespace ServiceReply {

namespace {

QString serviceName(Service service)
{
    // The service's name as it stands inside each sentence of describe(); a value outside the enum
    // gives "".
    switch (service) {
    case Service::UpdateServer: return u"update server"_qs;
    case Service::FeedbackService: return u"feedback service"_qs;
    case Service::UploadService: return u"upload service"_qs;
    }
    return {};
}

QString seconds(int ms)
{
    // Rounds up to whole seconds: 1 ms gives "1 s", 15000 gives "15 s", 15001 gives "16 s".
    return QString::number((ms + 999) / 1000) + u" s"_qs;
}

} // namespace

Limits uploadLimits(qint64 bodyBytes)
{
    // One extra second per whole 32 KB of body, a negative size counted as zero: 1048576 bytes
    // gives 32 × 1000 = 32000 ms extra, a total of 152000 ms.
    const qint64 extra = std::max<qint64>(bodyBytes, 0) / (32 * 1024) * 1000;
    // Held at int's largest value, so the int conversion below cannot overflow for a huge body.
    const qint64 total = std::min<qint64>(120'000 + extra, std::numeric_limits<int>::max());
    return Limits{64 * 1024, 60'000, int(total)};
}

Failure statusFailure(int httpStatus)
{
    if (httpStatus >= 200 && httpStatus <= 299)
        return Failure::None;
    switch (httpStatus) {
    // Only these five codes redirect; 300, 304, 305 and 306 fall through to UnexpectedStatus
    // below.
    case 301: case 302: case 303: case 307: case 308: return Failure::Redirected;
    default: break;
    }
    if (httpStatus >= 400 && httpStatus <= 599)
        return Failure::ServerError;
    // What remains here: 1xx, 3xx other than the five above, 0, and anything outside 100..599.
    return Failure::UnexpectedStatus;
}

QString sizeText(qint64 bytes)
{
    // Takes the largest unit that divides exactly, never a fraction: 1048576 gives "1 MB", 65536
    // gives "64 KB", 1536 gives "1536 bytes".
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QString::number(bytes >> 20) + u" MB"_qs;
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + u" KB"_qs;
    return QString::number(bytes) + u" bytes"_qs;
}

QString describe(const Result& result, Service service)
{
    // Passes the status and limits the request actually ran under, so sentences that quote them
    // show real values.
    return describe(result.failure, service, result.status, result.limits);
}

QString describe(Failure failure, Service service, int httpStatus, const Limits& limits)
{
    const QString name = serviceName(service);
    // Start of every sentence that opens with the service, e.g. "The feedback service".
    const QString the = u"The "_qs + name;
    switch (failure) {
    case Failure::None: return {};
    case Failure::NotConfigured: return u"No "_qs + name + u" is configured: nothing was sent."_qs;
    case Failure::PlainHttp:
        return u"The address of the "_qs + name
            + u" is a plain http address, which is refused: only https is used. Nothing was sent."_qs;
    case Failure::BadAddress:
        return u"The address of the "_qs + name + u" is not a valid https address. Nothing was sent."_qs;
    case Failure::NoConnection:
        return u"No connection to the "_qs + name + u" could be made. Check your Internet connection."_qs;
    case Failure::Untrusted:
        return the + u"'s certificate is not trusted: the connection was refused and nothing was sent."_qs;
    case Failure::WrongHost:
        return the
            + u"'s certificate belongs to another host: the connection was refused and nothing was sent."_qs;
    case Failure::SecureConnectionFailed:
        return u"No secure connection to the "_qs + name + u" could be made: nothing was sent."_qs;
    case Failure::ServerError:
        // The HTTP status appears only in the ServerError, Redirected and UnexpectedStatus
        // sentences; with the default of 0 they would read "HTTP status 0".
        return the + u" answered with an error (HTTP status %1)."_qs.arg(httpStatus);
    case Failure::Redirected:
        return the + u" redirected the request elsewhere (HTTP status %1); redirects are not followed."_qs.arg(
                   httpStatus);
    case Failure::TooLarge:
        // TooLarge, Stalled and TooSlow quote the request's own limits; with the default Limits
        // they would show "0 bytes" or "0 s".
        return the + u"'s reply was too large (over "_qs + sizeText(limits.maxReplyBytes)
            + u") and was not used."_qs;
    case Failure::HeadersTooLarge:
        // The header and framing sentences quote the fixed constants, the same for every request,
        // not the per-request limits.
        return the + u"'s reply headers were too large (over "_qs + sizeText(kMaxHeaderBytes)
            + u") and the reply was not used."_qs;
    case Failure::Undecodable:
        return the + u"'s reply came compressed in a form that could not be decoded and was not used."_qs;
    case Failure::Unreadable:
        return u"What was to be sent to the "_qs + name + u" could not be read: the request was stopped."_qs;
    case Failure::Stalled:
        return the + u" stopped answering for "_qs + seconds(limits.idleMs) + u": the request was stopped."_qs;
    case Failure::TooSlow:
        return the + u" did not finish within "_qs + seconds(limits.totalMs) + u": the request was stopped."_qs;
    case Failure::Incomplete:
        return the + u"'s reply was cut off before it was complete and was not used."_qs;
    case Failure::ConnectionBroken:
        return u"The connection to the "_qs + name + u" was made but broke off before an answer arrived."_qs;
    case Failure::AnsweredEarly:
        return the + u" answered before the whole request was sent: the request was not complete."_qs;
    case Failure::BadReply: return the + u"'s reply was not a valid HTTP reply and was not used."_qs;
    case Failure::FramingTooLarge:
        return the + u"'s reply had chunk framing over "_qs + sizeText(kMaxFramingBytes)
            + u", or a trailer line over "_qs + sizeText(kMaxTrailerLineBytes) + u", and was not used."_qs;
    case Failure::UnexpectedStatus:
        return the + u" gave an unexpected answer (HTTP status %1) and the reply was not used."_qs.arg(httpStatus);
    case Failure::Cancelled: return u"The request to the "_qs + name + u" was stopped."_qs;
    }
    // Reached only for a value outside the enum, which gets no sentence.
    return {};
}

} // namespace ServiceReply
