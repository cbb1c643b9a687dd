// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console reporter, keeping besides each run's real time per iteration
// in milliseconds under the name the console shows ("BM_Parse",
// "BM_G7Curves/mode:0/repeats:10_median"), for the summary lines that
// compare two runs.
class TimeRecorder : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_milliseconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }

    // The time of the run of that name; 0 when it did not run (filtered out).
    double milliseconds(const std::string& name) const
    {
        const auto it = m_milliseconds.find(name);
        return it == m_milliseconds.end() ? 0.0 : it->second;
    }

    // The median of a repeated run whose name begins with `prefix`
    // ("BM_ChartFrame" finds "BM_ChartFrame/repeats:10_median"); else the
    // time of the run named `prefix` itself; 0 when neither ran.
    double median(const std::string& prefix) const
    {
        for (const auto& [name, ms] : m_milliseconds)
            if (name.rfind(prefix, 0) == 0 && name.size() >= 7 &&
                name.compare(name.size() - 7, 7, "_median") == 0)
                return ms;
        return milliseconds(prefix);
    }

private:
    std::map<std::string, double> m_milliseconds;
};
