// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

#include <QString>

#include <memory>
#include <random>
#include <vector>

namespace RegressionFixtures {

// One patch: its source (device) and destination values.
struct Sample
{
    // Values are stored by channel position; makeList writes source[i] to side 0 and dest[i] to
    // side 1 as channel i + 1.
    std::vector<double> source;
    std::vector<double> dest;
};

inline std::unique_ptr<QVcolorList> makeList(const QString& sourceSpace, const QString& destSpace,
                                             const std::vector<Sample>& samples)
{
    // The caller owns the list. Each sample becomes one colour, in the order of the samples. A
    // sample with empty vectors still adds a colour, but sets none of its channels.
    auto list = std::make_unique<QVcolorList>();
    list->myCDR->sourceSpace = sourceSpace;
    list->myCDR->destSpace = destSpace;
    for (const Sample& s : samples) {
        const std::shared_ptr<QVcolor> c = list->newColor();
        for (std::size_t i = 0; i < s.source.size(); ++i)
            c->setC(0, static_cast<int>(i) + 1, s.source[i]);
        for (std::size_t i = 0; i < s.dest.size(); ++i)
            c->setC(1, static_cast<int>(i) + 1, s.dest[i]);
    }
    return list;
}

// y = A x + b with a fixed, well-conditioned A (rows: outputs).
struct Affine
{
    std::vector<std::vector<double>> A;
    std::vector<double> b;

    // Starts from b and adds each row of A times x. The output has b's length, so A needs no more
    // rows than b has entries, and each row needs at least x.size() entries. Example: kCmyToLab at
    // (0, 0, 0) gives b itself, (95, -1, 3).
    std::vector<double> operator()(const std::vector<double>& x) const
    {
        std::vector<double> y = b;
        for (std::size_t r = 0; r < A.size(); ++r)
            for (std::size_t c = 0; c < x.size(); ++c)
                y[r] += A[r][c] * x[c];
        return y;
    }
};

// Takes n draws in [lo, hi) from the shared engine. With a fixed seed, the values depend on the
// order of all earlier calls on that engine.
inline std::vector<double> uniformPoint(std::mt19937_64& rng, std::size_t n, double lo, double hi)
{
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> x(n);
    for (double& v : x)
        v = d(rng);
    return x;
}

} // namespace RegressionFixtures
