// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds of a service request and the words of its failures: the status
// classes, the length rule, the upload deadline, what each failure tells the
// user, how a failed request counts for the version check, and which
// configured addresses are used at all.
#include "web/ServiceConfig.h"
#include "web/ServiceReply.h"
#include "web/VersionCheck.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace ServiceReply;

// statusFailure sorts statuses into classes: 2xx is accepted, the five redirect statuses are
// Redirected, 4xx and 5xx are ServerError, and everything else is UnexpectedStatus.
TEST(ServiceReply, statusClassesAndLimits)
{
    EXPECT_EQ(statusFailure(200), Failure::None);
    EXPECT_EQ(statusFailure(299), Failure::None);
    // Only the statuses that send elsewhere are redirects (RFC 9110, 15.4).
    for (int s : {301, 302, 303, 307, 308})
        EXPECT_EQ(statusFailure(s), Failure::Redirected) << s;
    for (int s : {400, 404, 413, 499, 500, 503, 599})
        EXPECT_EQ(statusFailure(s), Failure::ServerError) << s;
    // 304 and 305 are in the 3xx range but are not redirects here. 1xx, 0, and 600 and above are
    // all unexpected.
    for (int s : {0, 100, 199, 300, 304, 305, 399, 600, 999})
        EXPECT_EQ(statusFailure(s), Failure::UnexpectedStatus) << s;

    // Sizes of whole megabytes and kilobytes get a unit. 1000, which is not a multiple of 1024, is
    // written in bytes.
    EXPECT_EQ(sizeText(1 << 20), q("1 MB"));
    EXPECT_EQ(sizeText(64 * 1024), q("64 KB"));
    EXPECT_EQ(sizeText(1000), q("1000 bytes"));

    // Two minutes plus a second per 32 KB; a minute of silence; 64 KB replies.
    EXPECT_EQ(uploadLimits(0).totalMs, 120'000);
    // 32767 bytes adds nothing, so only whole 32 KB blocks earn their second.
    EXPECT_EQ(uploadLimits(32 * 1024 - 1).totalMs, 120'000);
    // 10 MB is 320 blocks of 32 KB, which adds 320 s to the two minutes.
    EXPECT_EQ(uploadLimits(10 * 1024 * 1024).totalMs, 120'000 + 320'000);
    // 2^40 bytes would add 2^25 s, far beyond int milliseconds, so the total is held at the int
    // maximum.
    EXPECT_EQ(uploadLimits(qint64(1) << 40).totalMs, std::numeric_limits<int>::max());
    EXPECT_EQ(uploadLimits(5).idleMs, 60'000);
    // The reply cap is 64 KB whatever the upload's size.
    EXPECT_EQ(uploadLimits(5).maxReplyBytes, 64 * 1024);
    // Every request has a deadline beyond its silence limit.
    for (const Limits& l : {kVersionCheck, kSessionConnect, kSessionRequest, uploadLimits(1)})
        EXPECT_LT(l.idleMs, l.totalMs);
}

TEST(ServiceReply, eachFailureSaysWhatHappened)
{
    // The texts below show how the three values are used: 1 MB as the reply cap, 15 s as the
    // silence limit, and 30 s as the whole deadline.
    const Limits limits{1 << 20, 15'000, 30'000};
    struct Case
    {
        Failure failure;
        int status;
        const char* text;
    };
    // The status appears only in the texts that quote it. Other failures pass 0 or 200, and the
    // text is the same either way.
    const Case cases[] = {
        {Failure::NotConfigured, 0, "No upload service is configured: nothing was sent."},
        {Failure::PlainHttp, 0,
         "The address of the upload service is a plain http address, which is refused: only https is used. "
         "Nothing was sent."},
        {Failure::BadAddress, 0, "The address of the upload service is not a valid https address. Nothing was sent."},
        {Failure::NoConnection, 0, "No connection to the upload service could be made. Check your Internet connection."},
        {Failure::Untrusted, 0,
         "The upload service's certificate is not trusted: the connection was refused and nothing was sent."},
        {Failure::WrongHost, 0,
         "The upload service's certificate belongs to another host: the connection was refused and nothing was "
         "sent."},
        {Failure::SecureConnectionFailed, 0, "No secure connection to the upload service could be made: nothing was sent."},
        {Failure::ServerError, 503, "The upload service answered with an error (HTTP status 503)."},
        {Failure::Redirected, 301,
         "The upload service redirected the request elsewhere (HTTP status 301); redirects are not followed."},
        {Failure::TooLarge, 200, "The upload service's reply was too large (over 1 MB) and was not used."},
        {Failure::HeadersTooLarge, 0,
         "The upload service's reply headers were too large (over 64 KB) and the reply was not used."},
        {Failure::Undecodable, 200,
         "The upload service's reply came compressed in a form that could not be decoded and was not used."},
        {Failure::FramingTooLarge, 200,
         "The upload service's reply had chunk framing over 64 KB, or a trailer line over 4093 "
         "bytes, and was not used."},
        {Failure::Unreadable, 0, "What was to be sent to the upload service could not be read: the request was stopped."},
        {Failure::Stalled, 200, "The upload service stopped answering for 15 s: the request was stopped."},
        {Failure::TooSlow, 200, "The upload service did not finish within 30 s: the request was stopped."},
        {Failure::Incomplete, 200, "The upload service's reply was cut off before it was complete and was not used."},
        {Failure::ConnectionBroken, 0,
         "The connection to the upload service was made but broke off before an answer arrived."},
        {Failure::AnsweredEarly, 200,
         "The upload service answered before the whole request was sent: the request was not complete."},
        {Failure::BadReply, 0, "The upload service's reply was not a valid HTTP reply and was not used."},
        {Failure::UnexpectedStatus, 304,
         "The upload service gave an unexpected answer (HTTP status 304) and the reply was not used."},
        {Failure::Cancelled, 0, "The request to the upload service was stopped."},
    };
    // Every failure is worded for the upload service with the limits above.
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.failure, Service::UploadService, c.status, limits), q(c.text)) << c.text;
    // A request that did not fail has no text.
    EXPECT_TRUE(describe(Failure::None, Service::UploadService).isEmpty());
    // The same failure names each service in its own words.
    EXPECT_EQ(describe(Failure::Untrusted, Service::UpdateServer),
              q("The update server's certificate is not trusted: the connection was refused and nothing was sent."));
    EXPECT_EQ(describe(Failure::NoConnection, Service::FeedbackService),
              q("No connection to the feedback service could be made. Check your Internet connection."));
}

// failedRequest maps each failure to a version-check outcome. A failed request never yields a
// version and never counts as a finished check.
TEST(ServiceReply, aFailedRequestIsNeverReadAndNeverCountsAsACheck)
{
    using VersionCheck::Outcome;
    struct Case
    {
        Failure failure;
        Outcome outcome;
    };
    const Case cases[] = {
        {Failure::NoConnection, Outcome::NoReply}, {Failure::Stalled, Outcome::NoReply},
        {Failure::TooSlow, Outcome::NoReply},      {Failure::Incomplete, Outcome::NoReply},
        {Failure::Cancelled, Outcome::NoReply},    {Failure::Untrusted, Outcome::Refused},
        {Failure::WrongHost, Outcome::Refused},    {Failure::ServerError, Outcome::Refused},
        {Failure::Redirected, Outcome::Refused},   {Failure::TooLarge, Outcome::BadDescription},
        {Failure::PlainHttp, Outcome::NotConfigured}, {Failure::HeadersTooLarge, Outcome::BadDescription},
        {Failure::Undecodable, Outcome::BadDescription}, {Failure::ConnectionBroken, Outcome::NoReply},
        {Failure::AnsweredEarly, Outcome::NoReply},  {Failure::BadReply, Outcome::BadDescription},
        {Failure::UnexpectedStatus, Outcome::Refused}, {Failure::FramingTooLarge, Outcome::BadDescription},
    };
    for (const Case& c : cases) {
        Result r;
        r.failure = c.failure;
        // Each case has an error status and a body holding a version. Only the failure decides the
        // outcome, and the version is never taken.
        r.status = 500;
        r.body = "<?xml version=\"1.0\"?><Program_Version>9.9.1</Program_Version>"; // never read
        const VersionCheck::CheckResult check = VersionCheck::failedRequest(r);
        EXPECT_EQ(check.outcome, c.outcome) << int(c.failure);
        EXPECT_FALSE(check.finished());
        EXPECT_TRUE(check.fields.programVersion.isEmpty());
        // The check's status text is the same text describe gives for the update server.
        EXPECT_EQ(VersionCheck::statusText(check), describe(r, Service::UpdateServer));
    }
    // An error status with a description in its body is an error, said so.
    const VersionCheck::CheckResult page =
        VersionCheck::evaluateReply(500, q("<?xml version=\"1.0\"?><Program_Version>9.9.1</Program_Version>"), q("2.0"));
    EXPECT_EQ(page.outcome, Outcome::Refused);
    EXPECT_EQ(VersionCheck::statusText(page), q("The update server answered with an error (HTTP status 500)."));
    // No server at all keeps its own words.
    EXPECT_EQ(VersionCheck::statusText(VersionCheck::unusableAddress(Failure::NotConfigured)),
              q("Checking for updates is not configured."));
}

// Addresses are classed as None, Empty, PlainHttp or Invalid. Accepted base addresses and emails
// are trimmed, and a refused email comes back empty.
TEST(ServiceConfig, addressesAndSupportEmail)
{
    using ServiceConfig::AddressProblem;
    EXPECT_EQ(ServiceConfig::addressProblem(q("https://svc.example.test/base")), AddressProblem::None);
    // Blanks at both ends and the trailing slash are removed.
    EXPECT_EQ(ServiceConfig::acceptedBaseURL(q(" https://svc.example.test/base/ ")), q("https://svc.example.test/base"));
    EXPECT_EQ(ServiceConfig::addressProblem(q("")), AddressProblem::Empty);
    // An address made only of blanks counts as Empty, not as Invalid.
    EXPECT_EQ(ServiceConfig::addressProblem(q("  ")), AddressProblem::Empty);
    EXPECT_EQ(ServiceConfig::addressProblem(q("http://svc.example.test")), AddressProblem::PlainHttp);
    // Another scheme, a missing host, a user and password, and a query each make an address
    // Invalid.
    for (const char* bad : {"ftp://x", "https://", "https://u:p@host", "https://host/?q=1", "not a url"})
        EXPECT_EQ(ServiceConfig::addressProblem(q(bad)), AddressProblem::Invalid) << bad;

    EXPECT_EQ(ServiceConfig::acceptedEmail(q(" help@tonvale.test ")), q("help@tonvale.test"));
    // Each of these is refused, among them an address with a second line that reads as a header
    // and one inside angle brackets.
    for (const char* bad : {"", "help", "@tonvale.test", "help@", "a@b", "a@b@c.test", "a b@c.test",
                            "a@c.test\nBcc: x@y.test", "<a@c.test>"})
        EXPECT_TRUE(ServiceConfig::acceptedEmail(q(bad)).isEmpty()) << bad;
}
