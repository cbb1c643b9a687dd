// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace RunCalc {

// The output control points of a run (input levels on 0..255, ascending)
// for a step code of the run pane's control-point menu:
//   s > 0  even steps of s percent: 0, s, 2s, ... n s, 100 with n the whole
//          part of 100 / s - 1 (any code that is not one of the below);
//   0      the P2P ramp steps, weighted towards highlights and shadows;
//   -1     none (empty);
//   -2     the Rampage RIP set; -3 Harlequin-based RIPs; -4 Xitron Xenith and
//          Fuji Celebrant RIPs;
//   other values below 0: the two ends only.
// A level for p percent is p * 2.55 in double precision (50 % is
// 127.49999999999999); 0 and 100 % are exactly 0 and 255. The run stores
// the result in outputCurvePoints and then recalculates its final curves.
std::vector<double> setupOutputCurvePoints(double step);

} // namespace RunCalc
