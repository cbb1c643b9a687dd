// SPDX-License-Identifier: GPL-3.0-or-later
// A press operator's calibration, step by step, on the real program: each
// step acts through the windows and checks what the operator would see.
#include "WalkSupport.h"
#include "Walks.h"

#include "app/Application.h"
#include "app/Automation.h"
#include "foundation/REALEasyPrefs.h"
#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "color/Curve.h"
#include "support/CalibratedPrint.h"
#include "support/G7Tolerance.h"
#include "support/TestWait.h"
#include "measurement/QVcolorList.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/prefs/wPreferences.h"
#include "ui/session/wTonvale2.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/session/ccSetup.h"
#include "ui/verify/ccPostQual.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

using Walk::Places;
using Walk::Seams;

// A step of the program (a calculation under the sanitizers, a file read on a
// worker) settles however busy the machine is; only a hang reaches this.
constexpr int kSettle = TestWait::kHungMs;

const QString kSessionName = QStringLiteral("warmgray");

QString savedSession()
{
    return Places::get().workFile(kSessionName + QStringLiteral(".sess2"));
}

// The session's description that the second start must find again.
QString firstDescription()
{
    return Places::get().workFile(QStringLiteral("first_start.txt"));
}

wTonvale2* window()
{
    return Walk::frontWindow();
}

std::shared_ptr<cSessionDocCurve> firstRun()
{
    wTonvale2* w = window();
    const auto session = w ? w->session() : nullptr;
    return session && !session->mySessRunDocs.empty() ? session->mySessRunDocs.front() : nullptr;
}

QStringList runListTexts(wTonvale2* w)
{
    QStringList rows;
    QVlistBox* list = w->listBoxRuns();
    for (int r = 0; r < list->rowCount(); ++r)
        rows.append(list->item(r, 0) ? list->item(r, 0)->text().trimmed() : QString());
    return rows;
}

// A control of the run pane shown, found by its name.
template <typename T = QWidget>
T* paneControl(wTonvale2* w, const char* name)
{
    QWidget* pane = w ? w->paneWidget(3) : nullptr;
    return pane ? pane->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// Pixels of a strong colour in a widget's picture: the curves of a graph
// (its frame, grid and text are black, white and gray).
int colouredPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).hsvSaturation() > 120)
                ++count;
    return count;
}

// The press of the sample sheets (more tone value increase than the
// reference, a warm cast), printing another sheet.
PressCondition warmPress(int seed)
{
    PressCondition warm;
    warm.tvi = {5, 4, 4, 7};
    warm.castA = 1.0;
    warm.castB = 3.5;
    warm.noiseSigma = 0.4;
    warm.seed = static_cast<std::uint64_t>(seed);
    return warm;
}

QString exportFolder()
{
    return Places::get().workFile(QStringLiteral("exports"));
}

void waitForStartup()
{
    QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->OKtoOpen, kSettle);
    QTRY_VERIFY_WITH_TIMEOUT(Walk::settled() && window(), kSettle);
}

