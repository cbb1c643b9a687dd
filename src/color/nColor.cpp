// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/nColor.h"

#include "color/ColorDefRecord.h"
#include "color/Illuminant.h"
#include "foundation/MemoryBlock.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
// The value -1 in c1 marks the Lab values as out of date against XYZ. Only setX, setY and setZ set
// it.
constexpr double kStale = -1.0;
}

// Lab is worked out again only when it is stale and XYZ exists. With no XYZ the values stay stale,
// and the getters then give 0.
void nColor::refreshLab()
{
    if (c1 == kStale && XYZ)
        defineLabFromXYZ();
}

double nColor::L()
{
    refreshLab();
    return c1 == kStale ? 0.0 : c1;
}

double nColor::a()
{
    refreshLab();
    return c1 == kStale ? 0.0 : c2;
}

double nColor::b()
{
    refreshLab();
    return c1 == kStale ? 0.0 : c3;
}

void nColor::setL(double value)
{
    // Clearing XYZ makes the next X(), Y() or Z() rebuild it from Lab against D50.
    c1 = value;
    XYZ.reset();
}

void nColor::setA(double value)
{
    c2 = value;
    XYZ.reset();
}

void nColor::setB(double value)
{
    c3 = value;
    XYZ.reset();
}

double nColor::X()
{
    // XYZ is built lazily from the current Lab on first read, always against the D50 white.
    if (!XYZ)
        defineXYZfromLab();
    return XYZ->X;
}

double nColor::Y()
{
    if (!XYZ)
        defineXYZfromLab();
    return XYZ->Y;
}

double nColor::Z()
{
    if (!XYZ)
        defineXYZfromLab();
    return XYZ->Z;
}

void nColor::setX(double value)
{
    // Creating XYZ here and marking Lab stale makes the next L() work Lab out from these values
    // against D50.
    if (!XYZ)
        XYZ.emplace();
    XYZ->X = value;
    c1 = kStale;
}

void nColor::setY(double value)
{
    if (!XYZ)
        XYZ.emplace();
    XYZ->Y = value;
    c1 = kStale;
}

void nColor::setZ(double value)
{
    if (!XYZ)
        XYZ.emplace();
    XYZ->Z = value;
    c1 = kStale;
}

void nColor::loadLab(double L, double a, double b)
{
    setL(L);
    setA(a);
    setB(b);
}

void nColor::loadXYZ(double X, double Y, double Z)
{
    setX(X);
    setY(Y);
    setZ(Z);
    // A component above 1.5 is taken as being on a 0 to 100 scale: (96.42, 100, 82.49) becomes
    // (0.9642, 1, 0.8249).
    if (X > 1.5 || Y > 1.5 || Z > 1.5)
        normalizeXYZ();
}

void nColor::loadXYZLab(double X, double Y, double Z, double L, double a, double b)
{
    // Lab is stored exactly as given and is not marked stale. The normalizing threshold here is
    // 1.0, not 1.5 as in loadXYZ.
    c1 = L;
    c2 = a;
    c3 = b;
    XYZ = ColorMath::XYZ{X, Y, Z};
    if (X > 1.0 || Y > 1.0 || Z > 1.0)
        normalizeXYZ();
}

void nColor::cloneCopy(nColor& target) const
{
    target.c1 = c1;
    target.c2 = c2;
    target.c3 = c3;
    // When this color has no XYZ, the target keeps the XYZ it already had.
    if (XYZ)
        target.XYZ = XYZ;
}

void nColor::AddnColorValue(const nColor& other)
{
    // Adds channel by channel over this object's channel count, using c and setC.
    for (int i = 1; i <= channelCount(); ++i)
        setC(i, c(i) + other.c(i));
}

void nColor::divideNcolorValue(double divisor)
{
    for (int i = 1; i <= channelCount(); ++i)
        setC(i, c(i) / divisor);
}

void nColor::defineLabFromXYZ()
{
    defineLabFromXYZ(ColorMath::kD50White);
}

void nColor::defineLabFromXYZ(const cColorDefRecord& record)
{
    // Does nothing when there is no XYZ or the record has no white point.
    if (!XYZ || !record.wtpt)
        return;
    defineLabFromXYZ(record.wtpt->XYZ);
}

void nColor::defineLabFromXYZ(nColor3& whitePoint)
{
    if (!XYZ)
        return;
    // Reading X, Y and Z of the white point can build that point's own XYZ from its Lab.
    defineLabFromXYZ(ColorMath::XYZ{whitePoint.X(), whitePoint.Y(), whitePoint.Z()});
}

void nColor::defineLabFromXYZ(const ColorMath::XYZ& white)
{
    if (!XYZ)
        return;
    const ColorMath::Lab lab = ColorMath::labFromXYZ(*XYZ, white);
    c1 = lab.L;
    c2 = lab.a;
    c3 = lab.b;
}

