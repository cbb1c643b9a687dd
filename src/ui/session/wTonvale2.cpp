// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/wTonvale2.h"

#include "foundation/FileChecks.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "session/FreedMemory.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/WindowPlacement.h"
#include "ui/session/SessionDrops.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/ccSetup.h"
#include "ui/shell/ShellArt.h"
#include "ui/shell/ShellPlatform.h"
#include "ui/verify/ccPostQual.h"
#include "ui/verify/ccVPRmodule.h"

#include <QAbstractItemDelegate>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextEdit>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

using L = EdgeLayout;

RunPaneMaker& runPaneMaker()
{
    static RunPaneMaker maker;
    return maker;
}

std::function<int(const QWidget*)>& screenWidth()
{
    static std::function<int(const QWidget*)> provider;
    return provider;
}

// The header picture: the program's mark and name, drawn at 171 x 55.
class HeaderCanvas final : public QWidget
{
public:
    explicit HeaderCanvas(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Canvas1")); }
    std::function<void(bool alt)> pressed;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        const QImage icon = ShellArt::iconImage(40);
        g.drawImage(QRect(4, 7, 40, 40), icon);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(17);
        g.setFont(f);
        g.setPen(QColor(0x22, 0x22, 0x22));
        g.drawText(QRect(52, 6, 118, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tonvale2"));
        QFont s = font();
        s.setPointSizeF(s.pointSizeF() * 0.8);
        g.setFont(s);
        g.setPen(QColor(0x55, 0x55, 0x55));
        g.drawText(QRect(53, 33, 118, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("press calibration"));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (pressed)
            pressed(event->modifiers().testFlag(Qt::AltModifier));
    }
};

// The window's backdrop: a light band behind the header, the separator line.
class Backdrop final : public QWidget
{
public:
    explicit Backdrop(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.fillRect(rect(), palette().window());
        QLinearGradient band(0, 0, 0, 73);
        band.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
        band.setColorAt(1, QColor(0xE3, 0xE3, 0xE3));
        g.fillRect(QRect(0, 0, width(), 73), band);
        g.setPen(QColor(0xB8, 0xB8, 0xB8));
        g.drawLine(0, 73, width(), 73);
        g.setPen(QColor(0x80, 0x80, 0x80));
        g.drawLine(140, 73, 140, std::min(height(), 1500));
    }
};

// Whether a widget of a session window edits text (or lies inside a field
// that does, as a text box's viewport and a spin box's line edit do).
bool inTextField(QWidget* widget, const QWidget* window)
{
    for (QWidget* w = widget; w && w != window; w = w->parentWidget())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
    return false;
}

// Whether a drag carries files of the file system (a file manager's drag).
bool carriesFiles(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(),
                       [](const QUrl& url) { return !FileChecks::localFile(url).isEmpty(); });
}

// Qt hands a drag to the widget under the pointer that takes drops, and
// every text field does: dragged files would be pasted into it as the text of
// their paths (the company name, the notes), the session marked changed and
// nothing said. One filter for every text field of every session window,
// those made later too: a drag that carries files is answered by the window
// instead, and its files go the window's road; dragged text stays the
// field's.
class FileDragsPastTextFields final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) ||
            !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* window = qobject_cast<wTonvale2*>(widget->window());
        auto* drag = static_cast<QDropEvent*>(event);
        if (!window || !inTextField(widget, window) || !drag->mimeData() || !carriesFiles(*drag->mimeData()))
            return false;
        return window->takeFileDragOnTextField(drag);
    }
};

void routeFileDragsPastTextFields()
{
    static QPointer<FileDragsPastTextFields> filter;
    if (filter || !qApp)
        return;
    filter = new FileDragsPastTextFields(qApp);
    qApp->installEventFilter(filter);
}

QPushButton* paneButtonMake(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// --- construction -------------------------------------------------------------------------------

wTonvale2::wTonvale2(const std::shared_ptr<cSuperSessionDoc>& session, QWidget* parent)
    : QMainWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("sessionWindow"));
    setWindowTitle(QStringLiteral("Tonvale2"));
    setWindowIcon(ShellArt::appIcon());
    MenuBarCurve::install(this);
    m_showSecretSauce = REALEasyPrefs::GetPrefBoolean(u"ExpertTools", false);
    buildControls();
    setAcceptDrops(true);
    routeFileDragsPastTextFields();

    // Opening: the panes take the pane area, the run list fills.
    updateStageList();
    const int available = screenWidth() ? screenWidth()(this)
                          : (screen() ? screen()->availableGeometry().width() : 0);
    if (available > 1100)
        resize(1100, height());
    if (session) {
        m_setup->open(session);
        // The run list is redrawn from the session's notices only.
        connect(session.get(), &cSuperSessionDoc::runListChanged, this, &wTonvale2::updateStageList);
        connect(session.get(), &cSuperSessionDoc::runsRecalculated, this, &wTonvale2::updateStageList);
        // A save written in the background: the session has retitled the
        // window; the file joins the recent items.
        connect(session.get(), &cSuperSessionDoc::saved, this, [this](const QString& path) {
            if (const auto s = this->session())
                setModifiedMark(s->dirty());
            emit savedAs(path);
        });
    }
}

wTonvale2::~wTonvale2()
{
    // The runs' panes go with the window; the runs keep only weak links.
    // Nothing may reach a pane while they go (a focus change refreshes the
    // menus, which ask the pane shown).
    m_currentPane = nullptr;
    // Out of the list before they go, so that nothing finds them half gone.
    std::vector<RunEntry> panes = std::exchange(m_runPanes, {});
    panes.clear();
    // What the panes held goes back to the system once the widgets are gone.
    FreedMemory::releaseSoon();
}

std::shared_ptr<iSessionWindow> wTonvale2::create(cSuperSessionDoc& session)
{
    auto* window = new wTonvale2(session.shared_from_this());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // What the window has waiting its turn goes as it closes, before it is
    // gone.
    connect(window, &wTonvale2::sessionClosed, window, [window] { QtUserMessages::dropTurnsOf(window); });
    QPointer<wTonvale2> guard(window);
    return std::shared_ptr<iSessionWindow>(window, [guard](iSessionWindow*) {
        if (guard)
            guard->deleteLater();
    });
}

