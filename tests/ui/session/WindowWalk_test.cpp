// SPDX-License-Identifier: GPL-3.0-or-later
// A random walk through the real windows. From a seed it takes a few hundred
// steps a user could take (sheets opened and dropped, sets ticked and
// deleted, runs added, removed, renamed and based on each other, point sets,
// G7 or TVI and their references, panes and tabs, verification samples, menu
// commands with the focus here and there, save and reopen, files dragged
// across the graphs, Open Recent chosen after another entry's file went
// away, what is no file to read dropped, a session whose counts of sets are
// damaged opened, added to and saved) and after every step checks that the
// windows tell the truth:
//  - the run pane shown equals a pane freshly built from the same run (its
//    lists, tables, labels, pop-ups, boxes and graph curves), and building it
//    changed nothing in the model;
//  - the run list shows the runs, their names and their indentation by source;
//  - the Setup pane's method and TVI references are what the calculation uses;
//  - the pane shown is the one the user chose;
//  - a command opened at most one dialog, and no message came that the step
//    does not explain;
//  - a saved session reopens with the same curves.
// A failure prints the seed and the shortest list of steps it reduces to.
//
// TONVALE_WALK_SEEDS: the number of seeds (or "first-last"); TONVALE_WALK_STEPS:
// steps per seed. scripts/fuzz runs it long.
#include "CountingDialogs.h"

#include "app/Application.h"
#include "app/cRecentItemsList.h"
#include "color/Curve.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/SessionWindowViews.h"
#include "support/PlatformDrag.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/KeyboardFocus.h"
#include "plot/PlotItems.h"
#include "ui/graphs/ChartCanvasModel.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cQVGraphCanvas.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/verify/ccPostQual.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <random>

#include <sys/stat.h>

namespace {

using sessionwindowtest::sample;

// How many panes made again were found as the user left them, over the walk.
int panesMadeAgain = 0;
// How many drags crossed a graph (the comparisons' gray balance graph among
// them), and how many recent entries were chosen.
int graphsDraggedAcross = 0;
int grayBalanceGraphsDraggedAcross = 0;
int recentEntriesChosen = 0;
// How many sessions with damaged counts of sets were opened, added to and saved.
int damagedSessionsSaved = 0;

// --- steps --------------------------------------------------------------------------------------

enum Kind : int {
    AddSheet,      // a: which file
    TickSet,       // a: which set
    DeleteSet,     // a: which set, b: answer
    AddRun,
    RemoveRun,     // a: which run
    RenameRun,     // a: which run, b: which name
    BasedOn,       // a: which run, b: which item
    PointSet,      // a: which item
    Method,        // a: G7 or TVI
    TviReference,  // a: which ink, b: which item
    TargetSpace,   // a: which item
    ShowPane,      // a: which pane
    ChooseRun,     // a: which run
    RunTab,        // a: which tab
    VerifySample,  // a: which file
    VerifySelect,  // a: which sample
    VerifyRemove,  // a: which sample
    MenuCommand,   // a: which command, b: where the focus is
    SaveReopen,
    ViewChoice,    // a: which choice, b: which value
    VisitRuns,     // every run shown, then the first again
    SourceChange,  // a: which run based on another, b: which change to its source
    DragGraph,     // a: which graph shown, b: which way the drag goes and which file
    RecentGone,    // a: which entry is chosen, b: whether the other file is renamed or deleted
    DropSpecial,   // a: which item that is no file to read, b: on the window or on the run's list
    DamagedCount,  // a: how the stored counts of sets are damaged
    KindCount
};

const char* const kKindNames[] = {"add sheet",  "tick set",   "delete set",     "add run",       "remove run",
                                  "rename run", "based on",   "point set",      "method",        "TVI reference",
                                  "target",     "show pane",  "choose run",     "run tab",       "verify sample",
                                  "verify select", "verify remove", "menu command", "save and reopen",
                                  "view choice", "visit more runs than are kept",
                                  "change a source run while its dependant is hidden",
                                  "drag files across a graph",
                                  "choose Open Recent after another entry's file went away",
                                  "drop what is no file to read",
                                  "open a session whose counts of sets are damaged, add a sheet and save"};

const char* const kCommands[] = {"EditClear",       "FileExportMeasurementFile", "FilePrint", "FilePrintPress",
                                 "FilePageSetup",   "FileSave",                  "EditUndo",  "EditCopy",
                                 "EditSelectAll",   "EditPaste",                 "EditCut"};
const char* const kFocus[] = {"run list", "measurement list", "run notes", "setup field", "verify list"};

struct Step
{
    int kind;
    int a;
    int b;
};

QString describe(const Step& s)
{
    QString text = QString::fromLatin1(kKindNames[s.kind]);
    if (s.kind == MenuCommand)
        return text + QStringLiteral(" %1 (focus: %2)")
                          .arg(QLatin1String(kCommands[s.a % int(std::size(kCommands))]),
                               QLatin1String(kFocus[s.b % int(std::size(kFocus))]));
    return text + QStringLiteral(" %1 %2").arg(s.a).arg(s.b);
}

QStringList sheetFiles()
{
    return {sample(1), sample(2), sample(3), QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt"),
            // refused: not a P2P target
            QStringLiteral(TONVALE_TEST_DATA_DIR "/measurement/rgb_lch.txt")};
}

// --- what a pane shows ------------------------------------------------------------------------------

QString curveValues(const std::shared_ptr<cCurve>& curve)
{
    if (!curve)
        return QStringLiteral("none");
    QStringList values;
    for (double x : {0.0, 32.0, 64.0, 128.0, 192.0, 255.0}) {
        const double y = curve->lookup(x);
        values.append(std::isfinite(y) ? QString::number(y, 'f', 4) : QStringLiteral("nan"));
    }
    return u'[' + values.join(u',') + u']';
}

QString curveText(const std::shared_ptr<cCurve>& curve)
{
    return curve ? curve->name + curveValues(curve) : QStringLiteral("none");
}

// What a person can read off a pane, keyed by each control's place in it:
// texts, ticks, choices, table cells and the curves of the graphs. Controls
// whose state is the view's own (scroll positions, focus, which page or row
// is in front) are left out, as are the ones a caller names.
QStringList observe(QWidget* root, const QStringList& skip)
{
    QStringList seen;
    const auto path = [root](QObject* o) {
        QStringList parts;
        for (QObject* p = o; p && p != root; p = p->parent())
            parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                    : p->objectName());
        return parts.join(u'/');
    };
    const auto skipped = [&skip](QObject* o) {
        for (QObject* p = o; p; p = p->parent())
            if (!p->objectName().isEmpty() && skip.contains(p->objectName()))
                return true;
        return false;
    };
    // Only what is shown: a hidden page may be stale until it is shown.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (skipped(w) || !w->isVisible())
            continue;
        const QString key = path(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                seen.append(key + QStringLiteral(" label ") + label->text());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            seen.append(key + QStringLiteral(" tick %1 %2").arg(box->isChecked()).arg(box->isEnabled()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            seen.append(key + QStringLiteral(" radio %1 %2").arg(radio->isChecked()).arg(radio->isEnabled()));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            seen.append(key + QStringLiteral(" choice ") + combo->currentText() + QStringLiteral(" of ") +
                        items.join(u'|'));
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            if (!qobject_cast<QComboBox*>(w->parentWidget()) && !qobject_cast<QTableWidget*>(w->parentWidget()))
                seen.append(key + QStringLiteral(" field ") + line->text());
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            seen.append(key + QStringLiteral(" text ") + text->toPlainText());
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c) {
                    const QTableWidgetItem* item = table->item(r, c);
                    QString cell = item ? item->text() : QString();
                    if (item && (item->flags() & Qt::ItemIsUserCheckable))
                        cell += item->checkState() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]");
                    cells.append(cell);
                }
                seen.append(key + QStringLiteral(" row ") + cells.join(u'|'));
            }
            seen.append(key + QStringLiteral(" rows %1").arg(table->rowCount()));
        } else if (auto* chart = dynamic_cast<ChartCanvasModel*>(w)) {
            QStringList series;
            for (const auto& item : chart->plotItems) {
                if (!item)
                    continue;
                QStringList values;
                const std::size_t n = std::min(item->dataX.size(), item->dataY.size());
                for (std::size_t i = 0; i < n; i += std::max<std::size_t>(1, n / 8))
                    values.append(QStringLiteral("%1:%2").arg(item->dataX[i], 0, 'f', 3).arg(item->dataY[i], 0, 'f', 3));
                series.append(item->name + QStringLiteral("(%1)[").arg(n) + values.join(u',') + u']');
            }
            series.sort();
            seen.append(key + QStringLiteral(" chart ") + series.join(u' '));
        } else if (auto* canvas = qobject_cast<cQVGraphCanvas*>(w)) {
            QStringList curves;
            for (const auto& c : canvas->curveList())
                curves.append(curveText(c));
            curves.sort();
            seen.append(key + QStringLiteral(" graph ") + curves.join(u' '));
        }
    }
    seen.sort();
    return seen;
}