void nColor::defineXYZfromLab()
{
    XYZ = ColorMath::xyzFromLabD50(ColorMath::Lab{c1, c2, c3});
}

bool nColor::normalizeXYZ()
{
    if (!XYZ)
        return false;
    XYZ->X /= 100.0;
    XYZ->Y /= 100.0;
    XYZ->Z /= 100.0;
    return true;
}

// Chroma from the refreshed a* and b*: with a* = 3 and b* = 4 it is 5.
double nColor::asLCH_C()
{
    refreshLab();
    if (c1 == kStale)
        return 0.0;
    return std::sqrt(c2 * c2 + c3 * c3);
}

double nColor::asLCH_H()
{
    // Refreshed like the chroma: a hue of stale a*, b* would be meaningless.
    refreshLab();
    if (c1 == kStale)
        return 0.0;
    return ColorMath::hueAngle(c2, c3);
}

// Computes u' = 4X / (X + 15Y + 3Z), and xyz() builds XYZ first when it is missing. A zero
// denominator gives 0 instead of a division.
double nColor::asLuv_u()
{
    const ColorMath::XYZ v = xyz();
    const double d = v.X + 15.0 * v.Y + 3.0 * v.Z;
    return d == 0.0 ? 0.0 : 4.0 * v.X / d;
}

double nColor::asLuv_v()
{
    const ColorMath::XYZ v = xyz();
    const double d = v.X + 15.0 * v.Y + 3.0 * v.Z;
    return d == 0.0 ? 0.0 : 9.0 * v.Y / d;
}

// Computes x = X / (X + Y + Z); a black with a zero sum gives 0.
double nColor::asYxy_x()
{
    const ColorMath::XYZ v = xyz();
    const double s = v.X + v.Y + v.Z;
    return s == 0.0 ? 0.0 : v.X / s;
}

double nColor::asYxy_y()
{
    const ColorMath::XYZ v = xyz();
    const double s = v.X + v.Y + v.Z;
    return s == 0.0 ? 0.0 : v.Y / s;
}

ColorMath::Lab nColor::lab()
{
    const double l = L();
    return ColorMath::Lab{l, a(), b()};
}

ColorMath::XYZ nColor::xyz()
{
    if (!XYZ)
        defineXYZfromLab();
    return *XYZ;
}

// --- nColor3 -----------------------------------------------------------------

nColor3::nColor3(double v1, double v2, double v3)
{
    c1 = v1;
    c2 = v2;
    c3 = v3;
}

// Only "D50", in any letter case, loads a white point; any other name leaves the components as
// they were constructed.
nColor3::nColor3(QStringView whitePointName)
{
    if (whitePointName.compare(u"D50", Qt::CaseInsensitive) == 0) {
        c1 = ColorMath::kD50White.X;
        c2 = ColorMath::kD50White.Y;
        c3 = ColorMath::kD50White.Z;
    }
}

std::unique_ptr<nColor> nColor3::clone() const
{
    return clone3();
}

std::unique_ptr<nColor3> nColor3::clone3() const
{
    auto copy = std::make_unique<nColor3>();
    cloneCopy(*copy);
    return copy;
}

void nColor3::AddnColorValue(const nColor& other)
{
    nColor::AddnColorValue(other);
    // XYZ is summed too, but only when the other color has it; when this color has none, a new XYZ
    // is created first.
    if (other.XYZ) {
        if (!XYZ)
            XYZ.emplace();
        XYZ->X += other.XYZ->X;
        XYZ->Y += other.XYZ->Y;
        XYZ->Z += other.XYZ->Z;
    }
}

void nColor3::divideNcolorValue(double divisor)
{
    nColor::divideNcolorValue(divisor);
    if (XYZ) {
        XYZ->X /= divisor;
        XYZ->Y /= divisor;
        XYZ->Z /= divisor;
    }
}

double nColor3::deltaE(const nColor3& other) const
{
    // The method is const, so it works on the stored c1 to c3 and triggers no refresh from XYZ.
    return ColorMath::deltaE76(ColorMath::Lab{c1, c2, c3}, ColorMath::Lab{other.c1, other.c2, other.c3});
}

void nColor3::loadSingleMemblock(const MemoryBlock& block)
{
    const auto single = [&](std::size_t offset) {
        // Reads the 32-bit words at byte offsets 0, 4 and 8 as floats. XYZ is not touched, so an
        // existing one can disagree with the new components.
        return static_cast<double>(std::bit_cast<float>(block.uint32(offset)));
    };
    const double v1 = single(0), v2 = single(4), v3 = single(8);
    c1 = v1;
    c2 = v2;
    c3 = v3;
}
