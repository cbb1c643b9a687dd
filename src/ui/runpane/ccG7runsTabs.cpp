// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's tabs: pages shown by tab, the arrow keys, laying out the
// Measurements graphs for the pane's size, hiding a grown graph's
// neighbours, and taking over another pane's tab selections.
#include "ui/runpane/ccG7runs.h"

#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/runpane/ccGrayControls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {
// Marks a control hidden only because its page is not the one shown; showPage clears it to bring
// the control back, and setShown uses it to remember whether an off-page control should appear
// when its page comes up.
const char* const kTabHiddenProperty = "tabHidden";
} // namespace

// --- pages --------------------------------------------------------------------------------------

void ccG7runs::showPage(int page)
{
    // Stored before the loop so that setShown, called later, knows which page is up and can tell
    // on-page controls from off-page ones.
    m_shownPage = page;
    // A page's controls are the pane's children tagged with the page. Those
    // a page switch hides come back with their page; those hidden for their
    // own reasons stay hidden.
    for (const QPointer<QObject>& o : std::as_const(m_controlOrder)) {
        auto* w = qobject_cast<QWidget*>(o.data());
        const int tag = pageOf(w);
        // Controls with a negative tag belong to no page and are never touched by a page switch.
        if (!w || tag < 0)
            continue;
        if (tag == page) {
            // Only controls carrying the flag are revealed; a control on this page that was hidden
            // without the flag stays hidden.
            if (w->property(kTabHiddenProperty).toBool()) {
                w->setProperty(kTabHiddenProperty, false);
                w->setVisible(true);
            }
        } else if (!w->isHidden()) {
            w->setProperty(kTabHiddenProperty, true);
            w->setVisible(false);
        }
    }
}

// For a control on a page that is not shown, the wish is kept in the flag and the control stays
// hidden until showPage reveals it; otherwise the flag is cleared and visibility is set at once.
void ccG7runs::setShown(QWidget* control, bool shown)
{
    if (!control)
        return;
    const int tag = pageOf(control);
    if (tag >= 0 && tag != m_shownPage) {
        // Shown again with its page.
        control->setProperty(kTabHiddenProperty, shown);
        control->setVisible(false);
        return;
    }
    control->setProperty(kTabHiddenProperty, false);
    control->setVisible(shown);
}

// Reports the wanted visibility rather than the actual one: for example, setShown(c, true) on a
// page-2 control while page 0 is shown leaves c hidden with the flag set, so this returns true.
bool ccG7runs::isShown(const QWidget* control) const
{
    if (!control)
        return false;
    return !control->isHidden() || control->property(kTabHiddenProperty).toBool();
}

void ccG7runs::TabPanel1_Change()
{
    const int page = TabPanel1()->currentIndex();
    showPage(page);
    // The current test is refreshed on every visit to the Analyze page, but the curves only when
    // they were marked stale; the flag is cleared before refreshCurves runs.
    if (page == PageAnalyze) {
        ccCurveCompTool* tool = ccAnalyzeColorTool();
        tool->refreshCurrentTest();
        if (m_analyzeStale) {
            m_analyzeStale = false;
            tool->refreshCurves();
        }
    }
}

bool ccG7runs::TabPanel1_KeyDown(int key)
{
    // The key goes on to the pane and the window.
    Q_UNUSED(key);
    // Returning false lets eventFilter pass the key press on instead of consuming it.
    return false;
}

// --- keys ------------------------------------------------------------------------------------------

bool ccG7runs::handlePaneChange(int code)
{
    QTabWidget* tabs = TabPanel1();
    // Positive codes step the main tabs: 28 goes back one page and 29 forward one, with no wrap at
    // either end; the code counts as handled even when nothing moves.
    if (code > 0) {
        const int page = tabs->currentIndex();
        if (code == 28 && page > 0)
            tabs->setCurrentIndex(page - 1);
        else if (code == 29 && page < tabs->count() - 1)
            tabs->setCurrentIndex(page + 1);
        return true;
    }
    // Zero and negative codes go to the current page: Analyze hands them to its tool, Create
    // Curves turns -29 and -28 into the next and previous output tab, and other pages ignore them;
    // all of these return true.
    switch (tabs->currentIndex()) {
    case PageAnalyze:
        ccAnalyzeColorTool()->handlePaneChange(code);
        break;
    case PageCreateCurves:
        if (code == -29)
            tabPanelOutput()->nextTab(false);
        else if (code == -28)
            tabPanelOutput()->previousTab(false);
        break;
    default:
        break;
    }
    return true;
}

