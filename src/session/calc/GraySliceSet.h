// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class cSurface;
struct cRunCalcInput;

namespace RunCalc {

using SliceList = std::vector<std::shared_ptr<cSurface>>;

// The number of gray groups ("G1" ...) of a run's P2P target: 7 for "25",
// 6 for anything else.
int graySlicesAvailable(QStringView P2Pversion);

struct cSliceSetResult
{
    bool ok = false;
    QString error;      // why the build stopped (already shown to the user)
    SliceList sliceSet; // ascending cyan level, paper first, solid last; empty when !ok
};

// Builds a run's gray slice set from its aggregate (agList, agCurveCMY):
// a paper slice at level 0, the measured gray groups firstGroup ...
// lastGroup, each moved so that its centre patch sits on the measured CMY
// gray ramp (exactly on a ramp step of its level, else interpolated between
// the neighbouring steps), a slice of the three-colour solid at 255 and, with
// syntheticSlices, slices interpolated between the measured ones at the other
// inner ramp steps. A slice at a level already present replaces it. With
// saveRawSlices a copy of the set is written where hooks->rawSlicesFileInTurn()
// answers, at once or after the build has returned.
//
// When a group's level has no ramp patch on one side the build stops with
// the message "Error calculating slice set, boundary colors unavailable for
// interpolation" and gives no slices.
cSliceSetResult createSliceSet(const cRunCalcInput& in, int firstGroup, int lastGroup);

// Moves the bracket (lower, upper) one place along `slices`: with lower empty
// it becomes (element 0, element 1); with lower = element k, (k + 1, k + 2).
// upper is empty when there is no such element; lower keeps its slice when
// it is the last element or not in the list. Slices are compared by identity.
void getNextSlice(const SliceList& slices, std::shared_ptr<cSurface>& lower,
                  std::shared_ptr<cSurface>& upper);

} // namespace RunCalc
