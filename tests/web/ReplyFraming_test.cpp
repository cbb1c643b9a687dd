// SPDX-License-Identifier: GPL-3.0-or-later
// The framing of a service's reply as HTTP/1.1 defines it (RFC 9112, RFC
// 9110): the head read line by line, and a chunked body read however its
// bytes were cut. The expectations are the grammar's, case by case.
#include "web/ChunkedBodyReader.h"
#include "web/ReplyHeadReader.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

using ServiceReply::Failure;
using Framing = ReplyHeadReader::Framing;

namespace {

// Body cap for every reader in this file unless a test passes its own. The head cases pin its
// edges: a declared length of 1000 is kept and 1001 is TooLarge.
constexpr qint64 kCap = 1000;

// What a head left behind after its lines were fed in. The state is taken even after a refusal, so
// a failing case can still be checked for not being complete.
struct HeadOutcome
{
    Failure failure = Failure::None;
    bool complete = false;
    // Read from the reader whatever the outcome. The table compares it only when no failure came.
    Framing framing = Framing::Close;
    std::optional<qint64> length;
};

// A fresh reader with cap kCap takes the lines in order and the first line that fails ends the
// feed. The lines after it are never given, so a case's failure is always the one its earliest bad
// line caused. The reader's completeness, framing and declared length are read back after that,
// whether or not it failed.
HeadOutcome readHead(const QByteArrayList& lines)
{
    ReplyHeadReader head(kCap);
    HeadOutcome out;
    for (const QByteArray& line : lines)
        if ((out.failure = head.takeLine(line)) != Failure::None)
            break;
    // A head counts as complete only once its blank line was taken. The refused cases expect
    // false, and so does the last case, whose blank line never comes.
    out.complete = head.isComplete();
    out.framing = head.framing();
    out.length = head.declaredLength();
    return out;
}

// The data of `body`, fed in pieces of `piece` bytes, and how it ended.
struct BodyOutcome
{
    // The first failure take returned. Feeding stops there, so any later pieces are not seen.
    Failure failure = Failure::None;
    bool complete = false;
    // The same array is handed to every take call. The whole-body tests expect it to end up
    // holding the data of every piece in order.
    QByteArray data;
};

// Cuts `body` into slices of `piece` bytes, with only the last one shorter. For example, 10 bytes
// in pieces of 3 go in as 3, 3, 3 and 1. Each slice is a separate take call, so a piece of 1 makes
// the reader carry its place across every byte boundary. `piece` must be positive, because with
// zero `i` never moves. An empty body feeds nothing and reports the state of an untouched reader.
BodyOutcome readChunks(const QByteArray& body, qsizetype piece, qint64 cap = kCap)
{
    ChunkedBodyReader reader(cap);
    BodyOutcome out;
    // The loop also stops on the first failure, as readHead does. The std::min keeps the last
    // slice inside the body.
    for (qsizetype i = 0; i < body.size() && out.failure == Failure::None; i += piece)
        out.failure = reader.take(QByteArrayView(body).sliced(i, std::min(piece, body.size() - i)), out.data);
    // Read after the loop, so a body that was only partly fed reports false without any failure.
    out.complete = reader.isComplete();
    return out;
}

} // namespace

