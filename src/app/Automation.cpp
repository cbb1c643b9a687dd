// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Automation.h"

#include "app/Application.h"
#include "color/Curve.h"
#include "compare/CompResults.h"
#include "compare/ComparisonTest.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/TextItem.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"
#include "ui/verify/ccVPRmodule.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace Automation {

// Builds the text with a QTextStream over a local string: one line for the curve method, then six
// lines per run (summary, output points, and one line for each of C, M, Y and K).
QString describeSession(const cSuperSessionDoc& session)
{
    QString text;
    QTextStream out(&text);
    out << "method " << session.curveCalcMethod() << '\n';
    for (const auto& run : session.mySessRunDocs) {
        // Counts only the sets whose selected flag is set, so a run with 5 sets of which 3 are
        // selected prints "sets 5 included 3".
        const auto included = std::count_if(run->measLists.begin(), run->measLists.end(),
                                            [](const auto& set) { return set->selected; });
        out << "run " << run->name << " sets " << run->measLists.size() << " included " << included
            << " source " << (run->mySourceCurveDoc ? run->mySourceCurveDoc->name : QStringLiteral("-"))
            << '\n';
        out << "  points " << run->options().outputCurveSet << ':';
        for (double x : run->outputCurvePoints)
            out << ' ' << QString::number(x, 'f', 3);
        out << '\n';
        // The curves are in C, M, Y, K order, so the loop index also picks the matching letter
        // from the "CMYK" literal.
        const std::shared_ptr<cCurve> curves[4] = {run->CgrayCurvePts, run->MgrayCurvePts, run->YgrayCurvePts,
                                                   run->KgrayCurvePts};
        for (int ink = 0; ink < 4; ++ink) {
            out << "  "
                << "CMYK"[ink] << ':';
            // A missing curve prints "none" instead of values, so every run still takes six lines.
            if (!curves[ink]) {
                out << " none\n";
                continue;
            }
            // x takes 0, 15, 30 … 255, which gives 18 samples per ink, each with three decimals.
            for (int x = 0; x <= 255; x += 15)
                out << ' ' << QString::number(curves[ink]->lookup(x), 'f', 3);
            out << '\n';
        }
    }
    // Flushes the stream so that all buffered text reaches the string before it is returned.
    out.flush();
    return text;
}

