// SPDX-License-Identifier: GPL-3.0-or-later
// A patch in the binary encodings of colour management: 16-bit PCS and device
// values, normalised lookup-table entries and s15Fixed16 XYZ.
#include "color/QVcolor.h"

#include "color/ColorDefRecord.h"
#include "color/nColor.h"
#include "foundation/MemoryBlock.h"
#include "foundation/Numerics.h"

#include <QDataStream>

#include <algorithm>
#include <cmath>

namespace {

// Letter case is ignored, but the trailing space of the four-character space names must be
// present: "rgb " matches "RGB ", while "RGB" does not.
bool is(QStringView name, QStringView other)
{
    return name.compare(other, Qt::CaseInsensitive) == 0;
}

// Offsets from the caller may come from a file: refuse what does not fit.
bool fits(const MemoryBlock& block, long long offset, long long span)
{
    // Both values are checked for sign before their sum is cast to unsigned, so a negative offset
    // cannot wrap into a huge value that passes the size test. For example, offset 10 with span 6
    // needs a block of at least 16 bytes.
    return offset >= 0 && span >= 0 && static_cast<unsigned long long>(offset + span) <= block.size();
}

double s15Fixed16(std::uint32_t raw)
{
    // The 32 bits are reinterpreted as signed and then divided by 2^16. So 0x00010000 gives 1.0,
    // 0xFFFF0000 gives -1.0 and 0x00008000 gives 0.5.
    return static_cast<double>(static_cast<std::int32_t>(raw)) / 65536.0;
}

// L* and a*, b* limited to the range of the legacy 16-bit PCS encoding.
double pcsL(double L)
{
    // NaN is mapped to 0 explicitly because std::clamp returns NaN unchanged. For example, 120
    // becomes 100 and -5 becomes 0.
    return std::isnan(L) ? 0.0 : std::clamp(L, 0.0, 100.0);
}

double pcsAB(double v)
{
    // NaN becomes 0 for the same reason as in pcsL. For example, 130 becomes 127 and -200 becomes
    // -128.
    return std::isnan(v) ? 0.0 : std::clamp(v, -128.0, 127.0);
}

} // namespace

// Side 0 writes the source with its space and channel count, side 1 the destination, and any other
// side the Lab reference. Each channel takes two bytes from offset onwards. If the colour is
// missing or the block is too small, nothing is written and the result is false.
bool QVcolor::pack4CM(int side, MemoryBlock& block, int offset)
{
    std::shared_ptr<nColor> value;
    QString space;
    int n = 1;
    if (side == 0) {
        value = source;
        space = myCDR->sourceSpace;
        n = myCDR->sourceChannelNum();
    } else if (side == 1) {
        value = getDest();
        space = myCDR->destSpace;
        n = myCDR->destChannelNum();
    } else {
        value = getLabRef();
        space = QStringLiteral("Lab ");
    }
    if (!value)
        return false;
    // Byte k past offset. Each branch calls fits for its whole span before any position is used,
    // so every position lies inside the block.
    const auto at = [offset](int k) { return static_cast<std::size_t>(offset + k); };
    if (is(space, u"RGB ")) {
        if (!fits(block, offset, 6))
            return false;
        // Channels 1 to 3 go to bytes 0, 2 and 4 on the 255 scale.
        for (int i = 0; i < 3; ++i)
            Numerics::setCmBase255(block, at(2 * i), value->c(i + 1));
    } else if (is(space, u"Lab ")) {
        if (!fits(block, offset, 6))
            return false;
        // L is read first, through its accessor, which brings a* and b* up to date before they are
        // read.
        const double l = value->L();
        Numerics::setCmBaseL(block, at(0), pcsL(l));
        Numerics::setCmBaseAB(block, at(2), pcsAB(value->a()));
        Numerics::setCmBaseAB(block, at(4), pcsAB(value->b()));
    } else if (is(space, u"XYZ ")) {
        if (!fits(block, offset, 6))
            return false;
        // XYZ is held on a 0 to 1 scale and written times 100; for example, Y 0.5 is written as
        // 50. unpack4CM divides by 100 again.
        Numerics::setCmBase100(block, at(0), value->X() * 100.0);
        Numerics::setCmBase100(block, at(2), value->Y() * 100.0);
        Numerics::setCmBase100(block, at(4), value->Z() * 100.0);
    } else if (is(space, u"GRAY")) {
        if (!fits(block, offset, 2))
            return false;
        Numerics::setCmBase255(block, at(0), value->c(1));
    } else {
        // Any other space writes its definition's channel count on the 100 scale. A negative count
        // counts as zero, so nothing is written and the result is still true.
        if (!fits(block, offset, 2LL * std::max(n, 0)))
            return false;
        for (int i = 1; i <= n; ++i)
            Numerics::setCmBase100(block, at(2 * (i - 1)), value->c(i));
    }
    return true;
}

