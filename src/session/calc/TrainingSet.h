// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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

// A measurement file read to train the regression in place of the run's own
// patches: every patch with its device values and, whatever the file held
// (L*a*b*, LCh, XYZ or spectra), its measured colour as L*a*b* in the
// destination, which the regression reads. Null, with the reason in *error,
// when the file cannot be read or holds no cyan, magenta and yellow device
// values or no measured colours. Whether its patches can train the
// regression is the solver's to find out.
std::shared_ptr<QVcolorList> readTrainingFile(const QString& path, QString* error);

// Writes the regression's solved aims as a measurement file: the device
// values (percent, in the source space of the list's colour definition,
// within 0 ... 100 % as the curves take them) and the aimed L*a*b*, no
// spectra, through a safe save. False, with the reason naming the file in
// *error, when it could not be written; the old file then stays.
bool saveSolvedAims(const QVcolorList& solved, const QString& path, QString* error);

} // namespace RunCalc
