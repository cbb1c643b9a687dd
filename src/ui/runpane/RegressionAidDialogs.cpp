// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/runpane/RegressionAidDialogs.h"

#include "ui/foundation/SaveDialogs.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/shell/ShellPlatform.h"

RegressionAidOptions RegressionAidDialogs::keysHeld()
{
    const iModifierKeys& keys = iModifierKeys::current();
    RegressionAidOptions aids;
    aids.pickTrainingFile = keys.shiftKey();
    aids.saveSolvedAims = keys.optionKey();
    return aids;
}

QString RegressionAidDialogs::chooseTrainingFile()
{
    return ShellPlatform::current().chooseFileToOpen(m_parent);
}

QString RegressionAidDialogs::chooseSolvedAimsFile(const QString& suggestedName)
{
    // Any kind of file: no name ending is added.
    return SaveDialogs::current().chooseSaveFile(m_parent, {QStringLiteral("Any"), QString()}, suggestedName);
}
