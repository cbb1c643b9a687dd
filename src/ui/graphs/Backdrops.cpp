// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/Backdrops.h"

#include <QPainter>

#include <lcms2.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace backdrops {

namespace {
// Each dimension is clamped to at least 1, so a zero or negative request still yields a valid
// image. The white fill is what remains wherever later painting draws nothing.
QImage blank(int width, int height)
{
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}
} // namespace

QImage density(int width, int height)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    // The gradient runs from the bottom-left corner to the top-right corner, so the darkest stop
    // (0xE9, 0xEC, 0xF1) lands at the upper right.
    QLinearGradient fade(0, image.height(), image.width(), 0);
    fade.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fade.setColorAt(0.6, QColor(0xF7, 0xF8, 0xFA));
    fade.setColorAt(1, QColor(0xE9, 0xEC, 0xF1));
    p.fillRect(image.rect(), fade);
    return image;
}

QImage grayBalance(int width, int height)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    // The stops are vertical only, so every row has one colour and the neutral band sits at half
    // the height.
    QLinearGradient band(0, 0, 0, image.height());
    band.setColorAt(0, QColor(0xFB, 0xF3, 0xF0));   // warm above
    band.setColorAt(0.35, QColor(0xFF, 0xFF, 0xFF));
    band.setColorAt(0.5, QColor(0xF1, 0xF3, 0xF1)); // neutral in the middle
    band.setColorAt(0.65, QColor(0xFF, 0xFF, 0xFF));
    band.setColorAt(1, QColor(0xF0, 0xF4, 0xFB));   // cool below
    p.fillRect(image.rect(), band);
    return image;
}

QImage toneValueIncrease(int width, int height)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    // The gradient is horizontal and symmetric: white at both edges and the tint only at the
    // centre column.
    QLinearGradient rise(0, 0, image.width(), 0);
    rise.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    rise.setColorAt(0.5, QColor(0xF2, 0xF5, 0xF8));
    rise.setColorAt(1, QColor(0xFF, 0xFF, 0xFF));
    p.fillRect(image.rect(), rise);
    return image;
}

namespace {

QImage paintAbPlane(int n, double lightness, double range, double wash, double chroma)
{
    QImage image = blank(n, n);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr); // D50
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = nullptr;
    // The transform is built only when both profiles exist. Otherwise the image stays the plain
    // white of blank, and each profile is still closed on its own below.
    if (lab && srgb)
        transform = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOCACHE);
    if (transform) {
        std::vector<cmsCIELab> row(static_cast<std::size_t>(n));
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * 3);
        for (int y = 0; y < n; ++y) {
            // Pixel centres: b* from +range at the top to -range at the bottom.
            const double b = chroma * (range - (y + 0.5) * 2 * range / n);
            for (int x = 0; x < n; ++x)
                row[static_cast<std::size_t>(x)] = {lightness, chroma * (-range + (x + 0.5) * 2 * range / n), b};
            cmsDoTransform(transform, row.data(), rgb.data(), cmsUInt32Number(n));
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < n; ++x) {
                auto washed = [&](int i) {
                    // Each channel is blended towards 255, and the + 0.5 rounds the result.
                    // Channel 100 with wash 0.35 gives 65 + 89.25 + 0.5 = 154.75, which truncates
                    // to 154.
                    return int(rgb[static_cast<std::size_t>(x) * 3 + std::size_t(i)] * (1 - wash) + 255 * wash + 0.5);
                };
                line[x] = qRgb(washed(0), washed(1), washed(2));
            }
        }
        cmsDeleteTransform(transform);
    }
    if (lab)
        cmsCloseProfile(lab);
    if (srgb)
        cmsCloseProfile(srgb);
    return image;
}

} // namespace

QImage abPlane(int size, double lightness, double range, double wash, double chroma)
{
    // Every a*b* graph of a pane or report asks for the same few planes, and
    // each costs a colour conversion per pixel: they are painted once.
    using Key = std::tuple<int, double, double, double, double>;
    static std::mutex mutex;
    static std::map<Key, QImage> painted;
    // The size is clamped to at least 2 before it forms the key, so sizes 0, 1 and 2 share one
    // entry.
    const int n = std::max(2, size);
    // The key compares exact double values, so arguments that differ in any bit are painted and
    // stored separately.
    const Key key{n, lightness, range, wash, chroma};
    // The lock is held while a plane is painted. A second caller asking for the same key waits,
    // then finds the finished image instead of painting it again.
    const std::lock_guard lock(mutex);
    if (const auto found = painted.find(key); found != painted.end())
        return found->second;
    // Once 16 planes are stored, the whole cache is emptied rather than dropping a single entry.
    if (painted.size() >= 16)
        painted.clear();
    // The cached QImage is returned by value; QImage is implicitly shared, so the caller gets a
    // cheap copy of the stored pixels.
    return painted.emplace(key, paintAbPlane(n, lightness, range, wash, chroma)).first->second;
}

} // namespace backdrops