namespace {

// Returns whatever FileTextItem's write reports for the UTF-8 description.
bool writeDump(const cSuperSessionDoc& session, const QString& path)
{
    return FileTextItem(path).write(describeSession(session).toUtf8());
}

// The verification pane's samples, each with the G7 test's report on it.
bool writeVerifyDump(ccPostQual& pane, const QString& path)
{
    QString text;
    QTextStream out(&text);
    cVerificationSamples& samples = pane.samples();
    // Remembers the user's selected row, because the loop changes the selection and it is set back
    // afterwards.
    const int selected = samples.selectedRow();
    for (int i = 0; i < static_cast<int>(samples.samples.size()); ++i) {
        // Each sample is selected before its tests are queried, so tests() and the G7 report refer
        // to that sample.
        samples.select(i);
        out << "sample " << samples.rowNames().value(i) << '\n';
        const auto g7 = samples.tests().getTestByName(u"G7");
        if (!g7) {
            out << "  no G7 test\n";
            continue;
        }
        cCompResults results;
        g7->reportResults(results);
        // A row whose cells join to nothing but blanks is skipped; any other row is printed with
        // its cells separated by " | ".
        for (const cCompResultRow& row : results.rows)
            if (!row.cells.join(QString()).trimmed().isEmpty())
                out << "  " << row.cells.join(QStringLiteral(" | ")) << '\n';
    }
    // Restores the selection taken before the loop, so the pane again shows the sample it showed
    // before.
    samples.select(selected);
    out.flush();
    return FileTextItem(path).write(text.toUtf8());
}

// Answers the virtual press run pane's save dialog.
class AutomationChoices final : public iVprChoices
{
public:
    // The path that the next save dialog of the pane receives; startVirtualPressRun sets it from
    // the third field of the command.
    QString output;
    QString chooseOutputFile(QWidget*, const QString&) override { return output; }
};

// State shared by every step: each timer lambda captures the same shared_ptr, so the Runner lives
// as long as a step is still pending.
struct Runner
{
    QStringList commands;
    // Consecutive 100 ms polls spent waiting; 600 of them, one minute, end the wait.
    int waited = 0;
    // The pane is given this member's address, so it lasts as long as the Runner does.
    AutomationChoices choices;
};

void startVirtualPressRun(wTonvale2& window, Runner& runner, const QString& argument)
{
    // Splitting keeps empty parts, so "t||out.txt|Lab" still yields four fields, with an empty
    // training target.
    const QStringList parts = argument.split(u'|');
    const auto session = window.session();
    if (parts.size() != 4 || !session || session->mySessRunDocs.empty()) {
        App::debugLog(QStringLiteral("automation: cannot start a virtual press run: ") + argument);
        return;
    }
    // Shows pane 5 before the pane's controls are set.
    window.selectPane(5);
    ccVPRmodule& pane = *window.vprPane();
    pane.setChoices(&runner.choices);
    runner.choices.output = parts[2];
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would emit it.
    pane.popupBasedOn()->setCurrentIndex(0);
    emit pane.popupBasedOn()->activated(0);
    pane.setTarget(false, parts[0]);
    pane.setTarget(true, parts[1]);
    (parts[3].compare(u"CMYK", Qt::CaseInsensitive) == 0 ? pane.radioCurveCMYK() : pane.radioCurveLab())
        ->click();
    // Starts the run; isIdle then keeps later commands waiting while the pane's job is running.
    pane.applyVPR();
}

// Files dropped on the measurement list shown, as the platform delivers a drop.
void dropOnList(QWidget* window, const QStringList& paths)
{
    // When several visible lists carry that name, the last one found receives the drop.
    QAbstractItemView* target = nullptr;
    for (auto* list : window->findChildren<QAbstractItemView*>(QStringLiteral("listMeasurements")))
        if (list->isVisible())
            target = list;
    if (!target) {
        App::debugLog(QStringLiteral("automation: no measurement list shown"));
        return;
    }
    // The mime data lives on the stack; sendEvent delivers synchronously, so it outlasts both
    // events.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPoint at = target->viewport()->rect().center();
    // The drag-enter goes first and the drop follows, at the centre of the viewport, as a platform
    // drag delivers them.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
}

// The graphs shown in the window: name and place in the window's pixels.
bool writeGeometry(QWidget* window, const QString& path)
{
    // Writes one line per visible graph: its name, or "graph" when it has none, then x and y
    // relative to the window's top-left corner, then width and height, e.g. "curves 12 40 300
    // 200".
    QString text;
    QTextStream out(&text);
    for (const auto* graph : window->findChildren<cQVGraphCanvas2*>()) {
        if (!graph->isVisible())
            continue;
        const QPoint at = graph->mapTo(window, QPoint(0, 0));
        out << (graph->objectName().isEmpty() ? QStringLiteral("graph") : graph->objectName()) << ' '
            << at.x() << ' ' << at.y() << ' ' << graph->width() << ' ' << graph->height() << '\n';
    }
    out.flush();
    return FileTextItem(path).write(text.toUtf8());
}

// A pane that shows its busy indicator is still at work.
bool paneBusy(const QWidget* window)
{
    // Looks at every descendant widget; a widget without a "busy" property converts to false and
    // does not count as busy.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget* w) { return w->property("busy").toBool(); });
}

// Runs at most one command per call and schedules itself again through 100 ms single-shot timers;
// the chain ends when the commands run out or a wait gives up.
void step(Application& app, const std::shared_ptr<Runner>& runner)
{
    // A message box in front holds the program in its own event loop; only
    // "dismiss" goes on from there.
    if (!runner->commands.isEmpty() && runner->commands.front() == u"dismiss") {
        // This check comes before the idle check, because a modal box alone makes isIdle false.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            runner->commands.removeFirst();
            runner->waited = 0;
            box->accept();
        } else if (++runner->waited >= 600) {
            App::debugLog(QStringLiteral("automation: no message box to dismiss"));
            return;
        }
        QTimer::singleShot(100, &app, [&app, runner] { step(app, runner); });
        return;
    }
    // Only the first session window is driven.
    const QList<wTonvale2*> windows = app.sessionWindows();
    wTonvale2* window = windows.isEmpty() ? nullptr : windows.front();
    const auto session = window ? window->session() : nullptr;
    // isIdle is false for a null window, so the code after this check can use window and session.
    if (!isIdle(window)) {
        // A minute at most: a program that never settles fails its test.
        if (++runner->waited < 600)
            QTimer::singleShot(100, &app, [&app, runner] { step(app, runner); });
        else
            App::debugLog(QStringLiteral("automation: no idle session window"));
        return;
    }
    // With no commands left, nothing is scheduled and the run ends.
    if (runner->commands.isEmpty())
        return;
    const QString command = runner->commands.takeFirst();
    // The argument is everything after the first colon, so "screenshot:C:/a.png" keeps "C:/a.png".
    const QString argument = command.section(u':', 1);
    if (command.startsWith(u"menu:")) {
        // The menu item is found by object name among all descendants of the menu bar.
        if (auto* action = window->menuBar()->findChild<QAction*>(argument))
            action->trigger();
        else
            App::debugLog(QStringLiteral("automation: no menu item ") + argument);
    } else if (command.startsWith(u"screenshot:")) {
        // As every file: whole or not at all.
        SafeFileWriter out(argument);
        // The format comes from the upper-cased suffix, e.g. "shot.jpg" gives "JPG"; a name
        // without a suffix is saved as PNG.
        const QByteArray format = QFileInfo(argument).suffix().toUpper().toLatin1();
        if (!out.open() || !window->grab().save(out.device(), format.isEmpty() ? "PNG" : format.constData()) ||
            !out.commit())
            App::debugLog(QStringLiteral("automation: screenshot not written: ") + out.failureText());
    } else if (command.startsWith(u"dump:")) {
        writeDump(*session, argument);
    } else if (command.startsWith(u"tab:")) {
        // Every visible custom strip selects by name; every visible QTabWidget compares its tab
        // captions with "&" removed and case ignored, so "&Curves" matches "curves".
        for (auto* strip : window->findChildren<CustomTabPanelTabs*>())
            if (strip->isVisible())
                strip->selectByname(argument);
        for (auto* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).remove(u'&').compare(argument, Qt::CaseInsensitive) == 0)
                    tabs->setCurrentIndex(i);
        }
    } else if (command.startsWith(u"choose:")) {
        // The text before "=" is the pop-up's name and the text after it is the item; "#2" picks
        // row 2, anything else is matched with findText.
        const QString name = argument.section(u'=', 0, 0);
        const QString item = argument.section(u'=', 1);
        QComboBox* popup = nullptr;
        // A visible pop-up replaces any earlier one found; with none visible, the first one found
        // is used.
        for (auto* candidate : window->findChildren<QComboBox*>(name))
            if (candidate->isVisible() || !popup)
                popup = candidate;
        // "#<n>" names the row by its index.
        const int row = !popup ? -1 : item.startsWith(u'#') ? item.mid(1).toInt() : popup->findText(item);
        if (row >= 0 && row < popup->count())
            popup->setCurrentIndex(row);
        else
            App::debugLog(QStringLiteral("automation: no item %1 in %2").arg(item, name));
    } else if (command.startsWith(u"click:")) {
        QAbstractButton* button = nullptr;
        // The last visible button of that name wins, and it is clicked only if KeyboardFocus says
        // it takes input.
        for (auto* candidate : window->findChildren<QAbstractButton*>(argument))
            if (candidate->isVisible())
                button = candidate;
        if (button && KeyboardFocus::takesInput(button)) {
            // Queued: a message box the click shows must not hold this step.
            QTimer::singleShot(0, button, [button] { button->click(); });
        } else {
            App::debugLog(QStringLiteral("automation: no enabled button ") + argument);
        }
    } else if (command.startsWith(u"pane:")) {
        // A non-numeric argument converts to 0.
        window->selectPane(argument.toInt());
    } else if (command.startsWith(u"key:")) {
        window->handlePanelChange(argument.toInt());
    } else if (command.startsWith(u"drop:")) {
        // Queued, as a click: a message about a refused file must not hold
        // this step, so that a "dismiss" after it can close it.
        const QStringList files = argument.split(u'|', Qt::SkipEmptyParts);
        QTimer::singleShot(0, window, [window, files] { window->dropFiles(files); });
    } else if (command.startsWith(u"listdrop:")) {
        // Empty parts are skipped, so a trailing "|" adds no file.
        const QStringList files = argument.split(u'|', Qt::SkipEmptyParts);
        QTimer::singleShot(0, window, [window, files] { dropOnList(window, files); });
    } else if (command.startsWith(u"geometry:")) {
        writeGeometry(window, argument);
    } else if (command.startsWith(u"verifydump:")) {
        writeVerifyDump(*window->postQualPane(), argument);
    } else if (command.startsWith(u"vpr:")) {
        startVirtualPressRun(*window, *runner, argument);
    }
    // Every command ends here: the next step comes 100 ms later and checks for idleness again
    // first.
    QTimer::singleShot(100, &app, [&app, runner] { step(app, runner); });
}

} // namespace

bool isIdle(wTonvale2* window)
{
    const auto session = window ? window->session() : nullptr;
    // The window is checked before vprPane() is dereferenced; the conditions are evaluated in this
    // order and stop at the first false one.
    return window && window->isVisible() && session && !session->isRecalculating() &&
           !QApplication::activeModalWidget() && !window->vprPane()->job().isRunning() && !paneBusy(window);
}

void startIfRequested(Application& app)
{
    const QString script = qEnvironmentVariable("TONVALE2_AUTOMATION");
    // When the variable is unset or empty, no runner is made.
    if (script.isEmpty())
        return;
    auto runner = std::make_shared<Runner>();
    // Empty commands are skipped, so "a;;b" runs two commands.
    runner->commands = script.split(u';', Qt::SkipEmptyParts);
    // The first step runs 100 ms later, once the event loop is running.
    QTimer::singleShot(100, &app, [&app, runner] { step(app, runner); });
}

} // namespace Automation