QString difference(const QStringList& shown, const QStringList& fresh)
{
    QStringList lines;
    for (const QString& s : shown)
        if (!fresh.contains(s))
            lines.append(QStringLiteral("  shown only: ") + s.left(300));
    for (const QString& s : fresh)
        if (!shown.contains(s))
            lines.append(QStringLiteral("  fresh only: ") + s.left(300));
    return lines.mid(0, 12).join(u'\n');
}

// What the user chose and scrolled in a run pane, field by field.
QStringList viewStateText(const RunPaneView::ViewState& v)
{
    QStringList out;
    out.append(QStringLiteral("tabs %1 %2 %3").arg(v.tabs.page).arg(v.tabs.output).arg(v.tabs.test));
    out.append(QStringLiteral("analyze test ") + v.analyze.test);
    for (auto it = v.analyze.references.cbegin(); it != v.analyze.references.cend(); ++it)
        out.append(QStringLiteral("reference %1 %2").arg(it.key(), it.value()));
    const auto graph = [&out](const QString& name, const cQVGraphCanvas2::ViewState& g) {
        out.append(QStringLiteral("graph %1 %2 %3 %4 %5 tools %6 %7 grown %8")
                       .arg(name)
                       .arg(g.left)
                       .arg(g.top)
                       .arg(g.width)
                       .arg(g.height)
                       .arg(g.moveTool)
                       .arg(g.zoomTool)
                       .arg(g.expanded));
    };
    for (auto it = v.analyze.graphs.cbegin(); it != v.analyze.graphs.cend(); ++it)
        graph(it.key(), it.value());
    for (auto it = v.graphs.cbegin(); it != v.graphs.cend(); ++it)
        graph(it.key(), it.value());
    out.append(QStringLiteral("gray %1 lab %2 recalc %3").arg(v.grayPage).arg(v.aimsAsL).arg(v.grayRecalcOffered));
    out.append(QStringLiteral("point %1 column %2")
                   .arg(v.controlPoint ? QString::number(*v.controlPoint) : QStringLiteral("none"))
                   .arg(v.controlColumn));
    out.append(QStringLiteral("sets order %1 %2 %3").arg(v.setsSortColumn).arg(v.setsSortDescending).arg(v.setsSorted));
    out.append(QStringLiteral("export %1 %2 notes %3").arg(v.exportForm).arg(v.exportFormat).arg(v.notesCursor));
    for (auto it = v.scrolled.cbegin(); it != v.scrolled.cend(); ++it)
        out.append(QStringLiteral("scrolled %1 %2 %3").arg(it.key()).arg(it->x()).arg(it->y()));
    out.sort();
    return out;
}

// Clicks the zoom-in tool in a chart's plot.
void zoomInAt(cQVGraphCanvas2& chart, int where)
{
    chart.redrawChart();
    if (chart.plotAreaWidth() <= 0)
        return;
    const int x = chart.plotAreaLeft() + (where % 5 + 1) * chart.plotAreaWidth() / 6;
    const int y = (where / 5 % 5 + 1) * chart.height() / 6;
    const bool tool = chart.toolZoomIn;
    chart.toolZoomIn = true;
    chart.mouseDownAt(x, y);
    chart.mouseUpAt(x, y);
    chart.toolZoomIn = tool;
}

// What the session's runs hold, to compare after a save and reopen.
QStringList runCurves(const cSuperSessionDoc& session)
{
    QStringList out;
    for (const auto& run : session.mySessRunDocs) {
        QStringList points;
        for (double p : run->outputCurvePoints)
            points.append(QString::number(p, 'f', 3));
        out.append(run->name + QStringLiteral(" sets %1 points ").arg(run->measLists.size()) + points.join(u','));
        for (const auto& c : {run->CgrayCurvePts, run->MgrayCurvePts, run->YgrayCurvePts, run->KgrayCurvePts})
            out.append(curveText(c));
    }
    return out;
}

// --- the walk -----------------------------------------------------------------------------------------

