// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/MenuBarCurve.h"

#include "ui/controls/QVcontrolGlobals.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/foundation/QtUserMessages.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace {

iMenuHandler* g_applicationHandler = nullptr;

QList<QPointer<MenuBarCurve>>& allBars()
{
    static QList<QPointer<MenuBarCurve>> bars;
    return bars;
}

// The text field the Edit commands act on: the focused line or text editor,
// or the line editor inside a focused spin box or editable combo box. Each
// command reaches it only where the field itself would take it, and the menu
// item is enabled by the same test. A field held for a busy state (drawn as
// unavailable, see KeyboardFocus) takes none, as a disabled one.
class TextField
{
public:
    explicit TextField(QWidget* focus)
    {
        if (focus && !KeyboardFocus::takesInput(focus))
            return;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
            m_line = spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        else if (auto* combo = qobject_cast<QComboBox*>(focus))
            m_line = combo->isEditable() ? combo->lineEdit() : nullptr;
        else if ((m_line = qobject_cast<QLineEdit*>(focus)))
            ;
        else if ((m_plain = qobject_cast<QPlainTextEdit*>(focus)))
            ;
        else
            m_rich = qobject_cast<QTextEdit*>(focus);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus); spin && spin->isReadOnly())
            m_readOnlyHolder = true;
    }

    bool exists() const { return m_line || m_plain || m_rich; }
    bool editable() const
    {
        if (m_readOnlyHolder)
            return false;
        if (m_line)
            return !m_line->isReadOnly();
        if (m_plain)
            return !m_plain->isReadOnly();
        return m_rich && !m_rich->isReadOnly();
    }
    bool canUndo() const
    {
        if (!editable())
            return false;
        if (m_line)
            return m_line->isUndoAvailable();
        if (m_plain)
            return m_plain->isUndoRedoEnabled() && m_plain->document()->isUndoAvailable();
        return m_rich->isUndoRedoEnabled() && m_rich->document()->isUndoAvailable();
    }
    bool hasSelection() const
    {
        if (m_line)
            return m_line->hasSelectedText();
        if (m_plain)
            return m_plain->textCursor().hasSelection();
        return m_rich && m_rich->textCursor().hasSelection();
    }
    // A password field keeps its text to itself.
    bool canCopy() const { return hasSelection() && (!m_line || m_line->echoMode() == QLineEdit::Normal); }
    bool canCut() const { return editable() && canCopy(); }
    bool canDelete() const { return editable() && hasSelection(); }
    // Only what the field can take from the clipboard: an empty clipboard
    // is never handed to it (the text editors' own paste reads it without
    // looking on some window systems).
    bool canPaste() const
    {
        if (!editable())
            return false;
        if (m_line) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->hasText() && !data->text().isEmpty();
        }
        return m_plain ? m_plain->canPaste() : m_rich->canPaste();
    }
    bool canSelectAll() const { return exists(); }

    // Carries out `name` when the field would take it now; false otherwise.
    bool perform(QStringView name) const
    {
        if (name == u"EditUndo" && canUndo())
            m_line ? m_line->undo() : m_plain ? m_plain->undo() : m_rich->undo();
        else if (name == u"EditCut" && canCut())
            m_line ? m_line->cut() : m_plain ? m_plain->cut() : m_rich->cut();
        else if (name == u"EditCopy" && canCopy())
            m_line ? m_line->copy() : m_plain ? m_plain->copy() : m_rich->copy();
        else if (name == u"EditPaste" && canPaste())
            m_line ? m_line->paste() : m_plain ? m_plain->paste() : m_rich->paste();
        else if (name == u"EditSelectAll" && canSelectAll())
            m_line ? m_line->selectAll() : m_plain ? m_plain->selectAll() : m_rich->selectAll();
        else if (name == u"EditClear" && canDelete())
            deleteSelection();
        else
            return false;
        return true;
    }

private:
    void deleteSelection() const
    {
        if (m_line) {
            m_line->del();
            return;
        }
        QTextCursor cursor = m_plain ? m_plain->textCursor() : m_rich->textCursor();
        cursor.removeSelectedText();
    }

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QTextEdit* m_rich = nullptr;
    bool m_readOnlyHolder = false;
};