// The end of every step: the program still runs, has settled, and told the
// user exactly what was expected.
void expectSaid(const QStringList& messages, const QStringList& events = {})
{
    QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
    WALK_OK(Walk::said(messages, events));
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// --- the first start -----------------------------------------------------------------------

class FirstStart final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { waitForStartup(); }

    // Started with the sheet as a file to open (the desktop's "Open With").
    void openSample()
    {
        wTonvale2* w = window();
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Tonvale2 Session: untitled session ")));
        QCOMPARE(runListTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        const auto run = firstRun();
        QVERIFY(run);
        QCOMPARE(run->measLists.size(), std::size_t(1));
        QVERIFY(run->agListAvailable);
        QVERIFY2(!Automation::describeSession(*w->session()).contains(QStringLiteral(": none")),
                 "the sheet gave no curves");
        // A new session shows its Setup pane; the operator turns to the run.
        QCOMPARE(w->currentPaneID(), 1);
        Walk::click(w->paneButton(3));
        QCOMPARE(w->currentPaneID(), 3);
        QVERIFY(w->paneWidget(3) && w->paneWidget(3)->isVisible());
        expectSaid({});
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_01_opened")));
    }

    // Paste into the Setup notes with nothing on the clipboard, by key and
    // from the Edit menu (disabled then): nothing happens. With text on it,
    // the notes take it, and Undo takes it back.
    void pasteIntoTheNotes()
    {
        wTonvale2* w = window();
        Walk::click(w->paneButton(1));
        QPlainTextEdit* notes = w->setupPane()->fieldNotes();
        QVERIFY(notes && notes->isVisible());
        Walk::click(notes);
        QTRY_VERIFY(notes->hasFocus());
        QGuiApplication::clipboard()->clear();
        const QString before = notes->toPlainText();
        QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(Walk::chooseMenu(w, QStringLiteral("EditPaste")).contains(QStringLiteral("disabled")));
        QCOMPARE(notes->toPlainText(), before);
        QGuiApplication::clipboard()->setText(QStringLiteral("Blanket washed"));
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("EditPaste")));
        QTRY_COMPARE(notes->toPlainText(), before + QStringLiteral("Blanket washed"));
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("EditUndo")));
        QTRY_COMPARE(notes->toPlainText(), before);
        QGuiApplication::clipboard()->clear();
        Walk::click(w->paneButton(3));
        QCOMPARE(w->currentPaneID(), 3);
        expectSaid({});
    }

    void dropSheets()
    {
        wTonvale2* w = window();
        const auto run = firstRun();
        const QString before = Automation::describeSession(*w->session());
        auto* list = paneControl<QTableWidget>(w, "listMeasurements");
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->rowCount(), 1);
        WALK_OK(Walk::dropFiles(list, {Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")),
                                       Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet3.txt"))}));
        // While the sheets are read, what would save without them is
        // plainly unavailable, not taken and dropped (Close and Quit stay:
        // they end the read first).
        QVERIFY(Walk::chooseMenu(w, QStringLiteral("FileSaveAs")).endsWith(QStringLiteral(" is disabled")));
        QTRY_COMPARE_WITH_TIMEOUT(run->measLists.size(), std::size_t(3), kSettle);
        expectSaid({});
        // The list shows the three sheets, each included.
        QTRY_COMPARE(list->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            QTableWidgetItem* item = list->item(r, 0);
            QVERIFY(item);
            QCOMPARE(item->checkState(), Qt::Checked);
        }
        // Three sheets average to other curves than the first alone.
        QVERIFY(Automation::describeSession(*w->session()) != before);
        QVERIFY(w->isWindowModified());
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" *")));
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_02_three_sheets")));
    }


    // The four tabs of the run pane, each with what it shows.
    void switchTabs()
    {
        wTonvale2* w = window();
        auto* tabs = paneControl<QTabWidget>(w, "TabPanel1");
        QVERIFY(tabs);
        const QStringList captions{QStringLiteral("Measurements"), QStringLiteral("Analyze"),
                                   QStringLiteral("Create Curves"), QStringLiteral("Run Notes")};
        QCOMPARE(tabs->count(), captions.size());
        const char* graphs[] = {"canvasCurveCMY", "ccAnalyzeColorTool", "canvasOutputCurves", nullptr};
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabText(i), captions.at(i));
            clickTab(tabs, i);
            QTRY_COMPARE(tabs->currentIndex(), i);
            if (graphs[i]) {
                QWidget* graph = paneControl(w, graphs[i]);
                QVERIFY2(graph && graph->isVisible(), graphs[i]);
                // The graph shows coloured curves, not an empty frame.
                QTRY_VERIFY2(colouredPixels(graph) > 300, graphs[i]);
            }
            WALK_OK(Walk::screenshot(w, QStringLiteral("walk_03_tab_%1").arg(i + 1)));
        }
        expectSaid({});
    }

    void choosePointSet()
    {
        wTonvale2* w = window();
        auto* tabs = paneControl<QTabWidget>(w, "TabPanel1");
        clickTab(tabs, 2); // Create Curves
        auto* sets = paneControl<QComboBox>(w, "PopupOutputCurves");
        QVERIFY(sets && sets->isVisible());
        const int p2p = sets->findText(QStringLiteral("(P2P)"), Qt::MatchEndsWith);
        QVERIFY(p2p >= 0);
        const auto run = firstRun();
        const int before = run->options().outputCurveSet;
        QVERIFY(before != p2p);
        sets->setFocus();
        QTest::keyClick(sets, Qt::Key_Home); // the first entry, as picked from the list
        QCOMPARE(sets->currentIndex(), p2p);
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
        QCOMPARE(run->options().outputCurveSet, p2p);
        expectSaid({});
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_04_point_set")));
    }

    // Every form the Export box offers, each written, named as the save
    // dialog was answered, and readable as its kind.
    void exportEveryCurveFormat()
    {
        wTonvale2* w = window();
        QDir(exportFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(exportFolder()));
        auto* button = paneControl<QPushButton>(w, "buttonExport");
        auto* popup = paneControl<QComboBox>(w, "PopupExportFormat");
        QVERIFY(button && popup);
        for (const RunCurveExport::FormatInfo& form : RunCurveExport::formats()) {
            QString name = form.format == RunCurveExport::Format::Photoshop ? QStringLiteral("curves.acv")
                           : form.format == RunCurveExport::Format::DeviceLink
                               ? QStringLiteral("link.icc")
                               : form.popupText + form.extension;
            const QString path = QDir(exportFolder()).filePath(name);
            if (form.popupIndex >= 0) {
                Walk::click(paneControl(w, "RadioExportFile"));
                popup->setCurrentIndex(form.popupIndex);
            } else if (form.format == RunCurveExport::Format::Photoshop) {
                Walk::click(paneControl(w, "RadioExportPScurve"));
            } else {
                Walk::click(paneControl(w, "RadioExportLink"));
            }
            Seams::current().answerExport(path);
            QVERIFY(button->isEnabled());
            Walk::click(button);
            QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
            const QStringList events = Seams::current().takeEvents();
            QCOMPARE(events, QStringList{QStringLiteral("export dialog (%1) offering %2")
                                             .arg(form.kindName, form.defaultName)});
            QCOMPARE(Seams::current().takeMessages(), QStringList{RunCurveExport::successMessage(form.format, path)});
            const QFileInfo written(path);
            QVERIFY2(written.exists(), qPrintable(path));
            if (form.folder) {
                QCOMPARE(QDir(path).entryList(QDir::Files).size(), 4); // one table per ink
            } else {
                QVERIFY2(written.size() > 0, qPrintable(path));
                const QByteArray bytes = fileText(path).toLatin1();
                if (form.extension == u".xml" || form.extension == u".TED")
                    QVERIFY2(bytes.trimmed().startsWith("<?xml"), qPrintable(path));
                if (form.format == RunCurveExport::Format::DeviceLink)
                    QCOMPARE(readBytes(path).mid(36, 4), QByteArray("acsp"));
            }
        }
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_05_exported")));
    }

    void saveSession()
    {
        wTonvale2* w = window();
        QFile::remove(savedSession());
        Seams::current().answerSave(savedSession());
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("FileSaveAs")));
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
        const QStringList events = Seams::current().takeEvents();
        QCOMPARE(events.size(), 1);
        QVERIFY2(events.front().startsWith(QStringLiteral("save dialog offering")), qPrintable(events.front()));
        expectSaid({});
        QFile saved(savedSession());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.read(2) == "PK"); // the session is a ZIP archive
        QCOMPARE(w->windowTitle(), QStringLiteral("Tonvale2 Session: ") + kSessionName);
        QVERIFY(!w->isWindowModified());
        QVERIFY(!w->session()->dirty());
        QFile description(firstDescription());
        QVERIFY(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
        description.write(Automation::describeSession(*w->session()).toUtf8());
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_06_saved")));
    }

    void quit()
    {
        WALK_OK(Walk::chooseMenu(window(), QStringLiteral("FileQuit")));
        // Saved: no question before the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kSettle);
        QVERIFY(Application::instance()->quitting);
        QCOMPARE(Seams::current().takeMessages(), QStringList());
        QCOMPARE(Seams::current().takeEvents(), QStringList());
    }
};

