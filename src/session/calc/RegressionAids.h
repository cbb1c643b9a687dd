// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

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
    // The training file for Shift, chosen before the recalculation started
    // (nothing waits for the user within a calculation); "" when the user
    // cancelled: the run's own patches train the regression.
    QString trainingFile;

    bool any() const { return pickTrainingFile || saveSolvedAims; }
};

// Where the solved aims go; the window implements it, tests answer it.
class iRegressionFileChooser
{
public:
    using Answered = std::function<void(const QString& path)>;

    virtual ~iRegressionFileChooser() = default;
    // Where to write the solved aims, proposing `suggestedName`: asked after
    // the solve, which has returned when the answer comes (the caller keeps
    // what is to be written). `answered` gets the path, "" when the user
    // cancelled, and is never called when whoever asks has gone meanwhile.
    // The default asks chooseSolvedAimsFile and answers at once.
    virtual void chooseSolvedAimsFileInTurn(const QString& suggestedName, Answered answered)
    {
        answered(chooseSolvedAimsFile(suggestedName));
    }
    // The same answered at once (a chooser that needs no turn); "" cancels.
    virtual QString chooseSolvedAimsFile(const QString& suggestedName)
    {
        Q_UNUSED(suggestedName);
        return QString();
    }
};