// Reverses pack4CM for sides 0 to 2 using the same byte layout per space. Side 3 only sets the
// monitor colour. Any other side finds no target and returns false.
bool QVcolor::unpack4CM(int side, const MemoryBlock& block, int offset)
{
    const auto at = [offset](int k) { return static_cast<std::size_t>(offset + k); };
    if (side == 3) {
        if (!fits(block, offset, 6))
            return false;
        // Each level is clamped to 0..255 before being narrowed to a byte, so 300 saturates to 255
        // instead of wrapping.
        const auto level = [&](int k) {
            return static_cast<std::uint8_t>(std::clamp(Numerics::cmBase255(block, at(k)), 0.0, 255.0));
        };
        setMonitorRGB(RGBColor{level(0), level(2), level(4)});
        return true;
    }
    std::shared_ptr<nColor> target;
    QString space;
    int n = 1;
    if (side == 0) {
        target = source;
        space = myCDR->sourceSpace;
        n = myCDR->sourceChannelNum();
    } else if (side == 1) {
        target = getDest();
        space = myCDR->destSpace;
        n = myCDR->destChannelNum();
    } else if (side == 2) {
        // Unlike pack4CM, side 2 creates the Lab reference when it is missing, so unpacking into
        // side 2 always has a target.
        if (!LabRef)
            LabRef = std::make_shared<nColor3>();
        target = LabRef;
        space = QStringLiteral("Lab ");
    }
    if (!target)
        return false;
    if (is(space, u"RGB ")) {
        if (!fits(block, offset, 6))
            return false;
        for (int i = 0; i < 3; ++i)
            target->setC(i + 1, Numerics::cmBase255(block, at(2 * i)));
    } else if (is(space, u"Lab ")) {
        if (!fits(block, offset, 6))
            return false;
        target->setL(Numerics::cmBaseL(block, at(0)));
        target->setA(Numerics::cmBaseAB(block, at(2)));
        target->setB(Numerics::cmBaseAB(block, at(4)));
    } else if (is(space, u"XYZ ")) {
        if (!fits(block, offset, 6))
            return false;
        // Dividing by 100 restores the 0 to 1 scale that pack4CM multiplied away.
        target->setX(Numerics::cmBase100(block, at(0)) / 100.0);
        target->setY(Numerics::cmBase100(block, at(2)) / 100.0);
        target->setZ(Numerics::cmBase100(block, at(4)) / 100.0);
    } else if (is(space, u"GRAY")) {
        if (!fits(block, offset, 2))
            return false;
        target->setC(1, Numerics::cmBase255(block, at(0)));
    } else {
        if (!fits(block, offset, 2LL * std::max(n, 0)))
            return false;
        for (int i = 1; i <= n; ++i)
            target->setC(i, Numerics::cmBase100(block, at(2 * (i - 1))));
    }
    return true;
}