void wTonvale2::setRunPaneMaker(RunPaneMaker maker)
{
    runPaneMaker() = std::move(maker);
}

void wTonvale2::setScreenWidthProvider(std::function<int(const QWidget*)> provider)
{
    screenWidth() = std::move(provider);
}

void wTonvale2::buildControls()
{
    m_content = new Backdrop(this);
    m_content->setObjectName(QStringLiteral("sessionContent"));
    m_content->setMinimumSize(1000, 480);
    m_content->setMaximumSize(32000, 32000);
    setCentralWidget(m_content);
    auto* layout = new EdgeLayout(m_content, kDesignSize);

    m_list = new QVlistBox(m_content);
    m_list->setObjectName(QStringLiteral("ListBoxRuns"));
    m_list->setColumnCount(1);
    m_list->horizontalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->verticalHeader()->setDefaultSectionSize(18);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setShowGrid(false);
    // A run based on another is indented under it: a long name keeps its
    // number and its end, and shows whole as the row's tip. Unwrapped: a
    // wrapped name would be cut after the first line that fits instead.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setWordWrap(false);
    QFont small = m_list->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_list->setFont(small);
    layout->add(m_list, QRect(8, 184, 126, 203), L::LockLeft | L::LockTop | L::LockBottom);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    m_plus = new UtilityButton(UtilityButton::Add, m_content);
    m_plus->setObjectName(QStringLiteral("buttonStagePlus"));
    layout->add(m_plus, QRect(8, 386, 24, 22), L::LockLeft | L::LockBottom);
    m_minus = new UtilityButton(UtilityButton::Remove, m_content);
    m_minus->setObjectName(QStringLiteral("buttonStageMinus"));
    layout->add(m_minus, QRect(31, 386, 24, 22), L::LockLeft | L::LockBottom);

    m_setup = new ccSetup(m_content);
    m_preQual = new ccPreQual(m_content);
    buildVerifyPanes();
    for (QWidget* pane : {static_cast<QWidget*>(m_setup), static_cast<QWidget*>(m_preQual),
                          static_cast<QWidget*>(m_postQual), static_cast<QWidget*>(m_vpr)}) {
        layout->add(pane, kPaneArea, L::LockAll);
        pane->hide();
    }

    auto* header = new HeaderCanvas(m_content);
    header->pressed = [this](bool alt) {
        if (alt)
            toggleSecretSauce();
        else
            emit aboutBoxRequested();
    };
    m_header = header;
    layout->add(header, QRect(8, 8, 171, 55), L::LockNone);

    m_buttons[0] = paneButtonMake(QStringLiteral("Setup"), QStringLiteral("buttonSetup"), m_content);
    m_buttons[1] = paneButtonMake(QStringLiteral("Ink Test"), QStringLiteral("buttonPreQual"), m_content);
    m_buttons[2] = paneButtonMake(QStringLiteral("Calibration Runs"), QStringLiteral("buttonRuns"), m_content);
    m_buttons[3] = paneButtonMake(QStringLiteral("G7 Verify"), QStringLiteral("buttonPostQual"), m_content);
    m_buttons[4] = paneButtonMake(QStringLiteral("Virtual Press Run"), QStringLiteral("buttonVPR"), m_content);
    layout->add(m_buttons[0], QRect(8, 93, 126, 22), L::LockLeft | L::LockTop);
    layout->add(m_buttons[1], QRect(8, 127, 126, 22), L::LockLeft | L::LockTop);
    layout->add(m_buttons[2], QRect(8, 161, 126, 22), L::LockLeft | L::LockTop);
    layout->add(m_buttons[3], QRect(8, 433, 126, 22), L::LockLeft | L::LockBottom);
    layout->add(m_buttons[4], QRect(8, 475, 126, 22), L::LockLeft | L::LockBottom);
    for (int i = 0; i < 5; ++i) {
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] {
            selectPane(i + 1);
            if (i == 2)
                m_list->setFocus();
        });
    }

    m_company = new QLabel(m_content);
    m_company->setObjectName(QStringLiteral("textCompany"));
    m_press = new QLabel(m_content);
    m_press->setObjectName(QStringLiteral("textPress"));
    QFont headerFont = m_company->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.1);
    headerFont.setBold(true);
    m_company->setFont(headerFont);
    layout->add(m_company, QRect(221, 9, 372, 20), L::LockNone);
    layout->add(m_press, QRect(221, 32, 372, 20), L::LockNone);

    connect(m_setup, &ccSetup::companyNameUpdate, m_company, &QLabel::setText);
    connect(m_setup, &ccSetup::pressNameUpdate, m_press, &QLabel::setText);
    connect(m_setup, &ccSetup::curveMethodChanged, this, &wTonvale2::updatePostQualButton);
    connect(m_setup, &ccSetup::recalculating, this, &wTonvale2::setBusy);

    connect(m_plus, &UtilityButton::action, this, [this] {
        if (m_busy)
            return;
        m_list->setFocus();
        newRun();
        if (const auto s = session())
            s->setDirty(true);
    });
    connect(m_minus, &UtilityButton::action, this, [this] {
        if (m_busy || readingFiles())
            return;
        m_list->setFocus();
        removeRun();
    });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { runSelectionChanged(); });
    updateRunControls();
    connect(m_list, &QTableWidget::itemDoubleClicked, this, [this] { beginRename(); });
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        const int row = m_editingRow;
        m_editingRow = -1;
        if (row >= 0)
            finishRename(row);
    });

    // The window's own size: the content at its design size under the menu bar.
    resize(kDesignSize.width(), kDesignSize.height() + (menuBar() ? menuBar()->sizeHint().height() : 0));
}

// --- panes -----------------------------------------------------------------------------------

void wTonvale2::buildVerifyPanes()
{
    // Both panes learn their session before any of their controls open.
    m_postQual = new ccPostQual(session(), m_content);
    m_vpr = new ccVPRmodule(m_content);
    m_vpr->setObjectName(QStringLiteral("ccVPRmodule1"));
    m_vpr->setSession(session());
}

