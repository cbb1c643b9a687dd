// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/MenuBarCurve.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

iMenuHandler* g_applicationHandler = nullptr;

QList<QPointer<MenuBarCurve>>& allBars()
{
    static QList<QPointer<MenuBarCurve>> bars;
    return bars;
}

// Edit commands the widgets Qt provides carry out themselves.
const char* standardSlot(const QString& name)
{
    if (name == u"EditUndo")
        return "undo";
    if (name == u"EditCut")
        return "cut";
    if (name == u"EditCopy")
        return "copy";
    if (name == u"EditPaste")
        return "paste";
    if (name == u"EditSelectAll")
        return "selectAll";
    return nullptr;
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

void MenuBarCurve::refresh()
{
    for (QAction* a : std::as_const(m_actions))
        a->setEnabled(a->property("autoEnable").toBool());
    enableStandardItems();
    for (iMenuHandler* h : handlerChain())
        h->enableMenuItems(*this);
}

// The text commands act on the focused text field; with none, or with
// nothing to undo, cut or copy, they cannot act and are disabled.
void MenuBarCurve::enableStandardItems()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_window && focus->window() != m_window)
        focus = nullptr;
    bool undo = false, selection = false, editable = false, text = false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        text = true;
        editable = !line->isReadOnly();
        undo = editable && line->isUndoAvailable();
        selection = line->hasSelectedText();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        text = true;
        editable = !plain->isReadOnly();
        undo = editable && plain->document()->isUndoAvailable();
        selection = plain->textCursor().hasSelection();
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        text = true;
        editable = !rich->isReadOnly();
        undo = editable && rich->document()->isUndoAvailable();
        selection = rich->textCursor().hasSelection();
    }
    enable(QStringLiteral("EditUndo"), undo);
    enable(QStringLiteral("EditCut"), editable && selection);
    enable(QStringLiteral("EditCopy"), selection);
    enable(QStringLiteral("EditPaste"), editable);
    enable(QStringLiteral("EditSelectAll"), text);
    // Delete is the selected text's here; a pane or window that deletes
    // something of its own enables it in its enabling step.
    enable(QStringLiteral("EditClear"), editable && selection);
}

namespace {

// Delete with the focus in a text field removes the selected text.
bool deleteSelectedText(QWidget* focus)
{
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (line->isReadOnly() || !line->hasSelectedText())
            return false;
        line->del();
        return true;
    }
    QTextCursor cursor;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly())
        cursor = plain->textCursor();
    else if (auto* rich = qobject_cast<QTextEdit*>(focus); rich && !rich->isReadOnly())
        cursor = rich->textCursor();
    if (!cursor.hasSelection())
        return false;
    cursor.removeSelectedText();
    return true;
}

} // namespace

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
    for (const Target& t : std::as_const(targets)) {
        if (t.isObject && !t.object)
            continue;
        if (t.handler->menuAction(name, action)) {
            QTimer::singleShot(0, qApp, [] { refreshAll(); });
            return true;
        }
    }
    if (const char* slot = standardSlot(name)) {
        if (focus)
            return QMetaObject::invokeMethod(focus, slot);
    }
    if (name == u"EditClear" && focus)
        return deleteSelectedText(focus);
    return false;
}

void MenuBarCurve::setWindowEntries(const QList<QWidget*>& windows)
{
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
        connect(entry, &QAction::triggered, this, [this, entry] { dispatch(QStringLiteral("windowsmenu"), entry); });
        m_windowMenu->insertAction(before, entry);
        m_windowEntries.append(entry);
    }
}

void MenuBarCurve::setRecentEntries(const QStringList& paths)
{
    m_recent->clear();
    for (const QString& path : paths) {
        QAction* entry = m_recent->addAction(QFileInfo(path).fileName());
        entry->setObjectName(QStringLiteral("recentItem"));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, entry] { dispatch(QStringLiteral("recentItem"), entry); });
    }
}

void MenuBarCurve::enable(const QString& name, bool enabled)
{
    if (QAction* a = action(name))
        a->setEnabled(enabled);
}
