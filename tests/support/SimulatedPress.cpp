// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SimulatedPress.h"

#include "support/TestPaths.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

constexpr double kN = 2.0; // Yule-Nielsen factor
constexpr SimulatedPress::Triple kD50White{0.96422, 1.0, 0.82521};

// Packs a CMYK into one 64-bit search key, 16 bits per channel, C highest. Each value is rounded
// to tenths of a percent first, so 12.5 becomes 125 and 12.49 also becomes 125; two patches match
// only when they agree to that precision.
std::uint64_t key(double c, double m, double y, double k)
{
    auto q = [](double v) { return static_cast<std::uint64_t>(std::lround(v * 10.0)) & 0xFFFF; };
    // Because C takes the highest bits, sorting the packed keys orders patches by C, then M, then
    // Y, then K.
    return (q(c) << 48) | (q(m) << 32) | (q(y) << 16) | q(k);
}

// Negative inputs are clamped to 0 before the root, so pow never sees a negative base. With kN = 2
// this is a square root, and printXYZ squares the interpolated value to undo it.
double root(double v)
{
    return std::pow(std::max(v, 0.0), 1.0 / kN);
}

// Piecewise-linear lookup in ascending (x, y) pairs, clamped to the ends.
double lookup(const std::vector<std::pair<double, double>>& pts, double x)
{
    // Needs a non-empty pts with strictly ascending x. The constructor guarantees this for m_ramps
    // by deduplicating the values and forcing the areas upward.
    if (x <= pts.front().first)
        return pts.front().second;
    if (x >= pts.back().first)
        return pts.back().second;
    // Because x lies strictly inside the range here, hi is the first point whose x exceeds x. It
    // is never begin(), so lo = hi - 1 is valid and the divisor is positive.
    auto hi = std::upper_bound(pts.begin(), pts.end(), x,
                               [](double v, const std::pair<double, double>& p) { return v < p.first; });
    auto lo = hi - 1;
    return lo->second + (hi->second - lo->second) * (x - lo->first) / (hi->first - lo->first);
}

// Index of the cell [i, i+1] of `nodes` (areas, ascending) that holds `a`.
std::size_t cellOf(const std::vector<double>& nodes, double a)
{
    // Needs at least two nodes. upper_bound gives one past the last node not above a, and stepping
    // back gives that node. The min keeps an a at or beyond the last node in the final cell. With
    // nodes {0, 0.3, 1}, a = 0.5 gives index 2, then 1. With a = 1 it gives 3, then 2, clamped to
    // 1.
    std::size_t i = static_cast<std::size_t>(std::upper_bound(nodes.begin(), nodes.end(), a) - nodes.begin());
    i = i == 0 ? 0 : i - 1;
    return std::min(i, nodes.size() - 2);
}

} // namespace

