// SPDX-License-Identifier: GPL-3.0-or-later
// The release description as the program reads it: version tokens and their
// order, the literal element lookup and its entities, the reply rules and the
// daily rule of the unforced check.
#include "web/VersionCheck.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace VersionCheck;

// Each case lists the expected tokens. A token ends where the character class changes between
// digit, letter and dot, and every dot is a token of its own. So "10.12rc2" gives 10, ., 12, rc,
// 2, two dots in a row give two dot tokens, and an empty version still yields one empty token.
TEST(VersionCheck, tokensSplitAtClassChangesAndDots)
{
    struct Case
    {
        const char* version;
        QStringList tokens;
    };
    const Case cases[] = {
        {"2.0.1b3", {q("2"), q("."), q("0"), q("."), q("1"), q("b"), q("3")}},
        {"10.12rc2", {q("10"), q("."), q("12"), q("rc"), q("2")}},
        {"2..1", {q("2"), q("."), q("."), q("1")}},
        {"", {q("")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitVersion(q(c.version)), c.tokens) << c.version;

    // getCharType classifies a whole token. A single dot is Dot and an all-digit run such as
    // "0042" is Number. Anything else is Word, including the empty string and a double dot.
    EXPECT_EQ(getCharType(q(".")), Dot);
    EXPECT_EQ(getCharType(q("0042")), Number);
    EXPECT_EQ(getCharType(q("b")), Word);
    EXPECT_EQ(getCharType(q("")), Word);
    EXPECT_EQ(getCharType(q("..")), Word);
}

TEST(VersionCheck, announcedVersionIsNewerByTheTokenRules)
{
    struct Case
    {
        const char* running;
        const char* announced;
        bool newer;
    };
    // Traced from the cases: letter tokens compare alphabetically (a < b < rc). A beta is older
    // than the plain release and than any further dotted part. A word such as "-" ranks below a
    // dot. A missing trailing part ranks below a present one, so "2" is older than "2.0". Numbers
    // compare by value, so "2.9" is older than "2.10" and "2.00" equals "2.0".
    const Case cases[] = {
        {"2.0", "2.0.1", true},      {"2.0.1", "2.0", false},   {"2.0b3", "2.0", true},
        {"2.0", "2.0b3", false},     {"2.0b3", "2.0b4", true},  {"2.0b3", "2.0a5", false},
        {"2.0b9", "2.0rc1", true},   {"2.0b3", "2.0.1", true},  {"2.0.1", "2.0b3", false},
        {"2.9", "2.10", true},       {"2.10", "2.9", false},    {"2.0", "2.0", false},
        {"2.0B1", "2.0b2", true},    {"1.5", "2", true},        {"2", "2.0", true},
        {"2.0", "2", false},         {"2.1", "2.0.5", false},   {"2.0b", "2.0b10", true},
        {"2.0.", "2.0.10", true},    {"2.00", "2.0", false},    {"2.0", "2.00", false},
        {"2.0-1", "2.0.1", true},    {"2.0.1", "2.0-1", false},
        // Digit runs beyond any integer type compare by value all the same.
        {"2.99999999999999999999", "2.100000000000000000000", true},
        {"2.100000000000000000000", "2.99999999999999999999", false},
        {"2.12345678901234567890", "2.12345678901234567891", true},
        // Leading zeros do not count.
        {"2.007", "2.7", false},     {"2.7", "2.0008", true},   {"2.0000000000000000000000009", "2.9", false},
    };
    // Both sides are lowered first, which is why "2.0B1" and "2.0b2" compare as plain betas.
    // compareVersion takes the announced version first and is true only when it is strictly newer,
    // so equal versions give false.
    for (const Case& c : cases)
        EXPECT_EQ(compareVersion(q(c.announced).toLower(), q(c.running).toLower()), c.newer)
            << c.running << " vs " << c.announced;
}

TEST(VersionCheck, elementsAreFoundByTheirLiteralOpeningTag)
{
    // The lookup matches the exact text "<Name>" and reads up to the closing tag. "&LT;" decodes
    // like "&lt;", while "&quot;" stays as written.
    const QString xml = q("<?xml version=\"1.0\"?><Program_Info>"
                          "<Program_Version attr=\"x\">9.9</Program_Version>"
                          "<Program_Version>2.1B2</Program_Version>"
                          "<Program_Version>3.0</Program_Version>"
                          "<Program_Change_Info>a &LT;b&gt; &amp;lt; c&amp;d &quot;</Program_Change_Info>"
                          "<Contact_Email><![CDATA[x]]></Contact_Email>"
                          "<Unclosed>text");
    // The tag with an attribute is not matched; the first plain one wins.
    EXPECT_EQ(extractElementFromXML(xml, q("Program_Version")), q("2.1B2"));
    // Entities are decoded once each, in order: "&amp;lt;" becomes "&lt;".
    EXPECT_EQ(extractElementFromXML(xml, q("Program_Change_Info")), q("a <b> &lt; c&d &quot;"));
    // A CDATA section yields an empty result, as does an element with no closing tag or one that
    // is absent.
    EXPECT_EQ(extractElementFromXML(xml, q("Contact_Email")), q(""));
    EXPECT_EQ(extractElementFromXML(xml, q("Unclosed")), q(""));
    EXPECT_EQ(extractElementFromXML(xml, q("Missing")), q(""));
    EXPECT_EQ(extractElementFromXML(xml, q("program_version")), q("")); // case matters
}

TEST(VersionCheck, onlySuccessfulRepliesWithADescriptionAreRead)
{
    // The body may carry text before the "<?xml" declaration and still be read. Every field goes
    // through the element lookup, so "&amp;" in the change info becomes "&".
    const QString pad = q("junk before<?xml version=\"1.0\"?><XML_DIZ_INFO>"
                          "<Program_Version>2.1B2</Program_Version>"
                          "<Program_Release_Status>Beta</Program_Release_Status>"
                          "<Program_Change_Info>Faster &amp; safer</Program_Change_Info>"
                          "<Primary_Download_URL>https://example.test/get</Primary_Download_URL>"
                          "<Application_Info_URL>https://example.test/info</Application_Info_URL>"
                          "</XML_DIZ_INFO>");

    // The status text shows the announced version lowered, so "2.1B2" is reported as "2.1b2".
    CheckResult r = evaluateReply(200, pad, q("2.0"));
    EXPECT_EQ(r.outcome, Outcome::NewVersion);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(statusText(r), q("Version 2.1b2 available"));
    EXPECT_EQ(r.fields.programReleaseStatus, q("Beta"));
    EXPECT_EQ(r.fields.programChangeInfo, q("Faster & safer"));
    EXPECT_EQ(r.fields.primaryDownloadURL, q("https://example.test/get"));
    EXPECT_EQ(r.fields.applicationInfoURL, q("https://example.test/info"));

    // A running version equal to the announced one after lowering gives Current, and the status
    // text says so.
    r = evaluateReply(200, pad, q("2.1B2"));
    EXPECT_EQ(r.outcome, Outcome::Current);
    EXPECT_EQ(statusText(r), q("Version Current"));

    struct Case
    {
        int status;
        QString body;
        Outcome outcome;
    };
    // Any status other than 200 is Refused, even with a valid body. A 200 body without the
    // lowercase "<?xml" declaration is BadDescription. One with the declaration but no plain,
    // non-empty version element is NoVersion.
    const Case failures[] = {
        {404, pad, Outcome::Refused},
        {500, pad, Outcome::Refused},      // an error page is never read
        {302, pad, Outcome::Refused},
        {200, q("<html>portal</html>"), Outcome::BadDescription},
        {200, q("<?XML version=\"1.0\"?><Program_Version>3</Program_Version>"), Outcome::BadDescription},
        {200, q("<?xml version=\"1.0\"?><Program_Version></Program_Version>"), Outcome::NoVersion},
        {200, q("<?xml version=\"1.0\"?><Program_Version a=\"1\">3</Program_Version>"), Outcome::NoVersion},
    };
    for (const Case& c : failures) {
        const CheckResult f = evaluateReply(c.status, c.body, q("2.0"));
        EXPECT_EQ(f.outcome, c.outcome) << c.status << " " << c.body.toStdString();
        EXPECT_FALSE(f.finished());
        // Only a NoVersion result may carry a version field; every other failure leaves it empty.
        EXPECT_TRUE(f.fields.programVersion.isEmpty() || c.outcome == Outcome::NoVersion);
        // No failure may share its status text with the new-version result.
        EXPECT_NE(statusText(f), statusText(evaluateReply(200, pad, q("2.0"))));
    }
    EXPECT_EQ(evaluateReply(404, pad, q("2.0")).message,
              q("Webserver returned a 404 error, because the PAD file could not be found"));
    // Distinct failures keep distinct statuses.
    EXPECT_NE(statusText(evaluateReply(404, pad, q("2.0"))), statusText(CheckResult{}));
    EXPECT_NE(statusText(evaluateReply(200, q("x"), q("2.0"))),
              statusText(evaluateReply(200, q("<?xml?>"), q("2.0"))));
}

TEST(VersionCheck, requestNeedsAnAddressAndARunningVersion)
{
    // checkRequestInputs returns an error only when something is missing, checking the address
    // before the running version. It returns no value when both are given.
    EXPECT_EQ(checkRequestInputs(q(""), q("2.0"))->message, q("URL of the PAD file was not given"));
    EXPECT_EQ(checkRequestInputs(q("https://h/x"), q(""))->message, q("Current version was not given"));
    EXPECT_FALSE(checkRequestInputs(q("https://h/x"), q("2.0")).has_value());
}

TEST(VersionCheck, unforcedCheckIsDueAfterMoreThanADay)
{
    // The first argument of isCheckDue is the current time and the second the optional last check.
    // No last check means the check is due, exactly 86400 seconds is not yet due, and a last check
    // after the current time is not due.
    const QDateTime last = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    EXPECT_TRUE(isCheckDue(last, std::nullopt));
    EXPECT_TRUE(isCheckDue(last, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)));
    EXPECT_FALSE(isCheckDue(last.addSecs(86400), last));
    EXPECT_TRUE(isCheckDue(last.addSecs(86401), last));
    EXPECT_FALSE(isCheckDue(last.addSecs(-5), last)); // a last check in the future
}

TEST(VersionCheck, onlyHttpsAddressesOnTheConfiguredHostAreUsed)
{
    // The fixed file path is appended to an https base, keeping its port and base path without
    // doubling a trailing slash. Blank input, other schemes, a missing host, user info and a query
    // all give an empty result.
    EXPECT_EQ(descriptionURL(q("https://updates.example.test")),
              q("https://updates.example.test/Tonvale2/PADfiles/Tonvale2mac.xml"));
    EXPECT_EQ(descriptionURL(q("https://updates.example.test:8443/base/")),
              q("https://updates.example.test:8443/base/Tonvale2/PADfiles/Tonvale2mac.xml"));
    for (const char* bad : {"", "   ", "http://updates.example.test", "ftp://x", "https://", "https://u:p@host",
                            "https://host/?q=1", "not a url"})
        EXPECT_TRUE(descriptionURL(q(bad)).isEmpty()) << bad;

    const QString origin = descriptionURL(q("https://updates.example.test"));
    // A page address passes only over https on the origin's host, compared without regard to case,
    // and on the same port, where an explicit 443 equals the default. A host that merely starts
    // with the origin's name fails, as do other ports and schemes and any user info.
    EXPECT_TRUE(isAllowedPageAddress(q("https://updates.example.test/download"), origin));
    EXPECT_TRUE(isAllowedPageAddress(q("https://UPDATES.example.test:443/x"), origin));
    for (const char* bad : {"http://updates.example.test/download", "https://evil.example.test/x",
                            "https://updates.example.test.evil.test/x", "https://updates.example.test:444/x",
                            "javascript:alert(1)", "file:///etc/passwd", "", "https://a@updates.example.test/"})
        EXPECT_FALSE(isAllowedPageAddress(q(bad), origin)) << bad;
}