bool isTextCommand(QStringView name)
{
    return name == u"EditUndo" || name == u"EditCut" || name == u"EditCopy" || name == u"EditPaste" ||
           name == u"EditSelectAll" || name == u"EditClear";
}

// The text fields paste from the keyboard and the text editors from the
// middle button on their own. With nothing on the clipboard a line field
// pastes nothing over its selection (which the menu's Paste never does) and
// a text editor's read fails inside it on some window systems. Those keys
// and clicks reach a field only when it can take what is there.
class EmptyClipboardGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched->isWidgetType() && key->matches(QKeySequence::Paste)) {
                const TextField field(static_cast<QWidget*>(watched));
                if (field.exists() && field.editable() && !field.canPaste()) {
                    // Taken by the field, so that the menu's Paste (disabled
                    // then) does not get the key either, and dropped.
                    event->accept();
                    return event->type() == QEvent::KeyPress;
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            // The editors take the click on their viewport.
            QObject* editor = watched->parent();
            const bool textEditor = qobject_cast<QPlainTextEdit*>(editor) || qobject_cast<QTextEdit*>(editor);
            if (textEditor && QGuiApplication::clipboard()->supportsSelection()) {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
                if (!data || data->formats().isEmpty() || !data->hasText() || data->text().isEmpty())
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void guardEmptyClipboard()
{
    static QPointer<EmptyClipboardGuard> guard;
    if (guard || !qApp)
        return;
    guard = new EmptyClipboardGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace

iMenuHandler::~iMenuHandler() = default;

const QList<MenuBarCurve::Item>& MenuBarCurve::items()
{
    static const QList<Item> list{
        {"File", "FileNewSession", "New Session...", "Ctrl+N", true},
        {"File", "FileOpen", "Open...", "Ctrl+O", false},
        {"File", "FileOpenRecent", "Open Recent", "", true},
        {"File", "FileClose", "Close", "Ctrl+W", true},
        {"File", "UntitledItem", "-", "", true},
        {"File", "FileSave", "Save...", "Ctrl+S", false},
        {"File", "FileSaveAs", "Save As...", "Ctrl+Shift+S", false},
        {"File", "FileExportMeasurementFile", "Export Measurement File...", "Ctrl+E", false},
        {"File", "UntitledItem", "-", "", true},
        {"File", "FilePageSetup", "Page Setup...", "Ctrl+Shift+P", false},
        {"File", "FilePrint", "Print Calibration Run Report...", "Ctrl+P", false},
        {"File", "FilePrintPress", "Print Printing Guide...", "Ctrl+Alt+P", false},
        {"File", "UntitledItem", "-", "", true},
        {"File", "FileQuit", "&Quit", "Ctrl+Q", true},
        {"Edit", "EditUndo", "&Undo", "Ctrl+Z", true},
        {"Edit", "UntitledMenu1", "-", "", true},
        {"Edit", "EditCut", "Cu&t", "Ctrl+X", true},
        {"Edit", "EditCopy", "&Copy", "Ctrl+C", true},
        {"Edit", "EditPaste", "&Paste", "Ctrl+V", true},
        {"Edit", "EditClear", "&Delete", "", true},
        {"Edit", "UntitledMenu0", "-", "", true},
        {"Edit", "EditSelectAll", "Select &All", "Ctrl+A", true},
        {"Edit", "UntitledItem", "-", "", true},
        {"Edit", "EditPreferences", "Preferences...", "", true},
        {"Web", "WebMakerSite", "Tonvale2 Web Site...", "", true},
        {"Web", "WebCoMakerSite", "Partner Web Site...", "", true},
        {"Web", "Web", "-", "", true},
        {"Web", "WebSupport", "Support...", "", true},
        {"Web", "WebUpdatesforP2Ptargets", "Updates for P2P targets...", "", true},
        {"Web", "Web1", "-", "", true},
        {"Web", "WebStandardsOrgSite", "Standards Organisation Web Site...", "", true},
        {"Web", "WebGRACoLSite", "GRACoL Web Site...", "", true},
        {"Window", "windowsmenu", "no name", "", false},
        {"Window", "aboutBox", "About Tonvale2...", "", true},
        {"Window", "WindowFeedbackSystem", "Feedback System...", "", true},
    };
    return list;
}

MenuBarCurve::MenuBarCurve(QWidget* window, QMenuBar* bar) : QObject(bar), m_window(window), m_bar(bar)
{
    setObjectName(QStringLiteral("MenuBarCurve"));
    const std::pair<const char*, const char*> menus[] = {
        {"File", "&File"}, {"Edit", "&Edit"}, {"Web", "Web"}, {"Window", "Window"}};
    for (const auto& [menuName, caption] : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(menuName) + QStringLiteral("Menu"));
        // An item shows a tip only where one was set (a greyed Web item says why).
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, &MenuBarCurve::refresh);
        for (const Item& item : items()) {
            if (qstrcmp(item.menu, menuName) != 0)
                continue;
            const QString name = QString::fromLatin1(item.name);
            if (qstrcmp(item.caption, "-") == 0) {
                menu->addSeparator()->setObjectName(name);
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(name);
            if (*item.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
            action->setProperty("autoEnable", item.autoEnable);
            if (name == u"FileOpenRecent") {
                m_recent = new QMenu(menu);
                m_recent->setObjectName(QStringLiteral("FileOpenRecentMenu"));
                action->setMenu(m_recent);
                connect(m_recent, &QMenu::aboutToShow, this, &MenuBarCurve::refresh);
            } else if (name == u"windowsmenu") {
                action->setVisible(false); // the template of the window entries
                m_windowMenu = menu;
            } else {
                connect(action, &QAction::triggered, this, [this, name, action] { dispatch(name, action); });
            }
            // The platform's application menu would move these; Linux keeps
            // them where they are.
            action->setMenuRole(QAction::NoRole);
            m_actions.append(action);
        }
    }
}

MenuBarCurve* MenuBarCurve::install(QWidget* window)
{
    auto* main = qobject_cast<QMainWindow*>(window);
    QMenuBar* qbar = main ? main->menuBar() : new QMenuBar(window);
    auto* bar = new MenuBarCurve(window, qbar);
    allBars().append(bar);
    guardEmptyClipboard();
    window->installEventFilter(bar);
    bar->refresh();
    // Enabling follows the focus: the items of the pane or window in front.
    connect(qApp, &QApplication::focusChanged, bar, [bar] {
        if (bar->m_window && bar->m_window->isActiveWindow())
            bar->refresh();
    });
    return bar;
}

namespace {
// Keeps a bar as wide as its window.
class BarWidthKeeper final : public QObject
{
public:
    BarWidthKeeper(QWidget* window, QMenuBar* bar) : QObject(bar), m_bar(bar) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_bar->setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), m_bar->height());
        return QObject::eventFilter(watched, event);
    }

private:
    QMenuBar* m_bar;
};
} // namespace

MenuBarCurve* MenuBarCurve::installAbove(QWidget* window)
{
    if (qobject_cast<QMainWindow*>(window))
        return install(window);
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    MenuBarCurve* bar = install(window);
    QMenuBar* qbar = bar->menuBar();
    const int h = qbar->sizeHint().height();
    qbar->setGeometry(0, 0, window->width(), h);
    new BarWidthKeeper(window, qbar);
    for (QWidget* control : controls)
        if (!control->isWindow())
            control->move(control->x(), control->y() + h);
    const QSize minimum = window->minimumSize();
    const QSize maximum = window->maximumSize();
    window->setMinimumSize(minimum.width(), minimum.height() > 0 ? minimum.height() + h : 0);
    if (maximum.height() < QWIDGETSIZE_MAX)
        window->setMaximumSize(maximum.width(), std::min(QWIDGETSIZE_MAX, maximum.height() + h));
    window->resize(window->width(), window->height() + h);
    qbar->raise();
    return bar;
}

int MenuBarCurve::contentTop(const QWidget* window)
{
    if (qobject_cast<const QMainWindow*>(window))
        return 0;
    const MenuBarCurve* bar = of(window);
    return bar ? bar->menuBar()->height() : 0;
}

MenuBarCurve* MenuBarCurve::of(const QWidget* window)
{
    for (const auto& bar : allBars())
        if (bar && bar->m_window == window)
            return bar;
    return nullptr;
}

void MenuBarCurve::setApplicationHandler(iMenuHandler* handler)
{
    g_applicationHandler = handler;
}

void MenuBarCurve::refreshAll()
{
    auto& bars = allBars();
    bars.removeAll(nullptr);
    const auto copy = bars;
    for (const auto& bar : copy)
        if (bar)
            bar->refresh();
}

QAction* MenuBarCurve::action(const QString& name) const
{
    for (QAction* a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QMenu* MenuBarCurve::menu(const QString& menuName) const
{
    return m_bar->findChild<QMenu*>(menuName + QStringLiteral("Menu"), Qt::FindDirectChildrenOnly);
}

QList<QAction*> MenuBarCurve::windowEntries() const
{
    return m_windowEntries;
}

QList<iMenuHandler*> MenuBarCurve::handlerChain() const
{
    QList<iMenuHandler*> chain;
    const auto add = [&chain](iMenuHandler* h) {
        if (h && !chain.contains(h))
            chain.append(h);
    };
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_window && focus->window() == m_window) {
        for (QWidget* w = focus; w && w != m_window; w = w->parentWidget())
            add(dynamic_cast<iMenuHandler*>(w));
    }
    if (auto* h = dynamic_cast<iMenuHandler*>(m_window.data())) {
        add(h->menuDelegate());
        add(h);
    }
    add(g_applicationHandler);
    return chain;
}

bool MenuBarCurve::eventFilter(QObject* watched, QEvent* event)
{
    // Qt looks a typed key up among the enabled actions only, and the
    // enabling may be older than what was done since: typing in a field, a
    // paste, a drop or a rename change what may be saved, printed or closed
    // without a menu opening or the focus moving. So every shortcut of the
    // bar refreshes the menus before Qt looks, as opening a menu does, and
    // the key acts exactly when its item chosen now would. A key the focused
    // widget takes for itself never reaches the window.
    if (event->type() == QEvent::ShortcutOverride && watched == m_window &&
        isShortcut(*static_cast<QKeyEvent*>(event)))
        refresh();
    return QObject::eventFilter(watched, event);
}

bool MenuBarCurve::isShortcut(const QKeyEvent& key) const
{
    const QKeySequence typed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    return std::any_of(m_actions.cbegin(), m_actions.cend(), [&typed](const QAction* a) {
        return !a->shortcut().isEmpty() && a->shortcut() == typed;
    });
}

void MenuBarCurve::refresh()
{
    for (QAction* a : std::as_const(m_actions))
        a->setEnabled(a->property("autoEnable").toBool());
    enableStandardItems();
    for (iMenuHandler* h : handlerChain())
        h->enableMenuItems(*this);
}

// The text commands act on the focused text field, where it would take
// them; with none, or with nothing to undo, cut, copy or paste, they are
// disabled.
void MenuBarCurve::enableStandardItems()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_window && focus->window() != m_window)
        focus = nullptr;
    const TextField field(focus);
    enable(QStringLiteral("EditUndo"), field.canUndo());
    enable(QStringLiteral("EditCut"), field.canCut());
    enable(QStringLiteral("EditCopy"), field.canCopy());
    enable(QStringLiteral("EditPaste"), field.canPaste());
    enable(QStringLiteral("EditSelectAll"), field.canSelectAll());
    // Delete is the selected text's here; a pane or window that deletes
    // something of its own enables it in its enabling step.
    enable(QStringLiteral("EditClear"), field.canDelete());
}