class Walk
{
public:
    Walk()
    {
        m_app.showPreferences = [this] { m_dialogs.opened(QStringLiteral("preferences")); };
        m_app.showFeedback = [this] { m_dialogs.opened(QStringLiteral("feedback")); };
        m_session = m_app.newDocument();
        m_window = qobject_cast<wTonvale2*>(m_session->myWindow.data());
        m_window->resize(1100, 700);
        // Few panes kept: a walk over the runs lets them go and makes them again.
        m_window->setKeptRunPanes(2);
        m_window->show();
        m_expectedPane = m_window->currentPaneID();
        m_dialogs.saveAs = m_dir.filePath(QStringLiteral("walk.tv2s"));
        m_app.recentItemsMenu = std::make_unique<cRecentItemsList>();
    }
    ~Walk()
    {
        for (wTonvale2* w : m_app.sessionWindows())
            if (const auto s = w->session())
                s->setDirty(false);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Takes the step; "" when every check held, else what failed.
    QString take(const Step& step)
    {
        if (!m_window)
            return QStringLiteral("the session window is gone");
        m_dialogs.clear();
        m_allowedMessages = false;
        QString failure = act(step);
        QApplication::processEvents();
        if (failure.isEmpty())
            failure = check(step);
        return failure;
    }

private:
    std::shared_ptr<cSessionDocCurve> currentRun() const { return m_window->currentSessDoc(); }
    ccG7runs* currentPane() const
    {
        const auto run = currentRun();
        return run ? dynamic_cast<ccG7runs*>(m_window->runPane(run.get()).get()) : nullptr;
    }
    std::shared_ptr<cSessionDocCurve> runAt(int i) const
    {
        const auto& runs = m_session->mySessRunDocs;
        return runs.empty() ? nullptr : runs[std::size_t(i) % runs.size()];
    }
    bool waitForLoading(ccG7runs* pane) const
    {
        return QTest::qWaitFor([pane] { return !pane->isLoading(); }, TestWait::kHungMs);
    }
    void choosePane(int n)
    {
        m_window->paneButton(n)->click();
        m_expectedPane = n;
    }

    QString act(const Step& s)
    {
        ccG7runs* pane = currentPane();
        switch (s.kind) {
        case AddSheet: {
            if (!pane)
                return {};
            const QStringList files = sheetFiles();
            const QString file = files[s.a % files.size()];
            m_allowedMessages = true;
            if (m_window->currentPaneID() == 3) {
                pane->addMeasurementFiles({file});
                if (!waitForLoading(pane))
                    return QStringLiteral("the sheet never finished loading");
            } else {
                // A change made while the run's pane is hidden.
                currentRun()->addMeasurementFile(file);
            }
            return {};
        }
        case TickSet: {
            if (!pane || m_window->currentPaneID() != 3 || pane->listMeasurements()->rowCount() == 0)
                return {};
            QTableWidgetItem* item = pane->listMeasurements()->item(s.a % pane->listMeasurements()->rowCount(), 0);
            if (item && (item->flags() & Qt::ItemIsUserCheckable))
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            m_allowedMessages = true; // a run left without sets may say its curves are gone
            return {};
        }
        case DeleteSet: {
            if (!pane || m_window->currentPaneID() != 3 || pane->listMeasurements()->rowCount() == 0)
                return {};
            QVlistBox* list = pane->listMeasurements();
            const int row = s.a % list->rowCount();
            list->selectRow(row);
            list->setCurrentCell(row, 1);
            list->setFocus();
            const std::size_t before = currentRun()->measLists.size();
            m_dialogs.answer = s.b % 2 ? UserMessages::Answer::Yes : UserMessages::Answer::No;
            m_allowedMessages = true;
            MenuBarCurve::of(m_window)->refresh();
            QAction* del = MenuBarCurve::of(m_window)->action(QStringLiteral("EditClear"));
            if (!del->isEnabled())
                return QStringLiteral("Delete is disabled with a measurement set selected");
            del->trigger();
            const std::size_t expected = s.b % 2 ? before - 1 : before;
            if (currentRun()->measLists.size() != expected)
                return QStringLiteral("Delete left %1 sets of %2 (expected %3)")
                    .arg(currentRun()->measLists.size())
                    .arg(before)
                    .arg(expected);
            return {};
        }
        case AddRun:
            if (m_session->mySessRunDocs.size() >= 5)
                return {};
            emit m_window->buttonStagePlus()->action();
            m_expectedPane = 3;
            return {};
        case RemoveRun: {
            if (m_session->mySessRunDocs.size() < 2)
                return {};
            m_window->listBoxRuns()->selectRow(s.a % m_window->listBoxRuns()->rowCount());
            m_dialogs.answer = UserMessages::Answer::Yes;
            m_allowedMessages = true; // the question
            emit m_window->buttonStageMinus()->action();
            m_expectedPane = 3;
            return {};
        }
        case RenameRun: {
            const auto run = runAt(s.a);
            if (run)
                run->rename(QStringLiteral("Press %1").arg(s.b % 7));
            return {};
        }
        case BasedOn: {
            if (!pane || m_window->currentPaneID() != 3)
                return {};
            QVpopupMenu* popup = pane->popupBasedOn();
            const int count = popup->count();
            if (count < 2)
                return {};
            // The last item opens the press-matching editor: not walked.
            const int item = s.b % (count - 1);
            if (popup->itemText(item).isEmpty() || popup->itemText(item) == u"-")
                return {};
            m_allowedMessages = true;
            popup->setCurrentIndex(item);
            return {};
        }
        case PointSet: {
            if (!pane || m_window->currentPaneID() != 3 || pane->PopupOutputCurves()->count() < 11)
                return {};
            static const int items[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};
            pane->PopupOutputCurves()->setCurrentIndex(items[s.a % int(std::size(items))]);
            return {};
        }
        case Method: {
            if (m_window->currentPaneID() != 1)
                return {};
            m_allowedMessages = true;
            (s.a % 2 ? m_window->setupPane()->radioTVI() : m_window->setupPane()->radioG7())->click();
            return {};
        }
        case TviReference: {
            if (m_window->currentPaneID() != 1)
                return {};
            QVpopupMenu* popup = m_window->setupPane()->popupTVIcurve(s.a % 4);
            if (!popup->isEnabled() || !popup->isVisible() || popup->count() == 0)
                return {};
            const int item = s.b % popup->count();
            if (popup->itemText(item).isEmpty())
                return {};
            m_allowedMessages = true;
            popup->setCurrentIndex(item);
            return {};
        }
        case TargetSpace: {
            if (m_window->currentPaneID() != 1)
                return {};
            QVpopupMenu* popup = m_window->setupPane()->popupG7target();
            if (!popup->isEnabled() || popup->count() == 0)
                return {};
            const int item = s.a % popup->count();
            if (popup->itemText(item).isEmpty() || !(popup->model()->flags(popup->model()->index(item, 0)) &
                                                      Qt::ItemIsEnabled))
                return {};
            m_allowedMessages = true;
            popup->setCurrentIndex(item);
            return {};
        }
        case ShowPane: {
            static const int panes[] = {1, 2, 3, 4};
            const int n = panes[s.a % 4];
            if (!m_window->paneButton(n)->isEnabled())
                return {};
            choosePane(n);
            return {};
        }
        case ChooseRun: {
            // A new choice of run shows its pane.
            QVlistBox* list = m_window->listBoxRuns();
            const int row = s.a % list->rowCount();
            const bool changed = !list->selectionModel()->hasSelection() || list->currentRow() != row;
            list->selectRow(row);
            if (changed)
                m_expectedPane = 3;
            return {};
        }
        case RunTab:
            if (pane && m_window->currentPaneID() == 3)
                pane->TabPanel1()->setCurrentIndex(s.a % pane->TabPanel1()->count());
            return {};
        case VerifySample: {
            if (m_window->currentPaneID() != 4)
                return {};
            const QStringList files = sheetFiles();
            m_allowedMessages = true;
            m_window->postQualPane()->addSampleFiles({files[s.a % files.size()]});
            QTest::qWait(0);
            return {};
        }
        case VerifySelect:
        case VerifyRemove: {
            if (m_window->currentPaneID() != 4)
                return {};
            QVlistBox* list = m_window->postQualPane()->listSamples();
            if (list->rowCount() == 0)
                return {};
            list->selectRow(s.a % list->rowCount());
            if (s.kind == VerifyRemove) {
                m_dialogs.answer = UserMessages::Answer::Yes;
                m_allowedMessages = true;
                m_window->postQualPane()->removeSampleFile();
            }
            return {};
        }
        case MenuCommand:
            return menuCommand(s);
        case SaveReopen:
            return saveAndReopen();
        case ViewChoice:
            return viewChoice(s);
        case VisitRuns:
            return visitRuns();
        case SourceChange:
            return sourceChange(s);
        case DragGraph:
            return dragAcrossGraph(s);
        case RecentGone:
            return recentEntryGone(s);
        case DropSpecial:
            return dropSpecialItem(s);
        case DamagedCount:
            return damagedSetCount(s);
        default:
            return {};
        }
    }

    // A choice of the view alone: nothing in the run changes.
    QString viewChoice(const Step& s)
    {
        ccG7runs* pane = currentPane();
        if (!pane || m_window->currentPaneID() != 3)
            return {};
        ccCurveCompTool* tool = pane->ccAnalyzeColorTool();
        switch (s.a % 6) {
        case 0: {
            QVlistBox* sets = pane->listMeasurements();
            if (sets->rowCount() > 0)
                sets->selectRow(s.b % sets->rowCount());
            break;
        }
        case 1: {
            QVpopupMenu* reference = tool->popupRef();
            if (!reference->isEnabled() || reference->count() == 0)
                break;
            const int row = s.b % reference->count();
            if (reference->isRowEnabled(row) && !reference->itemText(row).isEmpty())
                reference->setCurrentIndex(row);
            break;
        }
        case 2: {
            QList<cQVGraphCanvas2*> graphs;
            for (cQVGraphCanvas2* g : pane->findChildren<cQVGraphCanvas2*>())
                if (g->isVisible())
                    graphs.append(g);
            if (!graphs.isEmpty())
                zoomInAt(*graphs[s.b % graphs.size()], s.b / 7);
            break;
        }
        case 3: {
            QVlistBox* points = pane->ListBoxOutput();
            if (points->rowCount() > 0 && points->isVisible())
                points->selectRow(s.b % points->rowCount());
            break;
        }
        case 4: {
            ccGrayControls* gray = pane->ccGrayControls1();
            const int page = s.b % gray->tabPanelOutput1()->tabCount();
            if (gray->tabPanelOutput1()->tabEnabled(page))
                gray->tabPanelOutput1()->setValue(page);
            (s.b % 2 ? gray->radioAimsAsL() : gray->radioAimsAsDensity())->setChecked(true);
            break;
        }
        default: {
            CustomTabPanelTabs* tests = tool->tabPanelTests();
            if (tests->tabCount() > 0)
                tests->setValue(s.b % tests->tabCount());
            break;
        }
        }
        return {};
    }

    // Every run shown in turn, so that the window lets go of the first run's
    // pane, then that run again: its new pane shows what the old one showed,
    // as the user left it.
    QString visitRuns()
    {
        ccG7runs* pane = currentPane();
        const auto run = currentRun();
        if (!pane || !run || m_window->currentPaneID() != 3 || m_session->mySessRunDocs.size() < 3)
            return {};
        pane->flushPendingRedraw();
        QApplication::processEvents();
        const QStringList skip{QStringLiteral("ProgressWheel1"), QStringLiteral("ccOverLay1")};
        const QStringList seen = observe(pane, skip);
        const RunPaneView::ViewState view = pane->viewState();
        const int made = m_window->runPanesMade();
        QVlistBox* list = m_window->listBoxRuns();
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r) {
            if (m_session->mySessRunDocs[std::size_t(r)] == run)
                row = r;
            else
                list->selectRow(r);
            QApplication::processEvents();
        }
        if (row < 0)
            return QStringLiteral("the run shown is not listed");
        list->selectRow(row);
        QApplication::processEvents();
        ccG7runs* again = currentPane();
        if (!again)
            return QStringLiteral("the run shown again has no pane");
        if (m_window->runPanesMade() == made)
            return {}; // the pane was kept: nothing was let go
        again->flushPendingRedraw();
        if (!QTest::qWaitFor([&] { return again->viewState() == view; }, TestWait::kHungMs))
            return QStringLiteral("the pane made again shows other choices than the user left:\n") +
                   difference(viewStateText(again->viewState()), viewStateText(view));
        const QStringList now = observe(again, skip);
        if (now != seen)
            return QStringLiteral("the pane made again differs from the one let go:\n") + difference(now, seen);
        ++panesMadeAgain;
        return {};
    }

