// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/curveexport/CurveExportActions.h"

#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocRoot.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/SaveDialogs.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace {

// An empty writer message becomes a generic error. Failure shows a Stop message and success a
// Note; the outcome is returned for `done`.
CurveExportActions::Outcome report(const ExportResult& result, const QString& success)
{
    if (!result) {
        UserMessages::show(result.message.isEmpty() ? QStringLiteral("Error: the file could not be written.")
                                                    : result.message,
                           UserMessages::Kind::Stop);
        return CurveExportActions::Outcome::Failed;
    }
    UserMessages::show(success, UserMessages::Kind::Note);
    return CurveExportActions::Outcome::Written;
}

} // namespace

void CurveExportActions::exportCurves(QWidget* parent, const cSessionDocRoot& run, RunCurveExport::Format format,
                                      bool optionKey, Done done)
{
    const RunCurveExport::FormatInfo& info = RunCurveExport::info(format);
    // QPointer needs a non-const object. If the run is destroyed before the dialog answers, the
    // callback finds it null and ends as Cancelled without writing.
    const QPointer<cSessionDocRoot> exported(const_cast<cSessionDocRoot*>(&run));
    SaveDialogs::current().chooseSaveFileInTurn(
        parent, parent, {info.kindName, info.extension}, info.defaultName,
        [pane = QPointer<QWidget>(parent), exported, format, optionKey, done](const QString& path) {
            // Held while report's messages are shown; pane.data() is null once the pane has gone.
            const QtUserMessages::SpeakingFor speaking(pane.data());
            // An empty path (the user cancelled) or a vanished run both end here as Cancelled,
            // with no message.
            Outcome outcome = Outcome::Cancelled;
            if (!path.isEmpty() && exported)
                outcome = report(RunCurveExport::write(*exported, format, path, optionKey),
                                 RunCurveExport::successMessage(format, path));
            // `done` is optional and is called once per answered dialog, whatever the outcome.
            if (done)
                done(outcome);
        });
}

void CurveExportActions::exportSelectedMeasurementSet(QWidget* parent, cSessionDocRoot& run, Done done)
{
    // With no selected set no dialog opens, and `done` hears Cancelled at once.
    if (!run.selectedMeas) {
        if (done)
            done(Outcome::Cancelled);
        return;
    }
    const QPointer<cSessionDocRoot> exported(&run);
    // Proposes the set's name as a .txt text file.
    SaveDialogs::current().chooseSaveFileInTurn(
        parent, parent, {QStringLiteral("TEXT"), QStringLiteral(".txt")}, run.selectedMeas->name,
        [pane = QPointer<QWidget>(parent), exported, done](const QString& path) {
            const QtUserMessages::SpeakingFor speaking(pane.data());
            Outcome outcome = Outcome::Cancelled;
            // The set chosen then, if the run still has one.
            if (!path.isEmpty() && exported && exported->selectedMeas)
                outcome = report(exported->exportSelectedMeasFile(path),
                                 QStringLiteral("The measurement set was written to \"%1\".")
                                     .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
            // Reached on every path, including a cancelled or stale answer.
            if (done)
                done(outcome);
        });
}
