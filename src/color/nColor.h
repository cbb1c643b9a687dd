// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/ColorMath.h"

#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

class cColorDefRecord;
class MemoryBlock;
class nColor3;

// One colour's numbers: up to three device channels, or a CIE colour held
// both as L*a*b* (in c1, c2, c3) and as XYZ (the optional XYZ form, white
// Y = 1). Whichever representation was assigned last is authoritative; the
// other is derived with the D50 white on its first read and then kept.
// c1 == -1 marks L*a*b* as stale; an absent XYZ form marks XYZ as stale.
//
// Channels are read and written by number from 1 through c() and setC(); a
// number the class does not have reads 0 and its writes are ignored. The
// subclasses nColor3 (three channels), nColor4, nColor6 and nColor10 are the
// only ones ever made. Conversions do not allocate.
class nColor
{
public:
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    std::optional<ColorMath::XYZ> XYZ;

    virtual ~nColor() = default;

    // Number of channels that c() reads.
    virtual int channelCount() const = 0;
    virtual double c(int channel) const = 0;
    virtual void setC(int channel, double value) = 0;
    virtual std::unique_ptr<nColor> clone() const = 0;
    // Sums for averaging: adds the other value's stored channels 1 to
    // channelCount() (no recomputation); divideNcolorValue turns such a sum
    // into a mean. Only nColor3 sums and divides its XYZ form as well.
    virtual void AddnColorValue(const nColor& other);
    virtual void divideNcolorValue(double divisor);
    // The 32-bit packing of nColor4; 0 for the other classes.
    virtual std::uint32_t UPCxx() const { return 0; }

    // L*, a*, b*: computed from XYZ (D50) first when c1 is -1; 0 when there is
    // no XYZ form either.
    double L();
    double a();
    double b();
    // Store the channel and drop the XYZ form.
    void setL(double value);
    void setA(double value);
    void setB(double value);

    // X, Y, Z: the XYZ form is computed from L*a*b* (D50) first when absent.
    double X();
    double Y();
    double Z();
    // Create the XYZ form when absent (all 0), store the component as given
    // and mark L*a*b* stale.
    void setX(double value);
    void setY(double value);
    void setZ(double value);

    void loadLab(double L, double a, double b);
    // Sets X, Y and Z; divides all three by 100 when any exceeds 1.5.
    void loadXYZ(double X, double Y, double Z);
    // Both forms at once, both valid; XYZ divided by 100 when any exceeds 1.
    void loadXYZLab(double X, double Y, double Z, double L, double a, double b);
    // Copies c1..c3 and, when this value has one, the XYZ form.
    void cloneCopy(nColor& target) const;

    // L*a*b* from the XYZ form: with the D50 white, the white point of a
    // colour definition, a white point value (read through its X, Y and Z) or
    // a white given as numbers. Nothing happens without an XYZ form.
    void defineLabFromXYZ();
    void defineLabFromXYZ(const cColorDefRecord& record);
    void defineLabFromXYZ(nColor3& whitePoint);
    void defineLabFromXYZ(const ColorMath::XYZ& white);
    // XYZ from c1..c3 with the D50 white.
    void defineXYZfromLab();
    // Divides the XYZ form by 100; false (and nothing changed) without one.
    bool normalizeXYZ();

    // Chroma and hue of this value's own L*a*b*, brought up to date first.
    double asLCH_C();
    double asLCH_H();
    // CIE 1976 u', v' and CIE 1931 x, y of the XYZ form (brought up to
    // date); 0 when the denominator is 0.
    double asLuv_u();
    double asLuv_v();
    double asYxy_x();
    double asYxy_y();

    // Plain L*a*b* and XYZ of the value, brought up to date.
    ColorMath::Lab lab();
    ColorMath::XYZ xyz();

protected:
    nColor() = default;
    nColor(const nColor&) = default;
    nColor& operator=(const nColor&) = default;

    // Channels 1 to 3 of every class: c1, c2, c3; 0 for any other channel.
    double firstThree(int channel) const
    {
        return channel == 1 ? c1 : channel == 2 ? c2 : channel == 3 ? c3 : 0.0;
    }
    // Writes channel 1, 2 or 3; any other channel is left to the caller.
    void setFirstThree(int channel, double value)
    {
        if (channel == 1)
            c1 = value;
        else if (channel == 2)
            c2 = value;
        else if (channel == 3)
            c3 = value;
    }

private:
    void refreshLab();
};

// Three channels, or a CIE colour.
class nColor3 : public nColor
{
public:
    nColor3() = default;
    nColor3(double v1, double v2, double v3);
    // "D50" (any letter case) stores the D50 white's X, Y, Z as the three
    // plain numbers; any other name leaves the value empty.
    explicit nColor3(QStringView whitePointName);

    int channelCount() const override { return 3; }
    double c(int channel) const override { return firstThree(channel); }
    void setC(int channel, double value) override { setFirstThree(channel, value); }
    std::unique_ptr<nColor> clone() const override;
    std::unique_ptr<nColor3> clone3() const;
    void AddnColorValue(const nColor& other) override;
    void divideNcolorValue(double divisor) override;

    // Euclidean distance of the stored c1..c3 (no refresh).
    double deltaE(const nColor3& other) const;
    // Three IEEE single-precision numbers at byte offsets 0, 4 and 8, in the
    // block's byte order, into c1..c3. Throws std::out_of_range for a short block.
    void loadSingleMemblock(const MemoryBlock& block);
};
