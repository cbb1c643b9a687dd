// SPDX-License-Identifier: GPL-3.0-or-later
// The run's name and notes, its printed reports and the menu commands the
// pane takes part in.
#include "ui/runpane/ccG7runs.h"

#include "compare/CompTestG7.h"
#include "session/cSessionDocCurve.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/QVlistBox.h"
#include "ui/shell/MenuBarCurve.h"
#include "color/ColorGlobals.h"
#include "reports/OutputCurveTable.h"
#include "reports/ReportFields.h"
#include "reports/ReportLookups.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/reports/CanvasReportGraphs.h"
#include "ui/reports/ReportPictureFolder.h"
#include "ui/reports/RunReportContext.h"
#include "ui/reports/RunReportGraphs.h"
#include "ui/reports/RunReports.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>

// Loading the run's notes must not count as typing. The blocker keeps the text-change handler from
// writing the same text straight back to the run. With no run, the field is emptied.
void ccG7runs::EditField1_Open()
{
    const QSignalBlocker block(EditField1());
    EditField1()->setPlainText(mySessionDoc ? mySessionDoc->noteAdditionals : QString());
}

// Each change sends the whole text to the run. Text typed while no run is set is not stored.
void ccG7runs::EditField1_TextChange()
{
    if (mySessionDoc)
        mySessionDoc->setNoteAdditionals(EditField1()->toPlainText());
}

void ccG7runs::setName(const QString& name)
{
    // The window has renamed the run already; the title follows.
    textRunName()->setText(name);
}

void ccG7runs::buttonPrintRunReport_Action()
{
    printRunReport();
}

void ccG7runs::buttonPressReport_Action()
{
    printPressReport();
}

RunReportSource ccG7runs::reportSource()
{
    RunReportSource source;
    source.run = mySessionDoc;
    // The tool is held as a QPointer, so the lambdas below act as "no tool" once it is deleted
    // instead of reaching a dead widget.
    QPointer<ccCurveCompTool> tool = ccAnalyzeColorTool();
    source.refreshAllTests = [tool] {
        if (tool)
            tool->refreshAllTests();
    };
    // Asks for the test named "G7" and casts it. Yields nullptr when the tool, the test or the
    // cast fails.
    source.g7Test = [tool]() -> std::shared_ptr<cCompTest_G7> {
        return tool ? std::dynamic_pointer_cast<cCompTest_G7>(tool->getTestByName(QStringLiteral("G7")))
                    : nullptr;
    };
    source.graphs = &reportGraphs();
    source.window = window();
    return source;
}

iReportGraphs& ccG7runs::reportGraphs()
{
    // Built on the first call and kept. Later calls return the same object, with the run and tool
    // captured at that first call.
    if (m_reportGraphs)
        return *m_reportGraphs;
    QPointer<ccCurveCompTool> tool = ccAnalyzeColorTool();
    // m_reportFallback owns these graphs. The canvas graphs below receive only its raw pointer, so
    // it has to stay alive as long as they do.
    m_reportFallback = std::make_unique<RunReportGraphs>(mySessionDoc, [tool]() -> std::shared_ptr<cCompTest_G7> {
        return tool ? std::dynamic_pointer_cast<cCompTest_G7>(tool->getTestByName(QStringLiteral("G7"))) : nullptr;
    });
    // The graphs as the pane shows them, in their print layout.
    CanvasReportGraphs::OutputCurveGraph output;
    output.canvas = canvasOutputCurves();
    // Once the canvas is gone, reading the mode gives 0 and setting it does nothing. Otherwise
    // setting the mode redraws the curves, so a printed graph shows that mode.
    output.mode = [graph = QPointer<cOutputCurveCanvas>(canvasOutputCurves())] { return graph ? graph->mode : 0; };
    output.setMode = [graph = QPointer<cOutputCurveCanvas>(canvasOutputCurves())](int mode) {
        if (!graph)
            return;
        graph->mode = mode;
        graph->refreshCurves();
    };
    m_reportGraphs = std::make_unique<CanvasReportGraphs>(
        std::array<cQVGraphCanvas2*, 6>{canvasCurveCMY(), canvasCurveK(), tool->CanvasISO(), tool->canvasGrayBalance(),
                                        tool->canvasDeltaL(), tool->canvasTVI()},
        std::move(output), m_reportFallback.get());
    return *m_reportGraphs;
}

