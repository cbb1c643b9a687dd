// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SmoothPress.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

using Triple = PressModel::Triple;
using Key = std::array<double, 4>;

constexpr Triple kD50WhitePoint{0.96422, 1.0, 0.82521};

// Second derivatives of the natural cubic spline through (x[i], y[i]).
std::vector<Triple> naturalSecond(const std::vector<double>& x, const Triple* y, std::size_t stride = 1)
{
    // This solves the tridiagonal system for a natural spline. d2[0] stays 0 because the loop
    // starts at 1, and d2[n-1] is set to 0 below. The stride parameter would let y be read every
    // stride-th element. With n = 2 the loop does nothing and the spline is linear.
    const std::size_t n = x.size();
    std::vector<Triple> d2(n, Triple{}), u(n, Triple{});
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // sig is the relative position of x[i] between its neighbours. x must be strictly
        // ascending, or this and the slopes below divide by zero.
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        for (std::size_t c = 0; c < 3; ++c) {
            const double p = sig * d2[i - 1][c] + 2.0;
            d2[i][c] = (sig - 1.0) / p;
            const double yi = y[i * stride][c], ylo = y[(i - 1) * stride][c], yhi = y[(i + 1) * stride][c];
            const double r = (yhi - yi) / (x[i + 1] - x[i]) - (yi - ylo) / (x[i] - x[i - 1]);
            u[i][c] = (6.0 * r / (x[i + 1] - x[i - 1]) - sig * u[i - 1][c]) / p;
        }
    }
    d2[n - 1] = Triple{};
    // The loop runs k = n - 2 down to 0, back-substituting without unsigned wraparound.
    for (std::size_t k = n - 1; k-- > 0;)
        for (std::size_t c = 0; c < 3; ++c)
            d2[k][c] = d2[k][c] * d2[k + 1][c] + u[k][c];
    return d2;
}

// t is clamped to the node range, so values outside it return the end values rather than
// extrapolating. Clamping hi makes t = x.back() use the last interval.
Triple splineAt(const std::vector<double>& x, const Triple* y, const Triple* d2, double t, std::size_t stride = 1)
{
    const std::size_t n = x.size();
    t = std::clamp(t, x.front(), x.back());
    std::size_t hi = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), t) - x.begin());
    hi = std::clamp<std::size_t>(hi, 1, n - 1);
    const std::size_t lo = hi - 1;
    const double h = x[hi] - x[lo];
    // a and b are the linear weights of the interval's ends. The d2 terms add the cubic
    // correction, which vanishes at the nodes, so nodes are reproduced exactly.
    const double a = (x[hi] - t) / h, b = (t - x[lo]) / h;
    Triple out;
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = a * y[lo * stride][c] + b * y[hi * stride][c] +
                 ((a * a * a - a) * d2[lo][c] + (b * b * b - b) * d2[hi][c]) * h * h / 6.0;
    return out;
}

Triple xyzToLab(const Triple& XYZ)
{
    return PressModel::labFromXYZ(XYZ);
}

// Inverts labFromXYZ. The threshold 6/29 cubed is 216/24389, which matches the forward threshold,
// so both branches meet.
Triple labToXYZ(const Triple& lab)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double f[3] = {fy + lab[1] / 500.0, fy, fy - lab[2] / 200.0};
    Triple out;
    for (std::size_t c = 0; c < 3; ++c) {
        const double t = f[c] > 6.0 / 29.0 ? f[c] * f[c] * f[c] : (116.0 * f[c] - 16.0) * 27.0 / 24389.0;
        out[c] = t * kD50WhitePoint[c];
    }
    return out;
}

} // namespace

