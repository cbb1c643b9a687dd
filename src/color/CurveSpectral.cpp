// SPDX-License-Identifier: GPL-3.0-or-later
// Spectral colorimetry and Status T density of a spectral curve.
#include "color/Curve.h"

#include "color/CMS.h"
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/PatchSpectrum.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/Numerics.h"

#include <algorithm>
#include <cmath>

namespace {

struct Weights
{
    const std::vector<double>* x;
    const std::vector<double>* y;
    const std::vector<double>* z;
};

struct Integral
{
    ColorMath::XYZ value;
    ColorMath::XYZ white; // the same weights applied to a perfect reflector
};

// Sums over the samples the weights cover (at most 41, 380 ... 780 nm).
// With `emissive` the normaliser is sum(S * ybar) so that Y = 1; otherwise
// sum(ybar) so that a perfect reflector has Y = 1. Nothing when the
// normaliser is not positive (no samples, or a dark source).
std::optional<Integral> integrate(std::span<const double> v, const Weights& w, bool emissive)
{
    const std::size_t n = std::min({v.size(), w.x->size(), w.y->size(), w.z->size()});
    double sx = 0.0, sy = 0.0, sz = 0.0, norm = 0.0, wx = 0.0, wz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += v[i] * (*w.x)[i];
        sy += v[i] * (*w.y)[i];
        sz += v[i] * (*w.z)[i];
        norm += emissive ? v[i] * (*w.y)[i] : (*w.y)[i];
        wx += (*w.x)[i];
        wz += (*w.z)[i];
    }
    if (!(norm > 0.0) || !std::isfinite(norm))
        return std::nullopt;
    const double k = 1.0 / norm;
    Integral result;
    result.value = ColorMath::XYZ{k * sx, k * sy, k * sz};
    // Only meaningful for the reflective case: the white of these weights.
    const double ky = 1.0 / (emissive ? 1.0 : norm);
    result.white = ColorMath::XYZ{ky * wx, ky * norm, ky * wz};
    return result;
}

void store(nColor& target, const ColorMath::XYZ& xyz)
{
    target.setX(xyz.X);
    target.setY(xyz.Y);
    target.setZ(xyz.Z);
}

} // namespace

bool cCurve::calcCIEreflective(const cColorDefRecord& record, QVcolor& patch)
{
    (void)record; // reflective XYZ are always those of the built-in D50 weights
    return SpectralMeasures::calcCIEreflective(curveArray1D, patch);
}

bool SpectralMeasures::calcCIEreflective(std::span<const double> values, QVcolor& patch)
{
    cCMS& cms = ColorGlobals::gCMS();
    const auto wx = cms.weighting10X(), wy = cms.weighting10Y(), wz = cms.weighting10Z();
    const std::optional<Integral> r =
        integrate(values, Weights{&wx->curveArray1D, &wy->curveArray1D, &wz->curveArray1D}, false);
    const std::shared_ptr<nColor> dest = patch.getDest();
    if (!r || !dest)
        return false;
    store(*dest, r->value);
    // L*a*b* relative to the white of the weights actually used, so that XYZ
    // and L*a*b* agree (a perfect reflector is exactly 100, 0, 0).
    dest->defineLabFromXYZ(r->white);
    return true;
}

bool cCurve::calcCIEilluminant(const cColorDefRecord& record, QVcolor& patch)
{
    return SpectralMeasures::calcCIEilluminant(curveArray1D, record, patch);
}

bool SpectralMeasures::calcCIEilluminant(std::span<const double> values, const cColorDefRecord& record,
                                         QVcolor& patch)
{
    if (!record.ObsX || !record.ObsY || !record.ObsZ)
        return false;
    const std::optional<Integral> r = integrate(
        values,
        Weights{&record.ObsX->curveArray1D, &record.ObsY->curveArray1D, &record.ObsZ->curveArray1D}, true);
    const std::shared_ptr<nColor> dest = patch.getDest();
    if (!r || !dest)
        return false;
    store(*dest, r->value);
    dest->defineLabFromXYZ(record);
    return true;
}

bool cCurve::calcCIEilluminant(int observer, nColor3& target)
{
    cCMS& cms = ColorGlobals::gCMS();
    std::shared_ptr<cCurve> x, y, z;
    if (observer == 2) {
        x = cms.stdObs2x();
        y = cms.stdObs2y();
        z = cms.stdObs2z();
    } else if (observer == 10) {
        x = cms.stdObs10x();
        y = cms.stdObs10y();
        z = cms.stdObs10z();
    } else {
        return false;
    }
    const std::optional<Integral> r =
        integrate(curveArray1D, Weights{&x->curveArray1D, &y->curveArray1D, &z->curveArray1D}, true);
    if (!r)
        return false;
    store(target, r->value);
    return true;
}

double cCurve::asDensity(int type, int channel) const
{
    return SpectralMeasures::asDensity(curveArray1D, type, channel);
}

double SpectralMeasures::asDensity(std::span<const double> values, int type, int channel)
{
    if (type != 1 || channel < 0 || channel > 3 || values.size() < 35)
        return std::nan("");
    cCMS& cms = ColorGlobals::gCMS();
    const std::shared_ptr<cCurve> filter = channel <= 1   ? cms.statusT_RedFilter()
                                           : channel == 2 ? cms.statusT_GreenFilter()
                                                          : cms.statusT_BlueFilter();
    const std::vector<double>& f = filter->curveArray1D;
    double a = 0.0, w = 0.0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double weight = std::pow(10.0, f[i]);
        const double r = i < 4 ? values[0] : values[i - 4];
        a += weight * r;
        w += weight;
    }
    return -Numerics::log10(a / w);
}