void ccG7runs::printRunReport()
{
    // Nothing is printed, and nothing is said, while the run has no list available.
    if (mySessionDoc && mySessionDoc->agListAvailable)
        RunReports::printRunReport(reportSource());
}

void ccG7runs::printPressReport()
{
    if (mySessionDoc && mySessionDoc->agListAvailable)
        RunReports::printPressReport(reportSource());
}

bool ccG7runs::_FilePageSetup_Action()
{
    // Page setup is the session's: the window runs it.
    return false;
}

// Returns true even when nothing was printed, so the command counts as handled here.
bool ccG7runs::_FilePrint_Action()
{
    printRunReport();
    return true;
}

bool ccG7runs::_FilePrintPress_Action()
{
    printPressReport();
    return true;
}

void ccG7runs::AddMenuHandlers()
{
    // The menu bar finds the pane itself (menuAction) while the focus is in
    // it, and through the session window while the pane is shown.
}

bool ccG7runs::menuAction(const QString& item, QAction* action)
{
    Q_UNUSED(action);
    // Item names are compared as text. Any name not matched below returns false, so the menu bar
    // looks further for a handler.
    if (item == u"EditClear") {
        // Delete while typing (the notes, a control point) is the text's:
        // it never removes a measurement set.
        const QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QLineEdit*>(focus))
            return false;
        return _EditClear_Action();
    }
    if (item == u"FileExportMeasurementFile")
        return _FileExportMeasurementFile_Action();
    if (item == u"FilePageSetup")
        return _FilePageSetup_Action();
    if (item == u"FilePrint")
        return _FilePrint_Action();
    if (item == u"FilePrintPress")
        return _FilePrintPress_Action();
    return false;
}

void ccG7runs::enableMenuItems(MenuBarCurve& bar)
{
    // Delete removes the selected measurement set; while typing the text
    // field's own enabling stands.
    const QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QLineEdit*>(focus))
        return;
    // Enabled only when there is a run, it is not loading, and the list has a selection with a
    // current row.
    QVlistBox* list = listMeasurements();
    bar.enable(QStringLiteral("EditClear"), mySessionDoc && !m_loading && list &&
                                                list->selectionModel()->hasSelection() && list->currentRow() >= 0);
}

// --- Report lookups: the report vocabulary answered for this pane's run ----------------------

QString ccG7runs::processReportFields(const QString& command)
{
    // Without a run, the report gets the unknown-command answer.
    if (!mySessionDoc)
        return ReportFields::unknownCommand();
    const RunReportSource source = reportSource();
    // The picture folder is made once and kept across calls. The context is built fresh for each
    // command.
    if (!m_reportPictures)
        m_reportPictures = std::make_unique<ReportPictureFolder>();
    RunReportContext context(source.run, source.g7Test, *source.graphs, *m_reportPictures);
    return ReportFields(context).processReportFields(command);
}

double ccG7runs::lookupNPDCcompare(const QString& a, const QString& b, const QString& c)
{
    // Without a run, the missing-value constant is returned rather than a number.
    return mySessionDoc ? ReportLookups::lookupNPDCcompare(*mySessionDoc, a, b, c) : ColorGlobals::kMissingValue;
}

QString ccG7runs::lookupReportVal(const QString& a, const QString& b, const std::shared_ptr<QVcolorList>& list1,
                                  const std::shared_ptr<QVcolorList>& list2)
{
    // Needs no run. An empty shared pointer reaches the lookup as nullptr.
    return ReportLookups::lookupReportVal(a, b, list1.get(), list2.get());
}

QString ccG7runs::lookupReportVal_Aim(const QString& a, const QString& b)
{
    // Without a run, the answer is the not-available text.
    return mySessionDoc ? ReportLookups::lookupReportVal_Aim(*mySessionDoc, a, b)
                        : QStringView(ReportLookups::kNotAvailable).toString();
}

QString ccG7runs::reportOutputCurveSet()
{
    // Without a run, the set is reported as an empty string.
    return mySessionDoc ? OutputCurveTable::reportOutputCurveSet(*mySessionDoc) : QString();
}
