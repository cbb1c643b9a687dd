// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar of every window: its items by name and shortcut, commands
// reaching the first handler (focused pane, window, application), the
// enabling rules, the Window menu in activation order, the web pages.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "app/cRecentItemsList.h"
#include "ui/session/wTonvale2.h"
#include "foundation/REALEasyPrefs.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/OpenInApp.h"
#include "support/PlatformClose.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"
#include "ui/graphs/wCurveView.h"
#include "ui/graphs/wSliceView.h"
#include "ui/prefs/wPreferences.h"
#include "ui/shell/MenuBarCurve.h"

#include <QAction>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>

namespace {

// A pane that takes some commands and lets the others pass.
class Pane final : public QLineEdit, public iMenuHandler
{
public:
    // Takes only EditClear and returns false for every other name, so commands such as FileClose
    // pass on to the next handler, here the Window.
    explicit Pane(QWidget* parent) : QLineEdit(parent) {}
    // Names of the commands this pane took, in the order they came; the tests compare it with the
    // expected list.
    QStringList handled;
    bool menuAction(const QString& item, QAction*) override
    {
        if (item != u"EditClear")
            return false;
        handled.append(item);
        return true;
    }
    // Called while the bar refreshes: the pane enables FilePrint as well as EditClear, even though
    // it takes only EditClear, so enabling and handling are kept apart.
    void enableMenuItems(MenuBarCurve& bar) override
    {
        bar.enable(QStringLiteral("FilePrint"));
        bar.enable(QStringLiteral("EditClear")); // what it takes, it enables
    }
};

// A main window that takes EditClear and FileClose; EditClear reaches it only when the focused
// pane has not taken it first.
class Window final : public QMainWindow, public iMenuHandler
{
public:
    // The pane is the central widget before the bar is installed, and `bar` is kept so that tests
    // can find actions by name.
    Window()
    {
        pane = new Pane(this);
        setCentralWidget(pane);
        bar = MenuBarCurve::install(this);
    }
    Pane* pane;
    MenuBarCurve* bar;
    QStringList handled;
    // Returning false sends the command on, so FileNewSession and FileOpen go past this window to
    // the application.
    bool menuAction(const QString& item, QAction*) override
    {
        if (item != u"EditClear" && item != u"FileClose")
            return false;
        handled.append(item);
        return true;
    }
};

// A window whose command for an Open Recent or Window menu entry makes the
// menus list other entries, as opening a file does, and then runs an event
// loop, as a message or dialog would.
class RebuildingWindow final : public QMainWindow, public iMenuHandler
{
public:
    // Only the bar is installed; the window's entries are set by hand with setRecentEntries and
    // setWindowEntries.
    RebuildingWindow() { bar = MenuBarCurve::install(this); }
    MenuBarCurve* bar;
    QStringList nextRecent;
    QList<bool> chosenEntryAlive;
    // While its own entry's command runs, the window replaces both lists, then flushes pending
    // deferred deletes. The QPointer becomes null if that flush destroyed the chosen action, and
    // chosenEntryAlive records whether it survived; the test expects true on each call.
    bool menuAction(const QString& item, QAction* action) override
    {
        if (item != u"recentItem" && item != u"windowsmenu")
            return false;
        const QPointer<QAction> chosen(action);
        bar->setRecentEntries(nextRecent);
        bar->setWindowEntries({this});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        chosenEntryAlive.append(!chosen.isNull());
        return true;
    }
};

// The program behind a window's menus, as far as one item goes: the item is
// enabled while `enabled` holds, and the commands it is sent are counted.
class SwitchedItemHandler final : public iMenuHandler
{
public:
    // The one item name this handler answers; every other name returns false.
    QString item;
    // Read only at refresh, through enableMenuItems; the tests change it between refreshes to see
    // whether a typed shortcut follows the current value.
    bool enabled = false;
    // Counts the commands that reached the handler; it is reset for each item.
    int commands = 0;
    bool menuAction(const QString& name, QAction*) override
    {
        if (name != item)
            return false;
        ++commands;
        return true;
    }
    // The item's enabled state is set from `enabled` as it stands when the bar refreshes, not when
    // the command arrives.
    void enableMenuItems(MenuBarCurve& bar) override { bar.enable(item, enabled); }
};

// Texts of the Open Recent entries in menu order; a path such as "/jobs/a.sess2" is shown as
// "a.sess2".
QStringList recentTexts(MenuBarCurve* bar)
{
    QStringList texts;
    for (QAction* a : bar->recentMenu()->actions())
        texts.append(a->text());
    return texts;
}

// Shows, raises and activates the window, then waits; the result is false if the window never
// became active, so callers wrap it in QVERIFY.
bool activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Texts of the Window menu's entries, in the order the bar lists them.
QStringList entryTitles(MenuBarCurve* bar)
{
    QStringList titles;
    for (QAction* a : bar->windowEntries())
        titles.append(a->text());
    return titles;
}

} // namespace

class MenusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // Two sessions give two session windows, and each must carry its own bar.
    void everyWindowCarriesEveryItemOnce()
    {
        Application app;
        const auto a = app.newDocument();
        const auto b = app.newDocument();
        // Each named item must appear exactly once among the bar's child actions, with the
        // shortcut from the item table read in portable text. Separators (caption "-") and
        // windowsmenu are left out of this count.
        for (wTonvale2* w : app.sessionWindows()) {
            MenuBarCurve* bar = MenuBarCurve::of(w);
            QVERIFY(bar);
            QCOMPARE(w->menuBar(), bar->menuBar());
            for (const MenuBarCurve::Item& item : MenuBarCurve::items()) {
                const QString name = QString::fromLatin1(item.name);
                if (qstrcmp(item.caption, "-") == 0 || name == u"windowsmenu")
                    continue;
                const auto found = w->menuBar()->findChildren<QAction*>(name);
                QCOMPARE(found.size(), 1);
                QCOMPARE(found.front()->shortcut(),
                         QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
            }
            // FilePrintPress is checked against the key combination itself: Ctrl+Alt+P.
            QAction* print = bar->action(QStringLiteral("FilePrintPress"));
            QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
            // The windowsmenu placeholder action is present but hidden.
            QVERIFY(!bar->action(QStringLiteral("windowsmenu"))->isVisible());
            // The bar holds four top-level menus.
            QCOMPARE(bar->menuBar()->actions().size(), 4);
        }
    }

    // A command goes to the focused pane first, then the window, then the application, and the
    // first that returns true ends the search.
    void commandsReachTheFirstHandlerByName()
    {
        Application app;
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Window window;
        QVERIFY(activate(&window));
        window.pane->setFocus();
        QTRY_VERIFY(window.pane->hasFocus());

        // With the pane in focus, EditClear stops at the pane and the window never sees it.
        window.bar->action(QStringLiteral("EditClear"))->trigger();
        QCOMPARE(window.pane->handled, QStringList{QStringLiteral("EditClear")});
        QVERIFY(window.handled.isEmpty());

        // The pane refuses FileClose, so the window gets it.
        window.bar->action(QStringLiteral("FileClose"))->trigger();
        QCOMPARE(window.handled, QStringList{QStringLiteral("FileClose")});

        // Neither the pane nor the window takes FileNewSession, so it reaches the application,
        // which makes the first session.
        window.bar->action(QStringLiteral("FileNewSession"))->trigger();
        QCOMPARE(app.sessions().size(), std::size_t(1));
        // The window is activated again so that the key click below reaches this window's pane.
        QVERIFY(activate(&window));
        window.pane->setFocus();
        // Ctrl+N typed into the pane makes a second session: the shortcut runs its command with no
        // menu open.
        QTest::keyClick(window.pane, Qt::Key_N, Qt::ControlModifier); // without opening a menu
        QCOMPARE(app.sessions().size(), std::size_t(2));

        // With the pane not in focus, the window is first.
        window.pane->clearFocus();
        window.setFocus();
        // Here the pane no longer takes EditClear first, so the window's list grows from one entry
        // (FileClose) to two.
        window.bar->dispatch(QStringLiteral("EditClear"), nullptr);
        QCOMPARE(window.handled.size(), 2);

        // The open dialog's file goes to openfile; cancelling does nothing.
        platform.fileToOpen.clear();
        // An empty answer from the open dialog stands for Cancel: the session count stays at 2.
        window.bar->action(QStringLiteral("FileOpen"))->trigger();
        QCOMPARE(app.sessions().size(), std::size_t(2));
        platform.fileToOpen = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
        // The open runs asynchronously, so the test waits until the application is no longer
        // opening before counting three sessions.
        window.bar->action(QStringLiteral("FileOpen"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
        QCOMPARE(app.sessions().size(), std::size_t(3));
    }

    void enablingFollowsTheRules()
    {
        Application app;
        Window window;
        QVERIFY(activate(&window));
        window.pane->setFocus();
        QTRY_VERIFY(window.pane->hasFocus());
        // Enabled states are only brought up to date by refresh, so each check follows a refresh.
        window.bar->refresh();
        // Three sources are checked: FileOpen is enabled by the application, FileNewSession is
        // enabled without any handler, and FilePrint is enabled by the focused pane.
        QVERIFY(window.bar->action(QStringLiteral("FileOpen"))->isEnabled());     // the application
        QVERIFY(window.bar->action(QStringLiteral("FileNewSession"))->isEnabled()); // auto-enabled
        QVERIFY(window.bar->action(QStringLiteral("FilePrint"))->isEnabled());    // the pane
        // No handler here enables FileSave or FilePrintPress, so both stay greyed.
        QVERIFY(!window.bar->action(QStringLiteral("FileSave"))->isEnabled());
        QVERIFY(!window.bar->action(QStringLiteral("FilePrintPress"))->isEnabled());

        // In a session window, Save follows the dirty flag, while Save As and Close are enabled
        // from the start.
        const auto session = app.newDocument();
        auto* sessionWindow = qobject_cast<wTonvale2*>(session->myWindow.data());
        MenuBarCurve* bar = MenuBarCurve::of(sessionWindow);
        bar->refresh();
        QVERIFY(!bar->action(QStringLiteral("FileSave"))->isEnabled());
        QVERIFY(bar->action(QStringLiteral("FileSaveAs"))->isEnabled());
        QVERIFY(bar->action(QStringLiteral("FileClose"))->isEnabled());
        // Setting the dirty flag changes nothing until the next refresh, after which Save is
        // enabled.
        session->setDirty(true);
        bar->refresh();
        QVERIFY(bar->action(QStringLiteral("FileSave"))->isEnabled());
    }

    // Only an https address with a host enables a web item. A greyed item gets a reason as both
    // its tooltip and its status tip.
    void webPagesOpenOnlyConfiguredHttpsSites()
    {
        Application app;
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Window window;
        const QStringList items = {QStringLiteral("WebMakerSite"), QStringLiteral("WebCoMakerSite"),
                                   QStringLiteral("WebSupport"), QStringLiteral("WebUpdatesforP2Ptargets"),
                                   QStringLiteral("WebStandardsOrgSite"), QStringLiteral("WebGRACoLSite")};
        // With no site preferences set, all six web items are greyed and carry the "not
        // configured" reason.
        window.bar->refresh();
        for (const QString& item : items) {
            QVERIFY2(!window.bar->action(item)->isEnabled(), qPrintable(item));
            // A greyed item says why, in its tip and the status line.
            QCOMPARE(window.bar->action(item)->toolTip(), QStringLiteral("No site address is configured"));
            QCOMPARE(window.bar->action(item)->statusTip(), QStringLiteral("No site address is configured"));
        }
        // The Web menu has to show tooltips, or the reason for a greyed item would never be seen
        // in the menu.
        const auto* webMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("WebMenu"));
        QVERIFY(webMenu && webMenu->toolTipsVisible());

        // Three cases: an https address that is accepted, an http address that is refused, and a
        // javascript address that is refused.
        REALEasyPrefs::SetPrefString(QStringLiteral("webMakerSite"), QStringLiteral("https://www.example.com"));
        REALEasyPrefs::SetPrefString(QStringLiteral("webCoMakerSite"), QStringLiteral("http://partner.example.org"));
        REALEasyPrefs::SetPrefString(QStringLiteral("webGRACoLSite"), QStringLiteral("javascript:alert(1)"));
        window.bar->refresh();
        QVERIFY(window.bar->action(QStringLiteral("WebMakerSite"))->isEnabled());
        QCOMPARE(window.bar->action(QStringLiteral("WebMakerSite"))->text(), QStringLiteral("www.example.com..."));
        // WebSupport is enabled once the maker site is set; the address it opens is built from
        // that site.
        QVERIFY(window.bar->action(QStringLiteral("WebSupport"))->isEnabled());
        QVERIFY(!window.bar->action(QStringLiteral("WebCoMakerSite"))->isEnabled());
        QVERIFY(!window.bar->action(QStringLiteral("WebGRACoLSite"))->isEnabled());
        // An enabled item carries no reason, so its status tip is empty.
        QCOMPARE(window.bar->action(QStringLiteral("WebMakerSite"))->statusTip(), QString());
        QCOMPARE(window.bar->action(QStringLiteral("WebCoMakerSite"))->toolTip(),
                 QStringLiteral("The site address configured is not an https address with a host"));
        QCOMPARE(window.bar->action(QStringLiteral("WebStandardsOrgSite"))->toolTip(),
                 QStringLiteral("No site address is configured"));

        window.bar->action(QStringLiteral("WebSupport"))->trigger();
        window.bar->action(QStringLiteral("WebMakerSite"))->trigger();
        // Dispatching a refused item directly opens nothing, so only the two triggered items reach
        // openedUrls.
        window.bar->dispatch(QStringLiteral("WebCoMakerSite"), nullptr); // not configured: nothing
        // URLs are opened in the order they were triggered, each with the "pid" query added;
        // Support adds "/tonvale2/support/" to the site's path.
        QCOMPARE(platform.openedUrls,
                 QList<QUrl>({QUrl(QStringLiteral("https://www.example.com/tonvale2/support/?pid=1.tonvale2")),
                              QUrl(QStringLiteral("https://www.example.com/?pid=1.tonvale2"))}));
        // The preferences are deleted so that later tests start with no sites configured.
        for (const QString& key : {QStringLiteral("webMakerSite"), QStringLiteral("webCoMakerSite"),
                                   QStringLiteral("webGRACoLSite")})
            REALEasyPrefs::DeletePref(key);
    }

    void windowMenuListsWindowsInActivationOrder()
    {
        Application app;
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        // `hidden` is never shown and is left out of the list. `graphControl` is activated yet is
        // not listed either.
        Window a, b, c, hidden, graphControl;
        a.setWindowTitle(QStringLiteral("Alpha"));
        b.setWindowTitle(QStringLiteral("Beta"));
        c.setWindowTitle(QStringLiteral("Gamma"));
        hidden.setWindowTitle(QStringLiteral("Hidden"));
        graphControl.setWindowTitle(QStringLiteral("graph CONTROL"));
        QVERIFY(activate(&graphControl));
        QVERIFY(activate(&a));
        QVERIFY(activate(&b));
        QVERIFY(activate(&c));

        c.bar->refresh();
        // The most recently activated window is listed first: Gamma, then Beta, then Alpha.
        QCOMPARE(entryTitles(c.bar), QStringList({QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
        // A second refresh rebuilds the list without duplicating it: still three entries.
        c.bar->refresh();
        QCOMPARE(c.bar->windowEntries().size(), 3);

        // The third entry brings the rearmost window forward; at the next
        // refresh it is listed first.
        c.bar->windowEntries().at(2)->trigger();
        QTRY_VERIFY(a.isActiveWindow());
        a.bar->refresh();
        QCOMPARE(entryTitles(a.bar), QStringList({QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Beta")}));

        // An entry whose window has gone does nothing.
        auto* gone = new Window;
        gone->setWindowTitle(QStringLiteral("Delta"));
        QVERIFY(activate(gone));
        a.bar->refresh();
        // Delta was activated last, so it is the first entry.
        QAction* stale = a.bar->windowEntries().front();
        QCOMPARE(stale->text(), QStringLiteral("Delta"));
        // After its window is deleted, the entry stays in the menu until the next refresh.
        // Triggering it must bring nothing forward, so the count in broughtToFront does not
        // change.
        delete gone;
        const auto before = platform.broughtToFront.size();
        stale->trigger();
        QCOMPARE(platform.broughtToFront.size(), before);
    }

    // An entry of Open Recent or of the Window menu stays while its command
    // runs, even when the command changes what the menu lists; the menu
    // lists the new entries once the command is over.
    void aChosenEntryOutlivesTheCommandThatChangesItsMenu()
    {
        RebuildingWindow w;
        w.setWindowTitle(QStringLiteral("Rebuilt"));
        QVERIFY(activate(&w));
        // Recent entries are given as full paths and listed by file name; the Window menu lists
        // this window alone.
        w.bar->setRecentEntries({QStringLiteral("/jobs/a.sess2"), QStringLiteral("/jobs/b.sess2")});
        w.bar->setWindowEntries({&w});
        QCOMPARE(recentTexts(w.bar), QStringList({QStringLiteral("a.sess2"), QStringLiteral("b.sess2")}));

        // The command for the second recent entry reverses the list. The chosen entry survives the
        // command, and the new order appears once pending events have run, hence QTRY.
        w.nextRecent = {QStringLiteral("/jobs/b.sess2"), QStringLiteral("/jobs/a.sess2")};
        const QPointer<QAction> recent = w.bar->recentMenu()->actions().at(1);
        recent->trigger();
        QCOMPARE(w.chosenEntryAlive, QList<bool>({true}));
        QTRY_COMPARE(recentTexts(w.bar), QStringList({QStringLiteral("b.sess2"), QStringLiteral("a.sess2")}));

        // The Window menu entry's command replaces the recent list with one path and rebuilds the
        // Window menu. The old entry is deleted only after its command, and the rebuilt menu still
        // lists this window.
        w.nextRecent = {QStringLiteral("/jobs/c.sess2")};
        const QPointer<QAction> entry = w.bar->windowEntries().front();
        entry->trigger();
        QCOMPARE(w.chosenEntryAlive, QList<bool>({true, true}));
        QTRY_COMPARE(recentTexts(w.bar), QStringList({QStringLiteral("c.sess2")}));
        QTRY_VERIFY(entry.isNull()); // replaced once its command was over
        QCOMPARE(entryTitles(w.bar), QStringList({QStringLiteral("Rebuilt")}));
    }

    // Open Recent, chosen with the mouse after the file of another of its
    // entries went away while the menu was open: the click closes the menus,
    // the focus comes back and the menus are brought up to date, and the
    // entry chosen still opens its session.
    void anOpenRecentEntryChosenAfterAnotherEntrysFileWentAway_data()
    {
        // Rows for the other entry's file having been renamed or deleted.
        QTest::addColumn<bool>("renamed");
        QTest::newRow("the other file renamed") << true;
        QTest::newRow("the other file deleted") << false;
    }
    void anOpenRecentEntryChosenAfterAnotherEntrysFileWentAway()
    {
        QFETCH(bool, renamed);
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("chosen.sess2"));
        const QString other = dir.filePath(QStringLiteral("other.sess2"));
        QVERIFY(writeSessionFile(chosen));
        QVERIFY(writeSessionFile(other));
        // `other` is added before `chosen`, and the menu lists `chosen` first, so the most
        // recently added item comes first.
        app.recentItemsMenu = std::make_unique<cRecentItemsList>();
        app.recentItemsMenu->addItem(other);
        app.recentItemsMenu->addItem(chosen);
        app.OKtoOpen = true;
        // A sample is opened so that a session window exists to carry the bar with Open Recent.
        QVERIFY(openAndWait(app, QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt")));
        QCOMPARE(app.sessionWindows().size(), 1);
        wTonvale2* window = app.sessionWindows().front();
        QVERIFY(activate(window));
        MenuBarCurve* bar = MenuBarCurve::of(window);
        bar->refresh();
        QCOMPARE(recentTexts(bar),
                 QStringList({QStringLiteral("chosen.sess2"), QStringLiteral("other.sess2")}));
        // Entry 0 is `chosen`. The callback removes or renames `other` while the menu is open,
        // before the click lands.
        QVERIFY(chooseRecentEntryWithTheMouse(*bar, 0, [&] {
            if (renamed)
                QVERIFY(QFile::rename(other, dir.filePath(QStringLiteral("renamed.sess2"))));
            else
                QVERIFY(QFile::remove(other));
        }));

        // `chosen` opens in a second window. Both menus have closed, and after a refresh only
        // `chosen` is listed, because `other`'s file is gone. No message is shown.
        QTRY_VERIFY(app.documentIsOpen(chosen));
        QCOMPARE(app.sessionWindows().size(), 2);
        QVERIFY(!bar->recentMenu()->isVisible());
        QVERIFY(!bar->menu(QStringLiteral("File"))->isVisible());
        bar->refresh();
        QCOMPARE(recentTexts(bar), QStringList{QStringLiteral("chosen.sess2")});
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }

    // An Open Recent entry chosen in A while its file's read is held: the
    // command is over at once, nothing of the read waits on A's stack, and A
    // closes meanwhile. Once read, the file opens in a window of its own,
    // beside B, and nothing is said.
    void anOpenWaitsOnNoWindowsStack()
    {
        Application app;
        app.OKtoOpen = true;
        // A short delay before the document-open window, so that it shows while the read is held
        // (checked below).
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("held.txt"));
        QVERIFY(QFile::copy(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt"), held));
        app.recentItemsMenu = std::make_unique<cRecentItemsList>();
        app.recentItemsMenu->addItem(held);
        const auto a = app.newDocument();
        const auto b = app.newDocument();
        QPointer<wTonvale2> windowA = qobject_cast<wTonvale2*>(a->myWindow.data());
        const QPointer<wTonvale2> windowB = qobject_cast<wTonvale2*>(b->myWindow.data());
        QVERIFY(windowA && windowB && activate(windowA));
        auto gate = std::make_shared<QSemaphore>();
        // Each read blocks on the semaphore until it is released, or until the hang timeout runs
        // out.
        app.beforeRead = [gate](const QString&) { gate->tryAcquire(1, TestWait::kHungMs); };
        // Were the read waited for under the click, this lets it go.
        bool clickOver = false;
        QTimer letGo;
        // If the click waited for the read, this timer would release it, so the click ends instead
        // of hanging. The read would then finish, and the check that one read is still running
        // after the click fails.
        connect(&letGo, &QTimer::timeout, this, [&] {
            if (!clickOver && Application::openReadsRunning() > 0)
                gate->release();
        });
        letGo.start(20);
        MenuBarCurve* bar = MenuBarCurve::of(windowA);
        bar->refresh();
        QVERIFY(chooseRecentEntryWithTheMouse(*bar, 0, {}));
        // From here on the timer no longer releases the gate; the read stays held.
        clickOver = true;
        letGo.stop();
        QTRY_COMPARE(Application::openReadsRunning(), 1);
        QVERIFY(app.opening());
        QTRY_VERIFY(app.openProgress() && app.openProgress()->isVisible());

        // A, unchanged, closes with its close box while the read is held.
        a->setDirty(false);
        QVERIFY(clickCloseBox(windowA->windowHandle()));
        QTRY_VERIFY(!windowA);
        QVERIFY(app.opening());

        // Once released, the file opens in a new window next to B, with one measurement list from
        // the held sheet.
        gate->release();
        QTRY_VERIFY(!app.opening());
        QVERIFY(!app.openProgress());
        QVERIFY(windowB);
        QCOMPARE(app.sessionWindows().size(), 2);
        const auto opened = app.sessions().back();
        QVERIFY(opened != b);
        QCOMPARE(opened->mySessRunDocs.front()->measLists.size(), std::size_t(1));
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        // Every session is marked clean before the Application goes out of scope.
        for (const auto& s : app.sessions())
            s->setDirty(false);
    }

    void preferencesOpenAndThresholdsReachEverySessionWindow()
    {
        Application app;
        app.newDocument();
        app.newDocument();
        MenuBarCurve* bar = MenuBarCurve::of(app.sessionWindows().front());
        // EditPreferences opens the single preferences window, which openInstance returns.
        bar->action(QStringLiteral("EditPreferences"))->trigger();
        QPointer<wPreferences> prefs = wPreferences::openInstance();
        QVERIFY(prefs && prefs->isVisible());
        // refreshDEprefs reaches every session window exactly once, as counted by deltaEUpdates.
        app.refreshDEprefs();
        for (wTonvale2* w : app.sessionWindows())
            QCOMPARE(w->deltaEUpdates(), 1);
        prefs->close();
    }

    // Both sessions are new and clean, so Quit asks nothing: the quitting flag is set and every
    // session window is hidden.
    void quitClosesCleanSessionsAndIsRemembered()
    {
        Application app;
        app.newDocument();
        app.newDocument();
        MenuBarCurve* bar = MenuBarCurve::of(app.sessionWindows().front());
        bar->action(QStringLiteral("FileQuit"))->trigger();
        QVERIFY(app.quitting);
        for (wTonvale2* w : app.sessionWindows())
            QVERIFY(!w->isVisible());
    }
};

// The windows that carry the program's menu bar besides the session window:
// the bar across the top above their controls, Close by Ctrl+W and Quit by
// Ctrl+Q from there.
class WindowMenuBarsTest : public QObject
{
    Q_OBJECT


    static QList<std::function<QWidget*()>> openers(QuietPreferencesHost& host)
    {
        // Three factories: the preferences window (shown through the host), the curve view and the
        // slice view. The first captures `host` by reference, so callers keep `host` alive for as
        // long as they use the list.
        return {[&host]() -> QWidget* {
                    wPreferences* w = wPreferences::instance(host);
                    w->display();
                    return w;
                },
                []() -> QWidget* { return wCurveView::instance(); },
                []() -> QWidget* { return wSliceView::openOn(nullptr); }};
    }

private slots:
    void initTestCase() { useOwnHome(); }

    void ctrlWClosesEachWindowWithABar()
    {
        Application app;
        QuietPreferencesHost host;
        for (const auto& open : openers(host)) {
            QPointer<QWidget> w = open();
            QVERIFY(activate(w));
            MenuBarCurve* bar = MenuBarCurve::of(w);
            QVERIFY2(bar, w->metaObject()->className());
            // The bar spans the window's full width at the top, and its height is contentTop,
            // which must be positive.
            QCOMPARE(bar->menuBar()->geometry(), QRect(0, 0, w->width(), MenuBarCurve::contentTop(w)));
            QVERIFY(MenuBarCurve::contentTop(w) > 0);
            // Nothing of the window lies under the bar.
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != bar->menuBar() && child->isVisible())
                    QVERIFY2(child->y() >= MenuBarCurve::contentTop(w), qPrintable(child->objectName()));
            // Ctrl+W may delete the window, which nulls the QPointer, or only hide it. Deleting
            // `w.data()` covers both, since deleting a null pointer does nothing.
            QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
            QTRY_VERIFY2(!w || !w->isVisible(), "Ctrl+W left the window open");
            delete w.data();
        }
    }

    // What may be done changes while the user types, with no menu opened
    // and the focus where it is: the shortcut typed next acts exactly when
    // its item, chosen then, would.
    void aShortcutMeetsTheEnablingOfTheMomentItIsTyped()
    {
        Application app;
        QuietPreferencesHost host;
        SwitchedItemHandler handler;
        // The test handler replaces the application for every bar; the scope guard puts the
        // application back even when a QVERIFY returns early.
        MenuBarCurve::setApplicationHandler(&handler);
        const auto restore = qScopeGuard([&app] { MenuBarCurve::setApplicationHandler(&app); });
        for (const auto& open : openers(host)) {
            QPointer<QWidget> w = open();
            QVERIFY(activate(w));
            MenuBarCurve* bar = MenuBarCurve::of(w);
            for (const char* item : {"FileSave", "FilePrintPress"}) {
                const QString where =
                    QStringLiteral("%1 in a %2")
                        .arg(QLatin1String(item), QLatin1String(w->metaObject()->className()));
                handler.item = QString::fromLatin1(item);
                QAction* action = bar->action(handler.item);
                // Keys go to the focused widget when it belongs to this window, and otherwise to
                // the window itself.
                const auto typeShortcut = [&w, action] {
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keySequence(focus && focus->window() == w ? focus : w.data(), action->shortcut());
                };

                // The bar is refreshed with the item off, then the item is switched on unseen. The
                // typed shortcut still runs the command once, so the shortcut checks enabling as
                // it is typed, not as of the last refresh.
                handler.enabled = false;
                handler.commands = 0;
                bar->refresh();
                handler.enabled = true; // a change the menus have not seen
                typeShortcut();
                QVERIFY2(handler.commands == 1, qPrintable(where));

                // The reverse case: the bar shows the item enabled, then it is switched off. The
                // shortcut runs nothing, and the action is left disabled.
                bar->refresh();
                QVERIFY(action->isEnabled());
                handler.enabled = false;
                typeShortcut();
                QVERIFY2(handler.commands == 1, qPrintable(where));
                QVERIFY(!action->isEnabled());
            }
            delete w.data();
        }
    }

    // A fresh Application for each window, since each Ctrl+Q sets `quitting` on the application in
    // scope.
    void ctrlQQuitsFromEachWindowWithABar()
    {
        QuietPreferencesHost host;
        for (const auto& open : openers(host)) {
            Application app;
            QPointer<QWidget> w = open();
            QVERIFY(activate(w));
            QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY2(app.quitting, w->metaObject()->className());
            delete w.data();
        }
    }
};

TONVALE_QTEST(MenusTest);
TONVALE_QTEST(WindowMenuBarsTest);
#include "Menus_test.moc"
