// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "app/MainWindow.h"

#include "ui/shell/ShellPlatform.h"
#include "color/Curve.h"
#include "foundation/NumberText.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/graphs/wCurveView.h"
#include "ui/shell/ShellArt.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString aimText(const nColor3& aim)
{
    // -128 marks an aim that lacks its measured patch.
    if (aim.c2 == -128.0 || aim.c3 == -128.0)
        return QStringLiteral("n/a");
    return QStringLiteral("L* %1  a* %2  b* %3")
        .arg(NumberText::format(aim.c1, u"#0.0"), NumberText::format(aim.c2, u"-#0.0"),
             NumberText::format(aim.c3, u"-#0.0"));
}

QWidget* runView(const cSessionDocCurve& run)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QString info = QStringLiteral("<b>%1</b> — %2 measurement set(s), P2P%3")
                       .arg(run.name.toHtmlEscaped())
                       .arg(run.measLists.size())
                       .arg(run.P2Pversion);
    // Indices 0–2 hold the CMY gray aims and 3–5 the black aims. With fewer than six, the aims
    // line is left out.
    if (run.G7aims.size() >= 6) {
        info += QStringLiteral("<br>G7 print aims, CMY gray 25/50/75 %: %1; %2; %3")
                    .arg(aimText(run.G7aims[0]), aimText(run.G7aims[1]), aimText(run.G7aims[2]));
        info += QStringLiteral("<br>black 25/50/75 %: %1; %2; %3")
                    .arg(aimText(run.G7aims[3]), aimText(run.G7aims[4]), aimText(run.G7aims[5]));
    }
    // The name and the error are HTML-escaped because the label renders rich text.
    if (!run.lastCalculationError.isEmpty())
        info += QStringLiteral("<br>No curves: %1").arg(run.lastCalculationError.toHtmlEscaped());
    auto* label = new QLabel(info);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);

    const std::shared_ptr<cCurve> curves[4] = {run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts,
                                               run.KgrayCurvePts};
    // Rows are made only when all four curves exist, so the loop below never calls lookup on a
    // null curve. Otherwise the table shows its header with no rows.
    const bool haveCurves = curves[0] && curves[1] && curves[2] && curves[3];
    auto* table = new QTableWidget(haveCurves ? static_cast<int>(run.outputCurvePoints.size()) : 0, 5);
    table->setObjectName(QStringLiteral("outputValues"));
    table->setHorizontalHeaderLabels({QStringLiteral("Input %"), QStringLiteral("Cyan"),
                                      QStringLiteral("Magenta"), QStringLiteral("Yellow"),
                                      QStringLiteral("Black")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Points and curve outputs are on a 0–255 scale, and dividing by 2.55 gives percent. For
    // example, x = 127.5 shows as 50.0, and a lookup of 140.25 shows as 55.00.
    for (int row = 0; row < table->rowCount(); ++row) {
        const double x = run.outputCurvePoints[static_cast<std::size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(NumberText::format(x / 2.55, u"#0.0#")));
        for (int ink = 0; ink < 4; ++ink)
            table->setItem(row, ink + 1,
                           new QTableWidgetItem(NumberText::format(curves[ink]->lookup(x) / 2.55, u"#0.00")));
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table);
    return page;
}

// A run's tab: every notice of the run redraws it from what the run holds.
class RunTab final : public iRunPane
{
public:
    explicit RunTab(MainWindow* window) : m_window(window) {}
    void refreshMeasLists() override { redraw(); }
    void refreshOutputList() override { redraw(); }
    void refreshGraphs(bool) override { redraw(); }
    void refreshPressAims() override { redraw(); }
    // These notices leave the tabs as they are.
    void loadPrefsIntoControls() override {}
    void showOutputCurveSet(int) override { redraw(); }
    void setOutputColumnSort(int) override {}
    void refreshMarovelText(const cSessionDocCurve*) override {}
    void updateTestTabs() override {}

private:
    void redraw()
    {
        if (m_window)
            m_window->refreshRuns();
    }
    QPointer<MainWindow> m_window;
};

} // namespace

MainWindow::MainWindow(const std::shared_ptr<cSuperSessionDoc>& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("sessionWindow"));
    setWindowTitle(QStringLiteral("Tonvale2 Session: ") + (session ? session->displayName() : QString()));
    setWindowIcon(ShellArt::appIcon());
    setCentralWidget(m_tabs);
    resize(900, 640);
    MenuBarCurve::install(this);
}

MainWindow::~MainWindow() = default;

int MainWindow::runCount() const
{
    return m_tabs->count();
}

