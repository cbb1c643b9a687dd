// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ChunkedBodyReader.h"

#include "foundation/StringWorks.h"
#include "web/ReplyHeadReader.h"

#include <algorithm>
#include <limits>

using ServiceReply::Failure;

// The cap bounds chunk data only; extension and trailer bytes are counted separately against
// kMaxFramingBytes.
ChunkedBodyReader::ChunkedBodyReader(qint64 maxDataBytes) : m_maxData(maxDataBytes)
{
}

// The failure is kept so that every later call to take returns it at once from the Refused state.
Failure ChunkedBodyReader::refuse(Failure why)
{
    m_state = State::Refused;
    m_refused = why;
    return why;
}

// Only the per-chunk fields are reset. m_data and m_framing carry on across chunks, so both caps
// apply to the whole body.
void ChunkedBodyReader::nextChunk()
{
    m_state = State::Size;
    m_digits = 0;
    m_size = 0;
}

// One more byte of extension or trailer; false, and not counted, once
// there are as many as the cap.
bool ChunkedBodyReader::countFraming()
{
    if (m_framing == kMaxFramingBytes)
        return false;
    ++m_framing;
    return true;
}

// One byte of a trailer line, its line end not included.
Failure ChunkedBodyReader::takeTrailerByte(char c)
{
    if (c == '\0')
        return refuse(Failure::BadReply);
    // Two limits apply here: the framing count shared by every extension and trailer, and the
    // length of this one trailer line.
    if (!countFraming() || m_trailer.size() == ServiceReply::kMaxTrailerLineBytes)
        return refuse(Failure::FramingTooLarge);
    m_trailer.append(c);
    return Failure::None;
}

Failure ChunkedBodyReader::endTrailer()
{
    // The line is checked only once it is complete, whether it ended in CRLF or in LF alone. An
    // empty line never reaches here, because TrailerStart takes it.
    if (!ReplyHeadReader::isFieldLine(m_trailer))
        return refuse(Failure::BadReply);
    m_trailer.clear();
    m_state = State::TrailerStart;
    return Failure::None;
}

// Each pass of the loop either consumes bytes or changes state without advancing i, so the same
// byte is read again in the new state. A body may therefore arrive cut anywhere, even inside a
// size or a CRLF.
Failure ChunkedBodyReader::take(QByteArrayView bytes, QByteArray& data)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const char c = bytes[i];
        switch (m_state) {
        case State::Refused: return m_refused;
        case State::Done: return Failure::None;
        case State::Size: {
            const int digit = StringWorks::hexDigitValue(static_cast<unsigned char>(c));
            if (digit >= 0) {
                // Sixteen digits are the most a size may have, and its
                // value must fit in 63 bits.
                if (m_digits == 16 || m_size > (std::numeric_limits<qint64>::max() >> 4))
                    return refuse(Failure::BadReply);
                // For example, the digits "1A" give 1, then 1*16+10 = 26.
                m_size = m_size * 16 + digit;
                ++m_digits;
                ++i;
                break;
            }
            // A non-hex byte ends the digits. If no digit came first (a sign, a blank, an "x"),
            // the line is refused.
            if (m_digits == 0)
                return refuse(Failure::BadReply);
            // m_maxData - m_data is what the cap still allows, and the subtraction cannot
            // overflow. For example, with a cap of 100 and 60 bytes read, a chunk declaring 41 is
            // TooLarge before any of its data arrives.
            if (m_size > m_maxData - m_data)
                return refuse(Failure::TooLarge);
            m_blanksAfterSize = false;
            m_state = State::AfterSize;
            break; // the same byte again
        }
        case State::AfterSize:
            ++i;
            if (c == ' ' || c == '\t') {
                // Blanks may only come before an extension.
                m_blanksAfterSize = true;
                if (!countFraming())
                    return refuse(Failure::FramingTooLarge);
            } else if (c == ';') {
                if (!countFraming())
                    return refuse(Failure::FramingTooLarge);
                m_state = State::Extension;
            } else if (c == '\r' && !m_blanksAfterSize) {
                m_state = State::SizeLineFeed;
            } else {
                return refuse(Failure::BadReply);
            }
            break;
        case State::Extension:
            ++i;
            // The extension's content is not parsed; only its bytes are counted and checked for
            // NUL and a bare LF.
            if (c == '\r')
                m_state = State::SizeLineFeed;
            else if (c == '\0' || c == '\n')
                return refuse(Failure::BadReply);
            else if (!countFraming())
                return refuse(Failure::FramingTooLarge);
            break;
        case State::SizeLineFeed:
            ++i;
            if (c != '\n')
                return refuse(Failure::BadReply);
            // A zero size is the last chunk: trailers follow, with no data and no data CRLF.
            m_state = m_size == 0 ? State::TrailerStart : State::Data;
            break;
        case State::Data: {
            // Takes as much of the chunk as this call holds, and m_size keeps what remains for
            // later calls. For example, a 10-byte chunk with 4 bytes available appends 4 and
            // leaves m_size at 6.
            const qsizetype take = qsizetype(std::min<qint64>(m_size, n - i));
            data.append(bytes.sliced(i, take));
            m_data += take;
            m_size -= take;
            i += take;
            if (m_size == 0)
                m_state = State::DataEnd;
            break;
        }
        case State::DataEnd:
            ++i;
            if (c != '\r')
                return refuse(Failure::BadReply);
            m_state = State::DataLineFeed;
            break;
        case State::DataLineFeed:
            ++i;
            if (c != '\n')
                return refuse(Failure::BadReply);
            nextChunk();
            break;
        case State::TrailerStart:
            ++i;
            if (c == '\r') {
                m_state = State::LastLineFeed;
            } else if (c == '\n') {
                m_state = State::Done;
            } else {
                // The first byte of a trailer line is taken and counted here, so Trailer continues
                // from the second.
                m_state = State::Trailer;
                if (const Failure f = takeTrailerByte(c); f != Failure::None)
                    return f;
            }
            break;
        case State::Trailer:
            ++i;
            if (c == '\r') {
                m_state = State::TrailerLineFeed;
            } else if (c == '\n') {
                if (const Failure f = endTrailer(); f != Failure::None)
                    return f;
            } else if (const Failure f = takeTrailerByte(c); f != Failure::None) {
                return f;
            }
            break;
        case State::TrailerLineFeed:
            ++i;
            if (c != '\n')
                return refuse(Failure::BadReply);
            if (const Failure f = endTrailer(); f != Failure::None)
                return f;
            break;
        case State::LastLineFeed:
            ++i;
            if (c != '\n')
                return refuse(Failure::BadReply);
            m_state = State::Done;
            break;
        }
    }
    // Reached when the bytes run out. Done and unfinished states both give None, and isComplete
    // tells them apart. An empty call after a refusal still gets the stored failure.
    return m_state == State::Refused ? m_refused : Failure::None;
}
