// SPDX-License-Identifier: GPL-3.0-or-later
// The run a session window shows while its run list is made again: a new
// source re-orders the runs (a run is listed under the run it is based on),
// and a rename, an added or removed run redraw the list too. Each time the
// list keeps the run the user had chosen, not its row; the window keeps
// showing that run's pane, and the focus stays in the control the user used.
// Every action goes through the window's native window, as the platform
// sends it.
#include "CountingDialogs.h"

#include "app/Application.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformDrag.h"
#include "support/PlatformInput.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestPaths.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace {

using sessionwindowtest::sample;

// How the user chooses a run in the Based On pop-up.
enum class Way { OpenList, Keys, Wheel };

// A session in its window, shown and active, with the Calibration Runs pane
// in front.
struct Window
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;

    QWindow* native() const { return window->windowHandle(); }

    // The session's run whose name begins with `name`.
    std::shared_ptr<cSessionDocCurve> run(const QString& name) const
    {
        for (const auto& r : session->mySessRunDocs)
            if (r->name.startsWith(name))
                return r;
        return nullptr;
    }
    ccG7runs* pane(const std::shared_ptr<cSessionDocCurve>& r) const
    {
        return dynamic_cast<ccG7runs*>(window->builtRunPane(r.get()).get());
    }
    // The run of the list's selected row, by what the row lists.
    QString selectedRun() const
    {
        QVlistBox* list = window->listBoxRuns();
        if (!list->selectionModel()->hasSelection())
            return QStringLiteral("none");
        const QTableWidgetItem* item = list->item(list->currentRow(), 0);
        return item ? item->text().trimmed() : QStringLiteral("none");
    }
    // The runs whose panes are on screen.
    QString shownRuns() const
    {
        QStringList shown;
        for (const auto& r : session->mySessRunDocs)
            if (const auto p = window->builtRunPane(r.get()); p && p->widget()->isVisible())
                shown.append(r->name);
        return shown.isEmpty() ? QStringLiteral("none") : shown.join(u'|');
    }
    // The list's rows, as the session holds its runs (each under its source).
    bool listFollowsSession() const
    {
        QStringList rows;
        QVlistBox* list = window->listBoxRuns();
        for (int r = 0; r < list->rowCount(); ++r)
            rows.append(list->item(r, 0)->text());
        return rows == wTonvale2::stageListTexts(*session);
    }
    QPoint centreOf(const QWidget* w) const { return w->mapTo(window, w->rect().center()); }
    // A click as the display server sends it: a press and a release.
    void click(const QWidget* w, QPoint at) const
    {
        const QPoint inWindow = w->mapTo(window, at);
        QTest::mousePress(native(), Qt::LeftButton, {}, inWindow);
        QTest::mouseRelease(native(), Qt::LeftButton, {}, inWindow);
    }
    // A click that puts the focus on a pop-up and leaves it closed: the
    // press opens it, Escape closes it unchanged before the release.
    void focusPopup(QVpopupMenu* popup) const
    {
        const QPoint at = centreOf(popup);
        QTest::mousePress(native(), Qt::LeftButton, {}, at);
        if (QApplication::activePopupWidget())
            QTest::keyClick(native(), Qt::Key_Escape);
        QTest::mouseRelease(native(), Qt::LeftButton, {}, at);
    }
    void showRunsPane()
    {
        window->show();
        window->raise();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        click(window->paneButton(3), window->paneButton(3)->rect().center());
        QCOMPARE(window->currentPaneID(), 3);
    }
};

// Whatever a choice started has ended: the recalculations of the runs and
// the redraws of the panes built.
bool settled(const Window& w)
{
    for (const auto& r : w.session->mySessRunDocs)
        if (ccG7runs* p = w.pane(r); p && (p->busyCount != 0 || (p->isRedrawPending() && !p->isStale())))
            return false;
    return true;
}