// Each case lists the lines of one reply head and what the reader must conclude from them. Where a
// case expects a failure, its framing and length are written as {} or given values but never
// compared.
TEST(ReplyHeadReader, whatEachHeadAllows)
{
    // 17 bytes with its CRLF. It is shared by most cases so that each one differs only in its
    // fields.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray end = "\r\n";
    struct Case
    {
        const char* name;
        QByteArrayList lines;
        HeadOutcome expected;
    };
    // Outcomes go in the order failure, complete, framing, length. A status reply such as 500 or
    // 302 carries its failure and is not complete, while 204 is complete with NoBody even though
    // it declares a length. Interim 1xx heads are passed over until a final status arrives, but
    // 101 is refused as UnexpectedStatus.
    const Case cases[] = {
        {"length", {ok, "Content-Length: 12\r\n", end}, {Failure::None, true, Framing::Length, 12}},
        {"same length twice", {ok, "Content-Length: 5, 5\r\n", "content-length: 5\r\n", end},
         {Failure::None, true, Framing::Length, 5}},
        {"length with leading zeros", {ok, "Content-Length: 007\r\n", end}, {Failure::None, true, Framing::Length, 7}},
        {"lengths that disagree", {ok, "Content-Length: 5\r\n", "Content-Length: 6\r\n", end},
         {Failure::BadReply, false, Framing::Length, std::nullopt}},
        // A list of lengths is one length written alike (RFC 9110, 8.6).
        {"lengths written apart", {ok, "Content-Length: 5\r\n", "Content-Length: 05\r\n", end},
         {Failure::BadReply, false, Framing::Length, std::nullopt}},
        {"empty element among lengths", {ok, "Content-Length: 5,,5\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"empty length", {ok, "Content-Length:\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"signed length", {ok, "Content-Length: +5\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"length over the cap", {ok, "Content-Length: 1001\r\n", end},
         {Failure::TooLarge, false, Framing::Length, std::nullopt}},
        {"length of twenty digits", {ok, "Content-Length: 10000000000000000000\r\n", end},
         {Failure::TooLarge, false, {}, {}}},
        {"length of the cap", {ok, "Content-Length: 1000\r\n", end}, {Failure::None, true, Framing::Length, 1000}},
        {"no length", {ok, end}, {Failure::None, true, Framing::Close, {}}},
        {"LF line ends", {"HTTP/1.1 200 OK\n", "Content-Length: 3\n", "\n"}, {Failure::None, true, Framing::Length, 3}},
        {"HTTP/1.0", {"HTTP/1.0 200 OK\r\n", end}, {Failure::None, true, Framing::Close, {}}},
        {"no reason", {"HTTP/1.1 200\r\n", "Content-Length: 1\r\n", end}, {Failure::None, true, Framing::Length, 1}},
        {"empty reason", {"HTTP/1.1 200 \r\n", end}, {Failure::None, true, Framing::Close, {}}},
        {"reason of tabs, blanks and obs-text", {"HTTP/1.1 200 \tO K \xe9\r\n", end},
         {Failure::None, true, Framing::Close, {}}},
        {"field without blanks, empty field, obs-text", {ok, "X-A:b\r\n", "X-Empty:\r\n", "X-T: \xe9 \t\r\n", end},
         {Failure::None, true, Framing::Close, {}}},
        {"chunked", {ok, "Transfer-Encoding: chunked\r\n", end}, {Failure::None, true, Framing::Chunked, {}}},
        {"chunked in any case", {ok, "transfer-encoding:  ChUnKeD \r\n", end},
         {Failure::None, true, Framing::Chunked, {}}},
        // Framed two ways (RFC 9112, 6.1, 6.3), or by a coding not read.
        {"chunked and a length", {ok, "Transfer-Encoding: chunked\r\n", "Content-Length: 5\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"identity coding and a length", {ok, "Transfer-Encoding: identity\r\n", "Content-Length: 5\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"identity coding", {ok, "Transfer-Encoding: identity\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"chunked not last", {ok, "Transfer-Encoding: chunked, identity\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"chunked twice", {ok, "Transfer-Encoding: chunked, chunked\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"chunked in two fields", {ok, "Transfer-Encoding: chunked\r\n", "Transfer-Encoding: chunked\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"chunked with a parameter", {ok, "Transfer-Encoding: chunked;q=1\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"chunked and an empty element", {ok, "Transfer-Encoding: chunked,\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"empty transfer coding", {ok, "Transfer-Encoding:\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"chunked in HTTP/1.0", {"HTTP/1.0 200 OK\r\n", "Transfer-Encoding: chunked\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"gzip content", {ok, "Content-Encoding: gzip\r\n", end}, {Failure::Undecodable, false, Framing::Close, {}}},
        {"gzip transfer", {ok, "Transfer-Encoding: gzip, chunked\r\n", end},
         {Failure::Undecodable, false, Framing::Chunked, {}}},
        {"no content", {"HTTP/1.1 204 No Content\r\n", "Content-Length: 9\r\n", end},
         {Failure::None, true, Framing::NoBody, {}}},
        {"interim reply first", {"HTTP/1.1 100 Continue\r\n", end, ok, "Content-Length: 2\r\n", end},
         {Failure::None, true, Framing::Length, 2}},
        {"interim replies with fields", {"HTTP/1.1 103 Early\r\n", "Link: <a>\r\n", end, "HTTP/1.1 102 P\r\n", end, ok, end},
         {Failure::None, true, Framing::Close, {}}},
        {"switching protocols unasked", {"HTTP/1.1 101 Switching\r\n", end, ok, end},
         {Failure::UnexpectedStatus, false, {}, {}}},
        // A continuation line is refused, wherever it comes and whatever it
        // continues.
        {"continuation after a field", {ok, "Content-Length: 4\r\n", "X-Note: a\r\n", " Content-Length: 9\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"folded Transfer-Encoding", {ok, "Transfer-Encoding: identity,\r\n", " chunked\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"continuation by a tab", {ok, "X-Note: a\r\n", "\tb\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"continuation right after the status line", {ok, " X-Note: a\r\n", end}, {Failure::BadReply, false, {}, {}}},
        // A field name is a token, and its colon follows it at once.
        {"blank before the colon", {ok, "Transfer-Encoding : chunked\r\n", "Content-Length: 3\r\n", end},
         {Failure::BadReply, false, {}, {}}},
        {"tab before the colon", {ok, "Content-Length\t: 3\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"blank in a name", {ok, "X Note: a\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"no name", {ok, ": a\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"no colon", {ok, "X-Note a\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"separator in a name", {ok, "X@Note: a\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"control character in a value", {ok, "X-Note: a\x01" "b\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"DEL in a value", {ok, "X-Note: a\x7f\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"error status", {"HTTP/1.1 500 Oops\r\n", "Content-Length: 2\r\n", end},
         {Failure::ServerError, false, Framing::Length, 2}},
        {"redirect", {"HTTP/1.1 302 Found\r\n", end}, {Failure::Redirected, false, Framing::Close, {}}},
        // An error's status line is the answer: what breaks after it does
        // not hide it.
        {"error with a lone CR after it", {"HTTP/1.1 404 Not Found\r\n", "X-Note\r: a\r\n", end},
         {Failure::ServerError, false, {}, {}}},
        {"error with a continuation after it", {"HTTP/1.1 404 Not Found\r\n", " X-Note: a\r\n", end},
         {Failure::ServerError, false, {}, {}}},
        {"error whose head never ends", {"HTTP/1.1 413 Too large\r\n"}, {Failure::ServerError, false, {}, {}}},
        {"error with a control character in its reason", {"HTTP/1.1 404 Not\x01" "Found\r\n", end},
         {Failure::ServerError, false, {}, {}}},
        {"error with a NUL in its reason", {QByteArray("HTTP/1.1 500 Oo\0ps\r\n", 20), end},
         {Failure::ServerError, false, {}, {}}},
        {"error with a lone CR in its reason", {"HTTP/1.1 503 Busy\rNow\r\n", end},
         {Failure::ServerError, false, {}, {}}},
        {"success with a lone CR in its reason", {"HTTP/1.1 200 O\rK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        // The status line: HTTP/1.1 or HTTP/1.0, a blank, three digits, and
        // a blank and the reason or nothing.
        {"not HTTP", {"HTXP/1.1 200 OK\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"status without digits", {"HTTP/1.1 2x0 OK\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"HTTP/2", {"HTTP/2 200\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"HTTP/2.0", {"HTTP/2.0 200 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"HTTP/1.2", {"HTTP/1.2 200 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"version in lower case", {"http/1.1 200 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"four characters of status", {"HTTP/1.1 200x OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"four digits of status", {"HTTP/1.1 2000 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"two digits of status", {"HTTP/1.1 20 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"two blanks before the status", {"HTTP/1.1  200 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"tab after the status", {"HTTP/1.1 200\tOK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"blank before the version", {" HTTP/1.1 200 OK\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"status below 100", {"HTTP/1.1 099 Low\r\n", end, ok, end}, {Failure::BadReply, false, {}, {}}},
        {"control character in the reason", {"HTTP/1.1 200 O\x01K\r\n", end}, {Failure::BadReply, false, {}, {}}},
        {"line beginning with NUL", {ok, QByteArray("\0X-Note: 1\r\n", 12), end},
         {Failure::BadReply, false, Framing::Close, {}}},
        {"NUL in a value", {ok, QByteArray("X-Note: a\0b\r\n", 13), end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"lone CR in a line", {ok, "X-Note: a\rb\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"lone CR before a colon", {ok, "X-Note\r: a\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"head without its blank line", {ok, "Content-Length: 3\r\n"}, {Failure::None, false, Framing::Length, 3}},
    };
    // Each case runs on its own reader through readHead. SCOPED_TRACE names the case in any
    // failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadOutcome got = readHead(c.lines);
        EXPECT_EQ(got.failure, c.expected.failure);
        EXPECT_EQ(got.complete, c.expected.complete);
        // Framing and length only mean something for a head that was not refused, so failing cases
        // leave them unchecked. The last case shows that framing and length are already known
        // before the head is complete.
        if (got.failure == Failure::None) {
            EXPECT_EQ(got.framing, c.expected.framing);
            EXPECT_EQ(got.length, c.expected.length);
        }
    }
}

// The head's byte limit is checked over repeated long fields, and the test then shows that the
// refusal sticks.
TEST(ReplyHeadReader, headBytesAreCappedAndARefusalStays)
{
    ReplyHeadReader head(kCap);
    // The status line adds 17 bytes to the count before any filler.
    EXPECT_EQ(head.takeLine("HTTP/1.1 200 OK\r\n"), Failure::None);
    // Each filler line is 10 + 1000 + 2 = 1012 bytes.
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    Failure f = Failure::None;
    qint64 lines = 0;
    // Bounded at 1000 lines so that a reader which never refuses still ends the loop.
    while (f == Failure::None && lines < 1000) {
        f = head.takeLine(filler);
        ++lines;
    }
    EXPECT_EQ(f, Failure::HeadersTooLarge);
    // The count includes the line that was refused. After n filler lines it is 17 + n × 1012.
    EXPECT_EQ(head.bytes(), 17 + lines * filler.size());
    EXPECT_GT(head.bytes(), ServiceReply::kMaxHeaderBytes);
    // The line before the refused one still fitted, so the refusal comes on the first line that
    // crosses the limit. With a limit of 65536, for example, 17 + 64 × 1012 = 64785 fits and the
    // 65th line brings the count to 65797.
    EXPECT_LE(head.bytes() - filler.size(), ServiceReply::kMaxHeaderBytes);
    // Once refused, the reader gives the same failure for every later line, even the blank line
    // that would end the head, and it never becomes complete.
    EXPECT_EQ(head.takeLine("\r\n"), Failure::HeadersTooLarge);
    EXPECT_FALSE(head.isComplete());
}

// Each body is read whole and then cut into pieces of 1, 2 and 3 bytes. Every cut must give the
// same data, with no failure, and must end complete.
TEST(ChunkedBodyReader, readsWhatTheGrammarAllowsHoweverItIsCut)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        QByteArray data; // what a whole body holds
    };
    // "data that reads like framing" holds the 7 bytes "0\r\n\r\n\r\n" as data, so the reader must
    // count the size and must not scan for line ends. "bytes after the end" expects the bytes that
    // follow the closing blank line to be ignored without a failure.
    const Case cases[] = {
        {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
        {"upper and lower case", "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n", "0123456789abcdefghij"},
        {"sixteen digits", "0000000000000003\r\nabc\r\n0\r\n\r\n", "abc"},
        {"extensions", "3;name=value ; other\r\nabc\r\n0;last\r\n\r\n", "abc"},
        {"trailers", "3\r\nabc\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n", "abc"},
        // Trailers are fields: a line may end with LF alone, as in the head.
        {"trailers ending with LF", "3\r\nabc\r\n0\r\nX-Sum: 1\nX-More:\n\n", "abc"},
        {"blanks before an extension", "3 \t;a\r\nabc\r\n0\r\n\r\n", "abc"},
        {"no data", "0\r\n\r\n", ""},
        {"bytes after the end", "1\r\na\r\n0\r\n\r\n\r\nHTTP/1.1 200 OK\r\n", "a"},
        {"data that reads like framing", "7\r\n0\r\n\r\n\r\n\r\n0\r\n\r\n", "0\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // The last entry feeds the body in a single call. The others make the reader stop and
        // resume inside sizes, extensions, data, CRLFs and trailers.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), c.body.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const BodyOutcome got = readChunks(c.body, piece);
            EXPECT_EQ(got.failure, Failure::None);
            EXPECT_TRUE(got.complete);
            EXPECT_EQ(got.data, c.data);
        }
    }
    // Not yet whole: the last chunk, or the trailers' end, has not come.
    for (const QByteArray& part : {QByteArray("3\r\nabc\r\n"), QByteArray("3\r\nabc\r\n0\r\n"),
                                   QByteArray("3\r\nabc\r\n0\r\nX: 1\r\n"), QByteArray("3\r\nab")}) {
        // Each part stops short: after a data chunk, after the last chunk's size line, after a
        // trailer, or inside data. Fed byte by byte, the reader must wait rather than refuse.
        const BodyOutcome got = readChunks(part, 1);
        EXPECT_EQ(got.failure, Failure::None) << part.constData();
        EXPECT_FALSE(got.complete) << part.constData();
    }
}

// Every case must fail with its given kind, both when fed in one piece and when fed byte by byte.
// It must never end complete.
TEST(ChunkedBodyReader, refusesWhatTheGrammarDoesNot)
{
    // 36 bytes, so the well-formed size is 24 in hexadecimal and the cases below vary only the
    // framing around it.
    const QByteArray data = "0123456789abcdefghijklmnopqrstuvwxyz"; // 0x24 bytes
    struct Case
    {
        const char* name;
        QByteArray body;
        Failure failure;
    };
    // "data longer than its size" declares 0x23 = 35 bytes, so the 36th byte 'z' lands where the
    // CRLF belongs. "size over the cap" declares 0x3E9 = 1001 and is refused on the size line
    // alone. "sizes that add up over the cap" takes 0x3E8 = 1000 bytes and is refused on the next
    // 1-byte chunk, because 1001 would exceed kCap.
    const Case cases[] = {
        {"0x prefix", "0x24\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"plus sign", "+24\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"minus sign", "-5\r\nabcde\r\n0\r\n\r\n", Failure::BadReply},
        {"blank before", " 24\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"blank after, no extension", "24 \r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"not hexadecimal", "zz\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"no size", "\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"seventeen digits", "00000000000000024\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"beyond 63 bits", "FFFFFFFFFFFFFFFF\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        {"data without its line end", "24\r\n" + data + "0\r\n\r\n", Failure::BadReply},
        {"data longer than its size", "23\r\n" + data + "\r\n0\r\n\r\n", Failure::BadReply},
        // One stray byte where the data's CRLF belongs, then a chunk that
        // would read well after it.
        {"stray byte after the data, then the last chunk", "24\r\n" + data + "X0\r\n\r\n", Failure::BadReply},
        {"stray byte after the data, then a chunk", "5\r\nhelloX5\r\nworld\r\n0\r\n\r\n", Failure::BadReply},
        {"stray byte after the data, then its LF", "5\r\nhelloX\n0\r\n\r\n", Failure::BadReply},
        // The chunks' own lines end with CRLF (RFC 9112, 7.1): LF alone is
        // a line end only in the head and the trailers.
        {"size line ending with LF", "3\nabc\r\n0\r\n\r\n", Failure::BadReply},
        {"data ending with LF", "3\r\nabc\n0\r\n\r\n", Failure::BadReply},
        {"last chunk ending with LF", "3\r\nabc\r\n0\n\r\n", Failure::BadReply},
        // A trailer is a field as the head has them.
        {"trailer without a colon", "0\r\nX-Sum 1\r\n\r\n", Failure::BadReply},
        {"trailer with a blank before its colon", "0\r\nX-Sum : 1\r\n\r\n", Failure::BadReply},
        {"continuation of a trailer", "0\r\nX-Sum: 1\r\n 2\r\n\r\n", Failure::BadReply},
        {"control character in a trailer", "0\r\nX-Sum: \x01\r\n\r\n", Failure::BadReply},
        {"lone CR in a trailer", "0\r\nX-Sum: 1\r2\r\n\r\n", Failure::BadReply},
        {"lone CR after the size", "24\rX" + data, Failure::BadReply},
        {"NUL in an extension", QByteArray("24;a\0b\r\n", 8) + data, Failure::BadReply},
        {"NUL in a trailer", QByteArray("0\r\nX: \0\r\n\r\n", 11), Failure::BadReply},
        {"size over the cap", "3E9\r\n", Failure::TooLarge},
        {"largest size", "7FFFFFFFFFFFFFFF\r\n", Failure::TooLarge},
        {"sizes that add up over the cap", "3E8\r\n" + QByteArray(1000, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n",
         Failure::TooLarge},
    };
    for (const Case& c : cases) {
        // Byte-by-byte feeding must find the same fault at the same point as feeding the whole
        // body.
        for (const qsizetype piece : {qsizetype(1), c.body.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const BodyOutcome got = readChunks(c.body, piece);
            EXPECT_EQ(got.failure, c.failure);
            EXPECT_FALSE(got.complete);
            // Even when the reader refuses, the data it has written out never exceeds the cap. In
            // the "add up" case it stays at 1000.
            EXPECT_LE(got.data.size(), kCap);
        }
    }
}

// Framing cap: an endless extension or trailer line is refused as FramingTooLarge soon after it
// crosses kMaxFramingBytes, and the refusal sticks.
TEST(ChunkedBodyReader, framingBeyondItsCapIsRefusedAtTheCap)
{
    // An extension or a trailer line that never ends is refused once it
    // passes its cap, not when the connection's deadline passes.
    const qint64 cap = ChunkedBodyReader::kMaxFramingBytes;
    // The first start opens a chunk of size 0x1a with an extension whose value never ends. The
    // second reaches the trailers after one 1-byte chunk and opens a trailer value that never
    // ends.
    for (const QByteArray& start : {QByteArray("1a;note="), QByteArray("1\r\na\r\n0\r\nX-Trailer: ")}) {
        // No data beyond the single 'a' is ever read, so the body cap of kCap plays no part here.
        ChunkedBodyReader reader(kCap);
        QByteArray data;
        EXPECT_EQ(reader.take(start, data), Failure::None);
        const QByteArray more(1024, 'a');
        qint64 fed = 0;
        Failure f = Failure::None;
        // Bounded at four times the framing cap so that a reader which never refuses still ends
        // the loop.
        while (f == Failure::None && fed < 4 * cap) {
            f = reader.take(more, data);
            fed += more.size();
        }
        EXPECT_EQ(f, Failure::FramingTooLarge) << start.constData();
        // The refusal must come within one 1024-byte piece after the cap is crossed, that is, at
        // most cap + 1024 bytes fed after the start.
        EXPECT_LT(fed, cap + more.size() + 1) << start.constData();
        // Even a CRLF that would end the line is refused once the cap has been crossed.
        EXPECT_EQ(reader.take("\r\n", data), Failure::FramingTooLarge);
    }
    // The framing every chunk must have does not count: a 40 KB body in
    // chunks of one byte (200 KB of framing) is read whole.
    QByteArray body;
    // Each chunk is "1\r\nx\r\n", which is 6 bytes with 5 of framing. 40 × 1024 chunks make 245760
    // bytes, 204800 of them framing.
    for (int i = 0; i < 40 * 1024; ++i)
        body += "1\r\nx\r\n";
    body += "0\r\n\r\n";
    // Fed in one piece with a 64 KB body cap, so the 40960 data bytes fit. The framing in the size
    // lines and CRLFs must not count against kMaxFramingBytes.
    const BodyOutcome got = readChunks(body, body.size(), 64 * 1024);
    EXPECT_EQ(got.failure, Failure::None);
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.data, QByteArray(40 * 1024, 'x'));
}

TEST(ChunkedBodyReader, trailersAreReadUpToTheTransportsLimits)
{
    // libcurl reads a trailer line of at most 4093 bytes (its 4096-byte
    // buffer holds the line, a CRLF and a NUL); all the trailers together
    // count against the framing's 64 KB.
    const auto trailerOf = [](qint64 lineBytes) {
        const QByteArray name = "X-T: ";
        return name + QByteArray(lineBytes - name.size(), 't') + "\r\n";
    };
    struct Case
    {
        const char* name;
        QByteArray trailers;
        Failure failure;
    };
    // 16 lines take 16 × 4095 = 65520 bytes and 17 take 69615, which fall on either side of 65536.
    const Case cases[] = {
        {"a line of 4093 bytes", trailerOf(4093), Failure::None},
        {"a line of 4094 bytes", trailerOf(4094), Failure::FramingTooLarge},
        {"16 lines of 4093 bytes, under 64 KB in all", trailerOf(4093).repeated(16), Failure::None},
        {"17 lines of 4093 bytes, over 64 KB in all", trailerOf(4093).repeated(17), Failure::FramingTooLarge},
    };
    for (const Case& c : cases) {
        // One data chunk "x", the last chunk, the trailers under test, and the blank line that
        // ends them.
        const QByteArray body = "1\r\nx\r\n0\r\n" + c.trailers + "\r\n";
        // A piece of 4093 cuts the stream at points that fall inside the trailer lines and shift
        // from line to line.
        for (const qsizetype piece : {qsizetype(1), qsizetype(4093), body.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const BodyOutcome got = readChunks(body, piece);
            EXPECT_EQ(got.failure, c.failure);
            // A body that is accepted is always complete, and a refused one never is.
            EXPECT_EQ(got.complete, c.failure == Failure::None);
            // The data chunk comes before the trailers, so "x" is read out even when a trailer is
            // refused.
            EXPECT_EQ(got.data, "x");
        }
    }
}