SmoothPress::SmoothPress(const std::vector<Patch>& characterization)
{
    std::map<Key, Triple> measured;
    for (const Patch& p : characterization)
        measured[p.cmyk] = p.XYZ; // the last of duplicate patches
    // Presence is tested on exact doubles, so a node is found only if the file holds exactly that
    // CMYK.
    const auto has = [&](double c, double m, double y, double k) { return measured.count({c, m, y, k}) != 0; };
    if (!has(0, 0, 0, 0))
        throw std::runtime_error("characterization data has no paper patch");
    const Triple paper = measured.at({0, 0, 0, 0});

    // Input curves: the component each ink absorbs most (cyan X, magenta Y,
    // yellow Z, black Y), as the square root, normalised paper -> solid.
    const std::size_t principal[4] = {0, 1, 2, 1};
    for (int ink = 0; ink < 4; ++ink) {
        InputCurve& curve = m_input[ink];
        const std::size_t comp = principal[ink];
        std::map<double, double> ramp;
        for (const auto& [cmyk, xyz] : measured) {
            bool single = true;
            for (int j = 0; j < 4; ++j)
                if (j != ink && cmyk[static_cast<std::size_t>(j)] != 0)
                    single = false;
            if (single)
                ramp[cmyk[static_cast<std::size_t>(ink)]] = std::sqrt(xyz[comp]);
        }
        if (ramp.size() < 3 || ramp.rbegin()->first != 100)
            throw std::runtime_error("characterization data lacks a single-ink ramp");
        // r0 and r1 are the roots of paper and the solid, so a = 0 at paper and a = 1 at the 100 %
        // patch.
        const double r0 = std::sqrt(paper[comp]), r1 = ramp.rbegin()->second;
        for (const auto& [v, r] : ramp) {
            curve.x.push_back(v);
            const double a = (r0 - r) / (r0 - r1);
            // Forcing a rise of at least 1e-6 keeps every secant positive, so the harmonic means
            // below stay finite and the curve monotone.
            curve.y.push_back(curve.y.empty() ? a : std::max(a, curve.y.back() + 1e-6));
        }
        // Fritsch-Carlson slopes: the curve keeps the ramp's order.
        const std::size_t n = curve.x.size();
        std::vector<double> secant(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i)
            secant[i] = (curve.y[i + 1] - curve.y[i]) / (curve.x[i + 1] - curve.x[i]);
        curve.slope.assign(n, 0.0);
        // The end slopes use the one-sided secant.
        curve.slope[0] = secant[0];
        curve.slope[n - 1] = secant[n - 2];
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h0 = curve.x[i] - curve.x[i - 1], h1 = curve.x[i + 1] - curve.x[i];
            const double w1 = 2 * h1 + h0, w2 = h1 + 2 * h0;
            // With equal spacing of 10 and secants 0.02 and 0.01, w1 = w2 = 30 and the slope is 60
            // / (1500 + 3000) ≈ 0.0133, closer to the smaller secant, which limits overshoot.
            curve.slope[i] = (w1 + w2) / (w1 / secant[i - 1] + w2 / secant[i]); // weighted harmonic mean
        }
    }

    // The black levels and the largest CMY grid complete at each.
    std::vector<double> ks;
    // The map iterates in ascending C, M, Y, K order with unique keys, so ks comes out ascending
    // and without duplicates without a sort.
    for (const auto& [cmyk, xyz] : measured)
        if (cmyk[0] == 0 && cmyk[1] == 0 && cmyk[2] == 0)
            ks.push_back(cmyk[3]);
    for (double k : ks) {
        std::vector<double> grid;
        for (const auto& [cmyk, xyz] : measured)
            if (cmyk[3] == k && cmyk[1] == 0 && cmyk[2] == 0)
                grid.push_back(cmyk[0]);
        std::sort(grid.begin(), grid.end());
        // Counts missing nodes in all three planes where v is on one axis, so a value missing from
        // any ink's axis is penalised.
        const auto missing = [&](double v) {
            int count = 0;
            for (double a : grid)
                for (double b : grid)
                    count += !has(v, a, b, k) + !has(a, v, b, k) + !has(a, b, v, k);
            return count;
        };
        // The end values are never removed. The loop stops once no inner value misses anything, or
        // when only the two ends remain.
        while (grid.size() > 2) {
            std::size_t worst = 0;
            int worstCount = 0;
            for (std::size_t i = 1; i + 1 < grid.size(); ++i)
                if (const int c = missing(grid[i]); c > worstCount) {
                    worstCount = c;
                    worst = i;
                }
            if (worstCount == 0)
                break;
            grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(worst));
        }
        // Removing inner values cannot repair gaps on the 0 or 100 planes, so those are checked
        // separately, and an incomplete level is skipped rather than being fatal.
        if (grid.size() < 3 || grid.front() != 0 || grid.back() != 100 || missing(0) || missing(100))
            continue;
        Level level;
        level.area = input(3, k);
        level.nodes = grid;
        for (int ink = 0; ink < 3; ++ink)
            for (double g : grid)
                level.axis[ink].push_back(input(ink, g));
        // Lab is stored with C outermost and Y innermost, so node (c, m, y) is at (c·n + m)·n + y
        // and each run of n entries is one line along Y.
        for (double c : grid)
            for (double m : grid)
                for (double y : grid)
                    level.lab.push_back(xyzToLab(measured.at({c, m, y, k})));
        const std::size_t n = grid.size();
        // The Y-direction second derivatives depend only on the data, so they are computed once
        // here. The M and C splines depend on the query and are built in levelLab.
        level.secondY.resize(n * n * n);
        for (std::size_t line = 0; line < n * n; ++line) {
            const std::vector<Triple> d2 = naturalSecond(level.axis[2], &level.lab[line * n]);
            std::copy(d2.begin(), d2.end(), level.secondY.begin() + static_cast<std::ptrdiff_t>(line * n));
        }
        m_levels.push_back(std::move(level));
    }
    // The K spline in printLabNominal needs at least three levels, spanning black areas from
    // input(3, 0) to input(3, 100).
    if (m_levels.size() < 3 || m_levels.front().nodes.empty() || input(3, 100) != m_levels.back().area ||
        m_levels.front().area != input(3, 0))
        throw std::runtime_error("characterization data has no usable CMY grids at K 0..100");
}