// Chooses the row `text` in a pop-up the way `way` says: in the open list
// (pressed open, then the row pressed and let go), by the Down key, or by a
// notch of the wheel. The keys and the wheel step one row down from the
// present choice, so `text` must be the next row.
void choose(const Window& w, QVpopupMenu* popup, Way way, const QString& text)
{
    const int row = popup->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    switch (way) {
    case Way::Keys:
        QTest::keyClick(w.native(), Qt::Key_Down);
        break;
    case Way::Wheel:
        turnWheel(w.native(), w.centreOf(popup), true);
        break;
    case Way::OpenList: {
        // A click opens the list and leaves it open, however long the
        // machine takes between its press and its release.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
        const auto restore =
            qScopeGuard([interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        const QPoint at = w.centreOf(popup);
        QTest::mousePress(w.native(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w.native(), Qt::LeftButton, {}, at);
        QWidget* list = QApplication::activePopupWidget();
        QVERIFY(list);
        QAbstractItemView* view = popup->view();
        QVERIFY(list->isAncestorOf(view));
        // The refill when it was pressed open may have changed the rows.
        const QModelIndex index = popup->model()->index(popup->findText(text), 0);
        const QPoint item = view->viewport()->mapTo(list, view->visualRect(index).center());
        QWindow* listWindow = list->windowHandle();
        QVERIFY(listWindow);
        QTest::mouseMove(listWindow, item);
        QTest::mousePress(listWindow, Qt::LeftButton, {}, item);
        QTest::mouseRelease(listWindow, Qt::LeftButton, {}, item);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), TestWait::kHungMs);
        break;
    }
    }
}

QString sourceOf(const std::shared_ptr<cSessionDocCurve>& run)
{
    return run && run->mySourceCurveDoc ? run->mySourceCurveDoc->name : QStringLiteral("none");
}

// The state after the user changed `run`'s source: its pane is the one
// shown, its row the one selected, and the focus on its Based On pop-up.
void checkStaysOn(const Window& w, const std::shared_ptr<cSessionDocCurve>& run, const QString& when)
{
    QVERIFY2(QTest::qWaitFor([&w] { return settled(w); }, TestWait::kHungMs), qPrintable(when));
    const auto say = [&when](const QString& what) { return (when + QStringLiteral(": ") + what).toUtf8(); };
    QVERIFY2(w.window->currentSessDoc() == run,
             say(QStringLiteral("the window's run is ") +
                 (w.window->currentSessDoc() ? w.window->currentSessDoc()->name : QStringLiteral("none")))
                 .constData());
    QVERIFY2(w.shownRuns() == run->name,
             say(QStringLiteral("the pane shown is ") + w.shownRuns()).constData());
    QVERIFY2(w.selectedRun() == run->name,
             say(QStringLiteral("the list selects ") + w.selectedRun()).constData());
    QVERIFY2(w.listFollowsSession(), say(QStringLiteral("the list is not the session's order")).constData());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(
        focus == w.pane(run)->popupBasedOn(),
        say(QStringLiteral("the focus is on ") + (focus ? focus->objectName() : QStringLiteral("nothing")))
            .constData());
}

// A redraw of the run list, with the run chosen before it (by the start of
// its name) and the run chosen after it ("": none).
struct Redraw
{
    const char* name;
    const char* shown;
    std::function<void(Window&)> act;
    const char* expected;
};

// A new source for a run, as the Based On pop-up gives it.
void baseOn(Window& w, const char* run, const char* source)
{
    w.run(QString::fromUtf8(run))->setSourceCurves(w.run(QString::fromUtf8(source)));
    w.session->sortDocsByDependency();
}

const std::vector<Redraw>& redraws()
{
    static const std::vector<Redraw> table = {
        {"the shown run renamed in the list", "Run 3 ",
         [](Window& w) {
             QVlistBox* list = w.window->listBoxRuns();
             const QRect row = list->visualItemRect(list->item(list->currentRow(), 0));
             const QPoint at = list->viewport()->mapTo(w.window, row.center());
             QTest::mouseDClick(w.native(), Qt::LeftButton, {}, at);
             QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()),
                                      TestWait::kHungMs);
             QTest::keyClick(w.native(), Qt::Key_A, Qt::ControlModifier);
             for (const Qt::Key k : {Qt::Key_N, Qt::Key_E, Qt::Key_W})
                 QTest::keyClick(w.native(), k);
             QTest::keyClick(w.native(), Qt::Key_Return);
         },
         "new"},
        {"another run renamed", "Run 3 ",
         [](Window& w) { w.run(QStringLiteral("Run 1 "))->rename(QStringLiteral("First")); }, "Run 3 "},
        {"the shown run moved down by its source", "Run 2 ", [](Window& w) { baseOn(w, "Run 2 ", "Run 3 "); },
         "Run 2 "},
        {"the shown run moved up by its source", "Run 3 ", [](Window& w) { baseOn(w, "Run 3 ", "Run 1 "); },
         "Run 3 "},
        {"the shown run moved up by another run's source", "Run 3 ",
         [](Window& w) { baseOn(w, "Run 4 ", "Run 3 "); }, "Run 3 "},
        {"the shown run moved down by another run's source", "Run 2 ",
         [](Window& w) { baseOn(w, "Run 3 ", "Run 1 "); }, "Run 2 "},
        {"a run above the shown one taken out", "Run 3 ",
         [](Window& w) { w.session->removeRun(w.run(QStringLiteral("Run 4 ")).get()); }, "Run 3 "},
        {"the shown run taken out of the session", "Run 2 ",
         [](Window& w) { w.session->removeRun(w.run(QStringLiteral("Run 2 ")).get()); }, ""},
        {"a run added by +", "Run 2 ",
         [](Window& w) {
             w.click(w.window->buttonStagePlus(), w.window->buttonStagePlus()->rect().center());
         },
         "Run 5 "},
        {"the shown run taken out by -", "Run 2 ",
         [](Window& w) {
             w.click(w.window->buttonStageMinus(), w.window->buttonStageMinus()->rect().center());
         },
         ""},
    };
    return table;
}

} // namespace

class RunListSelectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // A run based on another is listed under it: choosing Run 1 as the
    // source of the last run moves that run up. The window stays on the run
    // the user changed, its row stays selected, the focus stays in its Based
    // On pop-up, and the next key, wheel notch and drop go to that run.
    void choosingASourceKeepsTheRunShown_data()
    {
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("way");
        QTest::newRow("four runs opened, in the open list") << false << int(Way::OpenList);
        QTest::newRow("four runs opened, by a key") << false << int(Way::Keys);
        QTest::newRow("four runs opened, by the wheel") << false << int(Way::Wheel);
        QTest::newRow("three runs added by +, in the open list") << true << int(Way::OpenList);
        QTest::newRow("three runs added by +, by a key") << true << int(Way::Keys);
    }
    void choosingASourceKeepsTheRunShown()
    {
        QFETCH(bool, added);
        QFETCH(int, way);
        Application app;
        CountingDialogs dialogs;
        Window w;
        if (added) {
            w.session = app.newDocument();
        } else {
            w.session = cSuperSessionDoc::openSessionFile(
                TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
        }
        QVERIFY(w.session);
        w.window = qobject_cast<wTonvale2*>(w.session->myWindow.data());
        QVERIFY(w.window);
        const auto closeWindow = qScopeGuard([&w] {
            if (w.window) {
                w.session->setDirty(false);
                w.window->close();
            }
        });
        w.showRunsPane();
        if (added)
            for (int i = 0; i < 2; ++i)
                w.click(w.window->buttonStagePlus(), w.window->buttonStagePlus()->rect().center());
        QCOMPARE(w.session->mySessRunDocs.size(), added ? std::size_t(3) : std::size_t(4));
        // The last run is listed last and shown; the one above it is based
        // on no run.
        const auto run = w.run(QStringLiteral("Run 3 "));
        const auto other = w.run(QStringLiteral("Run 2 "));
        QVERIFY(run && other);
        QCOMPARE(w.selectedRun(), run->name);
        QCOMPARE(w.window->listBoxRuns()->currentRow(), int(w.session->mySessRunDocs.size()) - 1);
        QCOMPARE(sourceOf(run), QStringLiteral("none"));
        QVERIFY(QTest::qWaitFor([&w] { return settled(w); }, TestWait::kHungMs));
        ccG7runs* pane = w.pane(run);
        QVERIFY(pane);
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageMeasurements);
        QVpopupMenu* popup = pane->popupBasedOn();
        QVERIFY(popup->isVisible());
        // The keys and the wheel go to the pop-up once the user has clicked it.
        if (Way(way) != Way::OpenList) {
            w.focusPopup(popup);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(popup));
        }
        const QString first = w.run(QStringLiteral("Run 1 "))->name;
        choose(w, popup, Way(way), first);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sourceOf(run), first);
        checkStaysOn(w, run, QStringLiteral("once Run 1 was chosen"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sourceOf(other), QStringLiteral("none"));
        QCOMPARE(popup->currentText(), first);

        // The next key and wheel notch step the same run's pop-up: Run 3 is
        // based on the next run offered, then on the one after it (which
        // moves it down the list again).
        for (const Way next : {Way::Keys, Way::Wheel}) {
            const int row = popup->currentIndex() + 1;
            QVERIFY(row < popup->count());
            const QString text = popup->itemText(row);
            QVERIFY(!text.isEmpty());
            choose(w, popup, next, text);
            if (QTest::currentTestFailed())
                return;
            const QString when =
                next == Way::Keys ? QStringLiteral("after a Down") : QStringLiteral("after a notch");
            QVERIFY2(sourceOf(run) == text, qPrintable(when + QStringLiteral(": based on ") + sourceOf(run)));
            QVERIFY2(sourceOf(other) == QStringLiteral("none"), qPrintable(when));
            checkStaysOn(w, run, when);
            if (QTest::currentTestFailed())
                return;
            if (added)
                break; // (a separator and the Marovel curves follow)
        }

        // Files dropped on the pane go to the run shown.
        const std::size_t sets = run->measLists.size();
        const std::size_t otherSets = other->measLists.size();
        QMimeData data;
        data.setUrls(localFileUrls({sample(1)}));
        const QPoint paneCentre = w.centreOf(pane->widget());
        sendWindowDrag(w.window, QEvent::DragEnter, paneCentre, data);
        sendWindowDrag(w.window, QEvent::Drop, paneCentre, data);
        QTRY_COMPARE_WITH_TIMEOUT(run->measLists.size(), sets + 1, TestWait::kHungMs);
        QVERIFY(QTest::qWaitFor([&w] { return settled(w); }, TestWait::kHungMs));
        QCOMPARE(other->measLists.size(), otherSets);
        QCOMPARE(w.shownRuns(), run->name);
        QCOMPARE(dialogs.opened(), QStringList());
    }

    // Every other redraw of the run list keeps the run the user chose
    // selected and its pane shown, wherever the redraw moves it: a rename
    // (typed in the list, or of another run), a new source for it or for
    // another run (moving it down, or up), another run taken out of the
    // session. A run added by "+" is chosen and shown; the run shown taken
    // out (by "−" or by the session) leaves no run chosen and shows none.
    void everyRedrawOfTheListKeepsTheChosenRun_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < redraws().size(); ++i)
            QTest::newRow(redraws()[i].name) << int(i);
    }
    void everyRedrawOfTheListKeepsTheChosenRun()
    {
        QFETCH(int, row);
        const Redraw& r = redraws()[std::size_t(row)];
        const QString shown = QString::fromUtf8(r.shown);
        const QString expected = QString::fromUtf8(r.expected);
        Application app;
        CountingDialogs dialogs;
        dialogs.answer = UserMessages::Answer::Yes;
        Window w;
        w.session = cSuperSessionDoc::openSessionFile(
            TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
        QVERIFY(w.session);
        w.window = qobject_cast<wTonvale2*>(w.session->myWindow.data());
        QVERIFY(w.window);
        const auto closeWindow = qScopeGuard([&w] {
            if (w.window) {
                w.session->setDirty(false);
                w.window->close();
            }
        });
        w.showRunsPane();
        // The run is chosen by a click on its row.
        QVlistBox* list = w.window->listBoxRuns();
        const auto start = w.run(shown);
        QVERIFY(start);
        for (int i = 0; i < list->rowCount(); ++i)
            if (list->item(i, 0)->text().trimmed() == start->name)
                w.click(list, list->viewport()->mapTo(list, list->visualItemRect(list->item(i, 0)).center()));
        QCOMPARE(w.selectedRun(), start->name);
        QCOMPARE(w.shownRuns(), start->name);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));

        r.act(w);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(QTest::qWaitFor([&w] { return settled(w); }, TestWait::kHungMs));
        QVERIFY(w.listFollowsSession());
        if (expected.isEmpty()) {
            QVERIFY(!w.run(shown));
            QCOMPARE(w.selectedRun(), QStringLiteral("none"));
            QVERIFY(!w.window->currentSessDoc());
            QCOMPARE(w.shownRuns(), QStringLiteral("none"));
            return;
        }
        const auto chosen = w.run(expected);
        QVERIFY(chosen);
        QCOMPARE(w.selectedRun(), chosen->name);
        QCOMPARE(w.window->currentSessDoc(), chosen);
        QCOMPARE(w.shownRuns(), chosen->name);
        QCOMPARE(w.window->currentPaneID(), 3);
        // The focus is where the user left it: on the run list.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    }

    // "+" in a session that holds the most runs a session holds adds none,
    // says so once, and leaves the chosen run shown.
    void plusAtTheMostRunsASessionHoldsSaysSo()
    {
        Application app;
        CountingDialogs dialogs;
        Window w;
        w.session = app.newDocument();
        QVERIFY(w.session);
        w.window = qobject_cast<wTonvale2*>(w.session->myWindow.data());
        QVERIFY(w.window);
        const auto closeWindow = qScopeGuard([&w] {
            if (w.window) {
                w.session->setDirty(false);
                w.window->close();
            }
        });
        w.showRunsPane();
        w.click(w.window->buttonStagePlus(), w.window->buttonStagePlus()->rect().center());
        QCOMPARE(w.session->mySessRunDocs.size(), std::size_t(2));
        while (w.session->canAddRun())
            QVERIFY(w.session->newSession());
        const QString shown = w.selectedRun();
        dialogs.clear();
        w.click(w.window->buttonStagePlus(), w.window->buttonStagePlus()->rect().center());
        QCOMPARE(w.session->mySessRunDocs.size(), std::size_t(cSuperSessionDoc::maxRuns));
        QCOMPARE(dialogs.opened(),
                 QStringList{QStringLiteral("message: ") + cSuperSessionDoc::tooManyRunsMessage()});
        QCOMPARE(w.selectedRun(), shown);
    }
};

TONVALE_QTEST(RunListSelectionTest);
#include "RunListSelection_test.moc"
