// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;
class MenuBarCurve;

// Something that handles menu commands by item name: a pane or control with
// the focus, a window, or the application. Commands and enabling go to the
// focused widget (and its parents inside the window) first, then the window,
// then the application.
class iMenuHandler
{
public:
    virtual ~iMenuHandler();
    // True when this handler carried out the command `item` (the action's
    // object name). `action` is the chosen action (for the Window menu and
    // the recent files, its data tells which entry).
    virtual bool menuAction(const QString& item, QAction* action) = 0;
    // The handler's enabling step, run at every menu refresh.
    virtual void enableMenuItems(MenuBarCurve& bar) { Q_UNUSED(bar); }
    // A handler that stands in the chain just before this one while the
    // focus is elsewhere: a window names the pane it shows, so the pane
    // takes its commands also while the focus is in the window's own lists.
    virtual iMenuHandler* menuDelegate() const { return nullptr; }
};

// The menu bar every window of the program carries: File, Edit, Web and
// Window. One factory makes a bar per window; the actions' object names are
// the item names by which commands are bound. Ctrl stands for Command and
// Alt for Option.
class MenuBarCurve final : public QObject
{
    Q_OBJECT
public:
    struct Item
    {
        const char* menu; // "File", "Edit", "Web", "Window"
        const char* name; // the item name, also the action's object name
        const char* caption;
        const char* shortcut; // portable text ("Ctrl+Shift+S"), or ""
        bool autoEnable;
    };
    // The items in menu order, separators included (caption "-").
    static const QList<Item>& items();

    // Makes the bar of `window` (a QMainWindow gets it as its menu bar, any
    // other widget as a child) and keeps it in step with the program.
    static MenuBarCurve* install(QWidget* window);
    // The bar of a window that is not a main window, laid out as a main
    // window's: the bar across the top, the window's controls moved down by
    // its height and the window (and its size limits) that much taller.
    // Call it once the controls exist; what the window places later goes
    // below contentTop().
    static MenuBarCurve* installAbove(QWidget* window);
    // Where a window's content begins: below its bar (0 without one).
    static int contentTop(const QWidget* window);
    // The bar of a window, or nullptr.
    static MenuBarCurve* of(const QWidget* window);
    // The handler that comes after every window: the application.
    static void setApplicationHandler(iMenuHandler* handler);
    // Recomputes the enabling of every window's bar, e.g. after a document
    // changed state.
    static void refreshAll();

    QMenuBar* menuBar() const { return m_bar; }
    QWidget* window() const { return m_window; }
    // The action of an item, or nullptr; for the Window menu's template, the
    // hidden template entry.
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& menuName) const;
    QMenu* recentMenu() const { return m_recent; }
    // The Window menu's entries for windows, front to back.
    QList<QAction*> windowEntries() const;

    // The refresh of every menu opening and of every shortcut of the bar
    // typed in its window: auto-enable, then the enabling steps of the
    // focused widgets, the window and the application.
    void refresh();
    // Runs the command `name` as if the user had chosen it. True when a
    // handler took it. The chain (focused widgets, the window's delegate,
    // the window, the application) is decided before the first handler runs
    // and walked once: each handler is asked at most once, the first that
    // answers true ends the walk, and what a handler does to the focus (a
    // modal dialog, a window closing) does not send the command anywhere
    // else.
    bool dispatch(const QString& name, QAction* action);
    // The handlers a command would reach now, first to last.
    QList<iMenuHandler*> handlerChain() const;

    // Removes the Window menu's window entries and adds one per window given,
    // with its title, in that order. While an entry of this bar runs its
    // command, this and setRecentEntries take effect once it has returned.
    // Entries taken out are deleted later, never at once: an entry clicked
    // is still used after the menus closed and the focus came back, and
    // the menus are rebuilt then.
    void setWindowEntries(const QList<QWidget*>& windows);
    // Replaces Open Recent's entries by one per path (display name, the path
    // as data).
    void setRecentEntries(const QStringList& paths);
    // Enables or disables an item by name (nothing when there is none).
    void enable(const QString& name, bool enabled = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuBarCurve(QWidget* window, QMenuBar* bar);
    bool isShortcut(const QKeyEvent& key) const;
    void enableStandardItems();
    void runEntry(const QString& name, QAction* entry);
    void applyPendingEntries();

    QPointer<QWidget> m_window;
    QMenuBar* m_bar;
    QMenu* m_recent = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_actions;
    QList<QAction*> m_windowEntries;
    int m_runningEntries = 0;
    std::optional<QStringList> m_pendingRecent;
    std::optional<QList<QPointer<QWidget>>> m_pendingWindows;
};
