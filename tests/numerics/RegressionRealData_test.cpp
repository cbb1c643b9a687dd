// SPDX-License-Identifier: GPL-3.0-or-later
// The regression on published characterization data: GRACoL 2006 Coated #1
// (IT8.7/4, 1617 patches, CMYK -> Lab). Each of 100 seeded patches is left
// out of the training set and predicted from the others.
#include "RegressionFixtures.h"

#include "numerics/RegressionSolver.h"
#include "support/SimulatedPress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace RegressionFixtures;

TEST(RegressionRealData, leaveOneOutOnGracol2006)
{
    const std::vector<SimulatedPress::Patch>& patches = SimulatedPress::gracol2006().characterization();
    ASSERT_EQ(patches.size(), 1617u);
    std::vector<Sample> all;
    for (const SimulatedPress::Patch& p : patches) {
        const SimulatedPress::Triple lab = SimulatedPress::labFromXYZ(p.XYZ);
        all.push_back({{p.cmyk.begin(), p.cmyk.end()}, {lab.begin(), lab.end()}});
    }

    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937_64 rng(20061617);
    std::shuffle(order.begin(), order.end(), rng);

    // The full list once; each round leaves one patch out.
    std::vector<double> errors;
    for (std::size_t n = 0; n < 100; ++n) {
        const std::size_t left = order[n];
        std::vector<Sample> training;
        training.reserve(all.size() - 1);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i != left)
                training.push_back(all[i]);
        }
        auto train = makeList(QStringLiteral("CMYK"), QStringLiteral("Lab "), training);
        auto test = makeList(QStringLiteral("CMYK"), QStringLiteral("Lab "), {{all[left].source, {0, 0, 0}}});
        RegressionSolver solver(*train, QStringLiteral("src2dest"));
        solver.AddTestSet(*test, QStringLiteral("src2dest"));
        // The virtual press run's default weights.
        solver.SolveTestSet(0.1, 10.0);
        const QVcolorList& out = solver.ExportTestSet(QStringLiteral("src2dest"));
        double sum = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = out.colorN(0)->c(1, c + 1) - all[left].dest[static_cast<std::size_t>(c)];
            sum += d * d;
        }
        errors.push_back(std::sqrt(sum));
    }
    std::sort(errors.begin(), errors.end());
    const double median = (errors[49] + errors[50]) / 2;
    RecordProperty("medianDeltaE76", std::to_string(median));
    RecordProperty("maxDeltaE76", std::to_string(errors.back()));
    EXPECT_LT(median, 1.5);
    for (double e : errors)
        EXPECT_TRUE(std::isfinite(e));
}