// --- the Measurements graphs ------------------------------------------------------------------------

void ccG7runs::centerSeparators()
{
    cCurveCanvas* cmy = canvasCurveCMY();
    cCurveCanvas* k = canvasCurveK();
    cGraybalCanvas* gray = canvasGrayBalanceGM();
    cTVIcurveCanvas* tvi = canvasTVIGM();
    // Without all four graphs there is nothing to lay out.
    if (!cmy || !k || !gray || !tvi)
        return;
    // While any graph is grown, the layout is left alone so the grown graph is not squeezed back
    // into its column.
    if (cmy->expanded || gray->expanded || k->expanded || tvi->expanded)
        return;
    const QRect panel = TabPanel1()->geometry();
    const int W = panel.width();
    const int H = panel.height();
    const int L = panel.left();
    constexpr int kGapX = 20;
    constexpr int kGapY = 30;

    // Across: two columns with a gap on either side and between them.
    const int width = (W - 3 * kGapX) / 2;
    cmy->resize(width, cmy->height());
    // The gray-balance graph and its title line up with the CMY graph's x, so the CMY graph must
    // already sit where the left column belongs.
    gray->setGeometry(cmy->x(), gray->y(), width, gray->height());
    textCMYgrayBalTitleGM()->move(cmy->x(), textCMYgrayBalTitleGM()->y());
    k->resize(width, k->height());
    tvi->resize(width, tvi->height());
    const int rightLeft = L + width + 2 * kGapX;
    k->move(rightLeft, k->y());
    tvi->move(rightLeft, tvi->y());
    textKNPDCtitle()->move(rightLeft, textKNPDCtitle()->y());
    textTVITitleGM()->move(rightLeft, textTVITitleGM()->y());

    // Down: the density graphs take 60 % of the height, the lower ones 35 %.
    const int upper = int((H - 3 * kGapY) * 0.6);
    // The width set above is reused here, so the across pass must run before this one.
    cmy->resize(cmy->width(), upper);
    k->resize(k->width(), upper);
    const int lower = int((H - 3 * kGapY) * 0.35);
    const int lowerTop = cmy->y() + upper + kGapY;
    gray->setGeometry(gray->x(), lowerTop, gray->width(), lower);
    // The gray-balance title sits 22 above the lower graphs; the TVI title then copies its y, so
    // this move must come first.
    textCMYgrayBalTitleGM()->move(textCMYgrayBalTitleGM()->x(), lowerTop - 22);
    tvi->setGeometry(tvi->x(), lowerTop, tvi->width(), lower);
    textTVITitleGM()->move(textTVITitleGM()->x(), textCMYgrayBalTitleGM()->y());
}

// Disables and hides, or restores, every other control of the same page whose parent is the pane
// or the press-matching scroll area's widget, except the given control and the one to keep.
void ccG7runs::hidePanelSiblings(QWidget* control, bool hide, QWidget* keep)
{
    const int page = pageOf(control);
    // A control on no page has no siblings to hide.
    if (page < 0)
        return;
    for (const QPointer<QObject>& o : std::as_const(m_controlOrder)) {
        auto* w = qobject_cast<QWidget*>(o.data());
        // Siblings: the pane's own children on the same page, and those on
        // the press-matching page. Controls in a group box go with their box.
        if (!w || w == control || w == keep ||
            (w->parentWidget() != this && w->parentWidget() != m_marovelArea->widget()) || pageOf(w) != page)
            continue;
        w->setEnabled(!hide);
        setShown(w, !hide);
    }
    // A blanket show would reveal controls that the mode rules keep hidden or disabled, so the
    // layout and those rules are redone after unhiding.
    if (!hide) {
        centerSeparators();
        // The press-matching controls stay parked out of sight outside
        // their mode; the remove-point button needs a selected row.
        reapplyModeRules();
    }
}

