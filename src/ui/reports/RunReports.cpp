// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/RunReports.h"

#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "compare/CompareTestSet.h"
#include "compare/ComparisonTest.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/StringWorks.h"
#include "foundation/UserMessages.h"
#include "reports/ReportFields.h"
#include "reports/ReportResources.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/reports/ReportPictureFolder.h"
#include "ui/reports/ReportRenderer.h"
#include "ui/reports/RunReportContext.h"
#include "ui/reports/RunReportGraphs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <exception>

namespace RunReports {

namespace {

// The progress window is shared by the whole module. Because it is a QPointer, it reads null once
// the window has deleted itself after closing.
QPointer<wDocOpenProgress>& progressWindow()
{
    static QPointer<wDocOpenProgress> window;
    return window;
}

// Each call to make overwrites this, so it always names the latest report's folder.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString& lastExpanded()
{
    static QString html;
    return html;
}

// The comparison the report reads when no run pane supplies its tests: the
// tests of a calibration run pane, wired to the run and brought up to date.
class ReportComparison final : public iCompareHost
{
public:
    // m_run is declared before m_tests, so the run is already set when the test set is built with
    // this object as its host.
    explicit ReportComparison(std::shared_ptr<cSessionDocCurve> run) : m_run(std::move(run)), m_tests(*this)
    {
        m_tests.setup(QStringLiteral("inRun"));
        // The results are discarded; each test is called once for its effect of bringing itself up
        // to date.
        for (const auto& test : m_tests.tests()) {
            cCompResults results;
            test->reportResults(results);
        }
    }
    std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return m_run; }
    // This dereferences m_run, so the run must not be null; make checks that before building a
    // comparison.
    std::shared_ptr<cSessionDocCurve> mySessDocSource() const override { return m_run->mySourceCurveDoc; }
    std::shared_ptr<cCompTest_G7> g7Test() const
    {
        return std::dynamic_pointer_cast<cCompTest_G7>(m_tests.getTestByName(u"G7"));
    }

private:
    std::shared_ptr<cSessionDocCurve> m_run;
    cCompareTestSet m_tests;
};

// Closes the progress window however the operation ends.
struct ProgressScope
{
    ProgressScope(Kind kind, QWidget* window)
    {
        // With WA_DeleteOnClose, closing the window deletes it, and progressWindow() then reads
        // null.
        auto* progress = new wDocOpenProgress(window);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setWindowTitle(QStringLiteral("Printing Report..."));
        progress->textHeading()->setText(heading(kind));
        // The longer heading needs the window's whole width.
        QLabel* headingLabel = progress->textHeading();
        // The heading label is widened to the window's width minus its left inset on both sides.
        headingLabel->resize(progress->width() - 2 * headingLabel->x(), headingLabel->height());
        progress->textProgress()->setText(QStringLiteral("Preparing report"));
        progress->setMax(0);
        progress->show();
        progressWindow() = progress;
        drawNow(*progress);
    }
    // The work that follows runs on this thread: the window (and whatever
    // the closed menu covered) is drawn first. Events are processed until the
    // window is on screen, at most kPaintMilliseconds, the user's input
    // waiting; then the window is painted once more.
    static void drawNow(QWidget& window)
    {
        QDeadlineTimer deadline(kPaintMilliseconds);
        do
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kPaintMilliseconds);
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired());
        window.repaint();
    }
    static constexpr int kPaintMilliseconds = 250;
    ~ProgressScope()
    {
        // The window may already have been closed and deleted by an error path, which the QPointer
        // check covers.
        if (progressWindow())
            progressWindow()->close();
        progressWindow() = nullptr;
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

enum class Output { Print, Pdf };

bool make(Kind kind, const RunReportSource& source, Output output, const QString& pdfPath)
{
    // Without a run or its aggregate list, no window is shown and nothing is reported.
    if (!source.run || !source.run->agListAvailable)
        return false;
    ProgressScope progress(kind, source.window);
    if (source.refreshAllTests)
        source.refreshAllTests();

    QString error;
    const std::shared_ptr<cSuperSessionDoc> session = source.run->superDoc();
    const std::optional<QString> templateText =
        ReportResources::text(templateName(kind, session ? session->curveCalcMethod() : 1), &error);
    if (!templateText) {
        // The window is closed before the stop message is shown.
        progressWindow()->close();
        UserMessages::show(error, UserMessages::Kind::Stop);
        return false;
    }

    // The comparison and any graphs made here are destroyed when make returns, and g7Test holds a
    // raw pointer to the comparison.
    std::unique_ptr<ReportComparison> comparison;
    std::function<std::shared_ptr<cCompTest_G7>()> g7Test = source.g7Test;
    if (!g7Test) {
        comparison = std::make_unique<ReportComparison>(source.run);
        g7Test = [c = comparison.get()] { return c->g7Test(); };
    }
    std::unique_ptr<RunReportGraphs> ownGraphs;
    iReportGraphs* graphs = source.graphs;
    if (!graphs) {
        ownGraphs = std::make_unique<RunReportGraphs>(source.run, g7Test);
        graphs = ownGraphs.get();
    }

    // The pictures and the pages stay until the print dialog is answered.
    auto folder = std::make_shared<ReportPictureFolder>();
    // The folder is recorded before expansion, so lastPictureFolder() names it even if expansion
    // fails.
    lastFolder() = folder->path();
    RunReportContext context(source.run, g7Test, *graphs, *folder);
    ReportFields fields(context);
    auto renderer = std::make_shared<ReportRenderer>(
        [&fields](const QString& command) { return fields.processReportFields(command); });
    if (session && session->printerSetupRef)
        renderer->setPageSettings(*session->printerSetupRef);

    bool done = false;
    try {
        renderer->expand(*templateText);
        lastExpanded() = renderer->html();
        // Missing report files are told once the page is ready.
        if (!context.problems().isEmpty())
            UserMessages::show(context.problems().join(u'\n'), UserMessages::Kind::Caution);
        if (output == Output::Print) {
            // The window is only hidden here; ProgressScope closes it when make returns.
            progressWindow()->hide();
            // What the print dialog asks comes in its turn within the
            // window; the report is made and goes there.
            ReportRenderer::printInTurn(renderer, source.window, [folder](bool) {});
            done = true;
        } else {
            QString writeError;
            // For PDF output, the result is whether the file was written.
            done = renderer->writePdf(pdfPath, &writeError);
            if (!done) {
                progressWindow()->close();
                UserMessages::show(
                    QStringLiteral("The report could not be written to \"%1\": %2").arg(pdfPath, writeError),
                    UserMessages::Kind::Stop);
            }
        }
    } catch (const std::exception& e) {
        // Exceptions from expansion, printing or writing are logged, then shown to the user, and
        // make answers false.
        App::debugLog(QStringLiteral("report failed: ") + QString::fromUtf8(e.what()));
        if (progressWindow())
            progressWindow()->close();
        UserMessages::show(QStringLiteral("The report could not be made: %1").arg(QString::fromUtf8(e.what())),
                           UserMessages::Kind::Stop);
        return false;
    }
    return done;
}

// One temporary folder serves every preview. It is created on the first preview and, as a static
// QTemporaryDir, removed when the program exits.
QTemporaryDir& previewFolder()
{
    static QTemporaryDir dir(SafeFileWriter::tempFolderTemplate(QStringLiteral("previews")));
    return dir;
}

} // namespace