bool MenuBarCurve::dispatch(const QString& name, QAction* action)
{
    // Everything that decides where the command goes is read before the
    // first handler runs. Handlers that are widgets may go while others run
    // (a window closing takes its panes and this bar with it).
    struct Target
    {
        iMenuHandler* handler;
        QPointer<QObject> object;
        bool isObject;
    };
    QList<Target> targets;
    for (iMenuHandler* h : handlerChain()) {
        auto* object = dynamic_cast<QObject*>(h);
        targets.append({h, object, object != nullptr});
    }
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // What a command says is its window's: it goes with the window if the
    // window closes before it is shown (the program's own commands speak
    // for the program).
    const QtUserMessages::SpeakingFor speaking(m_window.data());
    for (const Target& t : std::as_const(targets)) {
        if (t.isObject && !t.object)
            continue;
        if (t.handler->menuAction(name, action)) {
            QTimer::singleShot(0, qApp, [] { refreshAll(); });
            return true;
        }
    }
    if (!focus || !isTextCommand(name) || !KeyboardFocus::takesInput(focus))
        return false;
    if (const TextField field(focus); field.exists())
        return field.perform(name);
    // A list or table the window enabled Select All for selects its rows.
    if (auto* view = qobject_cast<QAbstractItemView*>(focus.data()); view && name == u"EditSelectAll") {
        view->selectAll();
        return true;
    }
    return false;
}

