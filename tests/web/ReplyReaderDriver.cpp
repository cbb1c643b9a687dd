// SPDX-License-Identifier: GPL-3.0-or-later
// The program's reply readers as a program of their own, for the
// differential test (reply_differential.py): it reads replies from standard
// input, each as its length in decimal, a line end and its bytes, and
// answers each with one line, "accept HEX" (the body it read, in
// hexadecimal) or "refuse WHY" (the kind of ServiceReply::Failure). A reply is read
// as the request reads it: the head line by line up to each LF, the body by
// the framing the head gave, the end of the input being a proper close.
#include "web/ChunkedBodyReader.h"
#include "web/ReplyHeadReader.h"

#include <QByteArray>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

using ServiceReply::Failure;

namespace {

constexpr qint64 kDriverCap = qint64(1) << 20;

struct DriverOutcome
{
    Failure failure = Failure::None;
    QByteArray body;
};

DriverOutcome readWholeReply(QByteArrayView bytes)
{
    ReplyHeadReader head(kDriverCap);
    qsizetype at = 0;
    while (!head.isComplete()) {
        const qsizetype lf = bytes.indexOf('\n', at);
        if (lf < 0)
            return {Failure::BadReply, {}}; // the connection ended inside the head
        if (const Failure f = head.takeLine(bytes.sliced(at, lf + 1 - at)); f != Failure::None)
            return {f, {}};
        at = lf + 1;
    }
    const QByteArrayView rest = bytes.sliced(at);
    switch (head.framing()) {
    case ReplyHeadReader::Framing::NoBody: return {};
    case ReplyHeadReader::Framing::Length: {
        const qint64 length = head.declaredLength().value_or(0);
        if (rest.size() < length)
            return {Failure::Incomplete, {}};
        return {Failure::None, rest.first(length).toByteArray()};
    }
    case ReplyHeadReader::Framing::Chunked: {
        ChunkedBodyReader chunks(kDriverCap);
        DriverOutcome out;
        out.failure = chunks.take(rest, out.body);
        if (out.failure == Failure::None && !chunks.isComplete())
            out.failure = Failure::Incomplete;
        return out;
    }
    case ReplyHeadReader::Framing::Close:
        if (rest.size() > kDriverCap)
            return {Failure::TooLarge, {}};
        return {Failure::None, rest.toByteArray()};
    }
    return {Failure::BadReply, {}};
}

const char* failureName(Failure failure)
{
    switch (failure) {
    case Failure::BadReply: return "bad-reply";
    case Failure::Undecodable: return "undecodable";
    case Failure::Incomplete: return "incomplete";
    case Failure::TooLarge: return "too-large";
    case Failure::HeadersTooLarge: return "headers-too-large";
    case Failure::FramingTooLarge: return "framing-too-large";
    case Failure::ServerError:
    case Failure::Redirected:
    case Failure::UnexpectedStatus: return "status";
    default: return "other";
    }
}

} // namespace

int main()
{
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const QByteArrayView all(input.data(), qsizetype(input.size()));
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype lf = all.indexOf('\n', at);
        bool ok = lf > at;
        const qsizetype length = ok ? all.sliced(at, lf - at).toByteArray().toLongLong(&ok) : 0;
        if (!ok || length < 0 || lf + 1 + length > all.size()) {
            std::fprintf(stderr, "reply_reader: malformed input at byte %lld\n", static_cast<long long>(at));
            return 2;
        }
        const DriverOutcome out = readWholeReply(all.sliced(lf + 1, length));
        if (out.failure == Failure::None)
            std::printf("accept %s\n", out.body.toHex().constData());
        else
            std::printf("refuse %s\n", failureName(out.failure));
        at = lf + 1 + length;
    }
    return 0;
}