// --- the second start ------------------------------------------------------------------------

class SecondStart final : public QObject
{
    Q_OBJECT
    QStringList m_prints; // the verification prints, once measured

private slots:
    void initTestCase() { waitForStartup(); }

    void reopen()
    {
        wTonvale2* w = window();
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Tonvale2 Session: ") + kSessionName);
        QVERIFY(!w->isWindowModified());
        QCOMPARE(runListTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        // The same sheets and the same curves as when it was saved.
        QCOMPARE(Automation::describeSession(*w->session()), fileText(firstDescription()));
        expectSaid({});
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_07_reopened")));
    }

    // The operator prints the target again through Run 1's curves, measures
    // three sheets and adds them as a verification run based on Run 1.
    void addVerificationRun()
    {
        wTonvale2* w = window();
        const auto calibration = firstRun();
        QVERIFY(calibration && calibration->CgrayCurve && calibration->KgrayCurve);
        const CalibratedPrint::InkCurves curves{calibration->CgrayCurve, calibration->MgrayCurve,
                                                calibration->YgrayCurve, calibration->KgrayCurve};
        QStringList prints;
        for (int n = 1; n <= 3; ++n) {
            CalibratedPrint::Press press;
            press.condition = warmPress(200 + n);
            const auto print = CalibratedPrint::printP2P25(press, &curves);
            // Through the curves the press prints within the G7 tolerances.
            const G7ToleranceFigures g7 = g7Tolerance(*print, *calibration->referenceCurveCMY,
                                                      *calibration->referenceCurveK, *calibration->grayAimCurve);
            QVERIFY2(g7.withinTolerance(), qPrintable(QStringLiteral("print %1 is outside G7").arg(n)));
            const QString path = Places::get().workFile(QStringLiteral("verification print %1.txt").arg(n));
            QString error;
            QVERIFY2(print->saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error),
                     qPrintable(error));
            prints.append(path);
        }
        m_prints = prints;
        Walk::click(w->buttonStagePlus());
        QTRY_COMPARE(runListTexts(w).size(), 2);
        QCOMPARE(runListTexts(w).at(1), QStringLiteral("Run 2 -Verification1"));
        const auto verification = w->currentSessDoc();
        QVERIFY(verification && verification != calibration);
        // Based on the calibration: the prints went through its curves.
        auto* basedOn = paneControl<QComboBox>(w, "popupBasedOn");
        QVERIFY(basedOn && basedOn->isVisible());
        int row = -1;
        for (int i = 0; i < basedOn->count(); ++i)
            if (basedOn->itemText(i).trimmed() == calibration->name)
                row = i;
        QVERIFY2(row >= 0, "the calibration run is not offered under Based On");
        basedOn->setCurrentIndex(row);
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
        QVERIFY(verification->mySourceCurveDoc == calibration);
        WALK_OK(Walk::dropFiles(paneControl(w, "listMeasurements"), prints));
        QTRY_COMPARE_WITH_TIMEOUT(verification->measLists.size(), std::size_t(3), kSettle);
        expectSaid({});
        // Printed through the calibration's curves, the press is near its
        // aims: the verification run changes the curves much less than the
        // calibration did.
        double largest = 0;
        const std::shared_ptr<cCurve> verified[4] = {verification->CgrayCurve, verification->MgrayCurve,
                                                     verification->YgrayCurve, verification->KgrayCurve};
        const std::shared_ptr<cCurve> calibrated[4] = {calibration->CgrayCurve, calibration->MgrayCurve,
                                                       calibration->YgrayCurve, calibration->KgrayCurve};
        for (int ink = 0; ink < 4; ++ink) {
            QVERIFY(verified[ink] && calibrated[ink]);
            for (int x = 0; x <= 255; ++x)
                largest = std::max(largest, std::abs(verified[ink]->lookup(x) - calibrated[ink]->lookup(x)));
        }
        double correction = 0;
        for (int ink = 0; ink < 4; ++ink)
            for (int x = 0; x <= 255; ++x)
                correction = std::max(correction, std::abs(calibrated[ink]->lookup(x) - x));
        // (A run that took the prints for a press without curves would
        // correct as much again; the sheets' noise leaves a few units.)
        QVERIFY2(largest < 0.5 * correction,
                 qPrintable(QStringLiteral("the verification run moves the curves by %1, the calibration by %2")
                                .arg(largest)
                                .arg(correction)));
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_08_verification_run")));
    }