QPushButton* wTonvale2::paneButton(int n) const
{
    return n >= 1 && n <= 5 ? m_buttons[n - 1] : nullptr;
}

QWidget* wTonvale2::paneWidget(int n) const
{
    switch (n) {
    case 1:
        return m_setup;
    case 2:
        return m_preQual;
    case 3: {
        const auto run = currentSessDoc();
        const auto pane = run ? builtRunPane(run.get()) : nullptr;
        return pane ? pane->widget() : nullptr;
    }
    case 4:
        return m_postQual;
    case 5:
        return m_vpr;
    default:
        return nullptr;
    }
}

wTonvale2::RunEntry* wTonvale2::entryOf(const cSessionDocCurve* run)
{
    for (RunEntry& e : m_runPanes)
        if (e.run.lock().get() == run)
            return &e;
    return nullptr;
}

std::shared_ptr<RunPaneView> wTonvale2::builtRunPane(const cSessionDocCurve* run) const
{
    for (const RunEntry& e : m_runPanes)
        if (e.run.lock().get() == run)
            return e.pane;
    return nullptr;
}

std::shared_ptr<RunPaneView> wTonvale2::runPane(const cSessionDocCurve* run)
{
    RunEntry* entry = entryOf(run);
    if (!entry)
        return nullptr;
    if (entry->pane)
        return entry->pane;
    const std::shared_ptr<cSessionDocCurve> shared = entry->run.lock();
    std::shared_ptr<RunPaneView> pane;
    if (runPaneMaker())
        pane = runPaneMaker()(shared, m_content);
    if (!pane)
        pane = std::make_shared<RunPanePlaceholder>(shared, m_content);
    ++m_runPanesMade;
    // The widget belongs to the pane's shared holder, not to the content.
    QWidget* w = pane->widget();
    w->hide();
    placePane(w);
    pane->centerSeparators();
    // Making the pane ran its controls' handlers: look the run up again. A
    // pane made again looks as its run's pane looked when it was let go.
    if ((entry = entryOf(run))) {
        entry->pane = pane;
        if (const std::optional<RunPaneView::ViewState> view = std::exchange(entry->view, std::nullopt))
            pane->showViewState(*view);
    }
    queueKeepFewRunPanes();
    return pane;
}

void wTonvale2::queueKeepFewRunPanes()
{
    const auto built =
        std::count_if(m_runPanes.begin(), m_runPanes.end(), [](const RunEntry& e) { return e.pane != nullptr; });
    if (static_cast<std::size_t>(built) > m_keptRunPanes && !m_keepFewQueued) {
        m_keepFewQueued = true;
        QMetaObject::invokeMethod(this, &wTonvale2::keepFewRunPanes, Qt::QueuedConnection);
    }
}

bool wTonvale2::runPaneAtWork(const RunEntry& entry)
{
    // A read of files into its run, or a box of its own up or waiting its
    // turn (a question, a read's message): both would go with the pane.
    return entry.pane && (entry.pane->isReadingFiles() || QtUserMessages::hasTurns(entry.pane->widget()));
}

void wTonvale2::keepFewRunPanes()
{
    m_keepFewQueued = false;
    const auto current = currentSessDoc();
    std::vector<RunEntry*> others;
    std::size_t atWork = 0;
    for (RunEntry& e : m_runPanes) {
        if (!e.pane || e.run.lock() == current)
            continue;
        // A pane at work is kept until its work is done; it is let go on a
        // later pass, once its read has ended (runFilesReadingChanged) or
        // its box has gone.
        if (runPaneAtWork(e)) {
            ++atWork;
            continue;
        }
        others.push_back(&e);
    }
    if (atWork > 0)
        if (auto* boxes = dynamic_cast<QtUserMessages*>(&UserMessages::current()))
            connect(boxes, &QtUserMessages::boxGone, this, &wTonvale2::queueKeepFewRunPanes,
                    Qt::UniqueConnection);
    // The shown run's pane is one of those kept, and so is each pane at work.
    const std::size_t keptOthers = m_keptRunPanes - 1;
    if (others.size() + atWork <= keptOthers)
        return;
    const std::size_t letGo = std::min(others.size(), others.size() + atWork - keptOthers);
    std::sort(others.begin(), others.end(),
              [](const RunEntry* a, const RunEntry* b) { return a->shownAt < b->shownAt; });
    auto* layout = m_content->findChild<EdgeLayout*>(QString(), Qt::FindDirectChildrenOnly);
    for (std::size_t i = 0; i < letGo; ++i) {
        RunEntry& e = *others[i];
        e.view = e.pane->viewState();
        QWidget* w = e.pane->widget();
        w->hide();
        if (layout)
            layout->remove(w);
        if (m_currentPane == e.pane.get())
            m_currentPane = nullptr;
        // The run stays shown in the window: it holds a stand-in until its
        // pane is made again.
        if (e.handle == e.pane) {
            e.handle = std::make_shared<RunPaneSlot>();
            if (const auto run = e.run.lock())
                run->myContainerControl = e.handle;
        }
        e.pane.reset();
    }
}

void wTonvale2::placePane(QWidget* pane)
{
    if (auto* layout = m_content->findChild<EdgeLayout*>(QString(), Qt::FindDirectChildrenOnly))
        layout->add(pane, kPaneArea, L::LockAll);
}

