// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class cColorDefRecord;
class cCurve;
class QVcolor;

// A patch's spectral reflectance (`QVcolor::spec`): value i at 380 nm + 10 nm * i.
//
// Either a curve of the patch's own, as code that makes a spectrum gives it
// (`patch->spec = std::make_shared<cCurve>()`), or the patch's row in a block
// of spectra that all patches of a list read from a file share. A list of
// 100,000 patches then holds one block of values instead of a curve object
// and a heap block for each patch. Each patch keeps the block alive, so
// patches outlive their list as before.
//
// Reading the values (values(); the colorimetry, the densities and the
// writer use it) never makes a curve. Using the curve itself (->, *, curve())
// makes the patch's own curve from its row the first time, with the same
// values bit for bit, 380 nm start and 10 nm spacing; from then on the
// spectrum is that curve, changes included, exactly as if the patch had
// always held it. Making it is safe from several threads at once.
class PatchSpectrum
{
public:
    PatchSpectrum() = default;
    PatchSpectrum(std::nullptr_t) {}
    PatchSpectrum(std::shared_ptr<cCurve> curve);
    // `count` values from `row` on, kept alive by `row` (an aliasing pointer
    // into the block of the list).
    PatchSpectrum(std::shared_ptr<const double> row, std::size_t count);
    PatchSpectrum(const PatchSpectrum& other);
    PatchSpectrum& operator=(const PatchSpectrum& other);
    ~PatchSpectrum();

    explicit operator bool() const { return m_row != nullptr || m_curve.load() != nullptr; }
    // The values, without making a curve; valid while the spectrum is not
    // replaced.
    std::span<const double> values() const;

    // The curve (made on first use); nullptr for no spectrum.
    std::shared_ptr<cCurve> curve() const;
    operator std::shared_ptr<cCurve>() const { return curve(); }
    cCurve* operator->() const { return made(); }
    cCurve& operator*() const { return *made(); }

    // A spectrum of its own with the same values for a copied patch: a row
    // stays a row (it never changes), a curve is cloned.
    PatchSpectrum clone() const;

    // The same curve object, or the same row of the same block.
    friend bool operator==(const PatchSpectrum& a, const PatchSpectrum& b);
    friend bool operator==(const PatchSpectrum& a, std::nullptr_t) { return !a; }

private:
    cCurve* made() const;

    mutable std::atomic<std::shared_ptr<cCurve>> m_curve;
    std::shared_ptr<const double> m_row;
    std::uint32_t m_count = 0;
};

// Colorimetry and density of sampled values wherever they are held (a
// curve's curveArray1D, a patch's row of its list's block): what the cCurve
// members of the same names compute, which call these.
namespace SpectralMeasures {

bool calcCIEreflective(std::span<const double> values, QVcolor& patch);
bool calcCIEilluminant(std::span<const double> values, const cColorDefRecord& record, QVcolor& patch);
double asDensity(std::span<const double> values, int type, int channel);

} // namespace SpectralMeasures