const SmoothPress& SmoothPress::gracol2006()
{
    static const SmoothPress press(gracol2006Data());
    return press;
}

// This is a monotone cubic Hermite curve through the ramp points, using the Fritsch-Carlson
// slopes. The input is clamped to the ramp's range.
double SmoothPress::input(int ink, double value) const
{
    const InputCurve& c = m_input[ink];
    value = std::clamp(value, c.x.front(), c.x.back());
    std::size_t hi = static_cast<std::size_t>(std::upper_bound(c.x.begin(), c.x.end(), value) - c.x.begin());
    hi = std::clamp<std::size_t>(hi, 1, c.x.size() - 1);
    const std::size_t lo = hi - 1;
    const double h = c.x[hi] - c.x[lo];
    const double t = (value - c.x[lo]) / h;
    const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
    const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
    return h00 * c.y[lo] + h10 * h * c.slope[lo] + h01 * c.y[hi] + h11 * h * c.slope[hi];
}

SmoothPress::Triple SmoothPress::levelLab(const Level& level, const double areas[3]) const
{
    const std::size_t n = level.nodes.size();
    // This is tensor-product spline interpolation. It evaluates n² Y-lines at the yellow area,
    // then n M-splines through those results, then one C-spline.
    std::vector<Triple> alongY(n * n), alongM(n);
    for (std::size_t line = 0; line < n * n; ++line)
        alongY[line] = splineAt(level.axis[2], &level.lab[line * n], &level.secondY[line * n], areas[2]);
    for (std::size_t c = 0; c < n; ++c) {
        const std::vector<Triple> d2 = naturalSecond(level.axis[1], &alongY[c * n]);
        alongM[c] = splineAt(level.axis[1], &alongY[c * n], d2.data(), areas[1]);
    }
    const std::vector<Triple> d2 = naturalSecond(level.axis[0], alongM.data());
    return splineAt(level.axis[0], alongM.data(), d2.data(), areas[0]);
}

SmoothPress::Triple SmoothPress::printLabNominal(const CMYK& cmykIn) const
{
    double areas[3];
    for (int ink = 0; ink < 3; ++ink)
        areas[ink] = input(ink, std::clamp(cmykIn[static_cast<std::size_t>(ink)], 0.0, 100.0));
    // Levels are placed at their black area, and Lab is splined across K like the CMY axes. The
    // result is Lab, not XYZ.
    std::vector<double> ks;
    std::vector<Triple> labs;
    for (const Level& level : m_levels) {
        ks.push_back(level.area);
        labs.push_back(levelLab(level, areas));
    }
    const std::vector<Triple> d2 = naturalSecond(ks, labs.data());
    return splineAt(ks, labs.data(), d2.data(), input(3, std::clamp(cmykIn[3], 0.0, 100.0)));
}

// The base-class printLab converts this XYZ back to Lab, so the cast and noise are applied in the
// same way as for SimulatedPress.
SmoothPress::Triple SmoothPress::printXYZ(const CMYK& cmyk) const
{
    return labToXYZ(printLabNominal(cmyk));
}