void MenuBarCurve::runEntry(const QString& name, QAction* entry)
{
    // The entry chosen stays while its command runs, whatever the command
    // makes the menus list; the lists it changed are shown once it is over
    // (QAction::activate still uses the entry after the command returns).
    const QPointer<MenuBarCurve> self(this);
    ++m_runningEntries;
    dispatch(name, entry);
    if (!self)
        return;
    --m_runningEntries;
    if (m_runningEntries == 0 && (m_pendingRecent || m_pendingWindows))
        QMetaObject::invokeMethod(this, &MenuBarCurve::applyPendingEntries, Qt::QueuedConnection);
}

void MenuBarCurve::applyPendingEntries()
{
    if (m_runningEntries > 0)
        return; // the entry running now posts this again when it is over
    if (std::optional<QList<QPointer<QWidget>>> windows = std::exchange(m_pendingWindows, std::nullopt)) {
        QList<QWidget*> open;
        for (const QPointer<QWidget>& w : std::as_const(*windows))
            if (w)
                open.append(w);
        setWindowEntries(open);
    }
    if (std::optional<QStringList> paths = std::exchange(m_pendingRecent, std::nullopt))
        setRecentEntries(*paths);
}

void MenuBarCurve::setWindowEntries(const QList<QWidget*>& windows)
{
    if (m_runningEntries > 0) {
        QList<QPointer<QWidget>> kept;
        for (QWidget* w : windows)
            kept.append(w);
        m_pendingWindows = kept;
        return;
    }
    for (QAction* a : std::as_const(m_windowEntries)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowEntries.clear();
    QAction* before = m_windowMenu->actions().value(1); // after the hidden template
    for (QWidget* w : windows) {
        auto* entry = new QAction(w->windowTitle(), m_windowMenu);
        entry->setObjectName(QStringLiteral("windowsmenu"));
        entry->setData(QVariant::fromValue(QPointer<QWidget>(w)));
        connect(entry, &QAction::triggered, this, [this, entry] { runEntry(QStringLiteral("windowsmenu"), entry); });
        m_windowMenu->insertAction(before, entry);
        m_windowEntries.append(entry);
    }
}

void MenuBarCurve::setRecentEntries(const QStringList& paths)
{
    if (m_runningEntries > 0) {
        m_pendingRecent = paths;
        return;
    }
    QStringList shown;
    for (const QAction* entry : m_recent->actions())
        shown.append(entry->data().toString());
    if (shown == paths)
        return;
    // Deleted later (see the header): the entry clicked may be on its way.
    QVcontrolGlobals::deleteAllRows(*m_recent);
    for (const QString& path : paths) {
        QAction* entry = m_recent->addAction(QFileInfo(path).fileName());
        entry->setObjectName(QStringLiteral("recentItem"));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, entry] { runEntry(QStringLiteral("recentItem"), entry); });
    }
}

void MenuBarCurve::enable(const QString& name, bool enabled)
{
    if (QAction* a = action(name))
        a->setEnabled(enabled);
}