// --- the tabs the user chose ---------------------------------------------------------------------------

RunPaneView::Tabs ccG7runs::tabs() const
{
    // Holds the main page index, the output tab's value and the caption of the Analyze tool's test
    // tab.
    return {TabPanel1()->currentIndex(), tabPanelOutput()->value(),
            ccAnalyzeColorTool()->tabPanelTests()->currentCaption()};
}

// A negative page or output, or an empty test name, leaves that selection as it is.
void ccG7runs::showTabs(const Tabs& tabs)
{
    if (tabs.page >= 0)
        TabPanel1()->setCurrentIndex(tabs.page);
    if (tabs.output >= 0)
        tabPanelOutput()->setValue(tabs.output);
    if (!tabs.test.isEmpty())
        ccAnalyzeColorTool()->tabPanelTests()->selectByname(tabs.test);
}

// --- everything the user chose ---------------------------------------------------------------------------

QList<std::pair<QString, QAbstractScrollArea*>> ccG7runs::scrollAreas() const
{
    // These names are the keys of the saved scroll positions; renaming one drops that area's
    // position on restore.
    return {{QStringLiteral("listMeasurements"), listMeasurements()},
            {QStringLiteral("ListBoxOutput"), ListBoxOutput()},
            {QStringLiteral("EditField1"), EditField1()},
            {QStringLiteral("ListboxResults"), ccAnalyzeColorTool()->ListboxResults()},
            {QStringLiteral("marovelArea"), m_marovelArea}};
}

RunPaneView::ViewState ccG7runs::viewState() const
{
    ViewState state;
    state.tabs = tabs();
    state.analyze = ccAnalyzeColorTool()->viewState();
    for (cQVGraphCanvas2* graph :
         {static_cast<cQVGraphCanvas2*>(canvasCurveCMY()), static_cast<cQVGraphCanvas2*>(canvasCurveK()),
          static_cast<cQVGraphCanvas2*>(canvasGrayBalanceGM()), static_cast<cQVGraphCanvas2*>(canvasTVIGM()),
          static_cast<cQVGraphCanvas2*>(canvasOutputCurves())})
        state.graphs.insert(graph->objectName(), graph->viewState());
    ccGrayControls* gray = ccGrayControls1();
    state.grayPage = gray->tabPanelOutput1()->value();
    state.aimsAsL = gray->radioAimsAsL()->isChecked();
    state.grayRecalcOffered = gray->dirty();
    state.controlPoint = selectedOutputPoint();
    // A negative current column (none chosen) is saved as 0.
    state.controlColumn = std::max(0, ListBoxOutput()->currentColumn());
    state.setsSortColumn = m_sortColumn;
    state.setsSortDescending = m_sortDescending;
    state.setsSorted = m_setsSorted;
    // Encoded as 1 for link, 2 for PostScript curve and 0 otherwise; showViewState decodes the
    // same mapping.
    state.exportForm = RadioExportLink()->isChecked() ? 1 : RadioExportPScurve()->isChecked() ? 2 : 0;
    state.exportFormat = PopupExportFormat()->currentIndex();
    state.notesCursor = EditField1()->textCursor().position();
    // A position handed over and not yet shown stays what the user left.
    state.scrolled = m_pendingScrolls;
    // Live scroll bar values fill in only the areas with no position still waiting to be applied.
    for (const auto& [name, area] : scrollAreas())
        if (!state.scrolled.contains(name))
            state.scrolled.insert(name, QPoint(area->horizontalScrollBar()->value(),
                                               area->verticalScrollBar()->value()));
    return state;
}

