// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/MemoryBlock.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// An ICC profile held as its 128-byte header and an ordered list of tags, each
// with its signature and its own copy of the data. The container never
// interprets the header or a tag; it reads a profile, lets its user remove and
// append tags, and writes the profile back with a fresh tag table:
//
//   0         4    profile size (big-endian, like every integer here)
//   4       124    rest of the header, kept as it was read
//   128       4    tag count n
//   132+12k  12    entry k: signature, data offset, data size
//   132+12n        the data of each tag in table order, zero-filled to a
//                  multiple of 4
//
// Reading treats the bytes as hostile: a profile whose sizes, count or
// offsets do not fit is refused with a message and leaves the frame as it was.

// One tag: its signature, the table entry it was read from and its data.
class cTagFrame
{
public:
    // The data, big-endian; its size is the tag's data size.
    MemoryBlock tagBody;
    // From the table entry that was read; play no part in writing.
    std::uint32_t tagOffset = 0;
    std::uint32_t tagSize = 0;
    // Four ASCII characters, the first in the most significant byte.
    std::uint32_t tagSig = 0;

    cTagFrame() = default;
    cTagFrame(std::uint32_t signature, const QByteArray& data);

    // The data size rounded up to a multiple of 4.
    std::uint64_t tagSize32BitPadded() const;

    // Reads table entry `entry` of `profile` and copies the data it points
    // to. `dataStart` is where tag data may begin (just after the table) and
    // `dataEnd` where it must end (the profile's size). False, with a
    // message, when the data lies outside those bounds.
    bool readTag(const QByteArray& profile, std::uint32_t entry, std::uint64_t dataStart,
                 std::uint64_t dataEnd, QString* error);

    // "A2B0" -> 0x41324230.
    static constexpr std::uint32_t signature(const char (&text)[5])
    {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
    }
};

class cProfileFrame
{
public:
    // Bounds for profiles from outside. Several table entries may share one
    // data block, and each becomes its own copy, so the copies are bounded as
    // a whole.
    static constexpr std::uint32_t kMaxTags = 1024;
    static constexpr std::uint64_t kMaxTagBytes = 64u << 20;

    // The header exactly as read (128 bytes, big-endian); empty in a new frame.
    MemoryBlock header;
    // The size field of the header as read; writing computes the size anew.
    std::uint32_t profileSizeFromHeader = 0;
    // In table order, then in the order of appending.
    std::vector<cTagFrame> tags;

    // Reads a whole profile. False, with a message for the user, when the
    // bytes are not a well-formed profile; the frame is then unchanged.
    bool readProfile(const QByteArray& bytes, QString* error = nullptr);

    // Removes the first tag with that signature; false when there is none.
    bool removeTag(std::uint32_t signature);

    // The profile with a fresh tag table and size. A frame that was never
    // read has an all-zero header. Empty when the profile would pass 4 GiB.
    QByteArray writeProfile() const;

    // The message of a refused profile, with the reason.
    static QString damagedMessage(const QString& reason);
};