// Uses the display space of a side rather than its stored space name. Each channel is normalised
// to 0..1 and then written with u16shortEncode at offset + k × stride. A side outside 0 to 2
// returns false without setting an error.
bool QVcolor::encodeIntoLUT(int side, MemoryBlock& block, int offset, int stride, QString* error)
{
    std::shared_ptr<nColor> value;
    QString space;
    switch (side) {
    case 0:
        value = source;
        space = myCDR->sourceDisplaySpace();
        break;
    case 1:
        value = getDest();
        space = myCDR->destDisplaySpace();
        break;
    case 2:
        value = getLabRef();
        space = QStringLiteral("Lab ");
        break;
    default:
        return false;
    }
    if (!value)
        return false;
    std::vector<double> normalised;
    if (is(space, u"Lab ")) {
        // Through the accessors: the stored channels may be stale (c1 == -1).
        const double l = value->L();
        // Each Lab channel is mapped onto 0..65280 of the 65535 range. L 100 gives 65280/65535,
        // and a* 0 gives 128/255 × 65280/65535 = 32768/65535.
        normalised = {pcsL(l) / 100.0 * 65280.0 / 65535.0,
                      (pcsAB(value->a()) + 128.0) / 255.0 * 65280.0 / 65535.0,
                      (pcsAB(value->b()) + 128.0) / 255.0 * 65280.0 / 65535.0};
    } else if (is(space, u"XYZ ")) {
        // XYZ is refused before anything is written.
        if (error)
            *error = QStringLiteral("QVcolor not coded to encode XYZ into LUT");
        return false;
    } else if (is(space, u"RGB ")) {
        // RGB is normalised from the 255 scale and CMYK from the 100 scale.
        normalised = {value->c(1) / 255.0, value->c(2) / 255.0, value->c(3) / 255.0};
    } else if (is(space, u"CMYK")) {
        normalised = {value->c(1) / 100.0, value->c(2) / 100.0, value->c(3) / 100.0, value->c(4) / 100.0};
    } else {
        if (error)
            *error = QStringLiteral("QVcolor not coded to encode space ") + definedAs + QStringLiteral(" into LUT");
        return false;
    }
    // The last entry's offset is computed in long long so that a large stride cannot overflow int.
    // Entries lie on a line, so checking the first and last covers them all. For example, offset 0
    // with stride 2 and three channels gives last 4, which needs a 6-byte block.
    const long long last =
        static_cast<long long>(offset) + static_cast<long long>(stride) * (normalised.size() - 1);
    if (!fits(block, offset, 2) || !fits(block, last, 2))
        return false;
    for (std::size_t k = 0; k < normalised.size(); ++k)
        Numerics::u16shortEncode(block, static_cast<std::size_t>(offset + stride * static_cast<int>(k)),
                                 normalised[k]);
    return true;
}

// Writes the stored device channels devC(1..count) as they are, taking them to be normalised
// already. Lab, XYZ and RGB give three entries and CMYK gives four; unlike encodeIntoLUT, XYZ is
// accepted.
bool QVcolor::encodeIntoLUTnorm(MemoryBlock& block, int offset, int stride, QStringView space,
                                QString* error) const
{
    int count = 0;
    if (is(space, u"Lab ") || is(space, u"XYZ ") || is(space, u"RGB "))
        count = 3;
    else if (is(space, u"CMYK"))
        count = 4;
    if (count == 0) {
        if (error)
            *error = QStringLiteral("QVcolor not coded to encode space ") + definedAs + QStringLiteral(" into LUT");
        return false;
    }
    const long long last = static_cast<long long>(offset) + static_cast<long long>(stride) * (count - 1);
    if (!fits(block, offset, 2) || !fits(block, last, 2))
        return false;
    for (int k = 0; k < count; ++k)
        Numerics::u16shortEncode(block, static_cast<std::size_t>(offset + stride * k), devC(k + 1));
    return true;
}

// Three signed 32-bit values are read in the stream's byte order and divided by 65536. A stream
// failure returns false before the destination is touched. The 12 bytes are consumed even when
// there is no destination.
bool QVcolor::readXYZ(QDataStream& stream)
{
    qint32 raw[3] = {};
    stream >> raw[0] >> raw[1] >> raw[2];
    if (stream.status() != QDataStream::Ok)
        return false;
    const std::shared_ptr<nColor> d = getDest();
    if (!d)
        return false;
    d->loadXYZ(raw[0] / 65536.0, raw[1] / 65536.0, raw[2] / 65536.0);
    return true;
}

// Decodes the first 12 bytes as three s15Fixed16 values and stores them with setX/setY/setZ,
// rather than with loadXYZ as readXYZ does.
bool QVcolor::stream2XYZ(const MemoryBlock& block)
{
    if (!fits(block, 0, 12))
        return false;
    const std::shared_ptr<nColor> d = getDest();
    if (!d)
        return false;
    d->setX(s15Fixed16(block.uint32(0)));
    d->setY(s15Fixed16(block.uint32(4)));
    d->setZ(s15Fixed16(block.uint32(8)));
    return true;
}