void ccG7runs::showViewState(const ViewState& state)
{
    // Nothing here reaches the run: these are the view's own choices.
    ccAnalyzeColorTool()->showViewState(state.analyze);
    // Runs after the Analyze tool's own state, so the handed-over test selection is the one that
    // ends up chosen.
    showTabs(state.tabs);
    for (cQVGraphCanvas2* graph :
         {static_cast<cQVGraphCanvas2*>(canvasCurveCMY()), static_cast<cQVGraphCanvas2*>(canvasCurveK()),
          static_cast<cQVGraphCanvas2*>(canvasGrayBalanceGM()), static_cast<cQVGraphCanvas2*>(canvasTVIGM()),
          static_cast<cQVGraphCanvas2*>(canvasOutputCurves())})
        if (const auto found = state.graphs.constFind(graph->objectName()); found != state.graphs.constEnd())
            graph->showViewState(*found);
    ccGrayControls1()->showViewChoices(state.grayPage, state.aimsAsL, state.grayRecalcOffered);
    m_sortColumn = state.setsSortColumn;
    m_sortDescending = state.setsSortDescending;
    // The sets order is reapplied only when the state was sorted and the column is valid.
    if (state.setsSorted && m_sortColumn >= 0)
        applySetsOrder();
    selectOutputPoint(state.controlPoint, state.controlColumn);
    QRadioButton* form = state.exportForm == 1   ? RadioExportLink()
                         : state.exportForm == 2 ? RadioExportPScurve()
                                                 : RadioExportFile();
    form->setChecked(true);
    // An out-of-range format is ignored; signals are blocked so the restore does not run the combo
    // box's change handlers.
    if (state.exportFormat >= 0 && state.exportFormat < PopupExportFormat()->count()) {
        const QSignalBlocker block(PopupExportFormat());
        PopupExportFormat()->setCurrentIndex(state.exportFormat);
    }
    // Set explicitly because the radio button change alone does not decide the popup's enabled
    // state here.
    PopupExportFormat()->setEnabled(RadioExportFile()->isChecked());
    updateExportButton();
    QTextCursor cursor = EditField1()->textCursor();
    // A QTextDocument's character count includes its final paragraph separator, so the largest
    // position is one less; an empty document gives 0.
    cursor.setPosition(std::clamp(state.notesCursor, 0, int(EditField1()->document()->characterCount()) - 1));
    EditField1()->setTextCursor(cursor);
    m_pendingScrolls = state.scrolled;
    // A hidden pane keeps the positions pending; applyPendingScrolls sets them when called.
    if (isVisible())
        applyPendingScrolls();
}

void ccG7runs::applyPendingScrolls()
{
    // Taking the map empties it first, so each handed-over set is applied once and a later
    // viewState reads the live scroll bars.
    const QHash<QString, QPoint> pending = std::exchange(m_pendingScrolls, {});
    for (const auto& [name, area] : scrollAreas())
        if (const auto found = pending.constFind(name); found != pending.constEnd()) {
            area->horizontalScrollBar()->setValue(found->x());
            area->verticalScrollBar()->setValue(found->y());
        }
}

// --- events of the pane's controls -----------------------------------------------------------------------

bool ccG7runs::eventFilter(QObject* watched, QEvent* event)
{
    // Showing or hiding the press-matching editor shows or hides its scroll area too; false lets
    // the event continue to the editor.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
        watched == static_cast<QObject*>(ccMarovel1())) {
        // The press-matching page shows with its editor, by its page and
        // its mode, and is not there to take clicks otherwise.
        m_marovelArea->setVisible(!ccMarovel1()->isHidden());
        return false;
    }
    // List handling gets first chance at every event, before the output list's viewport and key
    // handling.
    if (listEvent(watched, event))
        return true;
    if (watched == static_cast<QObject*>(ListBoxOutput()->viewport()) && outputListViewportEvent(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        // The key is turned into the pane's own code before the tab panel and output list handlers
        // see it.
        const int code = keyCodeOf(static_cast<QKeyEvent*>(event));
        if (watched == static_cast<QObject*>(TabPanel1()) && TabPanel1_KeyDown(code))
            return true;
        if (watched == static_cast<QObject*>(ListBoxOutput()) && ListBoxOutput_KeyDown(code))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == static_cast<QObject*>(popupBasedOn())) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (popupBasedOn_MouseDown(p.x(), p.y()))
            return true;
    }
    // Anything not consumed above goes to the base filter.
    return QWidget::eventFilter(watched, event);
}
