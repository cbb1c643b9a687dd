// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

class MemoryBlock;
class QVcolor;
class nColor4;

// What every colour patch has apart from its colour values: name, sample
// identifier, up to ten device channels in single precision with the name of
// the space they were given in, and the colour it is shown in on screen.
class QVcolorSuper
{
public:
    QString definedAs; // colour space of the device channels
    QString name;
    QString sampleID;

    QVcolorSuper() = default;
    virtual ~QVcolorSuper() = default;

    // "Red: 255, Green: 255, Blue: 255".
    virtual QString asMonitorRGBstring() const;
    // No native form: always nullptr.
    virtual std::unique_ptr<nColor4> asNativeCol4() const;

    // Device channels 1 to 10, stored in single precision.
    double c1() const { return devC(1); }
    double c2() const { return devC(2); }
    double c3() const { return devC(3); }
    double c4() const { return devC(4); }
    double c5() const { return devC(5); }
    double c6() const { return devC(6); }
    double c7() const { return devC(7); }
    double c8() const { return devC(8); }
    double c9() const { return devC(9); }
    double c10() const { return devC(10); }
    virtual double devC(int channel) const;
    virtual void setDevC(int channel, double value);

    virtual void defineAsLUTentry(const QString&, MemoryBlock&, std::int32_t, std::int32_t) {}
    virtual void defineAsLUTgridpoint(const QString&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
    {
    }
    // Channels 1 to 4, then definedAs "CMYK"; channels 5 to 10 are kept.
    virtual void defineAsRawCMYK(double c, double m, double y, double k);

    virtual RGBColor monitorRGB() const { return m_monRGB; }
    virtual void setMonitorRGB(const RGBColor& color) { m_monRGB = color; }

    // definedAs = space, then the values to channels 1, 2, ... (ten at most);
    // channels without a value keep theirs.
    virtual void SetDeviceColor(const QString& space, std::span<const double> values);
    void SetDeviceColor(const QString& space, std::initializer_list<double> values)
    {
        SetDeviceColor(space, std::span<const double>(values.begin(), values.size()));
    }

    virtual void setOpenGLcolor() {}
    virtual void tweakLCH(QVcolor*, nColor4*) {}
    virtual void xxdefineMonitorRGB() {}

protected:
    QVcolorSuper(const QVcolorSuper&) = default;
    QVcolorSuper& operator=(const QVcolorSuper&) = default;

    std::array<float, 10> dev_c{};

private:
    RGBColor m_monRGB{255, 255, 255};
};