    // A run based on another, shown on its comparison with that run, is
    // hidden while its source changes; shown again it tells the truth.
    QString sourceChange(const Step& s)
    {
        std::vector<std::shared_ptr<cSessionDocCurve>> based;
        const auto& runs = m_session->mySessRunDocs;
        for (const auto& run : runs)
            if (run->mySourceCurveDoc && std::find(runs.begin(), runs.end(), run->mySourceCurveDoc) != runs.end())
                based.push_back(run);
        if (based.empty())
            return {};
        const auto run = based[std::size_t(s.a) % based.size()];
        const auto source = run->mySourceCurveDoc;
        m_window->selectStageItem(run);
        m_expectedPane = 3;
        ccG7runs* pane = currentPane();
        if (!pane)
            return QStringLiteral("the run based on another has no pane");
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        pane->ccAnalyzeColorTool()->tabPanelTests()->selectByname(QStringLiteral("Run-to-Run"));
        QApplication::processEvents();
        m_window->selectStageItem(source);
        m_allowedMessages = true;
        if (ccG7runs* sourcePane = currentPane(); sourcePane && s.b % 2 && sourcePane->listMeasurements()->rowCount() > 0) {
            QTableWidgetItem* item =
                sourcePane->listMeasurements()->item(s.b / 2 % sourcePane->listMeasurements()->rowCount(), 0);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        } else {
            const QStringList files = sheetFiles();
            source->addMeasurementFile(files[s.b / 2 % (files.size() - 1)]);
        }
        QApplication::processEvents();
        m_window->selectStageItem(run);
        return {};
    }

