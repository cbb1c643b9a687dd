// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/VersionCheck.h"

#include "foundation/REALEasyPrefs.h"
#include "web/ServiceConfig.h"

#include <QCoreApplication>
#include <QUrl>

namespace VersionCheck {

namespace {

// Only the ASCII digits 0 to 9 count, so a digit from another script falls into the Word class and
// is compared as text.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Gives the class of a single character for splitVersion: "." is Dot, an ASCII digit is Number,
// and anything else (a letter, blank or hyphen) is Word.
int charClass(QChar c)
{
    if (c == u'.')
        return Dot;
    return isDigit(c) ? Number : Word;
}

// The rank of a token class when two classes meet at one position.
int rank(int type)
{
    // Word ranks 0, Dot 1, and Number (or any other value) 2. For example, "1.0" against "1a"
    // meets a dot and a word at token 1, so "1.0" is the newer one.
    switch (type) {
    case Word: return 0;
    case Dot: return 1;
    default: return 2;
    }
}

// Compares two digit strings by value without converting them: a version from
// the network may hold a digit run longer than any integer type.
int compareDigits(const QString& a, const QString& b)
{
    // Skips leading zeros but always keeps the last character, so "000" becomes "0", "007" becomes
    // "7" and an empty text stays empty.
    auto significant = [](const QString& s) {
        qsizetype i = 0;
        while (i < s.size() - 1 && s[i] == u'0')
            ++i;
        return QStringView(s).mid(i);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // Once leading zeros are gone, the longer run of digits is the larger number. For example,
    // "0010" against "9" compares "10" (two digits) with "9" (one digit) and gives 1.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // For two digit runs of equal length, text order is the same as numeric order. The result is
    // only its sign, not exactly -1 or 1, and callers test only the sign.
    return x.compare(y);
}

// `text` is taken by value, so replace changes this copy and the caller's string is left as it
// was.
QString replaceIgnoringCase(QString text, const QString& entity, const QString& by)
{
    return text.replace(entity, by, Qt::CaseInsensitive);
}

} // namespace

// Uses the TONVALE_VERSION build macro when no application version has been set, so the result is
// never the empty application version.
QString programVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(TONVALE_VERSION) : v;
}

int getCharType(const QString& text)
{
    // A token from splitVersion holds at most one dot, so "." is tested first. A text such as ".."
    // falls through the digit loop and counts as Word.
    if (text == u"."_qs)
        return Dot;
    if (text.isEmpty())
        return Word;
    for (QChar c : text)
        if (!isDigit(c))
            return Word;
    return Number;
}

QStringList splitVersion(const QString& version)
{
    QStringList tokens;
    QString current;
    // The start value matches no class, but the `i > 0` guard keeps the first character from ever
    // causing a split.
    int previousClass = 0;
    for (qsizetype i = 0; i < version.size(); ++i) {
        const QChar c = version[i];
        const int cls = charClass(c);
        // A token is cut when the class changes or right after a dot, so every dot stands alone.
        // For example, "1..2" gives 1 . . 2 and not 1 .. 2.
        if (i > 0 && (cls != previousClass || previousClass == Dot)) {
            tokens.append(current);
            current.clear();
        }
        current.append(c);
        previousClass = cls;
    }
    // The last token is added after the loop. For an empty version this adds one empty token, so
    // each list has at least one entry.
    tokens.append(current);
    return tokens;
}

bool compareVersion(const QString& newVersion, const QString& currentVersion)
{
    const QStringList c = splitVersion(currentVersion);
    const QStringList n = splitVersion(newVersion);
    const qsizetype common = std::min(c.size(), n.size());
    // Compares token by token over the shared prefix. Two dot tokens are always equal, so only
    // numbers and words need their own branch.
    for (qsizetype i = 0; i < common; ++i) {
        const int tc = getCharType(c[i]);
        const int tn = getCharType(n[i]);
        // Different classes end the comparison. For example, new "2.0.1" against current "2.0b"
        // meets "." against "b" at token 3, and the dot wins.
        if (tc != tn)
            return rank(tn) > rank(tc);
        if (tn == Number) {
            const int cmp = compareDigits(n[i], c[i]);
            if (cmp != 0)
                return cmp > 0;
        } else if (tn == Word) {
            // QString::compare is case-sensitive and orders by code unit, which is why
            // evaluateReply lowercases both versions. For example, "1rc" is newer than "1b"
            // because "rc" sorts after "b".
            const int cmp = n[i].compare(c[i]);
            if (cmp != 0)
                return cmp > 0;
        }
    }
    // Equal lists here mean the versions are equal by this rule, so "1.01" against "1.1" gives
    // false.
    if (c.size() == n.size())
        return false;
    const bool newIsLonger = n.size() > c.size();
    // The deciding token is the first one beyond the shared prefix in the longer list.
    const QString& extra = newIsLonger ? n[common] : c[common];
    const bool longerIsNewer = getCharType(extra) != Word;
    // Traced with new "2.0" and current "2.0b3": the current list is longer and its extra token
    // "b" is a Word, so longerIsNewer and newIsLonger are both false and the result is true. With
    // new "2.0.1" and current "2.0", the extra "." makes both true, which also gives true.
    return longerIsNewer == newIsLonger;
}

// `&amp;` is decoded last, so an entity is never decoded twice. For example, "&amp;lt;" becomes
// "&lt;" and not "<".
QString translateEntities(const QString& text)
{
    QString s = replaceIgnoringCase(text, u"&lt;"_qs, u"<"_qs);
    s = replaceIgnoringCase(s, u"&gt;"_qs, u">"_qs);
    return replaceIgnoringCase(s, u"&amp;"_qs, u"&"_qs);
}

QString extractElementFromXML(const QString& xml, const QString& elementName)
{
    // The lookup is case-sensitive and uses the literal tag. The first match in the text is the
    // one used.
    const QString tag = u'<' + elementName + u'>';
    const qsizetype open = xml.indexOf(tag);
    if (open < 0)
        return {};
    const qsizetype start = open + tag.size();
    // The value ends at the next "<", which is usually its closing tag. For example,
    // "<Program_Version>2.1</Program_Version>" gives "2.1".
    const qsizetype end = xml.indexOf(u'<', start);
    if (end < 0)
        return {};
    // An element that is present but empty gives an empty text, the same result as a missing
    // element.
    return translateEntities(xml.mid(start, end - start));
}

bool isCheckDue(const QDateTime& now, const std::optional<QDateTime>& lastCheck)
{
    // A missing, invalid or epoch-zero last check always makes a check due.
    if (!lastCheck || !lastCheck->isValid() || lastCheck->toSecsSinceEpoch() == 0)
        return true;
    // The test is strictly greater, so exactly 86400 seconds later is not yet due. A last check in
    // the future gives a negative difference and is never due.
    return now.toSecsSinceEpoch() - lastCheck->toSecsSinceEpoch() > kCheckInterval;
}

// The address is checked first, so when both inputs are empty the message names the URL.
// std::nullopt means the check may go ahead.
std::optional<CheckResult> checkRequestInputs(const QString& url, const QString& currentVersion)
{
    CheckResult notGiven;
    notGiven.outcome = Outcome::NotGiven;
    if (url.isEmpty())
        notGiven.message = u"URL of the PAD file was not given"_qs;
    else if (currentVersion.isEmpty())
        notGiven.message = u"Current version was not given"_qs;
    else
        return std::nullopt;
    return notGiven;
}

CheckResult failedRequest(const ServiceReply::Result& reply)
{
    using ServiceReply::Failure;
    CheckResult result;
    result.failure = reply.failure;
    result.failureText = ServiceReply::describe(reply, ServiceReply::Service::UpdateServer);
    // Groups each failure under an outcome. Any failure not listed, including None, becomes
    // NoReply.
    switch (reply.failure) {
    case Failure::Untrusted:
    case Failure::WrongHost:
    case Failure::SecureConnectionFailed:
    case Failure::ServerError:
    case Failure::Redirected:
    case Failure::UnexpectedStatus: result.outcome = Outcome::Refused; break;
    case Failure::BadReply:
    case Failure::FramingTooLarge:
    case Failure::TooLarge:
    case Failure::HeadersTooLarge:
    case Failure::Undecodable: result.outcome = Outcome::BadDescription; break;
    case Failure::NotConfigured:
    case Failure::PlainHttp:
    case Failure::BadAddress: result.outcome = Outcome::NotConfigured; break;
    default: result.outcome = Outcome::NoReply; break;
    }
    // A 404 status gets its own message but keeps failureText. Otherwise the detail is appended in
    // parentheses, so the text "X" with the detail "timeout" gives "X (timeout)".
    if (reply.status == 404)
        result.message = u"Webserver returned a 404 error, because the PAD file could not be found"_qs;
    else
        result.message = result.failureText + (reply.detail.isEmpty() ? QString() : u" ("_qs + reply.detail + u')');
    return result;
}

CheckResult unusableAddress(ServiceReply::Failure why)
{
    ServiceReply::Result r;
    r.failure = why;
    // Goes through failedRequest so the outcome is chosen in one place; only the status is left as
    // a default-built Result has it.
    CheckResult result = failedRequest(r);
    if (why == ServiceReply::Failure::NotConfigured) {
        // Not a failure of a request: the status says so in its own words.
        result.failure = ServiceReply::Failure::None;
        // With failureText empty, statusText falls through to its NotConfigured line instead of
        // showing a request failure.
        result.failureText.clear();
        result.message = u"No update server is configured"_qs;
    }
    return result;
}

CheckResult evaluateReply(int httpStatus, const QString& body, const QString& currentVersion)
{
    CheckResult result;
    // An error page or a captive portal may carry any text: only a success
    // status is read at all.
    if (const ServiceReply::Failure f = ServiceReply::statusFailure(httpStatus); f != ServiceReply::Failure::None) {
        // The status is copied as well so that failedRequest can choose its 404 message.
        ServiceReply::Result r;
        r.failure = f;
        r.status = httpStatus;
        return failedRequest(r);
    }
    // The search is case-sensitive. Anything before "<?xml", such as leading whitespace, is
    // dropped.
    const qsizetype xmlStart = body.indexOf(u"<?xml"_qs);
    if (xmlStart < 0) {
        result.outcome = Outcome::BadDescription;
        result.message = u"The file you referred to was no valid XML file"_qs;
        return result;
    }
    const QString xml = body.mid(xmlStart);
    PadFields& f = result.fields;
    f.programVersion = extractElementFromXML(xml, u"Program_Version"_qs).toLower();
    if (f.programVersion.isEmpty()) {
        result.outcome = Outcome::NoVersion;
        result.message = u"The Program_Version element was not found in the given XML file"_qs;
        return result;
    }
    // These fields are optional: an empty one leaves the outcome unchanged.
    f.applicationInfoURL = extractElementFromXML(xml, u"Application_Info_URL"_qs);
    f.applicationOrderURL = extractElementFromXML(xml, u"Application_Order_URL"_qs);
    f.applicationScreenshotURL = extractElementFromXML(xml, u"Application_Screenshot_URL"_qs);
    f.contactEmail = extractElementFromXML(xml, u"Contact_Email"_qs);
    f.primaryDownloadURL = extractElementFromXML(xml, u"Primary_Download_URL"_qs);
    f.programChangeInfo = extractElementFromXML(xml, u"Program_Change_Info"_qs);
    f.programReleaseStatus = extractElementFromXML(xml, u"Program_Release_Status"_qs);
    if (compareVersion(f.programVersion, currentVersion.toLower())) {
        result.outcome = Outcome::NewVersion;
        result.message = u"A new version was found"_qs;
    } else {
        result.outcome = Outcome::Current;
        result.message = u"No new version found"_qs;
    }
    return result;
}

QString statusText(const CheckResult& result)
{
    // A finished result never sets failureText, so only a failed check shows its failure text
    // here.
    if (!result.finished() && !result.failureText.isEmpty())
        return result.failureText;
    switch (result.outcome) {
    case Outcome::Current: return u"Version Current"_qs;
    // For example, this gives "Version 2.1 available", with the version in lower case.
    case Outcome::NewVersion: return u"Version "_qs + result.fields.programVersion + u" available"_qs;
    case Outcome::NoReply: return u"Connection error occured. Possibly offline."_qs;
    case Outcome::Refused: return u"The update server refused the request."_qs;
    case Outcome::BadDescription: return u"The update server sent no valid program description."_qs;
    case Outcome::NoVersion: return u"The program description names no version."_qs;
    case Outcome::NotGiven: return u"The version check could not start."_qs;
    case Outcome::NotConfigured: return u"Checking for updates is not configured."_qs;
    }
    // This is reached only for a value outside the listed enumerators.
    return {};
}

void recordOutcome(const CheckResult& result, const QDateTime& now)
{
    // Only a finished check stores its time, so a failed check leaves the last finished time as it
    // was.
    if (result.finished())
        REALEasyPrefs::SetPrefDate(QString::fromLatin1(kKeyLast), now);
    REALEasyPrefs::SetPrefString(QString::fromLatin1(kKeyStatus), statusText(result));
    // The file is written after both values are set, so the stored time and status are saved
    // together.
    REALEasyPrefs::WritePrefsFile();
}

QString descriptionURL(const QString& base)
{
    const QString accepted = ServiceConfig::acceptedBaseURL(base);
    // kDescriptionPath is appended exactly as written. An empty accepted base gives an empty
    // address rather than the bare path.
    return accepted.isEmpty() ? QString() : accepted + QString::fromLatin1(kDescriptionPath);
}

bool isAllowedPageAddress(const QString& address, const QString& descriptionAddress)
{
    // Only the page address is trimmed. StrictMode makes a malformed address invalid, and an
    // invalid address is refused below.
    const QUrl page(address.trimmed(), QUrl::StrictMode);
    const QUrl origin(descriptionAddress, QUrl::StrictMode);
    if (!page.isValid() || !origin.isValid() || page.scheme() != u"https"_qs || page.host().isEmpty())
        return false;
    if (!page.userInfo().isEmpty())
        return false;
    return page.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && page.port(443) == origin.port(443);
}

} // namespace VersionCheck