// n-th roots of every patch are indexed first, because the grid search below calls findRoot. The K
// levels and single-ink ramps are then derived from the patches. The constructor throws if either
// cannot be built, so a constructed press always has at least two levels spanning K 0..100 and
// four ramps ending at 100.
SimulatedPress::SimulatedPress(std::vector<Patch> characterization) : m_patches(std::move(characterization))
{
    for (const Patch& p : m_patches) {
        const Triple r{root(p.XYZ[0]), root(p.XYZ[1]), root(p.XYZ[2])};
        m_roots.emplace_back(key(p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]), r);
    }
    // findRoot binary-searches m_roots, so it must be sorted before the grid search below.
    // Duplicate CMYKs keep both entries, and std::sort is unstable, so which duplicate findRoot
    // returns is unspecified.
    std::sort(m_roots.begin(), m_roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // The K levels and their CMY grids: the largest set of CMY values at that
    // K whose full cube is present.
    std::vector<double> ks;
    // A K level exists wherever a pure-black patch (C = M = Y = 0) was measured. Sorting and
    // deduplicating puts m_levels in ascending K, which the K interpolation in printXYZ relies on.
    for (const Patch& p : m_patches)
        if (p.cmyk[0] == 0 && p.cmyk[1] == 0 && p.cmyk[2] == 0)
            ks.push_back(p.cmyk[3]);
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    for (double k : ks) {
        std::vector<double> values;
        // Candidate grid values come from the cyan ramp at this K. Magenta and yellow are assumed
        // to use the same values, and complete() checks that assumption.
        for (const Patch& p : m_patches)
            if (p.cmyk[3] == k && p.cmyk[1] == 0 && p.cmyk[2] == 0)
                values.push_back(p.cmyk[0]);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        // Drop values until the cube over the rest is complete.
        auto complete = [&](const std::vector<double>& g) {
            for (double c : g)
                for (double m : g)
                    for (double y : g) {
                        if (!findRoot(key(c, m, y, k)))
                            return false;
                    }
            return true;
        };
        std::vector<double> grid = values;
        // Each pass removes one inner value. The end values 0 and 100 are never removed, so the
        // loop ends at a complete grid or at just those two ends.
        while (grid.size() > 2 && !complete(grid)) {
            // Remove the inner value whose cube is least complete.
            std::size_t worst = 1;
            // Starting below zero makes the first inner value the default choice even when it
            // misses nothing, so every pass removes something.
            int worstCount = -1;
            for (std::size_t i = 1; i + 1 < grid.size(); ++i) {
                int missing = 0;
                for (double a : grid)
                    for (double b : grid) {
                        // Only the planes with grid[i] as cyan are counted. Ties keep the lowest
                        // index because the comparison is strict.
                        if (!findRoot(key(grid[i], a, b, k)))
                            ++missing;
                    }
                if (missing > worstCount) {
                    worstCount = missing;
                    worst = i;
                }
            }
            grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(worst));
        }
        // A level is kept only if its grid still spans 0..100 with an inner node and every node is
        // measured. nodeRoot depends on that last property.
        if (grid.size() >= 3 && grid.front() == 0 && grid.back() == 100 && complete(grid))
            m_levels.push_back({k, grid});
    }
    // printXYZ interpolates between neighbouring levels over the whole K range, so it needs K = 0
    // and K = 100 levels.
    if (m_levels.size() < 2 || m_levels.front().k != 0 || m_levels.back().k != 100)
        throw std::runtime_error("characterization data has no usable CMY grids at K 0..100");

    // Effective dot areas from the single-ink ramps, per tristimulus component.
    const Triple* paper = findRoot(key(0, 0, 0, 0));
    if (!paper)
        throw std::runtime_error("characterization data has no paper patch");
    // The paper root is copied out before the ramps are built, so later code does not keep a
    // pointer into m_roots.
    const Triple paperRoot = *paper;
    for (int ink = 0; ink < 4; ++ink) {
        std::vector<std::pair<double, Triple>> ramp;
        for (const Patch& p : m_patches) {
            // Paper counts as a single-ink patch of every ink, which gives each ramp its 0 %
            // point.
            bool single = true;
            for (int j = 0; j < 4; ++j)
                if (j != ink && p.cmyk[j] != 0)
                    single = false;
            if (single)
                ramp.emplace_back(p.cmyk[ink], Triple{root(p.XYZ[0]), root(p.XYZ[1]), root(p.XYZ[2])});
        }
        std::sort(ramp.begin(), ramp.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Equal values collapse to one entry, and because the sort is unstable, which measurement
        // survives is unspecified. Distinct values keep lookup's divisors nonzero.
        ramp.erase(std::unique(ramp.begin(), ramp.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   ramp.end());
        if (ramp.size() < 2 || ramp.back().first != 100)
            throw std::runtime_error("characterization data lacks a single-ink ramp");
        for (int comp = 0; comp < 3; ++comp) {
            // Effective area is the fraction of the paper-to-solid root difference a tint covers:
            // paper maps to 0, the solid to 1. If paper and solid are equal in this component, the
            // area falls back to value / 100.
            const double span = paperRoot[comp] - ramp.back().second[comp];
            auto& pts = m_ramps[ink][comp];
            for (const auto& [v, r] : ramp)
                pts.emplace_back(v, span != 0 ? (paperRoot[comp] - r[comp]) / span : v / 100.0);
            // Keep the areas strictly increasing so every value has one cell.
            for (std::size_t i = 1; i < pts.size(); ++i)
                pts[i].second = std::max(pts[i].second, pts[i - 1].second + 1e-9);
        }
    }
}

// The data is parsed once, on the first call, into a function-local static. If the file cannot be
// opened, the exception propagates and a later call tries again.
const std::vector<PressModel::Patch>& PressModel::gracol2006Data()
{
    static const std::vector<Patch> data = [] {
        QFile file(TestPaths::referenceData(QStringLiteral("GRACoL2006_Coated1.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("cannot read GRACoL2006_Coated1.txt");
        QTextStream in(&file);
        QStringList fields;
        std::vector<Patch> patches;
        bool inFormat = false;
        bool inData = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            // The column names come from the DATA_FORMAT block, so the data lines can be read by
            // name regardless of column order.
            if (line == u"BEGIN_DATA_FORMAT") {
                inFormat = true;
            } else if (line == u"END_DATA_FORMAT") {
                inFormat = false;
            } else if (inFormat) {
                fields += line.split(u'\t', Qt::SkipEmptyParts);
            } else if (line == u"BEGIN_DATA") {
                inData = true;
            } else if (line == u"END_DATA") {
                break;
            } else if (inData && !line.isEmpty()) {
                const QStringList v = line.split(u'\t');
                // If a name is missing from the format, indexOf gives -1, QStringList::value
                // returns an empty string, and the field reads as 0.
                auto at = [&](const char* name) {
                    return v.value(fields.indexOf(QLatin1String(name))).toDouble();
                };
                // The file's XYZ is on a 0..100 scale. Dividing by 100 gives the 0..1 scale that
                // Patch and labFromXYZ use.
                patches.push_back({{at("CMYK_C"), at("CMYK_M"), at("CMYK_Y"), at("CMYK_K")},
                                   {at("XYZ_X") / 100.0, at("XYZ_Y") / 100.0, at("XYZ_Z") / 100.0}});
            }
        }
        return patches;
    }();
    return data;
}

const SimulatedPress& SimulatedPress::gracol2006()
{
    // This builds the press once from the shared parsed data. Any exception from parsing or
    // construction reaches the first caller.
    static const SimulatedPress press(gracol2006Data());
    return press;
}

double SimulatedPress::area(int ink, int component, double value) const
{
    return lookup(m_ramps[ink][component], value);
}

// Needs m_roots sorted by key, which the constructor does first. The returned pointer points into
// m_roots and stays valid for the press's lifetime.
const SimulatedPress::Triple* SimulatedPress::findRoot(std::uint64_t packed) const
{
    const auto it = std::lower_bound(m_roots.begin(), m_roots.end(), packed,
                                     [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    return it != m_roots.end() && it->first == packed ? &it->second : nullptr;
}

double SimulatedPress::nodeRoot(double c, double m, double y, double k, int component) const
{
    // The constructor kept only grids whose every node is measured.
    return (*findRoot(key(c, m, y, k)))[static_cast<std::size_t>(component)];
}

// Trilinear interpolation inside one K level, done in effective-area space for this component.
// Grid nodes and the input are both mapped through the ink's ramp, so cells are uneven in device
// percent but linear in area. For grid {0, 40, 100} with node areas {0, 0.55, 1}, an input area of
// 0.7 falls in cell 1 with frac = 0.15 / 0.45 = 0.333.
double SimulatedPress::cmyLevel(const KLevel& level, const CMYK& cmyk, int component) const
{
    std::size_t lo[3];
    double frac[3];
    for (int ink = 0; ink < 3; ++ink) {
        std::vector<double> nodes;
        nodes.reserve(level.grid.size());
        for (double g : level.grid)
            nodes.push_back(area(ink, component, g));
        // The ramp lookup clamps to its ends, and every grid spans 0..100, so a lies within the
        // node range and frac stays within 0..1.
        const double a = area(ink, component, cmyk[ink]);
        lo[ink] = cellOf(nodes, a);
        frac[ink] = (a - nodes[lo[ink]]) / (nodes[lo[ink] + 1] - nodes[lo[ink]]);
    }
    double sum = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        double w = 1.0;
        double v[3];
        for (int ink = 0; ink < 3; ++ink) {
            // Bit `ink` of the corner number chooses the lower or upper node on that axis, so the
            // 8 corners cover all combinations. The weights sum to 1.
            const bool up = (corner >> ink) & 1;
            w *= up ? frac[ink] : 1.0 - frac[ink];
            v[ink] = level.grid[lo[ink] + (up ? 1 : 0)];
        }
        // Skipping zero-weight corners avoids looking up a neighbouring node that does not
        // contribute.
        if (w != 0.0)
            sum += w * nodeRoot(v[0], v[1], v[2], level.k, component);
    }
    return sum;
}

// Clamping first keeps every lookup within the measured ramps. Each tristimulus component is
// interpolated separately, because effective areas differ per component.
SimulatedPress::Triple SimulatedPress::printXYZ(const CMYK& cmykIn) const
{
    CMYK cmyk;
    for (int i = 0; i < 4; ++i)
        cmyk[i] = std::clamp(cmykIn[i], 0.0, 100.0);
    Triple xyz{};
    for (int comp = 0; comp < 3; ++comp) {
        std::vector<double> nodes;
        // The K axis also runs in black's effective area for this component. The neighbouring
        // levels are blended linearly in that area.
        for (const KLevel& level : m_levels)
            nodes.push_back(area(3, comp, level.k));
        const double a = area(3, comp, cmyk[3]);
        const std::size_t j = cellOf(nodes, a);
        const double f = (a - nodes[j]) / (nodes[j + 1] - nodes[j]);
        const double r =
            (1.0 - f) * cmyLevel(m_levels[j], cmyk, comp) + f * cmyLevel(m_levels[j + 1], cmyk, comp);
        // The root is clamped at 0 and raised back to kN, inverting root(). This makes grid
        // patches reproduce their measured XYZ.
        xyz[comp] = std::pow(std::max(r, 0.0), kN);
    }
    return xyz;
}

// Adds a parabolic bump that peaks at 50 % and vanishes at 0 and 100. Value 50 with 8 gives 58,
// value 25 gives 25 + 8 × 0.75 = 31. The result is clamped to 0..100.
double PressModel::distort(double value, double extraTvi)
{
    const double t = std::clamp(value, 0.0, 100.0) / 100.0;
    return std::clamp(value + extraTvi * 4.0 * t * (1.0 - t), 0.0, 100.0);
}

PressModel::Triple PressModel::labFromXYZ(const Triple& XYZ)
{
    // Below the CIE threshold, the cube root is replaced by a linear segment so that very dark
    // values stay finite and continuous.
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f(XYZ[0] / kD50White[0]);
    const double fy = f(XYZ[1] / kD50White[1]);
    const double fz = f(XYZ[2] / kD50White[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The distortion is applied before printing, and the cast and noise after conversion to Lab. The
// base-class printLab therefore wraps any subclass's printXYZ the same way.
PressModel::Triple PressModel::printLab(const CMYK& cmyk, const Condition& condition,
                                       std::uint64_t patchIndex) const
{
    CMYK printed;
    for (int i = 0; i < 4; ++i)
        printed[i] = distort(cmyk[i], condition.tvi[i]);
    Triple lab = labFromXYZ(printXYZ(printed));
    // The cast weight uses the undistorted input. For {50, 40, 40}, t = 0.4 and w = 0.96, so castB
    // 3 adds 2.88 to b*. A patch with one of C, M or Y at 0 gets no cast.
    const double t = std::clamp(std::min({cmyk[0], cmyk[1], cmyk[2]}), 0.0, 100.0) / 100.0;
    const double w = 4.0 * t * (1.0 - t);
    lab[1] += condition.castA * w;
    lab[2] += condition.castB * w;
    if (condition.noiseSigma > 0) {
        // A fresh engine per call, seeded from the condition's seed and the patch index, makes
        // each patch's noise repeatable and independent of call order.
        std::mt19937_64 rng(condition.seed * 0x9E3779B97F4A7C15ULL + patchIndex);
        // Keeps the top 53 bits and offsets by half a step, so u lies strictly inside (0, 1) and
        // log(u1) is finite.
        auto uniform = [&] { return (static_cast<double>(rng() >> 11) + 0.5) / 9007199254740992.0; };
        for (double& v : lab) {
            // Box-Muller, written out so the draw is the same on every library.
            const double u1 = uniform(), u2 = uniform();
            // Only the cosine branch of each Box-Muller pair is used, so each Lab component uses
            // two fresh uniforms.
            v += condition.noiseSigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
        }
    }
    return lab;
}

std::array<double, 41> SimulatedPress::reflectanceFor(const Triple& XYZ,
                                                      const std::array<Triple, 41>& weights)
{
    // r(nm) = S(c0 t^2 + c1 t + c2), t = (nm - 580) / 200, with the sigmoid
    // S(x) = 1/2 + 0.6 x / sqrt(1 + x^2), held at 0 from below: smooth,
    // able to reach black and a little above 1 (a brightened paper, or the
    // white point of other weights), and wide enough for the saturated
    // solids and overprints of a press (a band-pass cyan or green, an edge
    // red or yellow). The three coefficients are solved so that the
    // spectrum's XYZ is the given one.
    constexpr double kReach = 0.6;
    // Dividing by the Y weight sum makes a perfect reflector give Y = 1. A flat spectrum of value
    // v therefore gives Y = v exactly, which the starting guess below uses.
    double sumY = 0.0;
    for (const Triple& w : weights)
        sumY += w[1];
    const auto spectrum = [](const std::array<double, 3>& c) {
        std::array<double, 41> r{};
        for (std::size_t i = 0; i < 41; ++i) {
            // Sample i is at 380 + 10i nm, so t runs from -1 at 380 nm, through 0 at 580 nm, to 1
            // at 780 nm.
            const double t = (10.0 * static_cast<double>(i) - 200.0) / 200.0;
            const double x = (c[0] * t + c[1]) * t + c[2];
            r[i] = std::max(0.5 + kReach * x / std::sqrt(1.0 + x * x), 0.0);
        }
        return r;
    };
    const auto residual = [&](const std::array<double, 3>& c) {
        const std::array<double, 41> r = spectrum(c);
        // The residual is the spectrum's XYZ minus the target, so a zero residual is an exact
        // match.
        Triple e{-XYZ[0], -XYZ[1], -XYZ[2]};
        for (std::size_t i = 0; i < 41; ++i)
            for (std::size_t k = 0; k < 3; ++k)
                e[k] += r[i] * weights[i][k] / sumY;
        return e;
    };
    const auto norm = [](const Triple& e) { return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]); };
    // Solves a 3×3 system by Cramer's rule. It reports failure when the determinant is not above
    // 1e-300 in magnitude, which also rejects NaN, and the caller then raises the damping.
    const auto solve3 = [](const double a[3][3], const Triple& b, Triple& x) {
        const auto det = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det(a);
        if (!(std::abs(d) > 1e-300))
            return false;
        for (std::size_t k = 0; k < 3; ++k) {
            double t[3][3];
            for (std::size_t r = 0; r < 3; ++r)
                for (std::size_t c = 0; c < 3; ++c)
                    t[r][c] = c == k ? b[r] : a[r][c];
            x[k] = det(t) / d;
        }
        return true;
    };

    // Start from the flat gray of the same Y, then damped Newton steps
    // (Levenberg-Marquardt on the three equations).
    const double t0 = std::clamp((XYZ[1] - 0.5) / kReach, -0.9999, 0.9999);
    // With c0 = c1 = 0 the spectrum is flat at S(c2), so c2 is chosen to make S(c2) equal the
    // target Y. For Y = 0.05, t0 = -0.75 and c2 ≈ -1.134. The clamp keeps the square root real
    // when Y is outside the sigmoid's range.
    std::array<double, 3> c{0.0, 0.0, t0 / std::sqrt(1.0 - t0 * t0)};
    Triple e = residual(c);
    double lambda = 1e-3;
    // The loop stops after 500 iterations, at a residual norm of 1e-13, or when no damping
    // improves the fit. The best coefficients found are returned in every case.
    for (int iteration = 0; iteration < 500 && norm(e) > 1e-13; ++iteration) {
        double J[3][3];
        for (std::size_t k = 0; k < 3; ++k) {
            std::array<double, 3> d = c;
            // The Jacobian is built by forward differences, with a step scaled to each
            // coefficient's size.
            const double h = 1e-7 * std::max(1.0, std::abs(c[k]));
            d[k] += h;
            const Triple ek = residual(d);
            for (std::size_t r = 0; r < 3; ++r)
                J[r][k] = (ek[r] - e[r]) / h;
        }
        // These are the normal equations: A = JᵀJ and g = -Jᵀe, so the step solves (A + λ·diag
        // A)·step = g.
        double A[3][3];
        Triple g{};
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t k = 0; k < 3; ++k) {
                A[r][k] = 0.0;
                for (std::size_t i = 0; i < 3; ++i)
                    A[r][k] += J[i][r] * J[i][k];
            }
            for (std::size_t i = 0; i < 3; ++i)
                g[r] -= J[i][r] * e[i];
        }
        bool improved = false;
        while (!improved && lambda < 1e12) {
            double damped[3][3];
            for (std::size_t r = 0; r < 3; ++r)
                for (std::size_t k = 0; k < 3; ++k)
                    damped[r][k] = A[r][k] + (r == k ? lambda * (A[r][r] + 1e-12) : 0.0);
            Triple step{};
            // A step is accepted only if it lowers the residual norm, so the norm never increases.
            // Success shrinks λ, bounded below by 1e-12, and the continue leaves the damping loop.
            if (solve3(damped, g, step)) {
                std::array<double, 3> next{c[0] + step[0], c[1] + step[1], c[2] + step[2]};
                const Triple en = residual(next);
                if (norm(en) < norm(e)) {
                    c = next;
                    e = en;
                    lambda = std::max(lambda / 10.0, 1e-12);
                    improved = true;
                    continue;
                }
            }
            // A failed or singular step multiplies λ by ten, moving toward short gradient steps,
            // until λ reaches 1e12.
            lambda *= 10.0;
        }
        if (!improved)
            break;
    }
    return spectrum(c);
}