    // Files dragged from another program across a graph shown, with every
    // event the platform sends the window: entering beside the graph and
    // leaving over it, moving on it and dropping, or entering on it and
    // dropping. Nothing is left of the drag over the gray balance graphs
    // (their black curves), and a drop adds the file as a drop on the
    // window does.
    QString dragAcrossGraph(const Step& s)
    {
        // A third of the drags go to the gray balance graph of the pane's
        // comparison, brought into view on its G7 test as the user would.
        cQVGraphCanvas2* graph = nullptr;
        if (s.a % 3 == 0) {
            ccCurveCompTool* tool = nullptr;
            if (m_window->currentPaneID() == 2)
                tool = m_window->preQualPane()->ccCurveCompTool1();
            else if (m_window->currentPaneID() == 4)
                tool = m_window->postQualPane()->ccCurveCompTool1();
            else if (ccG7runs* shown = currentPane(); shown && m_window->currentPaneID() == 3) {
                shown->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
                tool = shown->ccAnalyzeColorTool();
            }
            if (tool) {
                tool->tabPanelTests()->selectByname(QStringLiteral("G7"));
                QApplication::processEvents();
                if (tool->canvasGrayBalance()->isVisible())
                    graph = tool->canvasGrayBalance();
            }
        }
        if (!graph) {
            QList<cQVGraphCanvas2*> graphs;
            for (cQVGraphCanvas2* g : m_window->findChildren<cQVGraphCanvas2*>())
                if (g->isVisible() && g->width() > 2 && g->height() > 2)
                    graphs.append(g);
            if (graphs.isEmpty())
                return {};
            graph = graphs[s.a % graphs.size()];
        }
        const QString file = sheetFiles()[s.b / 3 % 4]; // never the refused one
        const int way = s.b % 3;
        const QPoint onGraph = graph->mapTo(m_window, graph->rect().center());
        const QPoint beside = m_window->content()->mapTo(m_window, QPoint(4, 4));
        const int pane = m_window->currentPaneID();
        const auto run = currentRun();
        const std::size_t sets = run ? run->measLists.size() : 0;
        const bool fits = run && run->setsFit();
        const int samples = m_window->postQualPane()->listSamples()->rowCount();
        m_allowedMessages = true; // a ramp warning of the sheet dropped
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const auto send = [this, &data](QEvent::Type type, QPoint at) {
            sendWindowDrag(m_window, type, at, data);
        };
        if (way == 0) {
            send(QEvent::DragEnter, beside);
            send(QEvent::DragMove, onGraph);
            send(QEvent::DragLeave, onGraph);
        } else if (way == 1) {
            send(QEvent::DragEnter, beside);
            send(QEvent::DragMove, onGraph);
            send(QEvent::DragMove, onGraph + QPoint(1, 1));
            send(QEvent::Drop, onGraph + QPoint(1, 1));
        } else {
            send(QEvent::DragEnter, onGraph);
            send(QEvent::Drop, onGraph);
        }
        if (!m_window)
            return QStringLiteral("the session window went with the drag");
        for (cGraybalCanvas* gray : m_window->findChildren<cGraybalCanvas*>())
            if (gray->showBlackCurve && gray->objectName() != u"canvasGrayBalanceGM")
                return QStringLiteral("%1 still shows the black curves after the drag")
                    .arg(gray->objectName());
        ++graphsDraggedAcross;
        if (graph->objectName() == u"canvasGrayBalance")
            ++grayBalanceGraphsDraggedAcross;
        if (way == 0)
            return {};
        // Where a drop on the window goes: the Ink Test and verification
        // panes take samples, any other pane sends the sets to the run
        // chosen (none chosen: nothing).
        if (pane == 4) {
            const auto added = [&] {
                return m_window->postQualPane()->listSamples()->rowCount() == samples + 1;
            };
            if (!QTest::qWaitFor(added, TestWait::kHungMs))
                return QStringLiteral("a drop on %1 added no verification sample").arg(graph->objectName());
        } else if (pane != 2 && run) {
            m_expectedPane = 3;
            if (ccG7runs* shown = currentPane(); shown && !waitForLoading(shown))
                return QStringLiteral("the dropped sheet never finished loading");
            if (run && currentRun() == run && run->measLists.size() != sets + (fits ? 1 : 0))
                return QStringLiteral("a drop on %1 left the run with %2 sets of %3")
                    .arg(graph->objectName())
                    .arg(run->measLists.size())
                    .arg(sets);
        }
        return {};
    }

