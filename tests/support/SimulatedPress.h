// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A simulated offset press for the calculation tests: it "prints" CMYK patches
// by interpolating published characterization data (CMYK -> XYZ), optionally
// after distorting the press condition the way a real press drifts.
//
// Model: a cellular Yule-Nielsen (n = 2) Neugebauer model. The characterization
// data holds regular CMY grids at K = 0, 20, 40, 60, 80 and 100 %. For each
// tristimulus component the device values are first mapped to effective dot
// areas measured on the single-ink ramps, then X, Y and Z^(1/n) are
// interpolated multilinearly inside the grid cell and linearly between the two
// K levels. Grid patches are reproduced exactly; on the 1617 GRACoL 2006
// patches the median error is about 0.02 and the largest about 0.5 dE76.
//
// Press distortions (PressCondition):
// - extra tone value increase per channel, `tvi` percentage points at 50 %
//   following 4t(1 - t), applied to the device value before printing;
// - a gray-balance cast: (da, db) added to a* and b* of three-colour
//   overprints, weighted by 4t(1 - t) of the smallest of C, M and Y;
// - seeded Gaussian noise on L*, a* and b*.
// Everything is deterministic for a given condition and seed.
struct PressCondition
{
    std::array<double, 4> tvi{0, 0, 0, 0}; // extra TVI at 50 %, per C, M, Y, K
    double castA = 0.0;
    double castB = 0.0;
    double noiseSigma = 0.0; // per Lab component
    std::uint64_t seed = 1;
};

// What every press model of the tests shares: the press condition applied on
// the way in (tone value increase) and on the way out (cast, noise) around
// the model's own CMYK -> XYZ.
class PressModel
{
public:
    using CMYK = std::array<double, 4>; // percent 0..100
    using Triple = std::array<double, 3>;
    using Condition = PressCondition;

    struct Patch
    {
        CMYK cmyk;
        Triple XYZ; // 0..1 scale, D50
    };

    virtual ~PressModel() = default;

    // The patches of the GRACoL 2006 Coated #1 characterization data in
    // data/, read once.
    static const std::vector<Patch>& gracol2006Data();

    // XYZ (0..1, D50) of a CMYK under nominal conditions.
    virtual Triple printXYZ(const CMYK& cmyk) const = 0;
    // L*a*b* (D50) of a CMYK under a condition. `patchIndex` selects the noise
    // draw, so a given patch of a given print is reproducible.
    Triple printLab(const CMYK& cmyk, const Condition& condition = {}, std::uint64_t patchIndex = 0) const;

    // The device value a channel actually prints with under a condition.
    static double distort(double value, double extraTvi);
    static Triple labFromXYZ(const Triple& XYZ);
};

class SimulatedPress : public PressModel
{
public:
    explicit SimulatedPress(std::vector<Patch> characterization);

    // The press of the GRACoL 2006 Coated #1 characterization data in data/,
    // loaded once.
    static const SimulatedPress& gracol2006();

    Triple printXYZ(const CMYK& cmyk) const override;

    // A smooth reflectance spectrum (380..780 nm, 10 nm, 41 samples) whose
    // tristimulus values under the given weighting tables (normalised so the
    // Y weights sum to 1) equal the given XYZ, for files that carry spectral
    // data. The spectrum is a sigmoid of a quadratic in the wavelength
    // (never negative, at most 1.1), which reaches every colour a press
    // prints, its saturated solids and overprints included.
    static std::array<double, 41> reflectanceFor(const Triple& XYZ, const std::array<Triple, 41>& weights);

    const std::vector<Patch>& characterization() const { return m_patches; }

private:
    struct KLevel
    {
        double k;
        std::vector<double> grid; // CMY node values, percent
    };

    double area(int ink, int component, double value) const;
    double cmyLevel(const KLevel& level, const CMYK& cmyk, int component) const;
    double nodeRoot(double c, double m, double y, double k, int component) const;
    // The roots of the measured patch with that packed CMYK, or nullptr.
    const Triple* findRoot(std::uint64_t packed) const;

    std::vector<Patch> m_patches;
    std::vector<KLevel> m_levels;
    // Single-ink ramps: per ink, per component, (value, effective area) pairs.
    std::array<std::array<std::vector<std::pair<double, double>>, 3>, 4> m_ramps;
    // n-th roots of the measured components, keyed by packed CMYK.
    std::vector<std::pair<std::uint64_t, Triple>> m_roots;
};
