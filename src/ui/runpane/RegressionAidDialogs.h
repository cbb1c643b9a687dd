// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/calc/RegressionAids.h"

#include <QPointer>
#include <QWidget>

// The dialogs of the regression's developer aids for a recalculation the
// user starts in a run pane: the open dialog of the desktop (ShellPlatform)
// for the training file, the save dialog of the exports (SaveDialogs) for
// the solved aims. Both are asked in turn with the program's other boxes,
// within the pane's window, and go with the pane (its window closing):
// their answers come to a slot, never while the run calculates, and never
// once the pane has gone. Tests answer them through those seams.
class RegressionAidDialogs final : public iRegressionFileChooser
{
public:
    explicit RegressionAidDialogs(QWidget* pane) : m_pane(pane) {}

    // What the modifier keys held now ask for (iModifierKeys): Shift a
    // training file, Option (Alt) the file of the solved aims.
    static RegressionAidOptions keysHeld();

    // The training file ("" when cancelled), asked before the recalculation
    // starts; the messages said from the answer are the pane's.
    void chooseTrainingFileInTurn(Answered answered) const;
    void chooseSolvedAimsFileInTurn(const QString& suggestedName, Answered answered) override;

private:
    QPointer<QWidget> m_pane;
};
