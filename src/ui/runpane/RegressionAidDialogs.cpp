// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/runpane/RegressionAidDialogs.h"

#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/shell/ShellPlatform.h"

namespace {

// `answered` speaking for the pane, only while the pane is there.
iRegressionFileChooser::Answered forPane(QWidget* pane, iRegressionFileChooser::Answered answered)
{
    // The QPointer lets the answer be dropped, without calling `answered`, once the pane has been
    // destroyed before the dialog closed.
    return [guard = QPointer<QWidget>(pane), answered = std::move(answered)](const QString& path) {
        if (!guard)
            return;
        // For as long as `answered` runs, messages it raises speak for the pane.
        const QtUserMessages::SpeakingFor speaking(guard.data());
        answered(path);
    };
}

} // namespace

RegressionAidOptions RegressionAidDialogs::keysHeld()
{
    // The keys are read once, at this call, so holding them later changes nothing.
    const iModifierKeys& keys = iModifierKeys::current();
    RegressionAidOptions aids;
    aids.pickTrainingFile = keys.shiftKey();
    aids.saveSolvedAims = keys.optionKey();
    return aids;
}

void RegressionAidDialogs::chooseTrainingFileInTurn(Answered answered) const
{
    // Without a pane no dialog opens and `answered` is never called.
    if (!m_pane)
        return;
    ShellPlatform::current().chooseFileToOpenInTurn(m_pane, nullptr, forPane(m_pane, std::move(answered)));
}

void RegressionAidDialogs::chooseSolvedAimsFileInTurn(const QString& suggestedName, Answered answered)
{
    // As with the training file, `answered` is never called once the pane has gone.
    if (!m_pane)
        return;
    // Any kind of file: no name ending is added.
    SaveDialogs::current().chooseSaveFileInTurn(m_pane, m_pane, {QStringLiteral("Any"), QString()},
                                                suggestedName, forPane(m_pane, std::move(answered)));
}