void wTonvale2::selectPane(int n)
{
    m_setup->setVisible(n == 1);
    m_buttons[0]->setChecked(n == 1);
    m_preQual->setVisible(n == 2);
    m_buttons[1]->setChecked(n == 2);
    m_buttons[2]->setChecked(n == 3);
    if (const auto run = currentSessDoc()) {
        // The run's pane is made when it is first shown.
        if (const auto pane = n == 3 ? runPane(run.get()) : builtRunPane(run.get())) {
            pane->widget()->setVisible(n == 3);
            if (RunEntry* entry = n == 3 ? entryOf(run.get()) : nullptr)
                entry->shownAt = ++m_panesShown;
            auto* previous = dynamic_cast<RunPaneView*>(m_currentPane);
            if (m_paneSync && previous && previous != pane.get())
                pane->showTabs(previous->tabs());
            m_currentPane = pane.get();
            pane->populateBasedOnPopup(m_showSecretSauce);
        }
    }
    if (n != 3)
        setFocus();
    m_postQual->setVisible(n == 4);
    m_buttons[3]->setChecked(n == 4);
    m_vpr->setVisible(n == 5);
    m_buttons[4]->setChecked(n == 5);
    if (n == 1)
        m_currentPane = m_setup;
    else if (n == 2)
        m_currentPane = m_preQual;
    else if (n == 4)
        m_currentPane = m_postQual;
    else if (n == 5)
        m_currentPane = m_vpr;
    if (n == 5)
        m_vpr->populateBasedOnPopup(); // the runs may have changed since
    else if (n == 3 && !currentSessDoc())
        m_currentPane = nullptr; // no run: nothing takes the arrow keys
    m_currentPaneID = n;
}

void wTonvale2::selectSetupPane()
{
    selectPane(1);
}

void wTonvale2::updatePostQualButton(int method)
{
    if (method == 1)
        m_buttons[3]->setText(QStringLiteral("G7 Verify"));
    else if (method == 2)
        m_buttons[3]->setText(QStringLiteral("TVI Verify"));
}

void wTonvale2::setBusy(bool busy)
{
    // While the session recalculates nothing here may start other work on
    // it; the control the user has just stepped keeps the focus.
    m_busy = busy;
    updateRunControls();
    for (QPushButton* b : m_buttons)
        KeyboardFocus::setEnabledKeepingFocus(b, !busy);
    for (int ink = 0; ink < 4; ++ink)
        KeyboardFocus::setEnabledKeepingFocus(m_setup->popupTVIcurve(ink), !busy);
}

void wTonvale2::updateRunControls()
{
    // The one place that decides the run list and its buttons: held while
    // the session recalculates; "-" disabled while no run is chosen, which
    // lasts, busy or not, and held too while files are read into a run,
    // whose question would otherwise wait behind the read's progress.
    KeyboardFocus::setEnabledKeepingFocus(m_list, !m_busy);
    KeyboardFocus::setEnabledKeepingFocus(m_plus, !m_busy);
    KeyboardFocus::setAvailable(m_minus, m_list->selectionModel()->hasSelection(), m_busy || readingFiles());
}

// --- runs ----------------------------------------------------------------------------------

int wTonvale2::runCount() const
{
    return m_list->rowCount();
}

std::shared_ptr<iRunPane> wTonvale2::displayRun(const std::shared_ptr<cSessionDocCurve>& run)
{
    if (RunEntry* known = entryOf(run.get()))
        return known->handle;
    RunEntry listed;
    listed.run = run;
    listed.handle = std::make_shared<RunPaneSlot>();
    m_runPanes.push_back(std::move(listed));
    // The list indents runs by source and shows their names.
    connect(run.get(), &cSessionDocRoot::sourceChanged, this, &wTonvale2::updateStageList);
    connect(run.get(), &cSessionDocRoot::nameChanged, this, &wTonvale2::updateStageList);
    // While the session file is read, runs are only listed here: the list
    // is filled, and the last run selected and its pane made, once all are in.
    if (const auto s = session(); s && s->isLoading()) {
        m_selectLastAfterLoad = true;
        return m_runPanes.back().handle;
    }
    updateStageList();
    selectStageItem(run);
    RunEntry* entry = entryOf(run.get());
    if (!entry)
        return nullptr;
    // A run shown at once holds its pane itself.
    if (entry->pane)
        entry->handle = entry->pane;
    return entry->handle;
}

void wTonvale2::newRun()
{
    const auto s = session();
    if (!s)
        return;
    if (const auto run = s->newSession())
        run->display();
    else
        UserMessages::show(cSuperSessionDoc::tooManyRunsMessage(), UserMessages::Kind::Caution);
}

void wTonvale2::removeRun()
{
    const auto s = session();
    const auto run = currentSessDoc();
    const int row = m_list->currentRow();
    if (s && run && row >= 0 && m_list->selectionModel()->hasSelection() && !readingFiles()) {
        UserMessages::Question q;
        q.text = QStringLiteral("Delete \"%1\"?").arg(run->name);
        q.detail = QStringLiteral("The run and its measurements are removed from the session.");
        q.yesText = QStringLiteral("Delete");
        q.noText = QStringLiteral("Cancel");
        q.withCancel = false;
        // Asked in turn, the window's: the run goes once the user agrees,
        // if the window and the run are still there then. Asked only while
        // the run is still the session's, and once however often Remove is
        // pressed meanwhile.
        const QPointer<wTonvale2> self(this);
        const std::weak_ptr<cSessionDocCurve> named = run;
        q.stillMatters = [self, named] {
            const auto asked = named.lock();
            const auto session = self ? self->session() : nullptr;
            return asked && session &&
                   std::find(session->mySessRunDocs.begin(), session->mySessRunDocs.end(), asked) !=
                       session->mySessRunDocs.end();
        };
        q.about = QStringLiteral("remove run %1").arg(quintptr(run.get()));
        UserMessages::current().askInTurn(q, this, [self, named](UserMessages::Answer answer) {
            if (self && answer == UserMessages::Answer::Yes)
                self->removeRunAgreed(named.lock());
        });
        return;
    }
    selectPane(3);
}

