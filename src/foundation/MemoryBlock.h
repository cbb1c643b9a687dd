// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A byte buffer with a byte-order flag and 16/32-bit access at byte offsets,
// as the colour-management buffers and the ICC profile container need it.
// Access outside the buffer throws std::out_of_range.
class MemoryBlock
{
public:
    MemoryBlock() = default;
    explicit MemoryBlock(std::size_t size) : m_bytes(size, 0) {}

    std::size_t size() const { return m_bytes.size(); }
    // Growth is zero-filled, as in the sized constructor, so new bytes never hold leftover values.
    void resize(std::size_t size) { m_bytes.resize(size, 0); }

    bool littleEndian() const { return m_littleEndian; }
    void setLittleEndian(bool little) { m_littleEndian = little; }

    // byte and setByte rely on vector::at for bounds, so they throw std::out_of_range just as
    // check does for the wider accessors.
    std::uint8_t byte(std::size_t offset) const { return m_bytes.at(offset); }
    void setByte(std::size_t offset, std::uint8_t value) { m_bytes.at(offset) = value; }

    std::uint16_t uint16(std::size_t offset) const
    {
        check(offset, 2);
        const std::uint16_t a = m_bytes[offset], b = m_bytes[offset + 1];
        // Bytes 0x12 0x34 read as 0x1234 big-endian and 0x3412 little-endian.
        return m_littleEndian ? static_cast<std::uint16_t>(a | (b << 8)) : static_cast<std::uint16_t>((a << 8) | b);
    }
    void setUint16(std::size_t offset, std::uint16_t value)
    {
        check(offset, 2);
        const auto hi = static_cast<std::uint8_t>(value >> 8), lo = static_cast<std::uint8_t>(value & 0xFF);
        m_bytes[offset] = m_littleEndian ? lo : hi;
        m_bytes[offset + 1] = m_littleEndian ? hi : lo;
    }
    std::uint32_t uint32(std::size_t offset) const
    {
        check(offset, 4);
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // The value is built most significant byte first: big-endian walks offset up to
            // offset+3, little-endian walks it backwards, so bytes 01 02 03 04 give 0x01020304 or
            // 0x04030201.
            const std::size_t at = m_littleEndian ? offset + 3 - k : offset + k;
            v = (v << 8) | m_bytes[at];
        }
        return v;
    }
    void setUint32(std::size_t offset, std::uint32_t value)
    {
        check(offset, 4);
        for (int k = 0; k < 4; ++k) {
            // Byte k of the value, with k = 0 the least significant, goes to offset+k when
            // little-endian and to offset+3-k when big-endian.
            const std::size_t at = m_littleEndian ? offset + k : offset + 3 - k;
            m_bytes[at] = static_cast<std::uint8_t>(value >> (8 * k));
        }
    }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    void check(std::size_t offset, std::size_t width) const
    {
        // Two tests, so offset + width is never computed and cannot wrap; the first test keeps the
        // subtraction from wrapping. With size 4, offset 3 and width 2 this throws, since 1 < 2.
        if (offset > m_bytes.size() || m_bytes.size() - offset < width)
            throw std::out_of_range("MemoryBlock: access outside the block");
    }

    std::vector<std::uint8_t> m_bytes;
    // Big-endian by default; the flag affects only the 16- and 32-bit accessors, not byte or
    // setByte.
    bool m_littleEndian = false;
};
