// SPDX-License-Identifier: GPL-3.0-or-later
// Run reports of a sample run, made the way the run pane makes them, as PDF
// files and through the print dialog; read back with the PDF tools of
// poppler-utils.
#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "compare/CompareTestSet.h"
#include "foundation/DocumentDialogs.h"
#include "foundation/NumberText.h"
#include "reports/ReportResources.h"
#include "compare/ColorStandardsRegistry.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/reports/CanvasReportGraphs.h"
#include "ui/reports/ReportPictureFolder.h"
#include "ui/reports/ReportRenderer.h"
#include "ui/reports/RunReportContext.h"
#include "ui/reports/RunReportGraphs.h"
#include "ui/reports/RunReports.h"
#include "reports/ReportFields.h"
#include "ui/reports/iReportGraphs.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace {

// Runs a poppler tool and answers its standard output; fails the test when
// the tool is missing or fails.
QString runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A tool that cannot start, runs past TestWait::kHungMs, crashes or exits non-zero gives an
    // empty string once its standard error has been logged. Callers then find no text, so checks
    // fail rather than hang the test.
    if (!process.waitForFinished(TestWait::kHungMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return QString();
    }
    // Ligatures ("fi") come back as their letters.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Reads the page count from pdfinfo's "Pages:" line: the text after the six-character label is
// trimmed and parsed, so "Pages:          3" gives 3. Answers -1 when no such line exists, which
// is also the result when the tool failed and gave no output.
int pdfPages(const QString& path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString pdfText(const QString& path)
{
    // -layout keeps columns at their horizontal places, so table rows stay on one line each. "-"
    // sends the text to standard output. pdftotext separates pages with form feeds, which the
    // long-table test splits on.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The print dialog answered by printing into a PDF file.
class PdfPrintDialogs final : public DocumentDialogs
{
public:
    // The file every print writes to. Each runPrint overwrites it, so checks always read the
    // latest print.
    QString path;
    // Counts the calls of runPrint, so a test can show that a failed report never reached the
    // print dialog.
    int prints = 0;
    // The printer settings string handed to the last print, or empty when none was passed.
    QString settingsSeen;
    // Close prompts and page setup are answered as declined; the reports under test only go
    // through printing.
    QString askSaveBeforeClose(QObject*, const QString&) override { return QString(); }
    bool runPageSetup(QString&, QObject*) override { return false; }
    bool runPrint(const QString* settings, QObject*, const std::function<void(QPainter*)>& printPage) override
    {
        // Counted before drawing, so a print whose page callback throws is still counted.
        ++prints;
        settingsSeen = settings ? *settings : QString();
        // Stands for the user accepting the dialog. The painter is declared after the writer, so
        // it is destroyed first; ending it finishes the PDF before pdfinfo reads the file.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        printPage(&painter);
        return true;
    }
};

// A viewer that records each path it is asked to open and reports success, so a preview's PDF can
// be checked without starting an outside program.
class RecordingViewer final : public ReportViewer
{
public:
    QStringList opened;
    bool openDocument(const QString& path) override
    {
        opened.append(path);
        return true;
    }
};

// Output curve channels as flat colours, so the composition can be probed.
class FlatGraphs final : public iReportGraphs
{
public:
    // The channel now shown. It indexes the five-entry colour table in outputCurveImageForPrint,
    // so it must stay within 0 to 4.
    int mode = 0;
    // Counts every switch of channel, so a test can check how many times composition changed the
    // graph.
    int modeChanges = 0;
    // When set, drawing channel 3 throws, so a test can check how a failing graph command is
    // reported.
    bool failOnChannel3 = false;
    QImage imageForPrint(ReportGraph, int width, int height, bool, double factor) override
    {
        // Every other graph is a plain gray image sized by width and height times factor; 10 by 10
        // at factor 4 gives 40 by 40.
        QImage image(int(width * factor), int(height * factor), QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
    int outputCurveMode() const override { return mode; }
    void setOutputCurveMode(int m) override
    {
        mode = m;
        ++modeChanges;
    }
    QImage outputCurveImageForPrint(int width, int height, bool, double factor) override
    {
        // The throw comes before any image is made, so the composing code must restore the mode
        // itself.
        if (failOnChannel3 && mode == 3)
            throw std::runtime_error("the output curve graph has no curves");
        QImage image(int(width * factor), int(height * factor), QImage::Format_ARGB32);
        // Mode 1 is cyan, 2 magenta, 3 yellow and 4 black, which are the colours the composition
        // test probes at each channel's place.
        static const QRgb colours[] = {0xff000000, 0xff00ffff, 0xffff00ff, 0xffffff00, 0xff000000};
        image.fill(colours[mode]);
        // A marker in the leftmost columns, which channels 2 to 4 lose.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 81 && x < image.width(); ++x)
                image.setPixel(x, y, 0xffff0000);
        return image;
    }
};

// Builds a session with notes and one run loaded from the sample measurement file, with its
// aggregate curve calculated. Answers null when the file cannot be added. curveMethod goes to
// setCurveCalcMethod; the preview test passes 2 to get a TVI session.
std::shared_ptr<cSessionDocCurve> sampleRun(int curveMethod = 1)
{
    // Every session made here is kept in this static list until the program ends, so it outlives
    // the test slot that made it.
    static std::vector<std::shared_ptr<cSuperSessionDoc>> sessions;
    auto session = cSuperSessionDoc::create();
    sessions.push_back(session);
    session->setCurveCalcMethod(curveMethod);
    session->noteCompany = QStringLiteral("Northfield Print & Pack");
    session->noteOperator = QStringLiteral("J. Alvarez");
    session->notePress = QStringLiteral("Sheetfed 5-colour");
    session->noteInkset = QStringLiteral("Process set B");
    session->notePaper = QStringLiteral("Coated gloss 115 g");
    session->noteRunDate = QStringLiteral("2026-12-13");
    // Holds markup and a field command as plain text. The first test expects both to appear word
    // for word in the PDF, so notes are neither rendered as HTML nor expanded.
    session->noteAdditionals = QStringLiteral("Blanket changed <b>before</b> the run; see $crv:docName");
    auto run = session->newSession();
    // The macro and the file name are adjacent literals, so they join into one path at compile
    // time.
    if (!run->addMeasurementFile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt")))
        return nullptr;
    run->calcAggregateCurve();
    // As a run pane shows it: the output control points of its set, and the
    // session's first colour standard.
    run->selectOutputCurveSet(run->options().outputCurveSet);
    // Guarded because the registry may hold no standards; in that case the session keeps the
    // standard it already had.
    if (!ColorStandardsRegistry::shared().colorStandards().empty())
        session->selectedColorStd = ColorStandardsRegistry::shared().colorStandards().front();
    run->noteAdditionals = QStringLiteral("Curves for plate set 12");
    return run;
}

} // namespace

// Each slot runs between init and cleanup, which give it a fresh message recorder and the default
// resource folder.
class RunReportsTest : public QObject
{
    Q_OBJECT

private:
    // Collects the messages reports show to the user; tests compare its texts.
    RecordingUserMessages messages;
    // Sends user messages to the recorder for as long as it exists; reset in cleanup.
    std::unique_ptr<ScopedUserMessages> messagesScope;
    // Shared by all slots for written PDFs; each slot picks file names of its own.
    QTemporaryDir scratch;

private slots:
    void init()
    {
        messages.clear();
        messagesScope = std::make_unique<ScopedUserMessages>(messages);
        // An empty folder undoes any template folder an earlier slot set, so each slot starts from
        // the default resources.
        ReportResources::setFolder(QString());
    }
    void cleanup() { messagesScope.reset(); }

    void aSampleRunReportIsOneFilledPageAndLeavesNoPicturesBehind()
    {
        const auto run = sampleRun();
        QVERIFY(run && run->agListAvailable);

        // The G7 figures as a run pane's analysis tool computes them.
        struct Host final : iCompareHost
        {
            // Answers the sample run as the compare host's document, so the G7 test works on the
            // same run the report shows.
            std::shared_ptr<cSessionDocCurve> run;
            std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return run; }
        } host;
        host.run = run;
        cCompareTestSet tests(host);
        QVERIFY(tests.setup(QStringLiteral("inRun")));
        auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(tests.getTestByName(u"G7"));
        QVERIFY(g7);
        cCompResults results;
        g7->reportResults(results);
        // A non-zero bin count shows the averaged CMY figures exist before the report text is
        // matched against them.
        QVERIFY(g7->CMYavgL.binCount > 0);

        // Pictures for looking at: the sample report as PDF in the build folder.
        QDir().mkpath(QStringLiteral("report-samples"));
        // These copies in report-samples are for viewing only; their results are not checked.
        for (const auto kind : {RunReports::Kind::RunReport, RunReports::Kind::PrintingGuide})
            RunReports::writePdf(kind, RunReportSource{run, {}, {}, nullptr, nullptr},
                                 QStringLiteral("report-samples/%1.pdf")
                                     .arg(kind == RunReports::Kind::RunReport ? QStringLiteral("run-report")
                                                                              : QStringLiteral("printing-guide")));
        for (const auto kind : {RunReports::Kind::RunReport, RunReports::Kind::PrintingGuide}) {
            // The file name holds the kind's integer value, so both PDFs can be kept side by side
            // in the scratch folder.
            const QString path = scratch.filePath(QStringLiteral("report%1.pdf").arg(int(kind)));
            QVERIFY(RunReports::writePdf(kind, RunReportSource{run, {}, {}, nullptr, nullptr}, path));
            QCOMPARE(pdfPages(path), 1);
            const QString text = pdfText(path);
            QVERIFY2(text.contains(u"Northfield Print & Pack"), qPrintable(text));
            QVERIFY(text.contains(u"Blanket changed <b>before</b> the run; see $crv:docName"));
            QVERIFY(!text.contains(u"unknown command"));
            // Checks the generated HTML as well as the PDF text, because a failed field command
            // could be left out of the rendered page.
            QVERIFY(!RunReports::lastHtml().contains(u"unknown command"));
            if (kind == RunReports::Kind::RunReport) {
                QVERIFY(text.contains(run->name));
                QVERIFY(text.contains(u"Curves for plate set 12"));
                // The report must contain the average and the maximum, each formatted with the
                // "-#.0" pattern and joined by " / ".
                const QString avg = NumberText::format(g7->CMYavgL.getAverage(), u"-#.0");
                const QString max = NumberText::format(g7->CMYavgL.maxVal, u"-#.0");
                const QString figures = avg + QStringLiteral(" / ") + max;
                QVERIFY2(text.contains(figures), qPrintable(figures));
            }
            // A picture folder was used, and it was removed once the PDF was finished.
            QVERIFY(!RunReports::lastPictureFolder().isEmpty());
            QVERIFY(!QDir(RunReports::lastPictureFolder()).exists());
            // No progress window stays open once writePdf has returned.
            QVERIFY(!RunReports::printProgressDialog());
        }
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));

    }

    void printingGoesThroughThePrintDialogAndPrintsEveryPage()
    {
        const auto run = sampleRun();
        QVERIFY(run);
        // The stored printer setup must reach the print dialog unchanged, as the comparison below
        // checks.
        run->superDoc()->printerSetupRef = QStringLiteral("pageSize=0;orientation=0");
        PdfPrintDialogs dialogs;
        dialogs.path = scratch.filePath(QStringLiteral("printed.pdf"));
        // For the rest of this slot, print calls reach PdfPrintDialogs.
        ScopedDocumentDialogs dialogsScope(dialogs);
        QVERIFY(RunReports::printRunReport(RunReportSource{run, {}, {}, nullptr, nullptr}));
        QCOMPARE(dialogs.prints, 1);
        QCOMPARE(dialogs.settingsSeen, QStringLiteral("pageSize=0;orientation=0"));
        QCOMPARE(pdfPages(dialogs.path), 1);

        // A template longer than a page prints all of its pages.
        QTemporaryDir folder;
        // Writes a PrintingGuide template under the name RunReports looks for, in a folder that
        // then becomes the resource folder. 150 paragraphs and a closing marker run past one page.
        QFile file(folder.filePath(RunReports::templateName(RunReports::Kind::PrintingGuide)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray body = "<html><body>";
        for (int i = 0; i < 150; ++i)
            body += "<p>Line " + QByteArray::number(i) + " of $crv:runName</p>";
        file.write(body + "<p>THE END</p></body></html>");
        file.close();
        ReportResources::setFolder(folder.path());
        QVERIFY(RunReports::printPressReport(RunReportSource{run, {}, {}, nullptr, nullptr}));
        const int pages = pdfPages(dialogs.path);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // "THE END" closes the template, so finding it shows the last page was printed.
        QVERIFY(pdfText(dialogs.path).contains(u"THE END"));
    }

    void failuresAreToldAndTheProgressWindowCloses()
    {
        const auto run = sampleRun();
        QVERIFY(run);
        // A missing template: said, not printed as a blank page, not kept.
        QTemporaryDir folder;
        // An empty folder as resources, so the run report template is missing.
        ReportResources::setFolder(folder.path());
        PdfPrintDialogs dialogs;
        dialogs.path = scratch.filePath(QStringLiteral("never.pdf"));
        ScopedDocumentDialogs dialogsScope(dialogs);
        QVERIFY(!RunReports::printRunReport(RunReportSource{run, {}, {}, nullptr, nullptr}));
        // Zero prints means the failure was found before the dialog, so no blank page went out.
        QCOMPARE(dialogs.prints, 0);
        QCOMPARE(messages.messageTexts().size(), 1);
        QVERIFY(messages.messageTexts().first().contains(u"reportRunHTML.html"));
        QVERIFY(!RunReports::printProgressDialog());
        // Once the template exists, the same call succeeds and prints once.
        QFile file(folder.filePath(QStringLiteral("reportRunHTML.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>$crv:runName</p>");
        file.close();
        QVERIFY(RunReports::printRunReport(RunReportSource{run, {}, {}, nullptr, nullptr}));
        QCOMPARE(dialogs.prints, 1);
        // The style sheet is missing too: told, once, after the page is ready.
        ReportResources::setFolder(QString());

        // A command that fails: the message, no print, no window left.
        messages.clear();
        FlatGraphs graphs;
        graphs.failOnChannel3 = true;
        // The mode starts at 2 so the check below can show that the graph gets its earlier channel
        // back even after the throw.
        graphs.mode = 2;
        QVERIFY(!RunReports::printPressReport(RunReportSource{run, {}, {}, &graphs, nullptr}));
        // Still one print, from the earlier call: the failing command stopped this report before
        // the dialog.
        QCOMPARE(dialogs.prints, 1);
        QCOMPARE(messages.messageTexts().size(), 1);
        QVERIFY(messages.messageTexts().first().contains(u"the output curve graph has no curves"));
        QVERIFY(!RunReports::printProgressDialog());
        QCOMPARE(graphs.mode, 2);
        // The picture folder is removed on failure too.
        QVERIFY(!QDir(RunReports::lastPictureFolder()).exists());

        // A run without an aggregate list: nothing at all.
        messages.clear();
        // Without an aggregate list, print returns false and preview returns an empty path, and
        // neither shows a message.
        run->agListAvailable = false;
        QVERIFY(!RunReports::printRunReport(RunReportSource{run, {}, {}, nullptr, nullptr}));
        QVERIFY(RunReports::previewRunReport(RunReportSource{run, {}, {}, nullptr, nullptr}).isEmpty());
        QVERIFY(messages.messageTexts().isEmpty());
    }

    void theProgressWindowIsDrawnWholeBeforeTheWorkStarts()
    {
        const auto run = sampleRun();
        QVERIFY(run);
        // Paint events that reach a progress window, counted from outside.
        struct PaintCounter final : QObject
        {
            int paints = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && qobject_cast<wDocOpenProgress*>(watched))
                    ++paints;
                return false;
            }
        } counter;
        qApp->installEventFilter(&counter);
        bool checked = false;
        // Given as the report source's second member. The checks expect it to run while the report
        // is being made, when the window must exist, be visible and already have been painted.
        const auto duringWork = [&] {
            checked = true;
            const QPointer<wDocOpenProgress> window = RunReports::printProgressDialog();
            QVERIFY(window && window->isVisible());
            QVERIFY(counter.paints > 0);
            QCOMPARE(window->windowTitle(), QStringLiteral("Printing Report..."));
            const QLabel* heading = window->textHeading();
            QCOMPARE(heading->text(), QStringLiteral("Printing Calibration Run Report"));
            // The heading text fits within its label, and the label ends inside the window, so the
            // title is not cut off.
            QVERIFY(heading->fontMetrics().horizontalAdvance(heading->text()) <= heading->width());
            QVERIFY(heading->geometry().right() < window->width());
        };
        const QString path = scratch.filePath(QStringLiteral("drawn.pdf"));
        QVERIFY(RunReports::writePdf(RunReports::Kind::RunReport, RunReportSource{run, duringWork, {}, nullptr, nullptr},
                                     path));
        // Removed before counter goes out of scope, so the application never holds a filter that
        // no longer exists.
        qApp->removeEventFilter(&counter);
        // Shows the callback actually ran; without it, the checks inside could have been skipped
        // without notice.
        QVERIFY(checked);
    }

    void aLongControlPointTableShowsItsHeaderOnEveryPage()
    {
        const auto run = sampleRun();
        QVERIFY(run);
        // A step of 1.0 gives points 0, 1, ... 100.
        run->setupOutputCurvePoints(1.0); // 101 points: more than a page
        run->calcAggregateCurve();
        QCOMPARE(run->outputCurvePoints.size(), std::size_t(101));
        const QString path = scratch.filePath(QStringLiteral("long.pdf"));
        QVERIFY(RunReports::writePdf(RunReports::Kind::RunReport, RunReportSource{run, {}, {}, nullptr, nullptr}, path));
        // Form feeds split the text into pages; SkipEmptyParts drops the empty piece after the
        // last form feed.
        const QStringList pages = pdfText(path).split(u'\f', Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        // A page that holds rows of the table ("55.0  53.12 ...") holds its head.
        const QRegularExpression tableRow(QStringLiteral("(^|\\n)\\s*\\d+\\.0\\s+-?\\d*\\.\\d\\d\\s"));
        int tablePages = 0;
        for (const QString& page : pages) {
            if (!page.contains(tableRow))
                continue;
            ++tablePages;
            QVERIFY2(page.contains(QRegularExpression(QStringLiteral("Entry\\s+C\\s+M\\s+Y\\s+K"))), qPrintable(page));
        }
        // At least two pages must hold rows, so the repeated header is really checked and not only
        // present once.
        QVERIFY2(tablePages >= 2, qPrintable(QString::number(tablePages)));
    }

    // A report saved as PDF onto a full disk: the earlier report stays, no
    // debris, and the message names the file and the system's reason. Through
    // the write seam, and on a full tmpfs where the test may mount one.
    void aPdfOnAFullDiskKeepsTheEarlierOneAndSaysWhy()
    {
        const auto run = sampleRun();
        QVERIFY(run);
        bool realDiskTried = false;
        // The first pass fakes a full disk through the write seam. The second tries a real full
        // tmpfs and leaves the loop when none can be mounted.
        for (const bool tmpfs : {false, true}) {
            std::optional<FullTmpfs> disk;
            QTemporaryDir local;
            QString folder = local.path();
            if (tmpfs) {
                disk.emplace();
                if (!disk->ok())
                    break;
                folder = disk->path();
                realDiskTried = true;
            }
            const QString path = folder + QStringLiteral("/report.pdf");
            {
                // The inner scope closes the earlier file before the report tries to replace it.
                QFile earlier(path);
                QVERIFY(earlier.open(QIODevice::WriteOnly));
                earlier.write("%PDF an earlier report");
            }
            messages.clear();
            std::optional<ScopedFullDisk> seam;
            if (tmpfs) {
                QVERIFY(disk->fill());
            } else {
                // The seam stays active until seam is destroyed at the end of the pass.
                seam.emplace(2000);
            }
            QVERIFY(!RunReports::writePdf(RunReports::Kind::RunReport, RunReportSource{run, {}, {}, nullptr, nullptr},
                                          path));
            // Exactly one message, naming the path and the system's reason.
            QCOMPARE(messages.messageTexts(),
                     QStringList{QStringLiteral("The report could not be written to \"%1\": No space left on device")
                                     .arg(path)});
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The earlier report is byte for byte unchanged, so the failed write never replaced
            // it.
            QCOMPARE(kept.readAll(), QByteArray("%PDF an earlier report"));
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            // A ".filler" entry is ignored. Apart from it only report.pdf may remain, so no
            // temporary or partial file is left.
            left.removeAll(QStringLiteral(".filler"));
            QCOMPARE(left, QStringList{QStringLiteral("report.pdf")});
            QVERIFY(!RunReports::printProgressDialog());
        }
        // Skips only after the seam pass has run, so the seam results still count.
        if (!realDiskTried)
            QSKIP("mounting a tmpfs needs root: the report was written through the write seam only");
    }

    void theChannelPictureIsComposedAtItsFixedPlaces()
    {
        FlatGraphs graphs;
        graphs.mode = 0;
        // The size is fixed: 2111 by 200 here, and 2111 wide again for a width of 147 in the
        // canvas test.
        const QImage picture = RunReportContext::composeOutputChannels(graphs, 150, 50);
        QCOMPARE(picture.width(), 2111);
        QCOMPARE(picture.height(), 200);
        QCOMPARE(graphs.mode, 0); // the graph shows what it showed before
        // Five changes: channels 1 to 4 in turn, then back to mode 0.
        QCOMPARE(graphs.modeChanges, 5);
        // Channel 1 whole from x = 0 (its marker columns included); the
        // others from 587, 1095 and 1603 without theirs.
        QCOMPARE(picture.pixel(0, 10), 0xffff0000u);
        // Channel 1 is mode 1, cyan, with its red marker at x = 0. Later channels start 508 apart
        // (587, 1095, 1603), and 1603 + 508 = 2111 is the full width.
        QCOMPARE(picture.pixel(100, 10), 0xff00ffffu);
        QCOMPARE(picture.pixel(587, 10), 0xffff00ffu);
        // x = 586 is still cyan, so channel 1 reaches right up to where channel 2 begins.
        QCOMPARE(picture.pixel(586, 10), 0xff00ffffu);
        QCOMPARE(picture.pixel(1095, 10), 0xffffff00u);
        QCOMPARE(picture.pixel(1603, 10), 0xff000000u);
        QCOMPARE(picture.pixel(2110, 10), 0xff000000u);
    }

    void paneCanvasesDrawTheGraphsAtPrintSize()
    {
        cQVGraphCanvas2 canvas;
        canvas.resize(300, 200);
        int mode = 2;
        FlatGraphs fallback;
        // Only the first canvas slot and the output curve channel are given. Mode is read and set
        // through the lambdas, so the test can see what composition leaves behind.
        CanvasReportGraphs graphs({&canvas, nullptr, nullptr, nullptr, nullptr, nullptr},
                                  {&canvas, [&] { return mode; }, [&](int m) { mode = m; }}, &fallback);
        // 100 by 50 at factor 4 gives 400 by 200, the size the canvas drew at, not its 300 by 200
        // on screen.
        QCOMPARE(graphs.imageForPrint(ReportGraph::NpdcCmy, 100, 50, false, 4.0).size(), QSize(400, 200));
        // A graph the pane has no canvas for is drawn by the fallback.
        QCOMPARE(graphs.imageForPrint(ReportGraph::Tvi, 10, 10, false, 4.0).pixel(5, 5), QColor(Qt::gray).rgb());
        const QImage channels = RunReportContext::composeOutputChannels(graphs, 147, 50);
        QCOMPARE(channels.width(), 2111);
        // The channel the pane showed before is restored after composing.
        QCOMPARE(mode, 2);
    }

    // The density pictures draw what the report's captions say they do: the
    // measured curve and the G7 aim as solid lines in the session's
    // averaged and ideal curve colours, as the run pane draws them.
    void theDensityPicturesDrawWhatTheirCaptionsSay()
    {
        const auto run = sampleRun();
        QVERIFY(run && run->agListAvailable);
        const QString path = scratch.filePath(QStringLiteral("captions.pdf"));
        QVERIFY(RunReports::writePdf(RunReports::Kind::RunReport, RunReportSource{run, {}, {}, nullptr, nullptr}, path));
        const QString html = RunReports::lastHtml();
        for (const char* which : {"CMY gray", "black"})
            QVERIFY2(html.contains(QStringLiteral("Neutral print density, %1: measured (averaged curve colour) and G7 aim "
                                                  "(ideal curve colour)")
                                       .arg(QLatin1String(which))),
                     which);
        // No caption says "dashed", in line with the solid lines checked below.
        QVERIFY(!html.contains(u"dashed"));

        RunReportGraphs graphs(run, {});
        const auto session = run->superDoc();
        for (const ReportGraph graph : {ReportGraph::NpdcCmy, ReportGraph::NpdcK}) {
            const QImage image = graphs.imageForPrint(graph, 340, 200, false, 2.0);
            // Counts exact matches only; these pictures are not JPEG compressed, unlike the field
            // pictures below.
            const auto pixelsOf = [&image](RGBColor c) {
                int n = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixel(x, y) == qRgb(c.red, c.green, c.blue))
                            ++n;
                return n;
            };
            // More than 300 pixels in a colour shows a line was drawn, not just a legend swatch.
            QVERIFY2(pixelsOf(session->idealCurveColor) > 300, "the aim in the ideal curve colour");
            QVERIFY2(pixelsOf(session->averagedCurveColor) > 300, "the measured curve in the averaged curve colour");
        }
    }

    // The a*b* plane and the TVI of a report hold the run's curves, not
    // only their axes: pixels of the ramps' and the curves' pure colours.
    void theIsoAndTviGraphCommandsDrawTheRunsCurves()
    {
        const auto run = sampleRun();
        QVERIFY(run && run->agListAvailable);
        RunReportGraphs graphs(run, {});
        ReportPictureFolder folder;
        // A context made directly, without writing a report, so single field commands can be run
        // and their pictures read.
        RunReportContext context(run, {}, graphs, folder);
        ReportFields fields(context);
        // Pixels within a small distance of a colour (the pictures are JPEG).
        const auto count = [](const QImage& picture, QColor colour) {
            int n = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                            std::abs(c.blue() - colour.blue()) < 60)
                        ++n;
                }
            return n;
        };
        struct Case
        {
            const char* command;
            QColor curve;
        };
        const Case cases[] = {
            {"crv:ISOGraph(200,200)", QColor(255, 0, 0)},   // the red ramp
            {"crv:ISOGraph(200,200)", QColor(0, 0, 255)},   // the blue ramp
            {"crv:TVIGraph(300,200)", QColor(0, 0, 0)},     // black's TVI
            {"crv:TVIGraph(300,200)", QColor(255, 0, 255)}, // magenta's TVI
        };
        for (const Case& c : cases) {
            // The field's value goes into the report's HTML, escaped as its
            // text is (a folder's "&" is "&amp;" there).
            QString url = fields.processReportFields(QString::fromLatin1(c.command));
            // &amp; is undone last, so a text such as "&amp;lt;" becomes "&lt;" and not "<".
            url.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            const QImage picture(QUrl(url).toLocalFile());
            QVERIFY2(!picture.isNull(), qPrintable(url));
            // Consistent with four picture pixels per unit: 300 gives 1200, and 200 gives 800.
            QCOMPARE(picture.width(), QString::fromLatin1(c.command).contains(u"TVI") ? 1200 : 800);
            // A line two print pixels wide over a good part of the plot.
            QVERIFY2(count(picture, c.curve) > 200, c.command);
        }
        // No command recorded a problem while the pictures were drawn.
        QVERIFY(context.problems().isEmpty());
    }

    void resourcePicturesKeepTheirTransparency()
    {
        FlatGraphs graphs;
        ReportPictureFolder folder;
        RunReportContext context(nullptr, {}, graphs, folder);
        const QString url = context.resourcePicture(ReportPicture::HalfVeil);
        const QImage veil(QUrl(url).toLocalFile());
        QVERIFY(veil.hasAlphaChannel());
        // Half transparency is kept in the file: alpha is 128 at (2, 2).
        QCOMPARE(qAlpha(veil.pixel(2, 2)), 128);
        // Converting to ARGB32 removes premultiplication, so red 255 shows the colour under the
        // veil survived the half alpha.
        QCOMPARE(qRed(veil.convertToFormat(QImage::Format_ARGB32).pixel(2, 2)), 255);
        // Every occurrence is a file of its own, in the report's folder.
        const QString second = context.resourcePicture(ReportPicture::HalfVeil);
        QVERIFY(second != url);
        QVERIFY(QUrl(second).toLocalFile().startsWith(folder.path()));
        QVERIFY(context.problems().isEmpty());
    }

    void aPreviewOpensThePdfInTheViewer()
    {
        const auto run = sampleRun(2); // a TVI session: its own report, without G7 figures
        QVERIFY(run);
        RecordingViewer viewer;
        // install answers the viewer it replaces, which is put back before any check can fail and
        // leave a stack object installed.
        ReportViewer* previous = ReportViewer::install(&viewer);
        const QString path = RunReports::previewRunReport(RunReportSource{run, {}, {}, nullptr, nullptr});
        ReportViewer::install(previous);
        // The viewer opened exactly the path the preview returned, and nothing else.
        QCOMPARE(viewer.opened, QStringList{path});
        QCOMPARE(pdfPages(path), 1);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(u"Tone value increase of the measured print"), qPrintable(text));
        // The TVI session's report leaves out the G7 section.
        QVERIFY(!text.contains(u"G7 conformance"));
        QVERIFY(!RunReports::lastHtml().contains(u"unknown command"));
    }
};

TONVALE_QTEST(RunReportsTest);
#include "RunReports_test.moc"
