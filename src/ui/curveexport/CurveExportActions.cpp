// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/curveexport/CurveExportActions.h"

#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocRoot.h"
#include "ui/foundation/SaveDialogs.h"

#include <QDir>

namespace {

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

CurveExportActions::Outcome CurveExportActions::exportCurves(QWidget* parent, const cSessionDocRoot& run,
                                                             RunCurveExport::Format format, bool optionKey)
{
    const RunCurveExport::FormatInfo& info = RunCurveExport::info(format);
    const QString path =
        SaveDialogs::current().chooseSaveFile(parent, {info.kindName, info.extension}, info.defaultName);
    if (path.isEmpty())
        return Outcome::Cancelled;
    return report(RunCurveExport::write(run, format, path, optionKey),
                  RunCurveExport::successMessage(format, path));
}

CurveExportActions::Outcome CurveExportActions::exportSelectedMeasurementSet(QWidget* parent,
                                                                             cSessionDocRoot& run)
{
    if (!run.selectedMeas)
        return Outcome::Cancelled;
    const QString path = SaveDialogs::current().chooseSaveFile(
        parent, {QStringLiteral("TEXT"), QStringLiteral(".txt")}, run.selectedMeas->name);
    if (path.isEmpty())
        return Outcome::Cancelled;
    return report(run.exportSelectedMeasFile(path),
                  QStringLiteral("The measurement set was written to \"%1\".")
                      .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
}