void wTonvale2::removeRunAgreed(const std::shared_ptr<cSessionDocCurve>& run)
{
    const auto s = session();
    // Still a run of the session, and no recalculation has begun since the
    // question (the run may have gone).
    if (!s || !run || m_busy ||
        std::find(s->mySessRunDocs.begin(), s->mySessRunDocs.end(), run) == s->mySessRunDocs.end())
        return;
    // The run's pane goes first: nothing may draw or take keys from it. A
    // read of files into the run, begun while the question waited, ends
    // first, as its Cancel ends it, and that is said once the run is gone.
    QString stopped;
    if (const auto pane = builtRunPane(run.get())) {
        if (pane->isReadingFiles())
            stopped = pane->giveUpReading(RunPaneView::GiveUp::RunRemoved);
        pane->widget()->hide();
        if (m_currentPane == pane.get())
            m_currentPane = nullptr;
    }
    std::erase_if(m_runPanes, [&run](const RunEntry& e) { return e.run.lock() == run; });
    // No run is chosen from here on, also while the session lets the run
    // go: the list it redraws then must not choose (and show) the run
    // that moved into the removed run's row.
    m_currentRun.reset();
    {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    s->removeRun(run.get());
    // Runs based on the removed run stand on their own from now on, as
    // they do when a session is read without their source.
    for (const auto& other : s->mySessRunDocs)
        if (other->mySourceCurveDoc == run)
            other->setSourceCurves(nullptr);
    // Each run stays listed under its source.
    s->sortDocsByDependency();
    run->close();
    updateRunControls();
    updateStageList();
    s->setDirty(true);
    selectPane(3);
    if (!stopped.isEmpty()) {
        const QtUserMessages::SpeakingFor speaking(this);
        UserMessages::show(stopped, UserMessages::Kind::Caution);
    }
}

void wTonvale2::selectStageItem(const std::shared_ptr<cSessionDocCurve>& run)
{
    if (const int row = rowOf(run.get()); row >= 0) {
        m_list->selectRow(row);
        runSelectionChanged();
    }
}

QString wTonvale2::indentSpaces(int n)
{
    return n > 0 ? QString(2 * n, u' ') : QString();
}

QStringList wTonvale2::stageListTexts(const cSuperSessionDoc& session)
{
    QStringList texts;
    std::vector<const cSessionDocCurve*> stack;
    int n = 0;
    for (const auto& run : session.mySessRunDocs) {
        while (!stack.empty()) {
            if (stack.back() == run->mySourceCurveDoc.get()) {
                ++n;
                break;
            }
            stack.pop_back();
            --n;
        }
        n = std::max(n, 0);
        texts.append(indentSpaces(n) + run->name);
        stack.push_back(run.get());
    }
    return texts;
}

std::shared_ptr<cSessionDocCurve> wTonvale2::listedRun(int row) const
{
    const auto s = session();
    const QTableWidgetItem* item = row >= 0 ? m_list->item(row, 0) : nullptr;
    if (!s || !item)
        return nullptr;
    // The row names its run by the run itself, not by where the session
    // held it when the list was made: the session may have re-ordered its
    // runs since, or let the run go.
    const auto listed = item->data(Qt::UserRole).value<quintptr>();
    for (const auto& run : s->mySessRunDocs)
        if (quintptr(run.get()) == listed)
            return run;
    return nullptr;
}

int wTonvale2::rowOf(const cSessionDocCurve* run) const
{
    for (int row = 0; run && row < m_list->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_list->item(row, 0);
            item && item->data(Qt::UserRole).value<quintptr>() == quintptr(run))
            return row;
    return -1;
}

void wTonvale2::updateStageList()
{
    const auto s = session();
    // A session being read lists its runs once they are all in.
    if (s && s->isLoading())
        return;
    // The run chosen stays chosen wherever the new list has it: a new source
    // lists a run under that source, and runs added, taken out or renamed
    // move the rows. Its row in the old list means nothing in the new one.
    const bool hadChoice = m_list->selectionModel()->hasSelection();
    const std::shared_ptr<cSessionDocCurve> chosenRun = hadChoice ? listedRun(m_list->currentRow()) : nullptr;
    {
        const QSignalBlocker block(m_list);
        m_list->setRowCount(0);
        if (s) {
            const QStringList texts = stageListTexts(*s);
            for (std::size_t i = 0; i < s->mySessRunDocs.size(); ++i) {
                const int row = m_list->addRow(texts.value(qsizetype(i)));
                QTableWidgetItem* item = m_list->item(row, 0);
                item->setData(Qt::UserRole, QVariant::fromValue(quintptr(s->mySessRunDocs[i].get())));
                item->setToolTip(texts.value(qsizetype(i)).trimmed());
            }
        }
    }
    bool chosen = false;
    int selected = rowOf(chosenRun.get());
    if (m_selectLastAfterLoad) {
        // As when the runs are shown one by one: the last one is chosen.
        m_selectLastAfterLoad = false;
        selected = m_list->rowCount() - 1;
        chosen = true;
    }
    if (selected >= 0) {
        {
            // Selected quietly: the list's own notice would choose the run again.
            const QSignalBlocker block(m_list);
            m_list->selectRow(selected);
        }
        // Redrawing the list keeps the pane the user is on.
        runSelectionChanged(chosen);
    } else if (hadChoice) {
        // The run chosen has left the session: as when the user removes it,
        // no run is chosen from here on, and no other run is shown in its
        // place.
        leaveChosenRun();
    }
}

void wTonvale2::leaveChosenRun()
{
    if (const auto run = currentSessDoc())
        if (const auto pane = builtRunPane(run.get())) {
            pane->widget()->hide();
            if (m_currentPane == pane.get())
                m_currentPane = nullptr;
        }
    m_currentRun.reset();
    {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    updateRunControls();
    if (m_currentPaneID == 3)
        selectPane(3);
}

void wTonvale2::runSelectionChanged(bool chosen)
{
    const auto before = currentSessDoc();
    const bool hasRow = m_list->selectionModel()->hasSelection();
    updateRunControls();
    if (const auto run = hasRow ? listedRun(m_list->currentRow()) : nullptr)
        m_currentRun = run;
    // The pane of a run no longer chosen goes; the pane of the run still
    // chosen stays as it is (a redraw of the list does not redraw it).
    if (before && before != currentSessDoc())
        if (const auto pane = builtRunPane(before.get()))
            pane->widget()->hide();
    // Choosing a run shows its pane; a redraw of the list shows it only when
    // the runs' pane is the one shown.
    if (chosen || m_currentPaneID == 3)
        selectPane(3);
}

void wTonvale2::beginRename()
{
    const int row = m_list->currentRow();
    QTableWidgetItem* item = row >= 0 ? m_list->item(row, 0) : nullptr;
    if (!item || m_busy)
        return;
    {
        const QSignalBlocker block(m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setText(item->text().trimmed());
    }
    m_editingRow = row;
    m_list->editItem(item);
    if (auto* editor = m_list->findChild<QLineEdit*>()) {
        // No longer than the session file keeps; text typed or pasted past
        // the limit is refused where it is entered, with a word on why.
        editor->setMaxLength(int(cSessionDocRoot::maxNameLength));
        connect(editor, &QLineEdit::inputRejected, editor, [editor] {
            if (editor->text().size() >= editor->maxLength())
                QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())),
                                   cSessionDocRoot::nameTooLongMessage(), editor);
        });
        editor->selectAll();
    }
}