// removeTab does not delete its page, so each page is deleted through the event loop. The
// selection is restored by index, not by run. For example, if tab 2 was selected and two runs
// remain, the first tab, selected as tabs are added, stays shown. If the session is gone, the
// window is left with no tabs.
void MainWindow::refreshRuns()
{
    const auto session = m_session.lock();
    const int current = m_tabs->currentIndex();
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->deleteLater();
    }
    if (!session)
        return;
    for (const auto& run : session->mySessRunDocs)
        m_tabs->addTab(runView(*run), run->name);
    if (current >= 0 && current < m_tabs->count())
        m_tabs->setCurrentIndex(current);
}

// The count lets callers see how many times the preferences reached this window.
void MainWindow::updateDEprefs()
{
    ++m_deltaEUpdates;
    refreshRuns();
}

void MainWindow::show()
{
    QMainWindow::show();
    ShellPlatform::current().bringToFront(this);
}

// geometry() excludes the window frame, as does setGeometry in setBounds, so saved bounds restore
// to the same place.
REALEasyPrefs::WindowBounds MainWindow::bounds() const
{
    const QRect g = geometry();
    return {g.left(), g.top(), g.width(), g.height()};
}

void MainWindow::setBounds(const REALEasyPrefs::WindowBounds& b)
{
    setGeometry(b.left, b.top, b.width, b.height);
}

// Only a window whose centre lies on no screen is moved, and its size is kept. With no primary
// screen, nothing changes.
void MainWindow::ensureOnscreen()
{
    if (QGuiApplication::screenAt(geometry().center()))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft() + QPoint(40, 40));
}

// The pane is kept in m_panes so it lives as long as the window. After the rebuild, the last tab
// is selected.
std::shared_ptr<iRunPane> MainWindow::displayRun(const std::shared_ptr<cSessionDocCurve>& run)
{
    Q_UNUSED(run);
    auto pane = std::make_shared<RunTab>(this);
    m_panes.push_back(pane);
    refreshRuns();
    m_tabs->setCurrentIndex(m_tabs->count() - 1);
    return pane;
}

// Close is handled even when the session is gone. Returns true for the items it handled and false
// for any other.
bool MainWindow::menuAction(const QString& item, QAction* action)
{
    Q_UNUSED(action);
    if (item == u"FileClose") {
        close();
        return true;
    }
    const auto session = m_session.lock();
    if (!session)
        return false;
    if (item == u"FileSave" || item == u"FileSaveAs") {
        if (item == u"FileSave")
            session->saveDocument();
        else
            session->saveDocumentAS();
        // The title is set again because a Save As can change the session's display name.
        setWindowTitle(QStringLiteral("Tonvale2 Session: ") + session->displayName());
        // savedAs is emitted only when the session has a file and nothing unsaved afterwards.
        if (!session->filespec.isEmpty() && !session->dirty())
            emit savedAs(session->filespec);
        return true;
    }
    return false;
}

void MainWindow::enableMenuItems(MenuBarCurve& bar)
{
    bar.enable(QStringLiteral("FileClose"));
    const auto session = m_session.lock();
    // Save is enabled only with unsaved changes, and Save As whenever the session is alive.
    bar.enable(QStringLiteral("FileSave"), session && session->dirty());
    bar.enable(QStringLiteral("FileSaveAs"), session != nullptr);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const auto session = m_session.lock();
    // When cancelClose returns true, the window stays open and the session is kept.
    if (session && session->cancelClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The local shared_ptr keeps the session alive through close() and while receivers of
    // sessionClosed use the pointer.
    if (session) {
        session->close();
        emit sessionClosed(session.get());
    }
}

std::shared_ptr<iSessionWindow> ShellSessionViews::createSessionWindow(cSuperSessionDoc& session)
{
    // shared_from_this requires the session to be owned by a shared_ptr already. WA_DeleteOnClose
    // makes closing the window destroy it.
    auto* window = new MainWindow(session.shared_from_this());
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (windowMade)
        windowMade(window);
    // The session holds its window; the widget itself goes when it closes or
    // when the session lets go of it, whichever comes first.
    QPointer<MainWindow> guard(window);
    // deleteLater defers the deletion to the event loop, so releasing the pointer from code the
    // window is running does not destroy the window under it.
    return std::shared_ptr<iSessionWindow>(window, [guard](iSessionWindow*) {
        if (guard)
            guard->deleteLater();
    });
}

iCurveView* ShellSessionViews::curveView() { return wCurveView::instance(); }

bool ShellSessionViews::curveViewRequested()
{
    // Alt held as a G7 calculation starts opens the diagnostic curve view.
    return iModifierKeys::current().optionKey();
}

// The milliseconds argument is ignored. Only the events pending now are processed, once.
void ShellSessionViews::processEvents(int milliseconds)
{
    Q_UNUSED(milliseconds);
    // Lets windows redraw during long work; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A window that is no widget is passed on as a null parent.
QString ShellSessionViews::chooseSessionSaveFile(const QString& suggestedName, QObject* window)
{
    return ShellPlatform::current().chooseSessionSaveFile(qobject_cast<QWidget*>(window), suggestedName);
}
