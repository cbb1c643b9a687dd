// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/QVcolorSuper.h"

#include "color/DeviceColors.h"

QString QVcolorSuper::asMonitorRGBstring() const
{
    const RGBColor c = monitorRGB();
    // Each component is inserted as an integer, for example "Red: 12, Green: 200, Blue: 0".
    return QStringLiteral("Red: %1, Green: %2, Blue: %3").arg(c.red).arg(c.green).arg(c.blue);
}

double QVcolorSuper::devC(int channel) const
{
    // Channels outside 1 to 10 read as 0, and setDevC ignores them.
    if (channel < 1 || channel > 10)
        return 0.0;
    return static_cast<double>(dev_c[static_cast<std::size_t>(channel - 1)]);
}

void QVcolorSuper::setDevC(int channel, double value)
{
    if (channel < 1 || channel > 10)
        return;
    // Values are stored as float, so 0.1 reads back as about 0.100000001.
    dev_c[static_cast<std::size_t>(channel - 1)] = static_cast<float>(value);
}

void QVcolorSuper::defineAsRawCMYK(double c, double m, double y, double k)
{
    setDevC(1, c);
    setDevC(2, m);
    setDevC(3, y);
    setDevC(4, k);
    definedAs = QStringLiteral("CMYK");
}

void QVcolorSuper::SetDeviceColor(const QString& space, std::span<const double> values)
{
    definedAs = space;
    int channel = 1;
    // Values beyond the tenth are dropped. Channels past the last value given keep their earlier
    // contents.
    for (double v : values) {
        if (channel > 10)
            break;
        setDevC(channel++, v);
    }
}

std::unique_ptr<nColor4> QVcolorSuper::asNativeCol4() const
{
    return nullptr;
}