void wTonvale2::finishRename(int row)
{
    const auto s = session();
    QTableWidgetItem* item = m_list->item(row, 0);
    const auto run = listedRun(row);
    if (!s || !item || !run)
        return;
    const QString name = item->text().trimmed();
    {
        const QSignalBlocker block(m_list);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    // A name made of blanks alone keeps the old name; the run refuses one
    // longer than the session file keeps, and tells every view of a new one
    // (the list is made again then: the item is gone).
    if (!name.isEmpty())
        run->rename(name);
    // Ending the edit marks the session changed, also when the name typed
    // is the one the run had.
    s->setDirty(true);
    updateStageList();
}

void wTonvale2::updateDEprefs()
{
    ++m_deltaEUpdates;
    // The sample panes' a*b* graphs size their aims' circles by them too.
    if (m_preQual)
        m_preQual->refreshDEprefs();
    if (m_postQual)
        m_postQual->ccCurveCompTool1()->refreshCurves();
    const auto s = session();
    if (!s)
        return;
    for (std::size_t i = 0; i < s->mySessRunDocs.size(); ++i)
        s->mySessRunDocs[i]->refreshMeasLists();
    // The thresholds are a view setting: each pane re-colours what it shows.
    for (const RunEntry& entry : m_runPanes)
        if (entry.pane)
            entry.pane->refreshDEprefs();
}

void wTonvale2::toggleSecretSauce()
{
    // Only for users who switched the expert tools on in the preferences.
    if (!REALEasyPrefs::GetPrefBoolean(u"ExpertTools", false) && !m_showSecretSauce)
        return;
    m_showSecretSauce = !m_showSecretSauce;
    updateStageList();
}

// --- keys ----------------------------------------------------------------------------------

int wTonvale2::keyCode(const QKeyEvent* event)
{
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        code = 28;
        break;
    case Qt::Key_Right:
        code = 29;
        break;
    case Qt::Key_Up:
        code = 30;
        break;
    case Qt::Key_Down:
        code = 31;
        break;
    default:
        return 0;
    }
    return event->modifiers().testFlag(Qt::ShiftModifier) ? -code : code;
}

void wTonvale2::handlePanelChange(int code)
{
    if (m_currentPaneID == 3) {
        const int row = m_list->selectionModel()->hasSelection() ? m_list->currentRow() : -1;
        if (code == 31 && row < m_list->rowCount() - 1) {
            m_paneSync = true;
            m_list->selectRow(row + 1);
            m_paneSync = false;
            return;
        }
        if (code == 30 && row > 0) {
            m_paneSync = true;
            m_list->selectRow(row - 1);
            m_paneSync = false;
            return;
        }
    }
    if (code == 28 || code == 29 || code == -28 || code == -29) {
        if (m_currentPane)
            m_currentPane->handlePaneChange(code);
        return;
    }
    int n = m_currentPaneID;
    if (code == 31)
        n = std::min(n + 1, 5);
    else if (code == 30)
        n = std::max(n - 1, 1);
    selectPane(n);
}

void wTonvale2::keyPressEvent(QKeyEvent* event)
{
    const QtUserMessages::SpeakingFor speaking(this);
    if (const int code = keyCode(event); code != 0 && !m_busy)
        handlePanelChange(code);
    QMainWindow::keyPressEvent(event);
}

bool wTonvale2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const QtUserMessages::SpeakingFor speaking(this);
        if (const int code = keyCode(static_cast<QKeyEvent*>(event)); code != 0) {
            if (!m_busy)
                handlePanelChange(code);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- drops ---------------------------------------------------------------------------------

void wTonvale2::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_busy && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void wTonvale2::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_busy || !event->mimeData()->hasUrls())
        return;
    // Passing over a pane button or the run list brings that pane forward,
    // so the files can be dropped where they belong.
    QWidget* under = m_content->childAt(m_content->mapFrom(this, event->position().toPoint()));
    while (under && under->parentWidget() != m_content)
        under = under->parentWidget();
    if (under == m_buttons[1] && m_currentPaneID != 2)
        selectPane(2);
    else if ((under == m_buttons[2] || under == m_list) && m_currentPaneID != 3)
        selectPane(3);
    else if (under == m_buttons[3] && m_currentPaneID != 4)
        selectPane(4);
    // Over the run list it chooses the run under it, but not while a run
    // reads files: a drop then is refused, and a drag that only passes over
    // the list must not change the run the user chose.
    if (under == m_list && !readingFiles()) {
        const int row = m_list->rowAt(m_list->viewport()->mapFrom(this, event->position().toPoint()).y());
        if (row >= 0 && row != m_list->currentRow())
            m_list->selectRow(row);
    }
    event->acceptProposedAction();
}

void wTonvale2::dropEvent(QDropEvent* event)
{
    QStringList paths;
    QStringList sessionFiles;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = FileChecks::localFile(url);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isFile() && info.fileName().endsWith(QStringLiteral(".sess2"), Qt::CaseInsensitive))
            sessionFiles.append(path);
        else
            paths.append(path);
    }
    if (paths.isEmpty() && sessionFiles.isEmpty())
        return;
    event->acceptProposedAction();
    if (!sessionFiles.isEmpty())
        emit sessionFilesDropped(sessionFiles);
    if (paths.isEmpty())
        return;
    ShellPlatform::current().bringToFront(this);
    dropFiles(paths);
}

