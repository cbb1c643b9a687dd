// SPDX-License-Identifier: GPL-3.0-or-later
// The colorimetric tables: shared curves made once, completely, for every thread.
#include "color/CMS.h"
#include "color/Curve.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

TEST(Registry, sharedCurvesAreMadeOnceAndCompletely)
{
    cCMS cms;
    const std::shared_ptr<cCurve> y = cms.stdObs2y(); // before any stdObs2x
    ASSERT_TRUE(y);
    EXPECT_EQ(y->curveArray1D, cCurve(u"2y").curveArray1D);
    EXPECT_TRUE(cms.stdObs2z());
    EXPECT_EQ(cms.stdObs2x(), cms.stdObs2x());
    EXPECT_EQ(cms.stdObs2y(), y);
    EXPECT_EQ(cms.stdObs10z()->curveArray1D, cCurve(u"10z").curveArray1D);
    EXPECT_EQ(cms.D50curve(), cms.D50curve());
    EXPECT_EQ(cms.weighting10Z()->curveArray1D, cCurve(u"weighted10z").curveArray1D);
    EXPECT_EQ(cms.statusT_GreenFilter()->curveArray1D.size(), 39u);

    // First requests from many threads at once all get the same, complete curves.
    cCMS fresh;
    std::vector<TestWait::Thread> threads;
    std::vector<std::array<cCurve*, 3>> seen(8);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&fresh, &seen, t] {
            seen[t] = {fresh.stdObs10y().get(), fresh.weighting10X().get(), fresh.statusT_BlueFilter().get()};
            EXPECT_EQ(fresh.stdObs10y()->curveArray1D.size(), 41u);
        });
    for (TestWait::Thread& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, seen[0]);
}

