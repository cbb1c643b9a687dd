// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/calc/RegressionAids.h"

#include <QPointer>
#include <QWidget>

// The dialogs of the regression's developer aids for a recalculation the
// user starts in a run pane: the open dialog of the desktop (ShellPlatform)
// for the training file, the save dialog of the exports (SaveDialogs) for
// the solved aims, both over the pane, so tests answer them through those
// seams.
class RegressionAidDialogs final : public iRegressionFileChooser
{
public:
    explicit RegressionAidDialogs(QWidget* parent) : m_parent(parent) {}

    // What the modifier keys held now ask for (iModifierKeys): Shift a
    // training file, Option (Alt) the file of the solved aims.
    static RegressionAidOptions keysHeld();

    QString chooseTrainingFile() override;
    QString chooseSolvedAimsFile(const QString& suggestedName) override;

private:
    QPointer<QWidget> m_parent;
};