    // The same prints compared with the calibration in the G7 Verify pane.
    void verifyPrints()
    {
        QCOMPARE(m_prints.size(), 3);
        wTonvale2* w = window();
        Walk::click(w->paneButton(4));
        QCOMPARE(w->currentPaneID(), 4);
        auto* pane = qobject_cast<ccPostQual*>(w->paneWidget(4));
        QVERIFY(pane && pane->isVisible());
        WALK_OK(Walk::dropFiles(pane->listSamples(), m_prints));
        QTRY_COMPARE_WITH_TIMEOUT(pane->listSamples()->rowCount(), 3, kSettle);
        expectSaid({});
        // The comparison shows the selected print's results and graph.
        QTRY_VERIFY(colouredPixels(pane->ccCurveCompTool1()) > 300);
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_09_g7_verify")));
    }

    // Both printed documents of the calibration run, through the print
    // dialog's PDF printer: first with the pane's buttons, then with the
    // File menu while the run list has the keyboard focus.
    void reportsToPdf()
    {
        wTonvale2* w = window();
        QVlistBox* runs = w->listBoxRuns();
        QTest::mouseClick(runs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          runs->visualItemRect(runs->item(0, 0)).center());
        QTRY_VERIFY(w->currentSessDoc() == firstRun());
        QCOMPARE(w->currentPaneID(), 3);
        const struct
        {
            const char* button;
            const char* item;
            const char* file;
        } reports[] = {{"buttonPrintRunReport", "FilePrint", "walk_10_run_report"},
                       {"buttonPressReport", "FilePrintPress", "walk_11_printing_guide"}};
        for (const auto& report : reports) {
            for (const bool menu : {false, true}) {
                const QString name = QString::fromLatin1(report.file) + (menu ? QStringLiteral("_menu") : QString());
                const QString pdf = Places::get().workFile(name + QStringLiteral(".pdf"));
                Seams::current().answerPrint(pdf);
                if (menu) {
                    runs->setFocus();
                    WALK_OK(Walk::chooseMenu(w, QString::fromLatin1(report.item)));
                } else {
                    auto* button = paneControl<QPushButton>(w, report.button);
                    QVERIFY(button && button->isEnabled());
                    Walk::click(button);
                }
                QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
                const QStringList events = Seams::current().takeEvents();
                QVERIFY2(!events.isEmpty(), menu ? report.item : report.button);
                QCOMPARE(events, QStringList{QStringLiteral("print dialog")});
                QCOMPARE(Seams::current().takeMessages(), QStringList());
                // The PDF has pages, and its first page shows the report.
                WALK_OK(Walk::checkPdf(pdf, name));
            }
        }
    }

