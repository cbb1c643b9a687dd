// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The two aids of the G7 regression mode for whoever tunes the model. The
// window that starts a user's recalculation reads the modifier keys as it
// starts and hands the choice to the run (cSessionDocRoot::ScopedRegressionAids):
// Shift trains the regression on a measurement file the developer picks,
// Option (Alt) writes the solved aims to a measurement file. Both apply only
// where the regression runs (gray balance on, sliceInterpPlus on).
struct RegressionAidOptions
{
    bool pickTrainingFile = false; // Shift
    bool saveSolvedAims = false;   // Option

    bool any() const { return pickTrainingFile || saveSolvedAims; }
};

// The dialogs of those aids; the window implements them, tests answer them.
// Called on the thread of the window that started the calculation: the open
// dialog before the solve, the save dialog after it.
class iRegressionFileChooser
{
public:
    virtual ~iRegressionFileChooser() = default;
    // A measurement file (any kind) to train the regression with; "" when
    // the user cancelled.
    virtual QString chooseTrainingFile() = 0;
    // Where to write the solved aims, proposing `suggestedName`; "" when the
    // user cancelled.
    virtual QString chooseSolvedAimsFile(const QString& suggestedName) = 0;
};
