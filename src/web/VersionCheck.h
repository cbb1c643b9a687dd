// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The program description a release server publishes (a small XML file in the
// widespread "portable application description" layout) and what the program
// makes of it: the announced version compared with the running one, the
// release notes and the addresses of the download and information pages.
//
// Everything here is plain text work on what the server sent; the request
// itself is made by the window layer. The reply is hostile input: nothing in
// it is parsed as XML, only eight opening tags are looked up by their literal
// text, and versions are compared as digit strings of any length.
namespace VersionCheck {

// The short version text of this copy (the application's version, or the
// build's when no application object has set one).
QString programVersion();

// Classes of a character or token of a version text.
enum CharType : int { Number = 1, Word = 2, Dot = 3 };

// 3 for exactly ".", 1 for a non-empty run of the digits 0..9, 2 otherwise
// (letters, blanks, hyphens, any other character, and the empty text).
int getCharType(const QString& text);

// Cuts a version into tokens: every run of digits and every run of other
// characters is one token, and every "." stands alone. "2.0.1b3" gives
// 2 . 0 . 1 b 3; an empty version gives one empty token.
QStringList splitVersion(const QString& version);

// True when `newVersion` is newer than `currentVersion` (both lower case).
// Numbers compare by value, written as digit strings of any length (leading
// zeros do not count); words compare in dictionary order; a word ranks below
// a dot and a dot below a number. When one version extends the other, an
// extra number or dot makes the longer one newer and an extra word (a
// pre-release mark such as "b3") the shorter one.
bool compareVersion(const QString& newVersion, const QString& currentVersion);

// Decodes "&lt;", "&gt;" and "&amp;" (letter case ignored), one pass each in
// that order; nothing else is decoded.
QString translateEntities(const QString& text);

// The decoded text of the first element `elementName` of `xml`: the text
// between its literal opening tag "<name>" and the next "<". An opening tag
// with attributes is not matched. Empty when either end is missing.
QString extractElementFromXML(const QString& xml, const QString& elementName);

// The seconds in a day: a check is due when the last one finished more than
// this long ago.
inline constexpr qint64 kCheckInterval = 86400;

// True when an unforced check is due at `now`: no last check (or the time 0),
// or more than a day since it. A last check in the future is not due.
bool isCheckDue(const QDateTime& now, const std::optional<QDateTime>& lastCheck);

// How a check ended. The numbers are the ones the check reports; each
// failure has its own, so that a failed check is not mistaken for another
// kind of failure and does not count as a finished check.
enum class Outcome : int {
    Current = 0,        // the announced version is not newer
    NotGiven = 1,       // no address or no running version to compare
    NoReply = 2,        // no answer: offline, name not found, time-out, closed early
    Refused = 3,        // the server answered with an error status or failed its identity check
    BadDescription = 4, // the body holds no program description
    NoVersion = 6,      // the description names no version
    NewVersion = 5,     // the announced version is newer
    NotConfigured = 7,  // no update server is configured: nothing was sent
};

// The fields of a program description, as read from the reply.
struct PadFields
{
    QString programVersion;          // lower case
    QString programReleaseStatus;
    QString programChangeInfo;
    QString primaryDownloadURL;
    QString applicationInfoURL;
    QString applicationOrderURL;
    QString applicationScreenshotURL;
    QString contactEmail;
};

struct CheckResult
{
    Outcome outcome = Outcome::NoReply;
    QString message; // what happened, in words, for the log and the window
    PadFields fields;
    // For a failed request: what went wrong and what the user is told.
    ServiceReply::Failure failure = ServiceReply::Failure::None;
    QString failureText;

    // True for the two outcomes of a check that reached a description with a
    // version: only those count as a finished check for the daily rule.
    bool finished() const { return outcome == Outcome::Current || outcome == Outcome::NewVersion; }
};

// Reads a reply: only a 2xx status is read; the body counts when it holds
// "<?xml" (everything before it is dropped), and it must name a version.
// The caller hands over only a body that arrived whole.
CheckResult evaluateReply(int httpStatus, const QString& body, const QString& currentVersion);

// The outcome of a request that failed before there was a whole reply to
// read (or whose status was not a success): nothing of its body is read.
CheckResult failedRequest(const ServiceReply::Result& reply);
// The outcome of a check that could not start because the configured address
// is not usable (none, plain http, not an https address).
CheckResult unusableAddress(ServiceReply::Failure why);

// Checks the inputs of a request; an empty address or running version ends
// the check at once.
std::optional<CheckResult> checkRequestInputs(const QString& url, const QString& currentVersion);

// The text stored under "VersionCheckStatus" for an outcome: for a failed
// request, what went wrong.
QString statusText(const CheckResult& result);

// Stores the outcome in the application store and writes the preferences
// file, so that it is there after a restart: the status text always, and the
// time under "VersionCheckLast" only for a finished check, so that a failure
// (offline, refused, a bad reply) neither counts as the last check performed
// nor puts off the next check by a day.
void recordOutcome(const CheckResult& result, const QDateTime& now);

// The preference keys of the check.
inline constexpr char kKeyDisabled[] = "VersionCheckDisabled";
inline constexpr char kKeyLast[] = "VersionCheckLast";
inline constexpr char kKeyStatus[] = "VersionCheckStatus";
// The address of the program description; empty unless configured.
inline constexpr char kKeyURL[] = "VersionCheckURL";

// The path of the program description on the update server.
inline constexpr char kDescriptionPath[] = "/Tonvale2/PADfiles/Tonvale2mac.xml";

// The description's address for a configured server base ("https://host" or
// "https://host/prefix"): empty when `base` is empty or not an https address
// with a host.
QString descriptionURL(const QString& base);

// True when `address` may be opened for the user: an https address on the
// same host as the configured description address.
bool isAllowedPageAddress(const QString& address, const QString& descriptionAddress);

} // namespace VersionCheck