    // Two saved sessions in Open Recent; while the pointer rests on one, the
    // other's file is renamed or deleted, then the entry is clicked: the
    // session chosen opens, and the menu no longer lists the file gone.
    QString recentEntryGone(const Step& s)
    {
        ++m_recentRounds;
        const QString chosen = m_dir.filePath(QStringLiteral("recent %1 chosen.sess2").arg(m_recentRounds));
        const QString other = m_dir.filePath(QStringLiteral("recent %1 other.sess2").arg(m_recentRounds));
        if (!writeSessionFile(chosen) || !writeSessionFile(other))
            return QStringLiteral("the sessions for Open Recent could not be saved");
        const bool chosenFirst = s.a % 2 == 0;
        m_app.recentItemsMenu->addItem(chosenFirst ? other : chosen);
        m_app.recentItemsMenu->addItem(chosenFirst ? chosen : other);
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window))
            return QStringLiteral("the session window could not be brought forward");
        m_window->listBoxRuns()->setFocus();
        MenuBarCurve* bar = MenuBarCurve::of(m_window);
        bar->refresh();
        const bool renamed = s.b % 2 == 0;
        const bool chose = chooseRecentEntryWithTheMouse(*bar, chosenFirst ? 0 : 1, [&] {
            if (renamed)
                QFile::rename(other, other + QStringLiteral(" renamed"));
            else
                QFile::remove(other);
        });
        if (!chose)
            return QStringLiteral("Open Recent could not be chosen with the mouse");
        wTonvale2* opened = nullptr;
        const bool open = QTest::qWaitFor([&] { return (opened = m_app.documentIsOpen(chosen)) != nullptr; },
                                          TestWait::kHungMs);
        if (!m_window)
            return QStringLiteral("the session window went with the recent entry");
        if (!open)
            return QStringLiteral("the recent entry chosen opened nothing: %1")
                .arg(m_dialogs.opened().join(QStringLiteral("; ")));
        if (const auto session = opened->session())
            session->setDirty(false);
        opened->close();
        QApplication::processEvents();
        m_window->activateWindow();
        bar->refresh();
        for (const QAction* entry : bar->recentMenu()->actions())
            if (entry->data().toString().contains(QStringLiteral("recent %1 other").arg(m_recentRounds)))
                return QStringLiteral("Open Recent still lists the file that went away");
        ++recentEntriesChosen;
        return {};
    }

    // What is no file to read, dragged from a file manager onto the window
    // beside the panes or onto the run's measurement list, with every step
    // of the drag: a pipe, a loop of links, a link to nothing, a link to a
    // device, folders named like documents with nothing in them. One message
    // names it and says why, nothing is opened or added, and the pane stays.
    QString dropSpecialItem(const Step& s)
    {
        if (m_specials.empty()) {
            const auto at = [this](const char* name) { return m_dir.filePath(QString::fromLatin1(name)); };
            if (::mkfifo(QFile::encodeName(at("pipe.txt")).constData(), 0600) != 0 ||
                !QFile::link(at("loop.txt"), at("loop.txt")) || !QFile::link(at("gone"), at("broken.txt")) ||
                !QFile::link(QStringLiteral("/dev/zero"), at("zero.txt")) || !QDir().mkpath(at("x.sess2")) ||
                !QDir().mkpath(at("x.txt")))
                return QStringLiteral("the items that are no files could not be made");
            const QString device = QStringLiteral(
                "is a link to \"/dev/zero\", which is not a regular file (a pipe, socket or device)");
            const QString empty = QStringLiteral("is a folder with nothing in it to open");
            m_specials = {{at("pipe.txt"), QStringLiteral("is not a regular file (a pipe, socket or device)")},
                          {at("loop.txt"), QStringLiteral("is a link in a loop of links that leads to no file")},
                          {at("broken.txt"),
                           QStringLiteral("is a link to \"%1\", which does not exist").arg(at("gone"))},
                          {at("zero.txt"), device},
                          {at("x.sess2"), empty},
                          {at("x.txt"), empty}};
        }
        const auto& [path, why] = m_specials[std::size_t(s.a) % m_specials.size()];
        const bool onList = s.b % 2 == 1;
        const int shown = m_window->currentPaneID();
        ccG7runs* pane = currentPane();
        if (onList && (shown != 3 || !pane || !KeyboardFocus::takesInput(pane->listMeasurements())))
            return {};
        const QString name = QFileInfo(path).fileName();
        QString expected = QStringLiteral("\"%1\" was not opened: it %2.").arg(name, why);
        // The sample panes take files only: a folder is refused as one.
        if (!onList && (shown == 2 || shown == 4) && QFileInfo(path).isDir())
            expected = QStringLiteral("\"%1\" was not opened: it is a folder, and samples are taken from "
                                      "measurement files only.")
                           .arg(name);
        // Beside the panes while a run's pane, the Setup or the Virtual Press
        // Run pane is shown, the drop takes the road of the run's list.
        // A session without runs makes its first run for a drop that holds
        // a file to read: this one holds none, and makes none.
        const bool forTheRun = onList || (shown != 2 && shown != 4);
        if (forTheRun && !m_window->currentSessDoc() && !m_session->mySessRunDocs.empty())
            expected = QStringLiteral("No run is chosen to add measurement files to. Choose a run in the list and "
                                      "drop them again; they were not added: ") +
                       name;
        else if (forTheRun)
            expected.prepend(QStringLiteral("No measurement files were found in what was dropped. Measurement "
                                            "files are text files (.txt) with CGATS measurement data.\n"));
        const QStringList runs = runCurves(*m_session);
        const bool dirty = m_session->dirty();
        const std::size_t inkSamples = m_window->preQualPane()->samples().size();
        const int verifySamples = m_window->postQualPane()->listSamples()->rowCount();
        m_allowedMessages = true;
        if (onList) {
            if (!dragOnto(pane->listMeasurements(), localFileUrls({path})).dropAccepted)
                return QStringLiteral("the run's list refused the drop of %1").arg(name);
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint beside = m_window->content()->mapTo(m_window, QPoint(4, 4));
            sendWindowDrag(m_window, QEvent::DragEnter, beside, data);
            sendWindowDrag(m_window, QEvent::DragMove, beside + QPoint(2, 1), data);
            sendWindowDrag(m_window, QEvent::Drop, beside + QPoint(2, 1), data);
        }
        // The message comes once the drop is over.
        if (!QTest::qWaitFor([this] { return m_dialogs.count() > 0; }, TestWait::kHungMs))
            return QStringLiteral("%1 dropped on %2 was passed over without a word")
                .arg(name, onList ? QStringLiteral("the run's list") : QStringLiteral("the window"));
        if (m_dialogs.opened() != QStringList{QStringLiteral("message: ") + expected})
            return QStringLiteral("%1 dropped on %2 said [%3], not [%4]")
                .arg(name, onList ? QStringLiteral("the run's list") : QStringLiteral("the window"),
                     m_dialogs.opened().join(QStringLiteral("; ")), expected);
        if (runCurves(*m_session) != runs || m_session->dirty() != dirty ||
            m_window->preQualPane()->samples().size() != inkSamples || m_window->preQualPane()->isReading() ||
            m_window->postQualPane()->listSamples()->rowCount() != verifySamples)
            return QStringLiteral("%1 dropped on %2 changed what the session or a pane holds")
                .arg(name, onList ? QStringLiteral("the run's list") : QStringLiteral("the window"));
        return {};
    }
    std::vector<std::pair<QString, QString>> m_specials; // path, why it is no file to read

    // The walk's session saved, its runs' stored counts of sets damaged in
    // the file (lost, negative, huge, not a number, too small, too large),
    // opened as File > Open opens it, a sheet added to its first run and
    // saved over it: the file opens with every set it holds, says what was
    // wrong with the counts, and the save keeps every set without a question.
    QString damagedSetCount(const Step& s)
    {
        if (m_session->mySessRunDocs.empty())
            return {};
        if (const QString failure = saveAndReopen(); !failure.isEmpty())
            return failure;
        ++m_damagedRounds;
        const QString damaged = m_dir.filePath(QStringLiteral("damaged count %1.sess2").arg(m_damagedRounds));
        if (!QFile::copy(m_session->filespec, damaged))
            return QStringLiteral("the saved session could not be copied");
        std::vector<std::size_t> held;
        for (const auto& run : m_session->mySessRunDocs)
            held.push_back(run->measLists.size());
        bool toldOfCount = false;
        {
            const std::unique_ptr<SessionContainer> container = SessionContainer::open(damaged);
            if (!container)
                return QStringLiteral("the saved session could not be opened as a container");
            for (std::size_t r = 0; r < held.size(); ++r) {
                SessionContainerItem entry =
                    container->root().child(QStringLiteral("run%1").arg(r)).child(QStringLiteral("prefsFile"));
                QByteArray text;
                cPrefFile keys;
                if (!entry.read(text) || !keys.readText(text))
                    return QStringLiteral("the stored settings of run %1 could not be read").arg(r);
                const int last = int(held[r]) - 1;
                const QString counts[] = {QString(), QStringLiteral("-5"), QStringLiteral("2147483647"),
                                          QStringLiteral("abc"), QStringLiteral("0"), QString::number(last + 1),
                                          QString::number(std::max(0, last - 1))};
                const QString& count = counts[std::size_t(s.a + int(r)) % std::size(counts)];
                if (count.isNull())
                    keys.remove(u"measureSetNum");
                else
                    keys.setValue(QStringLiteral("measureSetNum"), count);
                // A lost count of a run without sets agrees with it.
                toldOfCount = toldOfCount || (count.isNull() ? held[r] > 0 : count != QString::number(last));
                if (!entry.write(keys.toText()))
                    return QStringLiteral("the damaged settings of run %1 could not be written").arg(r);
            }
            if (!container->commit())
                return QStringLiteral("the damaged session could not be written");
        }

        m_dialogs.clear();
        m_app.openfile(damaged);
        wTonvale2* opened = nullptr;
        if (!QTest::qWaitFor([&] { return (opened = m_app.documentIsOpen(damaged)) != nullptr; },
                             TestWait::kHungMs))
            return QStringLiteral("the damaged session did not open: %1").arg(m_dialogs.opened().join(u'\n'));
        const QPointer<wTonvale2> window(opened);
        const auto closeOpened = qScopeGuard([&window, this] {
            if (window) {
                if (const auto session = window->session())
                    session->setDirty(false);
                window->close();
            }
            QApplication::processEvents();
            if (m_window)
                m_window->activateWindow();
        });
        const auto session = opened->session();
        const QString countMessage =
            QStringLiteral("message: The number of measurement sets stored for some runs in the session file");
        const bool told = std::any_of(m_dialogs.opened().cbegin(), m_dialogs.opened().cend(),
                                      [&countMessage](const QString& d) { return d.startsWith(countMessage); });
        if (told != toldOfCount)
            return QStringLiteral("the damaged counts were %1told: %2")
                .arg(told ? QString() : QStringLiteral("not "), m_dialogs.opened().join(QStringLiteral("; ")));
        std::vector<std::size_t> read;
        for (const auto& run : session->mySessRunDocs)
            read.push_back(run->measLists.size());
        if (read != held)
            return QStringLiteral("the damaged session opened with other sets than it holds");

        m_dialogs.clear();
        if (held.front() < std::size_t(cSessionDocRoot::maxSets)) {
            session->mySessRunDocs.front()->addMeasurementFile(sample(1));
            ++held.front();
        }
        opened->activateWindow();
        MenuBarCurve* bar = MenuBarCurve::of(opened);
        bar->refresh();
        bar->action(QStringLiteral("FileSave"))->trigger();
        session->waitForSaves();
        for (const QString& d : m_dialogs.opened())
            if (d.startsWith(u"question: "))
                return QStringLiteral("saving the damaged session asked: ") + d;
        const auto reopened = cSuperSessionDoc::openSessionFile(damaged);
        if (!reopened)
            return QStringLiteral("the session saved over the damaged one could not be read");
        std::vector<std::size_t> saved;
        for (const auto& run : reopened->mySessRunDocs)
            saved.push_back(run->measLists.size());
        reopened->setDirty(false);
        if (auto* w = qobject_cast<QWidget*>(reopened->myWindow.data()))
            w->close();
        if (saved != held)
            return QStringLiteral("the save over the damaged session lost sets");
        ++damagedSessionsSaved;
        return {};
    }
    int m_damagedRounds = 0;

    QString menuCommand(const Step& s)
    {
        const QString command = QString::fromLatin1(kCommands[s.a % int(std::size(kCommands))]);
        const QString focus = QString::fromLatin1(kFocus[s.b % int(std::size(kFocus))]);
        ccG7runs* pane = currentPane();
        QWidget* target = nullptr;
        const int shown = m_window->currentPaneID();
        if (focus == u"run list")
            target = m_window->listBoxRuns();
        else if (focus == u"measurement list" && pane && shown == 3)
            target = pane->listMeasurements();
        else if (focus == u"run notes" && pane && shown == 3)
            target = pane->EditField1();
        else if (focus == u"setup field" && shown == 1)
            target = m_window->setupPane()->fieldCompany();
        else if (focus == u"verify list" && shown == 4)
            target = m_window->postQualPane()->listSamples();
        if (!target)
            return {};
        m_window->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
        MenuBarCurve* bar = MenuBarCurve::of(m_window);
        bar->refresh();
        QAction* action = bar->action(command);
        if (!action->isEnabled())
            return {};
        m_dialogs.answer = UserMessages::Answer::No;
        m_allowedMessages = true;
        const std::size_t sets = pane ? pane->mySessionDoc->measLists.size() : 0;
        action->trigger();
        QApplication::processEvents();
        // A save is written in the background: it ends before the views are
        // checked, as it would while the user looks.
        m_session->waitForSaves();
        QStringList opened = m_dialogs.opened();
        // A save dialog that wrote a file is followed by the note saying where.
        if (opened.size() == 2 && opened[0] == u"save file" && opened[1].startsWith(u"message: ") &&
            opened[1].contains(QDir::toNativeSeparators(m_dialogs.saveAs)))
            opened.removeLast();
        if (opened.size() > 1)
            return QStringLiteral("%1 opened %2 dialogs: %3")
                .arg(command)
                .arg(opened.size())
                .arg(m_dialogs.opened().join(QStringLiteral("; ")));
        if (pane && pane->mySessionDoc->measLists.size() != sets)
            return QStringLiteral("%1 answered with Cancel changed the sets").arg(command);
        return {};
    }

    QString saveAndReopen()
    {
        m_allowedMessages = true; // the save dialog
        if (m_session->dirty() == false && m_session->filespec.isEmpty())
            m_session->setDirty(true);
        const QStringList before = runCurves(*m_session);
        m_window->activateWindow();
        m_window->listBoxRuns()->setFocus();
        MenuBarCurve* bar = MenuBarCurve::of(m_window);
        bar->refresh();
        bar->action(QStringLiteral("FileSaveAs"))->trigger();
        m_session->waitForSaves(); // written in the background
        if (m_session->filespec.isEmpty())
            return QStringLiteral("Save As did not save");
        const auto reopened = cSuperSessionDoc::openSessionFile(m_session->filespec);
        if (!reopened)
            return QStringLiteral("the saved session could not be read: %1").arg(m_dialogs.opened().join(u'\n'));
        const QStringList after = runCurves(*reopened);
        reopened->setDirty(false);
        if (auto* w = qobject_cast<QWidget*>(reopened->myWindow.data()))
            w->close();
        QApplication::processEvents();
        m_window->activateWindow();
        if (before != after)
            return QStringLiteral("the session did not round-trip:\n  saved:    %1\n  reopened: %2")
                .arg(before.join(QStringLiteral(" / ")), after.join(QStringLiteral(" / ")));
        return {};
    }

    QString check(const Step& step)
    {
        Q_UNUSED(step);
        // The pane shown is the user's.
        if (m_window->currentPaneID() != m_expectedPane)
            return QStringLiteral("the window shows pane %1, the user chose %2")
                .arg(m_window->currentPaneID())
                .arg(m_expectedPane);
        for (int n = 1; n <= 4; ++n)
            if (m_window->paneWidget(n) && m_window->paneWidget(n)->isVisible() != (n == m_expectedPane) &&
                n != 3)
                return QStringLiteral("pane %1 is %2").arg(n).arg(m_window->paneWidget(n)->isVisible() ? QStringLiteral("shown")
                                                                                                         : QStringLiteral("hidden"));
        // No run's pane shows but the chosen run's, on the runs' pane.
        for (ccG7runs* p : m_window->findChildren<ccG7runs*>())
            if (p->isVisible() && (m_window->currentPaneID() != 3 || p->mySessionDoc != currentRun()))
                return QStringLiteral("the pane of %1 shows on pane %2 (the run chosen: %3)")
                    .arg(p->mySessionDoc ? p->mySessionDoc->name : QStringLiteral("a run gone"))
                    .arg(m_window->currentPaneID())
                    .arg(currentRun() ? currentRun()->name : QStringLiteral("none"));
        // Messages only where the step explains them.
        if (!m_allowedMessages && m_dialogs.count() > 0)
            return QStringLiteral("an unexpected dialog: ") + m_dialogs.opened().join(QStringLiteral("; "));

        // The run list: every run, by name, indented under its source.
        const QStringList expected = wTonvale2::stageListTexts(*m_session);
        QStringList listed;
        for (int r = 0; r < m_window->listBoxRuns()->rowCount(); ++r)
            listed.append(m_window->listBoxRuns()->item(r, 0)->text());
        if (listed != expected)
            return QStringLiteral("the run list shows [%1], the session holds [%2]")
                .arg(listed.join(u'|'), expected.join(u'|'));

        // The Setup pane's method and references.
        ccSetup* setup = m_window->setupPane();
        const bool tvi = m_session->curveCalcMethod() == 2;
        if (setup->radioTVI()->isChecked() != tvi || setup->radioG7()->isChecked() == tvi)
            return QStringLiteral("Setup shows %1, the session uses %2")
                .arg(setup->radioTVI()->isChecked() ? QStringLiteral("TVI") : QStringLiteral("G7"),
                     tvi ? QStringLiteral("TVI") : QStringLiteral("G7"));
        if (tvi) {
            const auto& standards = ColorStandardsRegistry::shared().TVIStandards();
            for (int ink = 0; ink < 4; ++ink) {
                QVpopupMenu* popup = setup->popupTVIcurve(ink);
                const int tag = popup->currentData().toInt();
                const std::shared_ptr<cCurve>& used = m_session->TVIreferenceCurve(ink);
                if (!used || tag < 0 || std::size_t(tag) >= standards.size() || !standards[std::size_t(tag)]->curve)
                    continue;
                if (curveValues(standards[std::size_t(tag)]->curve) != curveValues(used))
                    return QStringLiteral("Setup shows the TVI reference %1 for ink %2, the curves use %3")
                        .arg(popup->currentText())
                        .arg(ink)
                        .arg(used->name);
            }
        }

        // The run pane shown equals one built afresh from its run.
        if (m_window->currentPaneID() == 3)
            if (ccG7runs* pane = currentPane())
                return compareWithFreshPane(*pane);
        return {};
    }

    QString compareWithFreshPane(ccG7runs& pane)
    {
        if (!pane.isVisible())
            return QStringLiteral("the run pane of the chosen run is not shown");
        pane.flushPendingRedraw();
        const auto run = pane.mySessionDoc;
        const QStringList model = runCurves(*m_session);
        const bool dirty = m_session->dirty();
        std::shared_ptr<RunPaneView> made = ccG7runs::make(run, nullptr);
        auto* fresh = dynamic_cast<ccG7runs*>(made.get());
        fresh->setAttribute(Qt::WA_DontShowOnScreen);
        fresh->resize(pane.size());
        fresh->show();
        // The tab, test, reference, rows and zoom in front are the view's own
        // choices: the new pane takes them over; the set selected is the run's.
        fresh->showViewState(pane.viewState());
        fresh->flushPendingRedraw();
        QApplication::processEvents();
        pane.flushPendingRedraw();
        // Which tab, row and scroll position are in front is the view's own.
        const QStringList skip{QStringLiteral("ProgressWheel1"), QStringLiteral("ccOverLay1")};
        const QStringList shown = observe(&pane, skip);
        const QStringList built = observe(fresh, skip);
        made.reset();
        if (runCurves(*m_session) != model || m_session->dirty() != dirty)
            return QStringLiteral("building a run pane changed the model");
        if (shown != built)
            return QStringLiteral("the run pane differs from one built afresh:\n") + difference(shown, built);
        return {};
    }

    Application m_app;
    CountingDialogs m_dialogs;
    QTemporaryDir m_dir;
    std::shared_ptr<cSuperSessionDoc> m_session;
    QPointer<wTonvale2> m_window;
    int m_expectedPane = 1;
    bool m_allowedMessages = false;
    int m_recentRounds = 0;
};