QString templateName(Kind kind, int curveCalcMethod)
{
    if (kind == Kind::PrintingGuide)
        return QString::fromUtf16(ReportResources::kPrintingGuide);
    // A TVI calibration has no G7 figures to report: its report shows its
    // tone value increase and solids instead.
    return QString::fromUtf16(curveCalcMethod == 2 ? ReportResources::kRunReportTVI : ReportResources::kRunReport);
}

QString heading(Kind kind)
{
    return kind == Kind::PrintingGuide ? QStringLiteral("Printing Guide")
                                       : QStringLiteral("Printing Calibration Run Report");
}

bool print(Kind kind, const RunReportSource& source)
{
    return make(kind, source, Output::Print, QString());
}

bool printPressReport(const RunReportSource& source)
{
    return print(Kind::PrintingGuide, source);
}

bool printRunReport(const RunReportSource& source)
{
    return print(Kind::RunReport, source);
}

bool writePdf(Kind kind, const RunReportSource& source, const QString& path)
{
    return make(kind, source, Output::Pdf, path);
}

QString preview(Kind kind, const RunReportSource& source)
{
    if (!source.run || !source.run->agListAvailable)
        return QString();
    QTemporaryDir& dir = previewFolder();
    if (!dir.isValid()) {
        UserMessages::show(QStringLiteral("The report preview could not be made: no temporary folder."),
                           UserMessages::Kind::Stop);
        return QString();
    }
    // The counter makes each preview's file name unique within a program run, for example "Run
    // Report Press A 3.pdf".
    static int count = 0;
    // Slashes are removed so the run name cannot reach into subfolders, and the name is cut to 60
    // characters.
    const QString base = StringWorks::cleanForFilename(source.run->name).remove(u'/').remove(u'\\');
    const QString path = dir.filePath(
        QStringLiteral("%1 %2 %3.pdf").arg(kind == Kind::PrintingGuide ? QStringLiteral("Printing Guide")
                                                                        : QStringLiteral("Run Report"),
                                           base.left(60))
            .arg(++count));
    // writePdf has already told the user why it failed.
    if (!writePdf(kind, source, path))
        return QString();
    // If no viewer can open the PDF, its path is still returned, since the file exists.
    if (!ReportViewer::current().openDocument(path))
        UserMessages::show(QStringLiteral("The report was written to \"%1\" but no viewer could open it.").arg(path),
                           UserMessages::Kind::Caution);
    return path;
}

QString previewPressReport(const RunReportSource& source)
{
    return preview(Kind::PrintingGuide, source);
}

QString previewRunReport(const RunReportSource& source)
{
    return preview(Kind::RunReport, source);
}

QPointer<wDocOpenProgress> printProgressDialog()
{
    return progressWindow();
}

QString lastPictureFolder()
{
    return lastFolder();
}

QString lastHtml()
{
    return lastExpanded();
}

} // namespace RunReports
