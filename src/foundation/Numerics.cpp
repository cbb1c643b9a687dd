// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Numerics.h"

#include "foundation/Log.h"
#include "foundation/MemoryBlock.h"

#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero into the 16-bit field; values beyond it are clamped
// rather than wrapped.
std::uint16_t toField(double scaled)
{
    // The negated test also sends NaN to 0, along with zero and negatives.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    // Below the clamp the value fits int32, so the conversion is defined; 32767.5 becomes 32767.
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(scaled));
}

} // namespace

// A NaN value fails both comparisons and comes back unchanged; low is tested first, so if low
// exceeds high, a value below low gives low.
double Numerics::constrain(double value, double low, double high)
{
    if (value < low)
        return low;
    if (high < value)
        return high;
    return value;
}

double Numerics::degreeAsRadian(double degrees)
{
    return (degrees * kPi) / 180.0;
}

double Numerics::log10(double x)
{
    return std::log(x) / std::log(10.0);
}

double Numerics::round2(double x, int n)
{
    const double scale = std::pow(10.0, static_cast<double>(n));
    // Example: round2(1.25, 1) is round(12.5) / 10 = 1.3; a negative n rounds to tens, so
    // round2(1234, -2) = 1200.
    return std::round(x * scale) / scale;
}

double Numerics::interpolateLPW(double x1, double x2, double x, double y1, double y2)
{
    return y1 + (y2 - y1) * ((x - x1) / (x2 - x1));
}

double Numerics::densityAsY(double density)
{
    return 1.0 / std::pow(10.0, density);
}

double Numerics::YasDensity(double Y)
{
    // Y of 0 gives 1/0 = inf, whose log is inf, so the cap returns 10.
    const double d = Numerics::log10(1.0 / Y);
    return d < 10.0 ? d : 10.0;
}

double Numerics::LstarAsY(double Lstar)
{
    // Example: L* 100 gives f = 1 and Y = 1.
    if (Lstar > 8.0) {
        const double f = (Lstar + 16.0) / 116.0;
        return f * f * f;
    }
    return Lstar / kKappa;
}

double Numerics::YasLstar(double Y)
{
    const double f = Y > kEpsilon ? std::pow(Y, 0.3333333333333333) : (kKappa * Y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double Numerics::cmBase100(const MemoryBlock& block, std::size_t offset)
{
    // setCmBase100 truncates, so a round trip can drop just under one code step: 50 stores 32767
    // and reads back about 49.9992.
    return block.uint16(offset) / 65535.0 * 100.0;
}

void Numerics::setCmBase100(MemoryBlock& block, std::size_t offset, double value)
{
    block.setUint16(offset, toField(value / 100.0 * 65535.0));
}

double Numerics::cmBase255(const MemoryBlock& block, std::size_t offset)
{
    return block.uint16(offset) / 65535.0 * 255.0;
}

void Numerics::setCmBase255(MemoryBlock& block, std::size_t offset, double value)
{
    block.setUint16(offset, toField(value / 255.0 * 65535.0));
}

double Numerics::cmBaseL(const MemoryBlock& block, std::size_t offset)
{
    // 100 sits at code 65280, not 65535, so codes above it read slightly over 100.
    return block.uint16(offset) / 65280.0 * 100.0;
}

void Numerics::setCmBaseL(MemoryBlock& block, std::size_t offset, double value)
{
    block.setUint16(offset, toField(value / 100.0 * 65280.0));
}

double Numerics::cmBaseAB(const MemoryBlock& block, std::size_t offset)
{
    // Code 32640 reads 127.5 - 128 = -0.5; writing 0 stores 32768.
    return block.uint16(offset) / 65280.0 * 255.0 - 128.0;
}

void Numerics::setCmBaseAB(MemoryBlock& block, std::size_t offset, double value)
{
    block.setUint16(offset, toField((value + 128.0) / 255.0 * 65280.0));
}

bool Numerics::u16shortEncode(MemoryBlock& block, std::size_t offset, double value)
{
    bool inRange = true;
    // The negated test also catches NaN, which is stored as 0 like negative values.
    if (!(value >= 0.0 && value <= 1.0)) {
        App::debugLog(QStringLiteral("u16shortEncode expecting normalized value, got %1").arg(value));
        value = value > 1.0 ? 1.0 : 0.0;
        inRange = false;
    }
    // Truncates: 0.5 gives 32767. Bytes go high first at offset whatever littleEndian says, since
    // setByte ignores the flag.
    const auto code = static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65535.0));
    block.setByte(offset + 1, static_cast<std::uint8_t>(code & 0xFF)); // checks the far end first
    block.setByte(offset, static_cast<std::uint8_t>((code >> 8) & 0xFF));
    return inRange;
}
