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

constexpr qint64 kCap = 1000;

struct HeadOutcome
{
    Failure failure = Failure::None;
    bool complete = false;
    Framing framing = Framing::Close;
    std::optional<qint64> length;
};

HeadOutcome readHead(const QByteArrayList& lines)
{
    ReplyHeadReader head(kCap);
    HeadOutcome out;
    for (const QByteArray& line : lines)
        if ((out.failure = head.takeLine(line)) != Failure::None)
            break;
    out.complete = head.isComplete();
    out.framing = head.framing();
    out.length = head.declaredLength();
    return out;
}

// The data of `body`, fed in pieces of `piece` bytes, and how it ended.
struct BodyOutcome
{
    Failure failure = Failure::None;
    bool complete = false;
    QByteArray data;
};

BodyOutcome readChunks(const QByteArray& body, qsizetype piece, qint64 cap = kCap)
{
    ChunkedBodyReader reader(cap);
    BodyOutcome out;
    for (qsizetype i = 0; i < body.size() && out.failure == Failure::None; i += piece)
        out.failure = reader.take(QByteArrayView(body).sliced(i, std::min(piece, body.size() - i)), out.data);
    out.complete = reader.isComplete();
    return out;
}

} // namespace

TEST(ReplyHeadReader, whatEachHeadAllows)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray end = "\r\n";
    struct Case
    {
        const char* name;
        QByteArrayList lines;
        HeadOutcome expected;
    };
    const Case cases[] = {
        {"length", {ok, "Content-Length: 12\r\n", end}, {Failure::None, true, Framing::Length, 12}},
        {"same length twice", {ok, "Content-Length: 5, 5\r\n", "content-length: 5\r\n", end},
         {Failure::None, true, Framing::Length, 5}},
        {"lengths that disagree", {ok, "Content-Length: 5\r\n", "Content-Length: 6\r\n", end},
         {Failure::BadReply, false, Framing::Length, std::nullopt}},
        {"signed length", {ok, "Content-Length: +5\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"length over the cap", {ok, "Content-Length: 1001\r\n", end},
         {Failure::TooLarge, false, Framing::Length, std::nullopt}},
        {"length of the cap", {ok, "Content-Length: 1000\r\n", end}, {Failure::None, true, Framing::Length, 1000}},
        {"no length", {ok, end}, {Failure::None, true, Framing::Close, {}}},
        {"LF line ends", {"HTTP/1.1 200 OK\n", "Content-Length: 3\n", "\n"}, {Failure::None, true, Framing::Length, 3}},
        // Transfer-Encoding overrides a length (RFC 9112, 6.3).
        {"chunked and a length", {ok, "Transfer-Encoding: chunked\r\n", "Content-Length: 5\r\n", end},
         {Failure::None, true, Framing::Chunked, {}}},
        {"identity coding and a length", {ok, "Transfer-Encoding: identity\r\n", "Content-Length: 5\r\n", end},
         {Failure::None, true, Framing::Close, {}}},
        {"gzip content", {ok, "Content-Encoding: gzip\r\n", end}, {Failure::Undecodable, false, Framing::Close, {}}},
        {"gzip transfer", {ok, "Transfer-Encoding: gzip, chunked\r\n", end},
         {Failure::Undecodable, false, Framing::Chunked, {}}},
        {"no content", {"HTTP/1.1 204 No Content\r\n", "Content-Length: 9\r\n", end},
         {Failure::None, true, Framing::NoBody, {}}},
        {"interim reply first", {"HTTP/1.1 100 Continue\r\n", end, ok, "Content-Length: 2\r\n", end},
         {Failure::None, true, Framing::Length, 2}},
        {"a folded line is no field", {ok, "Content-Length: 4\r\n", "X-Note: a\r\n", " Content-Length: 9\r\n", end},
         {Failure::None, true, Framing::Length, 4}},
        {"error status", {"HTTP/1.1 500 Oops\r\n", "Content-Length: 2\r\n", end},
         {Failure::ServerError, false, Framing::Length, 2}},
        {"redirect", {"HTTP/1.1 302 Found\r\n", end}, {Failure::Redirected, false, Framing::Close, {}}},
        {"not HTTP", {"HTXP/1.1 200 OK\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"status without digits", {"HTTP/1.1 2x0 OK\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"line beginning with NUL", {ok, QByteArray("\0X-Note: 1\r\n", 12), end},
         {Failure::BadReply, false, Framing::Close, {}}},
        {"NUL in a value", {ok, QByteArray("X-Note: a\0b\r\n", 13), end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"lone CR in a line", {ok, "X-Note: a\rb\r\n", end}, {Failure::BadReply, false, Framing::Close, {}}},
        {"head without its blank line", {ok, "Content-Length: 3\r\n"}, {Failure::None, false, Framing::Length, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadOutcome got = readHead(c.lines);
        EXPECT_EQ(got.failure, c.expected.failure);
        EXPECT_EQ(got.complete, c.expected.complete);
        if (got.failure == Failure::None) {
            EXPECT_EQ(got.framing, c.expected.framing);
            EXPECT_EQ(got.length, c.expected.length);
        }
    }
}

TEST(ReplyHeadReader, headBytesAreCappedAndARefusalStays)
{
    ReplyHeadReader head(kCap);
    EXPECT_EQ(head.takeLine("HTTP/1.1 200 OK\r\n"), Failure::None);
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    Failure f = Failure::None;
    qint64 lines = 0;
    while (f == Failure::None && lines < 1000) {
        f = head.takeLine(filler);
        ++lines;
    }
    EXPECT_EQ(f, Failure::HeadersTooLarge);
    EXPECT_EQ(head.bytes(), 17 + lines * filler.size());
    EXPECT_GT(head.bytes(), ServiceReply::kMaxHeaderBytes);
    EXPECT_LE(head.bytes() - filler.size(), ServiceReply::kMaxHeaderBytes);
    EXPECT_EQ(head.takeLine("\r\n"), Failure::HeadersTooLarge);
    EXPECT_FALSE(head.isComplete());
}

TEST(ChunkedBodyReader, readsWhatTheGrammarAllowsHoweverItIsCut)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        QByteArray data; // what a whole body holds
    };
    const Case cases[] = {
        {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
        {"upper and lower case", "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n", "0123456789abcdefghij"},
        {"sixteen digits", "0000000000000003\r\nabc\r\n0\r\n\r\n", "abc"},
        {"extensions", "3;name=value ; other\r\nabc\r\n0;last\r\n\r\n", "abc"},
        {"trailers", "3\r\nabc\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n", "abc"},
        {"LF line ends", "3\nabc\n0\n\n", "abc"},
        {"no data", "0\r\n\r\n", ""},
        {"bytes after the end", "1\r\na\r\n0\r\n\r\n\r\nHTTP/1.1 200 OK\r\n", "a"},
        {"data that reads like framing", "7\r\n0\r\n\r\n\r\n\r\n0\r\n\r\n", "0\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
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
        const BodyOutcome got = readChunks(part, 1);
        EXPECT_EQ(got.failure, Failure::None) << part.constData();
        EXPECT_FALSE(got.complete) << part.constData();
    }
}

TEST(ChunkedBodyReader, refusesWhatTheGrammarDoesNot)
{
    const QByteArray data = "0123456789abcdefghijklmnopqrstuvwxyz"; // 0x24 bytes
    struct Case
    {
        const char* name;
        QByteArray body;
        Failure failure;
    };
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
        {"lone CR after the size", "24\rX" + data, Failure::BadReply},
        {"NUL in an extension", QByteArray("24;a\0b\r\n", 8) + data, Failure::BadReply},
        {"NUL in a trailer", QByteArray("0\r\nX: \0\r\n\r\n", 11), Failure::BadReply},
        {"size over the cap", "3E9\r\n", Failure::TooLarge},
        {"largest size", "7FFFFFFFFFFFFFFF\r\n", Failure::TooLarge},
        {"sizes that add up over the cap", "3E8\r\n" + QByteArray(1000, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n",
         Failure::TooLarge},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {qsizetype(1), c.body.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const BodyOutcome got = readChunks(c.body, piece);
            EXPECT_EQ(got.failure, c.failure);
            EXPECT_FALSE(got.complete);
            EXPECT_LE(got.data.size(), kCap);
        }
    }
}

TEST(ChunkedBodyReader, framingBeyondItsCapIsRefusedAtTheCap)
{
    // An extension or trailers that never end are refused once they pass
    // the cap, not when the connection's deadline passes.
    const qint64 cap = ChunkedBodyReader::kMaxFramingBytes;
    for (const QByteArray& start : {QByteArray("1a;note="), QByteArray("1\r\na\r\n0\r\nX-Trailer: ")}) {
        ChunkedBodyReader reader(kCap);
        QByteArray data;
        EXPECT_EQ(reader.take(start, data), Failure::None);
        const QByteArray more(1024, 'a');
        qint64 fed = 0;
        Failure f = Failure::None;
        while (f == Failure::None && fed < 4 * cap) {
            f = reader.take(more, data);
            fed += more.size();
        }
        EXPECT_EQ(f, Failure::BadReply) << start.constData();
        EXPECT_LT(fed, cap + more.size() + 1) << start.constData();
        EXPECT_EQ(reader.take("\r\n", data), Failure::BadReply);
    }
    // The framing every chunk must have does not count: a 40 KB body in
    // chunks of one byte (200 KB of framing) is read whole.
    QByteArray body;
    for (int i = 0; i < 40 * 1024; ++i)
        body += "1\r\nx\r\n";
    body += "0\r\n\r\n";
    const BodyOutcome got = readChunks(body, body.size(), 64 * 1024);
    EXPECT_EQ(got.failure, Failure::None);
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.data, QByteArray(40 * 1024, 'x'));
}
