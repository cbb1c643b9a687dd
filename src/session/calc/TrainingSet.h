// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QVcolorList;

namespace RunCalc {

// Copies of the patches of `list` printed without black (K device value 0;
// a patch without device values counts as 0), in list order, in a new list
// whose colour definition is a copy of the list's. The run's aggregate step
// makes its agListCMY with it while sliceInterpPlus is on.
std::shared_ptr<QVcolorList> cmyPatchesOf(const QVcolorList& list);

// The training set of the G7 regression (direction "dest2src", measured
// L*a*b* back to device values): copies of the patches printed without black,
// of `list` when one is given, else of the run's agListCMY (already without
// black), in their order, in a new list whose colour definition is a copy
// of the source's with "Lab " as its destination space. The patch copies
// share their source's colour definition. Neither source is changed; with
// no source at all the set is empty.
std::shared_ptr<QVcolorList> setupTranspostTrainingSet(const QVcolorList* list, const QVcolorList* agListCMY);

} // namespace RunCalc