    void changeDeltaEThreshold()
    {
        wTonvale2* w = window();
        const int refreshes = w->deltaEUpdates();
        Seams::current().expectedModal = [](QWidget* m) { return qobject_cast<wPreferences*>(m) != nullptr; };
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("EditPreferences")));
        QTRY_VERIFY(wPreferences::openInstance() && wPreferences::openInstance()->isVisible());
        wPreferences* prefs = wPreferences::openInstance();
        QCOMPARE(prefs->fieldWarning()->text(), QStringLiteral("2.5"));
        prefs->activateWindow();
        prefs->fieldWarning()->setFocus();
        prefs->fieldWarning()->selectAll();
        QTest::keyClicks(prefs->fieldWarning(), QStringLiteral("3"));
        QTest::keyClick(prefs->fieldWarning(), Qt::Key_Tab);
        QCOMPARE(prefs->problem()->text(), QString());
        WALK_OK(Walk::screenshot(prefs, QStringLiteral("walk_12_preferences")));
        Walk::click(prefs->closeButton());
        QTRY_VERIFY(!wPreferences::openInstance() || !wPreferences::openInstance()->isVisible());
        Seams::current().expectedModal = nullptr;
        // The session windows re-coloured their lists, and the file keeps the value.
        QCOMPARE(w->deltaEUpdates(), refreshes + 1);
        QCOMPARE(REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 0), 3.0);
        const QString prefsFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                      .filePath(QStringLiteral("Quorvex/Tonvale 2 Prefs"));
        QVERIFY2(fileText(prefsFile).contains(QStringLiteral("MeasurementWarning")), qPrintable(prefsFile));
        expectSaid({});
    }

    // The verification run is not kept: the question before closing is
    // answered "Don't Save", and the saved session stays as it was.
    void quitWithoutSaving()
    {
        QVERIFY(window()->session()->dirty());
        Seams::current().answerSaveBeforeClose(QStringLiteral("don't save"));
        WALK_OK(Walk::chooseMenu(window(), QStringLiteral("FileQuit")));
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kSettle);
        WALK_OK(Walk::said({}, {QStringLiteral("save before close?")}));
    }
};

} // namespace

namespace Walks {

std::unique_ptr<QObject> firstStart()
{
    return std::make_unique<FirstStart>();
}

std::unique_ptr<QObject> secondStart()
{
    return std::make_unique<SecondStart>();
}

} // namespace Walks

#include "UserWalk.moc"
