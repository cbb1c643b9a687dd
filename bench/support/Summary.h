// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

// One line of the table `scripts/bench` prints at the end: what was measured,
// our figure, and, where a well-known implementation does the same job, its
// figure and the ratio ours/peer (below 1: we are faster or smaller).
//
//   SUMMARY|<what>|<ours>|<unit>|<peer name or ->|<peer figure or ->|<ratio or ->
inline void benchSummary(const char* what, double ours, const char* unit, const char* peer = nullptr,
                         double peerValue = 0.0)
{
    if (peer && peerValue > 0.0)
        std::printf("SUMMARY|%s|%.4g|%s|%s|%.4g|%.2f\n", what, ours, unit, peer, peerValue, ours / peerValue);
    else
        std::printf("SUMMARY|%s|%.4g|%s|-|-|-\n", what, ours, unit);
    std::fflush(stdout);
}