std::vector<Step> randomSteps(quint32 seed, int count)
{
    std::mt19937 random(seed);
    std::vector<Step> steps;
    // Sheets first, more often than anything else: most checks need data.
    std::discrete_distribution<int> kind(
        {6, 3, 2, 2, 1, 1, 2, 2, 2, 2, 1, 4, 2, 3, 1, 1, 1, 4, 1, 3, 1, 1, 2, 1, 1, 1});
    for (int i = 0; i < count; ++i)
        steps.push_back({kind(random), int(random() % 1000), int(random() % 1000)});
    return steps;
}

// Runs the steps in a fresh program; the index of the step that failed and
// why, or -1.
std::pair<int, QString> run(const std::vector<Step>& steps)
{
    Walk walk;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QString failure = walk.take(steps[i]);
        if (!failure.isEmpty())
            return {int(i), failure};
    }
    return {-1, QString()};
}

// The shortest list of steps that still fails the same way it can find by
// dropping steps (delta debugging).
std::vector<Step> reduce(std::vector<Step> steps, const QString& failure)
{
    const QString kind = failure.section(u':', 0, 0).section(u'\n', 0, 0);
    const auto failsAlike = [&kind](const std::vector<Step>& candidate) {
        const auto [at, why] = run(candidate);
        return at >= 0 && why.section(u':', 0, 0).section(u'\n', 0, 0) == kind;
    };
    std::size_t chunk = steps.size() / 2;
    while (chunk >= 1) {
        bool dropped = false;
        for (std::size_t start = 0; start < steps.size();) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + qsizetype(start));
            candidate.insert(candidate.end(), steps.begin() + qsizetype(std::min(start + chunk, steps.size())),
                             steps.end());
            if (!candidate.empty() && failsAlike(candidate)) {
                steps = std::move(candidate);
                dropped = true;
            } else {
                start += chunk;
            }
        }
        if (!dropped)
            chunk /= 2;
    }
    return steps;
}

