// SPDX-License-Identifier: GPL-3.0-or-later
// A service's reply as it comes off the connection, on arbitrary bytes: its
// head line by line (the status line, header fields, interim replies, folded
// lines, lengths and codings) and, where the head says so, its chunked body.
// Besides surviving the input: a head is let through only within its cap
// and only for a success, with a declared length within the body's cap; a
// chunked body never yields more data than its cap or than came, never
// counts more framing than its own cap, and reads the same however the
// bytes were cut.
#include "FuzzSupport.h"

#include "web/ChunkedBodyReader.h"
#include "web/ReplyHeadReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace {

constexpr qint64 kFuzzBodyCap = 4096;

struct FuzzChunks
{
    ServiceReply::Failure failure = ServiceReply::Failure::None;
    bool complete = false;
    QByteArray data;
    qint64 framing = 0;
};

FuzzChunks readFuzzChunks(QByteArrayView body, qsizetype piece)
{
    ChunkedBodyReader reader(kFuzzBodyCap);
    FuzzChunks out;
    for (qsizetype i = 0; i < body.size() && out.failure == ServiceReply::Failure::None; i += piece)
        out.failure = reader.take(body.sliced(i, std::min(piece, body.size() - i)), out.data);
    out.complete = reader.isComplete();
    out.framing = reader.framingBytes();
    check(reader.dataBytes() == out.data.size());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));

    // The head, one line (up to and with its LF) at a time, as the
    // transport hands it over.
    ReplyHeadReader head(kFuzzBodyCap);
    qsizetype at = 0;
    ServiceReply::Failure failure = ServiceReply::Failure::None;
    while (at < input.size() && !head.isComplete() && failure == ServiceReply::Failure::None) {
        const qsizetype lf = input.indexOf('\n', at);
        if (lf < 0)
            break;
        failure = head.takeLine(input.sliced(at, lf + 1 - at));
        at = lf + 1;
    }
    if (failure == ServiceReply::Failure::HeadersTooLarge)
        check(head.bytes() > ServiceReply::kMaxHeaderBytes);
    else
        check(head.bytes() <= ServiceReply::kMaxHeaderBytes && head.bytes() == at);
    if (!head.isComplete())
        return 0;
    check(failure == ServiceReply::Failure::None);
    check(ServiceReply::statusFailure(head.status()) == ServiceReply::Failure::None);
    if (const std::optional<qint64> length = head.declaredLength())
        check(head.framing() == ReplyHeadReader::Framing::Length && *length >= 0 && *length <= kFuzzBodyCap);
    if (head.framing() != ReplyHeadReader::Framing::Chunked)
        return 0;

    // The chunked body, whole and cut into pieces.
    const QByteArrayView body = input.sliced(at);
    const FuzzChunks whole = readFuzzChunks(body, std::max<qsizetype>(body.size(), 1));
    check(whole.data.size() <= kFuzzBodyCap && whole.data.size() <= body.size());
    check(whole.framing <= ChunkedBodyReader::kMaxFramingBytes);
    check(!(whole.complete && whole.failure != ServiceReply::Failure::None));
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(1 + body.size() / 2)}) {
        const FuzzChunks cut = readFuzzChunks(body, piece);
        check(cut.failure == whole.failure && cut.complete == whole.complete);
        // A refusal may come at another byte; the data up to it is the same.
        if (whole.failure == ServiceReply::Failure::None)
            check(cut.data == whole.data && cut.framing == whole.framing);
        else
            check(cut.data.startsWith(whole.data) || whole.data.startsWith(cut.data));
    }
    return 0;
}
