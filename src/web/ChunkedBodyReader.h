// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/ServiceReply.h"

#include <QByteArray>
#include <QByteArrayView>

// The body of a reply in chunked framing (RFC 9112, 7.1), read as its bytes
// arrive, however they were cut. Each chunk is a size in hexadecimal digits
// (at most 16, nothing before them), optional extensions after blanks and a
// ";", a CRLF, the data and a CRLF; a size of 0 ends the chunks, and
// trailer fields up to an empty line end the body. A trailer is a field as
// the head has them (ReplyHeadReader::isFieldLine), and its line, like the
// empty one, may end with LF alone as a head's lines may. Whatever breaks
// that form is BadReply: a size with a sign, a blank, a "0x" or no digit at
// all, one beyond 63 bits, a chunk's line ending in LF alone, data not
// followed by its CRLF (one stray byte in its place too), a NUL, a lone CR,
// a trailer that is no field (a continuation line too).
//
// The bytes a chunk must have (its digits and two line ends) are bounded by
// its data, which the cap bounds. The rest of the framing is bounded as the
// transport bounds it, and over it is FramingTooLarge: extensions and
// trailers together by ServiceReply::kMaxFramingBytes, so that a reply that
// never gets past its framing is refused within that many bytes, and each
// trailer line by ServiceReply::kMaxTrailerLineBytes, the longest libcurl
// reads. Data over the cap, or a chunk that declares more than the cap
// leaves, is TooLarge. Bytes after the end of the body are not part of it
// and are passed over.
class ChunkedBodyReader
{
public:
    static constexpr qint64 kMaxFramingBytes = ServiceReply::kMaxFramingBytes;

    explicit ChunkedBodyReader(qint64 maxDataBytes);

    // Takes the next bytes of the body as they came and appends the data
    // among them to `data`. None while the body may go on (and once it
    // ended); otherwise why it is refused, and every later call gets the
    // same answer.
    ServiceReply::Failure take(QByteArrayView bytes, QByteArray& data);

    // The last chunk and the trailers have arrived.
    bool isComplete() const { return m_state == State::Done; }
    // The data read so far.
    qint64 dataBytes() const { return m_data; }
    // Extension and trailer bytes read so far.
    qint64 framingBytes() const { return m_framing; }

private:
    enum class State {
        Size,          // the digits of a chunk's size
        AfterSize,     // blanks before a ";", the ";", or the CR
        Extension,     // an extension, to the line end
        SizeLineFeed,  // the LF after the CR that ends the size line
        Data,          // the chunk's data
        DataEnd,       // the CR after the data
        DataLineFeed,  // the LF after that CR
        TrailerStart,  // the start of a trailer line, or the empty line
        Trailer,       // a trailer line, to its line end
        TrailerLineFeed,
        LastLineFeed,  // the LF of the empty line that ends the body
        Done,
        Refused,
    };

    ServiceReply::Failure refuse(ServiceReply::Failure why);
    void nextChunk();
    bool countFraming();
    ServiceReply::Failure takeTrailerByte(char c);
    ServiceReply::Failure endTrailer();

    qint64 m_maxData;
    State m_state = State::Size;
    ServiceReply::Failure m_refused = ServiceReply::Failure::None;
    int m_digits = 0;
    qint64 m_size = 0; // of the chunk being read; then what is left of its data
    bool m_blanksAfterSize = false;
    qint64 m_data = 0;
    qint64 m_framing = 0;
    QByteArray m_trailer; // the trailer line being read
};