void wTonvale2::dropFiles(const QStringList& dropped)
{
    if (m_busy)
        return;
    // What the drop says is this window's: it never shows once the window
    // has closed, nor over another window as its own.
    const QtUserMessages::SpeakingFor speaking(this);
    if (m_currentPaneID == 2) {
        m_preQual->addSampleFiles(dropped);
        return;
    }
    if (m_currentPaneID == 4) {
        m_postQual->addSampleFiles(dropped);
        return;
    }
    // Measurement files for a run take one road wherever they land on the
    // window (its header strip, the run list, a pane button, a text field,
    // the run's pane off its list): the road of a drop on the run's
    // measurement list, which reads them off this thread with its progress
    // window and Cancel, names what gives nothing and adds them to the run
    // in one change; while a run of the window reads, it refuses them with
    // a word.
    auto run = currentSessDoc();
    const auto s = session();
    if (!run && s && s->mySessRunDocs.empty()) {
        // A session without runs: the drop makes the first run, as a
        // measurement file given to the session does, once it holds a file
        // to read; all of them go to that run.
        const SessionDrops::Drop drop = SessionDrops::sortRunDrop(dropped);
        if (drop.files.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, text = SessionDrops::nothingToReadMessage(drop)] {
                    const QtUserMessages::SpeakingFor saying(this);
                    UserMessages::show(text, UserMessages::Kind::Caution);
                },
                Qt::QueuedConnection);
            return;
        }
        run = s->runForGivenFiles();
        const std::shared_ptr<RunPaneView> pane = run ? runPane(run.get()) : nullptr;
        if (!pane)
            return;
        pane->addSortedDrop(drop);
        if (m_currentPaneID != 3 && pane->isReadingFiles())
            selectPane(3);
        return;
    }
    if (!run) {
        QStringList names;
        for (const QString& path : dropped)
            names.append(QFileInfo(path).fileName());
        const QString text = QStringLiteral("No run is chosen to add measurement files to. Choose a run in "
                                            "the list and drop them again; they were not added: ") +
                             names.join(QStringLiteral(", "));
        // Once the drop is over: the platform's drag waits for its end.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                const QtUserMessages::SpeakingFor saying(this);
                UserMessages::show(text, UserMessages::Kind::Caution);
            },
            Qt::QueuedConnection);
        return;
    }
    const std::shared_ptr<RunPaneView> pane = runPane(run.get());
    if (!pane)
        return;
    const bool reading = pane->isReadingFiles();
    pane->addDroppedFiles(dropped);
    // The run's pane comes forward for a drop it reads; one that gave
    // nothing or was refused leaves the pane the user was in, and its
    // message says why.
    if (m_currentPaneID != 3 && !reading && pane->isReadingFiles())
        selectPane(3);
}

bool wTonvale2::takeFileDragOnTextField(QDropEvent* event)
{
    if (event->type() == QEvent::Drop) {
        dropEvent(event);
        return true;
    }
    if (!m_busy && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

// --- window --------------------------------------------------------------------------------

void wTonvale2::setTitle(const QString& title)
{
    m_baseTitle = title;
    showTitle();
}

void wTonvale2::setModifiedMark(bool modified)
{
    setAttribute(Qt::WA_WindowModified, modified);
    if (!m_baseTitle.isEmpty())
        showTitle();
}

void wTonvale2::showTitle()
{
    setWindowTitle(isWindowModified() ? m_baseTitle + QStringLiteral(" *") : m_baseTitle);
}

QList<QWidget*> wTonvale2::otherSessionWindows() const
{
    QList<QWidget*> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && qobject_cast<wTonvale2*>(w) && w->isVisible())
            others.append(w);
    return others;
}

void wTonvale2::show()
{
    const bool first = !m_shownOnce;
    m_shownOnce = true;
    QMainWindow::show();
    // A new session window does not hide the one opened before it.
    if (first && onScreen())
        placeApartFrom(this, otherSessionWindows());
    ShellPlatform::current().bringToFront(this);
}

bool wTonvale2::onScreen() const
{
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(geometry()))
            return true;
    return false;
}

REALEasyPrefs::WindowBounds wTonvale2::bounds() const
{
    const QRect g = geometry();
    return {g.left(), g.top(), g.width(), g.height()};
}

void wTonvale2::setBounds(const REALEasyPrefs::WindowBounds& b)
{
    setGeometry(b.left, b.top, b.width, b.height);
    // Bounds kept from another screen, or moved by the session, still leave
    // the whole window on the screen and apart from the other sessions' (a
    // window parked off every screen while it is filled stays there).
    if (isVisible() && onScreen()) {
        placeOnParentScreen(this);
        placeApartFrom(this, otherSessionWindows());
    }
}

