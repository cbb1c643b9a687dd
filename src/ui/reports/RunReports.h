// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class cCompTest_G7;
class cSessionDocCurve;
class iReportGraphs;
class wDocOpenProgress;

// What a run pane hands to the report operations. Only the run is needed:
// without the pane's tests the G7 figures come from a comparison made for
// the report, and without its graphs the pictures are drawn from the run.
struct RunReportSource
{
    std::shared_ptr<cSessionDocCurve> run;
    // Brings the pane's comparison tests up to date (its refreshAllTests).
    std::function<void()> refreshAllTests;
    // The pane's G7 test; nullptr where the pane has none.
    std::function<std::shared_ptr<cCompTest_G7>()> g7Test;
    iReportGraphs* graphs = nullptr;
    QWidget* window = nullptr;
};

// The two printed documents of a calibration run and what becomes of them.
// Each operation does nothing (and answers false or "") while the run has no
// aggregate list. Otherwise it shows the progress window, brings the tests up
// to date, reads the template, expands every command, and prints through
// the print dialog (in its turn within the source's window: print answers
// true once the report is made and has gone there) or writes a PDF. Whatever fails (a template that cannot
// be read, a command that raises an error, a PDF that cannot be written) is
// told to the user, and the progress window closes in every case. The
// pictures of a report live in a temporary folder of their own that is
// removed when the report is done.
namespace RunReports {

enum class Kind { PrintingGuide, RunReport };

bool printPressReport(const RunReportSource& source);
bool printRunReport(const RunReportSource& source);
bool print(Kind kind, const RunReportSource& source);

// Writes the report as a PDF into a folder kept until the program ends and
// opens it in the desktop's viewer; answers the file's path ("" when it
// failed or was not made).
QString previewPressReport(const RunReportSource& source);
QString previewRunReport(const RunReportSource& source);
QString preview(Kind kind, const RunReportSource& source);

// Writes the report as a PDF file at `path`.
bool writePdf(Kind kind, const RunReportSource& source, const QString& path);

// The template file of a kind for a session's curve method (1 G7, 2 TVI),
// and the progress window's heading of a kind.
QString templateName(Kind kind, int curveCalcMethod = 1);
QString heading(Kind kind);

// The progress window of the report under way (null when none).
QPointer<wDocOpenProgress> printProgressDialog();
// The picture folder of the last report (already removed once it is done).
QString lastPictureFolder();
// The expanded HTML of the last report.
QString lastHtml();

} // namespace RunReports