std::pair<quint32, quint32> seedRange()
{
    const QString seeds = qEnvironmentVariable("TONVALE_WALK_SEEDS");
    if (seeds.contains(u'-'))
        return {seeds.section(u'-', 0, 0).toUInt(), seeds.section(u'-', 1, 1).toUInt()};
    const quint32 count = seeds.isEmpty() ? 3 : seeds.toUInt();
    return {1, count};
}

int stepsPerSeed()
{
    const int steps = qEnvironmentVariableIntValue("TONVALE_WALK_STEPS");
    return steps > 0 ? steps : 40;
}

} // namespace

class WindowWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    void windowsTellTheTruthAlongRandomWalks()
    {
        const auto [first, last] = seedRange();
        const int count = stepsPerSeed();
        qint64 taken = 0;
        QStringList failures;
        for (quint32 seed = first; seed <= last; ++seed) {
            const std::vector<Step> steps = randomSteps(seed, count);
            const auto [at, failure] = run(steps);
            taken += at < 0 ? qint64(steps.size()) : at + 1;
            if (qEnvironmentVariableIsSet("TONVALE_WALK_SEEDS"))
                qInfo("seed %u: %lld steps walked so far", seed, taken);
            if (at < 0)
                continue;
            // Said at once: the reduction below may take a while.
            qWarning("seed %u, step %d (%s): %s", seed, at + 1, qPrintable(describe(steps[std::size_t(at)])),
                     qPrintable(failure));
            const std::vector<Step> prefix(steps.begin(), steps.begin() + at + 1);
            const std::vector<Step> shortest = reduce(prefix, failure);
            QStringList lines;
            for (const Step& s : shortest)
                lines.append(QStringLiteral("    ") + describe(s));
            const auto [again, why] = run(shortest);
            const QString report = QStringLiteral("seed %1, step %2: %3\n  reduced to %4 steps:\n%5\n  failing with: %6")
                                       .arg(seed)
                                       .arg(at + 1)
                                       .arg(failure)
                                       .arg(shortest.size())
                                       .arg(lines.join(u'\n'), again >= 0 ? why : QStringLiteral("(passes alone)"));
            qWarning("%s", qPrintable(report));
            failures.append(report);
            // A long walk goes on with the next seed; a short one stops here.
            if (!qEnvironmentVariableIsSet("TONVALE_WALK_SEEDS"))
                break;
        }
        qInfo("%lld steps walked over seeds %u to %u; %d panes made again looked as they were left; %d drags "
              "across graphs (%d across a comparison's gray balance graph); %d recent entries chosen after "
              "another went away; %d sessions with damaged counts of sets saved",
              taken, first, last, panesMadeAgain, graphsDraggedAcross, grayBalanceGraphsDraggedAcross,
              recentEntriesChosen, damagedSessionsSaved);
        if (!failures.isEmpty())
            QFAIL(qPrintable(failures.join(u'\n')));
    }
};

TONVALE_QTEST(WindowWalkTest);
#include "WindowWalk_test.moc"