void wTonvale2::ensureOnscreen()
{
    if (!QGuiApplication::screenAt(geometry().center()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().topLeft() + QPoint(40, 40));
    if (isVisible())
        placeOnParentScreen(this);
}

bool wTonvale2::menuAction(const QString& item, QAction* action)
{
    Q_UNUSED(action);
    if (item == u"FileClose") {
        close();
        return true;
    }
    const auto s = session();
    if (!s || m_busy)
        return false;
    if (item == u"FileSave" || item == u"FileSaveAs") {
        // Only the copy of what is saved is taken here; the file is written
        // in the background, and the session's `saved` follows when it is
        // on the disk (a failure is told then, and the title stays).
        // A file to save to is asked for in its turn.
        s->saveInBackgroundInTurn(item == u"FileSaveAs");
        return true;
    }
    if (item == u"FilePageSetup") {
        // In its turn within this window; the answer goes to the session if
        // both are still there.
        const std::weak_ptr<cSuperSessionDoc> asked = s;
        s->pageSetup([asked](bool accepted) {
            if (const auto changed = asked.lock(); changed && accepted)
                changed->setDirty(true);
        });
        return true;
    }
    return false;
}

iMenuHandler* wTonvale2::menuDelegate() const
{
    // The pane shown takes its commands also while the focus is elsewhere in
    // the window (the run list); the menu bar asks it before the window.
    return m_busy ? nullptr : dynamic_cast<iMenuHandler*>(m_currentPane);
}

bool wTonvale2::readingFiles() const
{
    return readingRun() != nullptr;
}

std::shared_ptr<cSessionDocCurve> wTonvale2::readingRun() const
{
    for (const RunEntry& entry : m_runPanes)
        if (entry.pane && entry.pane->isReadingFiles())
            return entry.run.lock();
    return nullptr;
}

void wTonvale2::runFilesReadingChanged()
{
    updateRunControls();
    // While one run reads, no other run of the window starts a read beside
    // it: each pane holds what would start one.
    for (const RunEntry& entry : m_runPanes)
        if (entry.pane)
            entry.pane->windowReadingChanged();
    // A pane kept for its read may go now that the read has ended.
    queueKeepFewRunPanes();
}

void wTonvale2::enableMenuItems(MenuBarCurve& bar)
{
    const auto s = session();
    // While files are read into a run, what would save the session is
    // unavailable: it would save the session without them. Close and Quit
    // stay, as the close box does: each closes through closeEvent, which
    // ends the read first.
    const bool reading = readingFiles();
    bar.enable(QStringLiteral("FileClose"));
    bar.enable(QStringLiteral("FileSave"), s && s->dirty() && !m_busy && !reading);
    bar.enable(QStringLiteral("FileSaveAs"), s != nullptr && !m_busy && !reading);
    bar.enable(QStringLiteral("FilePageSetup"), s != nullptr);
    const auto run = currentSessDoc();
    const bool print = run && m_currentPaneID == 3 && run->agListAvailable;
    bar.enable(QStringLiteral("FilePrint"), print);
    bar.enable(QStringLiteral("FilePrintPress"), print);
    bar.enable(QStringLiteral("FileExportMeasurementFile"), run && m_currentPaneID == 3 && run->selectedMeas != nullptr);
}

QStringList wTonvale2::stopReadsForClose()
{
    QStringList said;
    const auto note = [&said](const QString& text) {
        if (!text.isEmpty())
            said.append(text);
    };
    for (const RunEntry& entry : std::vector<RunEntry>(m_runPanes))
        if (entry.pane && entry.pane->isReadingFiles())
            note(entry.pane->giveUpReading(RunPaneView::GiveUp::WindowCloses));
    note(m_preQual->stopReadingForClose());
    note(m_postQual->stopReadingForClose());
    return said;
}

void wTonvale2::closeEvent(QCloseEvent* event)
{
    // Every close (the close box, Close and its key, Quit) comes here. A
    // close during a read of files, into a run or into Ink Test or G7
    // Verify, ends the read first, as its Cancel does: nothing of a run's
    // read reaches the run, and the question about changes that follows is
    // about the session as the user left it (never about sets still being
    // read, which a Save would write and a close without changes would
    // drop), with no read going on under it to end in a message over it.
    QStringList stopped;
    if (!m_busy) {
        stopped = stopReadsForClose();
        // A virtual press run writes no file once stopped: that is said
        // whether the window stays or goes, as the program's word, once the
        // close is through (a box shown now would be the closing window's,
        // and go with it).
        if (const QString pressRun = m_vpr->stopForClose(); !pressRun.isEmpty())
            QMetaObject::invokeMethod(
                qApp,
                [pressRun] {
                    const QtUserMessages::SpeakingFor speaking(nullptr);
                    UserMessages::show(pressRun, UserMessages::Kind::Caution);
                },
                Qt::QueuedConnection);
    }
    const auto s = session();
    if (s && s->isSaving() && !m_busy) {
        // The window closes (or the program quits) only once the save is
        // on the disk.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        s->waitForSaves();
        QApplication::restoreOverrideCursor();
    }
    // What a stopped read added is said before the question (one box at a
    // time), or once the window stays without one; a window that closes at
    // once takes the read with it and says nothing.
    const auto sayStopped = [&stopped] {
        if (!stopped.isEmpty())
            UserMessages::show(std::exchange(stopped, {}).join(QStringLiteral("\n\n")),
                               UserMessages::Kind::Caution);
    };
    const bool answered = std::exchange(m_closeAnswered, false);
    const bool kept = m_busy || (s && s->busy());
    if (!kept && (answered || !s || !s->dirty())) {
        closeNow(event);
        return;
    }
    event->ignore();
    sayStopped();
    if (kept) {
        emit closeKept();
        return;
    }
    // The question is the window's, asked in its turn, and the close goes
    // on from its answer (closeAnswered); asked once, however many times
    // the window is told to close while it waits.
    if (m_closeAsked)
        return;
    m_closeAsked = true;
    QtUserMessages::markClosing(this, true);
    const QPointer<wTonvale2> self(this);
    {
        const QScopedValueRollback closing(m_inCloseEvent, true);
        s->cancelCloseInTurn([self](bool keepOpen) {
            if (self)
                self->closeAnswered(keepOpen);
        });
    }
    // Answered at once (a question that does not wait): this event closes.
    if (std::exchange(m_closeAnswered, false)) {
        closeNow(event);
    }
}

void wTonvale2::closeAnswered(bool keepOpen)
{
    m_closeAsked = false;
    if (keepOpen) {
        QtUserMessages::markClosing(this, false);
        emit closeKept();
        return;
    }
    // The window closes now, without asking again.
    m_closeAnswered = true;
    if (!m_inCloseEvent)
        close();
}

void wTonvale2::closeNow(QCloseEvent* event)
{
    event->accept();
    m_currentPane = nullptr;
    m_closeAsked = false;
    QtUserMessages::markClosing(this, true);
    // What the window has waiting (its questions, its panes' choices and
    // messages not yet shown) goes with it: said before now, or not at all.
    QtUserMessages::dropTurnsOf(this);
    if (const auto s = session()) {
        s->close();
        emit sessionClosed(s.get());
    }
}
