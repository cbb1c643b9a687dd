// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs with chosen output curves and a progress recorder for the tests of
// the virtual press run.

#include "color/Curve.h"
#include "session/cSessionDocCurve.h"
#include "verify/VirtualPressRun.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VerifyFixtures {

// A run outside any session whose four output curves all have these
// control points (on 0..255).
inline std::shared_ptr<cSessionDocCurve> runWithCurves(const std::vector<std::pair<double, double>>& points)
{
    auto run = std::make_shared<cSessionDocCurve>();
    for (std::shared_ptr<cCurve>* curve :
         {&run->CgrayCurvePts, &run->MgrayCurvePts, &run->YgrayCurvePts, &run->KgrayCurvePts}) {
        *curve = std::make_shared<cCurve>();
        for (const auto& [x, y] : points)
            (*curve)->appendControlPoint(x, y);
    }
    return run;
}

// Records what a run shows of its progress.
class RecordingProgress final : public iVprProgress
{
public:
    std::vector<int> maxima;
    std::vector<int> values;
    int closes = 0;
    std::function<void(int)> onValue;

    void setMaximum(int maximum) override { maxima.push_back(maximum); }
    void updateValue(int value) override
    {
        values.push_back(value);
        if (onValue)
            onValue(value);
    }
    void close() override { ++closes; }
    bool open() const { return !maxima.empty() && closes == 0; }
};

} // namespace VerifyFixtures
