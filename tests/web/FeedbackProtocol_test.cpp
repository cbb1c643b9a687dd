// SPDX-License-Identifier: GPL-3.0-or-later
// What the feedback system sends and reads, byte for byte: form data, reply
// fields, the upload body and its boundary, the upload address built from
// the service's values, progress text and the form's codes and rule.
#include "web/FeedbackProtocol.h"
#include "support/TestValues.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace FeedbackProtocol;

// Spaces become plus signs; the reserved signs, including hyphen and underscore, are
// percent-escaped; the dot, at sign, colon, question mark and quotes pass through; non-ASCII text
// passes unescaped.
TEST(FeedbackProtocol, formDataEscapesItsCharactersAndJoinsEntries)
{
    struct Case
    {
        const char* value;
        const char* encoded;
    };
    const Case cases[] = {
        {"a &b", "a+%26b"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"a-b_c.d", "a%2Db%5Fc.d"},
        {"x@y.z:1?\"q\"'", "x@y.z:1?\"q\"'"},
        {"%&=,/\\][{}`~-_()*^$#!+;<>", "%25%26%3D%2C%2F%5C%5D%5B%7B%7D%60%7E%2D%5F%28%29%2A%5E%24%23%21%2B%3B%3C%3E"},
        {"Grüße", "Grüße"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formEncode({{q("k"), q(c.value)}}), QByteArray("k=") + QByteArray(c.encoded)) << c.value;

    // An empty form encodes to no bytes at all, not to a lone separator.
    EXPECT_EQ(formEncode({}), QByteArray());
    // Keys are escaped like values, and entries are joined with ampersands.
    EXPECT_EQ(formEncode({{q("a b"), q("1")}, {q("c=d"), q("2")}}), QByteArray("a+b=1&c%3Dd=2"));

    Form f;
    setField(f, q("x"), q("1"));
    setField(f, q("y"), q("2"));
    setField(f, q("x"), q("3"));
    // Setting a key again replaces its value in place, so x keeps its first position.
    EXPECT_EQ(formEncode(f), QByteArray("x=3&y=2"));
}

TEST(FeedbackProtocol, replyFieldsAreSplitAtEveryPercentSign)
{
    // Fields are counted from 1, the first lying before the first percent sign.
    EXPECT_EQ(replyField(q("ok%123%456"), 2), q("123"));
    EXPECT_EQ(replyField(q("ok%123%456"), 3), q("456"));
    // Asking past the last field gives an empty string, not an error.
    EXPECT_EQ(replyField(q("ok%123%456"), 4), q(""));
    EXPECT_EQ(replyField(q("no separator"), 2), q(""));
    // Two adjacent percent signs leave an empty second field.
    EXPECT_EQ(replyField(q("x%%789"), 2), q(""));
    EXPECT_EQ(replyField(q("x%id\n"), 2), q("id\n")); // nothing is trimmed
    EXPECT_EQ(replyField(q(""), 1), q(""));
}

// The session id comes from the service and goes into every later request:
// whatever it holds, it stays the value of "-session" and starts no other
// query item or fragment.
TEST(FeedbackProtocol, sessionIdStaysOneQueryValue)
{
    struct Case
    {
        const char* id;
        const char* encoded;
    };
    const Case cases[] = {
        {"AB12", "-session=DMC:AB12"},
        {"a&FBI_ID=9#x", "-session=DMC:a%26FBI_ID%3D9%23x"},
        {"x y+z", "-session=DMC:x%20y%2Bz"},
        {"../?q", "-session=DMC:..%2F%3Fq"},
        {"\xC3\xBC", "-session=DMC:%C3%BC"},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        // The id is percent-encoded after a fixed prefix, with ampersand, equals, hash, slash,
        // question mark, space and plus all escaped and non-ASCII sent as UTF-8 bytes.
        EXPECT_EQ(sessionString(id), q(c.encoded)) << c.id;
        const QUrl request(q("https://svc.example.test/feedback/FBS/createFBI.qvsa?") + sessionString(id) +
                           q("&PID=7"));
        const QUrlQuery query(request);
        // Parsing the built request with QUrlQuery proves the id comes back whole as one value.
        EXPECT_EQ(query.queryItemValue(q("-session"), QUrl::FullyDecoded), q("DMC:") + id) << c.id;
        EXPECT_EQ(query.queryItemValue(q("PID")), q("7")) << c.id;
        // Exactly two items, so nothing in the id opened a query item of its own.
        EXPECT_EQ(query.queryItems().size(), 2) << c.id;
        EXPECT_FALSE(request.hasFragment()) << c.id;
    }
}

TEST(FeedbackProtocol, uploadBodyHasTheFramingAroundTheFile)
{
    // The boundary is 23 bytes opening with eight hyphens.
    const QByteArray boundary = newBoundary(QByteArray(), q("x"));
    ASSERT_EQ(boundary.size(), 23);
    ASSERT_TRUE(boundary.startsWith("--------"));
    const QByteArray body = uploadBody(q("x"), QByteArray(), boundary);
    const QByteArray d = "--" + boundary;
    // The file name is sent twice, first as a plain field value and then as the part's file name;
    // the Content-Type line is fixed whatever the file is.
    const QByteArray expected = d + "\r\n"
        + "Content-Disposition: form-data; name=\"userfile\"\r\n"
        + "\r\n"
        + "x\r\n"
        + d + "\r\n"
        + "Content-Disposition: form-data; name=\"userfile\"; filename=\"x\"\r\n"
        + "Content-Type: image/jpeg\r\n"
        + "Content-Length: 0\r\n"
        + "Content-Transfer-Encoding: binary\r\n"
        + "\r\n"
        + "\r\n"
        + d + "\r\n"
        + "\r\n";
    EXPECT_EQ(body, expected);
    // The length by hand: 3 delimiter lines of 25 + 2, the fixed lines, the
    // name twice and four empty lines.
    EXPECT_EQ(body.size(), 3 * 27 + 49 + 2 + 3 + 63 + 26 + 19 + 35 + 2 + 2 + 2);
    // The content type separates the boundary with a comma.
    EXPECT_EQ(uploadContentType(boundary), "multipart/form-data, boundary=" + boundary);

    const QByteArray data(987, 'a');
    // The Content-Length line gives the file's length in decimal.
    EXPECT_TRUE(uploadBody(q("f"), data, boundary).contains("Content-Length: 987\r\n"));
    EXPECT_EQ(FormatLen(0), q("0"));
}

TEST(FeedbackProtocol, boundaryNeverOccursInTheBodyAndDiffersEachTime)
{
    QByteArray data;
    // Sixteen thousand hyphens, so any boundary made only of hyphens would occur in the data.
    for (int i = 0; i < 2000; ++i)
        data += "--------";
    const QByteArray a = newBoundary(data, q("name"));
    const QByteArray b = newBoundary(data, q("name"));
    // Two boundaries for the same data differ.
    EXPECT_NE(a, b);
    EXPECT_FALSE(data.contains(a));
    // Only the framing holds the boundary: three delimiter lines.
    EXPECT_EQ(uploadBody(q("n"), data, a).count(a), 3);
}

// The body read as it is sent gives exactly the bytes of the whole body, in
// reads of any size, and takes the file's bytes from the disk as it goes: a
// change to the file's end made after the first read shows in the body, a
// file cut short makes the read fail instead of sending less.
TEST(FeedbackProtocol, uploadBodyIsReadFromTheFileAsItIsSent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(q("data.bin"));
    QByteArray data;
    for (int i = 0; i < 300'000; ++i)
        data += char('a' + i % 26);
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write(data);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Building the boundary from an open file reads the file to its end.
    const QByteArray boundary = newBoundary(file, q("data.bin"));
    ASSERT_EQ(boundary.size(), 23);
    EXPECT_TRUE(file.atEnd());
    const QByteArray whole = uploadBody(q("data.bin"), data, boundary);

    // Read sizes from one byte up to 1 GiB, capped at 1 MiB per call, must all give the same
    // bytes.
    for (const qint64 readSize : {qint64(1), qint64(1000), qint64(64 * 1024), qint64(1) << 30}) {
        UploadBody body(uploadHead(q("data.bin"), data.size(), boundary), path, data.size(), uploadTail(boundary));
        ASSERT_TRUE(body.open(QIODevice::ReadOnly));
        // The body's size is known before reading: head, declared file length and tail together.
        EXPECT_EQ(body.size(), whole.size());
        QByteArray read;
        while (!body.atEnd()) {
            const QByteArray piece = body.read(std::min<qint64>(readSize, 1 << 20));
            // No read before the end may come back empty.
            ASSERT_FALSE(piece.isEmpty());
            read += piece;
        }
        EXPECT_EQ(read, whole) << readSize;
    }

    UploadBody body(uploadHead(q("data.bin"), data.size(), boundary), path, data.size(), uploadTail(boundary));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    // The first 1000 bytes run past the head into the file, yet the end changed afterwards still
    // shows in the body.
    QByteArray read = body.read(1000);
    QByteArray changed = data;
    changed.replace(data.size() - 10, 10, "0123456789");
    write(changed);
    while (!body.atEnd())
        read += body.read(64 * 1024);
    EXPECT_EQ(read, uploadBody(q("data.bin"), changed, boundary));

    // The declared length stays 300,000 while the file is cut to 1000 bytes after opening.
    UploadBody shortened(uploadHead(q("data.bin"), data.size(), boundary), path, data.size(), uploadTail(boundary));
    ASSERT_TRUE(shortened.open(QIODevice::ReadOnly));
    write(data.left(1000));
    qint64 got = 0;
    qint64 n = 0;
    while ((n = shortened.read(64 * 1024).size()) > 0)
        got += n;
    // The read stops short of the full body and sets an error string, so nothing is padded out.
    EXPECT_LT(got, whole.size());
    EXPECT_FALSE(shortened.errorString().isEmpty());

    UploadBody missing(QByteArray("h"), dir.filePath(q("none")), 5, QByteArray("t"));
    // A body whose file does not exist fails to open.
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
}

TEST(FeedbackProtocol, uploadAddressCarriesOnlySafeEncodedValues)
{
    const auto url = uploadURL(q("https://svc.example.test"), q("456"), q("123"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              q("https://svc.example.test/fileManager/processupload.qvsa?ownerPID=456&FBI_ID=123"));

    const auto tricky = uploadURL(q("https://svc.example.test"), q("a&FBI_ID=9#x"), q("1 2"));
    ASSERT_TRUE(tricky.has_value());
    // Both values are percent-encoded, so nothing in them can add a query item or a fragment.
    EXPECT_EQ(tricky->query(QUrl::FullyEncoded), q("ownerPID=a%26FBI_ID%3D9%23x&FBI_ID=1%202"));

    // An empty owner, or one holding a carriage return, line feed or tab, yields no address.
    for (const char* bad : {"", "a\r\nHost: evil", "a\tb", "x\nb"})
        EXPECT_FALSE(uploadURL(q("https://svc.example.test"), q(bad), q("1")).has_value()) << bad;
    // A 300-character owner is refused, as is an address that is not https.
    EXPECT_FALSE(uploadURL(q("https://svc.example.test"), QString(300, u'1'), q("1")).has_value());
    EXPECT_FALSE(uploadURL(q("http://svc.example.test"), q("1"), q("1")).has_value());
}

TEST(FeedbackProtocol, progressTextCountsWholeKilobytes)
{
    // The kilobytes are the first argument minus the second, and the first, each divided by 1024
    // and cut: 150,000 gives 146 and 250,000 gives 244.
    EXPECT_EQ(progressText(250000, 100000), q("146k of 244k..."));
    EXPECT_EQ(progressText(250000, 0), q("244k of 244k..."));
    // 200 bytes is less than one kilobyte and shows as 0.
    EXPECT_EQ(progressText(500, 300), q("0k of 0k..."));
    // The division cuts toward zero: minus 1023 bytes shows as 0k, minus 1024 as -1k.
    EXPECT_EQ(progressText(250000, 250000 + 1023), q("0k of 244k..."));
    EXPECT_EQ(progressText(250000, 250000 + 1024), q("-1k of 244k..."));
    // Spaces in the file name become %20 and non-ASCII letters their UTF-8 bytes.
    EXPECT_EQ(encodeFileName(q("my file ü.txt")), q("my%20file%20%C3%BC.txt"));
}

TEST(FeedbackProtocol, formCodesAndTheSubmitRule)
{
    // Each code is looked up by its index; index 0, or one past the known entries, gives an empty
    // string.
    EXPECT_EQ(typeCode(0), q(""));
    EXPECT_EQ(typeCode(3), q("30"));
    EXPECT_EQ(behaviorCode(6), q("1"));
    EXPECT_EQ(behaviorCode(5), q("500"));
    EXPECT_EQ(sectionCode(1), q("0"));
    EXPECT_EQ(sectionCode(8), q("700"));
    EXPECT_EQ(sectionCode(9), q(""));

    struct Case
    {
        int type;
        const char *subject, *description, *email, *name;
        bool enabled;
    };
    // Submitting needs a type other than 0 and all four texts non-empty.
    const Case cases[] = {
        {1, "s", "d", "e", "n", true},  {0, "s", "d", "e", "n", false}, {2, "", "d", "e", "n", false},
        {2, "s", "", "e", "n", false},  {2, "s", "d", "", "n", false},  {2, "s", "d", "e", "", false},
        {3, " ", " ", " ", " ", true}, // blanks count as filled
    };
    for (const Case& c : cases)
        EXPECT_EQ(submitEnabled(c.type, q(c.subject), q(c.description), q(c.email), q(c.name)), c.enabled);

    Form f;
    setField(f, q("ccReport"), q("yes"));
    // The nine fields are appended after any already set, so ccReport keeps the first place.
    setupParameterList(f, q("Debian 12"), q("2.0.0"), q("Ann"), q("a@b"), q("S"), q("D"), q(""));
    ASSERT_EQ(f.size(), 10);
    EXPECT_EQ(f[0].first, q("ccReport"));
    EXPECT_EQ(fieldValue(f, q("QVprodCode")), q("410"));
    EXPECT_EQ(fieldValue(f, q("FBIsteps2repro")), q(""));
    // The steps field comes last, and an empty value is still set.
    EXPECT_EQ(f[9].first, q("FBIsteps2repro"));
}
