// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane as built: every control with its name, class and place, the
// designed rectangles, the pop-ups' items, and the pane in the session window.
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "support/SessionWindowViews.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using sessionwindowtest::PaneViews;

// Builds a ccG7runs pane for a new session's run and checks it control by control, walking the
// kControls table and the pane's controls() list together. Each control is checked for its object
// name, its class, its parent or page, and, where the table gives one, its rectangle. A second
// test checks the state the pane starts in before any measurement is added: the tabs, which
// buttons are enabled, which controls are hidden, the pop-up items, which page's controls are
// visible and the swatch colours. A third test opens a session window with ccG7runs::make
// installed as its run pane maker and checks that each run gets its own pane and that showing a
// new run's pane hides the first one. init installs a RecordingUserMessages through a
// ScopedUserMessages, and cleanup removes it.
struct ControlRow
{
    // Compared exactly with the control's objectName().
    const char* name;
    const char* kind;   // a class the control is (or derives from)
    // For "pageN", the text after the first four characters is read with toInt and compared with
    // ccG7runs::pageOf. "pane" means the pane is the QObject parent. Any other value must equal
    // the objectName of the widget's direct parent, as with "GroupBox_Export".
    const char* parent; // "pane", a page 0 to 3 ("page2"), or the container's name
    // Written as {x, y, width, height} and compared with paneRect, so a control inside a group box
    // is still given in pane coordinates. An empty "{}" gives a default QRect, which reports
    // isNull().
    QRect rect;         // designed, in the pane's coordinates; null: not checked here
};

// The controls in creation order. The four Measurements graphs and their
// titles are laid out by the pane (checked in the layout test), the output
// graph sits 20 pixels below its design for its channel tabs, and the drop
// prompt lies over the measurement list's body.
const ControlRow kControls[] = {
    {"TabPanel1", "QTabWidget", "pane", {180, 11, 794, 481}},
    {"ListBoxOutput", "QVlistBox", "page2", {727, 71, 232, 265}},
    {"textControlPtsTitle", "QLabel", "page2", {709, 50, 113, 20}},
    {"PopupOutputCurves", "QComboBox", "page2", {784, 337, 174, 18}},
    {"StaticText5", "QLabel", "page0", {736, 42, 57, 20}},
    {"IdealCurveColor", "cCurveColorPatch", "page0", {706, 49, 26, 7}},
    {"StaticText6", "QLabel", "page0", {820, 42, 53, 20}},
    {"averagedCurveColor", "cCurveColorPatch", "page0", {790, 49, 26, 7}},
    {"StaticText7", "QLabel", "page0", {907, 41, 48, 20}},
    {"selectedCurveColor", "cCurveColorPatch", "page0", {877, 49, 26, 7}},
    {"textKNPDCtitle", "QLabel", "page0", {}},
    {"StaticText13", "QLabel", "page2", {204, 51, 190, 20}},
    {"textCMYgrayBalTitleGM", "QLabel", "page0", {}},
    {"textTVITitleGM", "QLabel", "page0", {}},
    {"buttonOutputPointPlus", "UtilityButton", "page2", {728, 335, 24, 22}},
    {"buttonOutputPointMinus", "UtilityButton", "page2", {752, 335, 24, 22}},
    {"CheckBoxListAsDelta", "QCheckBox", "page2", {909, 369, 64, 20}},
    {"StaticText72", "QLabel", "page3", {209, 63, 537, 20}},
    {"EditField1", "QPlainTextEdit", "page3", {209, 95, 744, 372}},
    {"StaticText11", "QLabel", "page0", {200, 59, 314, 20}},
    {"canvasCurveCMY", "cCurveCanvas", "page0", {}},
    {"canvasCurveK", "cCurveCanvas", "page0", {}},
    {"canvasGrayBalanceGM", "cGraybalCanvas", "page0", {}},
    {"canvasTVIGM", "cTVIcurveCanvas", "page0", {}},
    {"canvasOutputCurves", "cOutputCurveCanvas", "page2", {203, 91, 510, 259}},
    {"ccAnalyzeColorTool", "ccCurveCompTool", "page1", {192, 46, 770, 442}},
    {"GroupBox_Export", "QGroupBox", "page2", {725, 394, 242, 95}},
    {"RadioExportFile", "QRadioButton", "GroupBox_Export", {729, 416, 72, 20}},
    {"RadioExportLink", "QRadioButton", "GroupBox_Export", {729, 460, 152, 20}},
    {"PopupExportFormat", "QComboBox", "GroupBox_Export", {805, 415, 154, 18}},
    {"RadioExportPScurve", "QRadioButton", "GroupBox_Export", {729, 438, 178, 20}},
    {"buttonExport", "QPushButton", "GroupBox_Export", {879, 460, 80, 20}},
    {"textWantedMeasured", "QLabel", "page2", {826, 50, 135, 20}},
    {"tabPanelOutput", "CustomTabPanelTabs", "page2", {}},
    {"buttonPressReport", "QPushButton", "page2", {727, 370, 111, 18}},
    {"ccMarovel1", "ccMarovel", "marovelPage", {}},
    {"marovelControls", "QWidget", "marovelPage", {}},
    {"PopupMarovelMethod", "QVpopupMenu", "marovelControls", {787, 248, 141, 18}},
    {"PushButtonCalcMVmatch", "QPushButton", "marovelControls", {784, 277, 135, 20}},
    {"ccGrayControls1", "QWidget", "page2", {204, 359, 509, 126}},
    {"textCalcCurves", "QLabel", "pane", {745, 6, 213, 20}},
    {"ProgressWheel1", "ProgressWheel", "textCalcCurves", {942, 8, 16, 16}},
    {"outputListRefresher", "QTimer", "pane", {}},
    {"listMeasurements", "QVlistBox", "pane", {7, 97, 160, 257}},
    {"buttonMeasMinus", "UtilityButton", "pane", {30, 353, 24, 22}},
    {"buttonMeasPlus", "UtilityButton", "pane", {7, 353, 24, 22}},
    {"popupBasedOn", "QVpopupMenu", "pane", {7, 51, 160, 20}},
    {"StaticText79", "QLabel", "pane", {7, 33, 160, 20}},
    {"textMeasSelect", "QLabel", "pane", {7, 380, 180, 20}},
    {"checkboxOutputAbsolute", "QCheckBox", "pane", {20, 536, 127, 20}},
    {"CheckBoxSkipBadSlices", "QCheckBox", "pane", {20, 515, 127, 20}},
    {"textRunName", "QLabel", "pane", {4, 1, 394, 20}},
    {"groupBoxSecretSauce", "QGroupBox", "pane", {7, 433, 172, 64}},
    {"buttonSliceView", "QPushButton", "groupBoxSecretSauce", {9, 455, 63, 15}},
    {"CheckBoxSyntheticSlices", "QCheckBox", "groupBoxSecretSauce", {9, 436, 88, 20}},
    {"CheckBoxSaveRawSlices", "QCheckBox", "groupBoxSecretSauce", {76, 456, 100, 20}},
    {"PopupMenu1", "QComboBox", "groupBoxSecretSauce", {57, 476, 104, 16}},
    {"textMeasSelect1", "QLabel", "groupBoxSecretSauce", {12, 477, 41, 20}},
    {"CheckBoxKusesCMY", "QCheckBox", "groupBoxSecretSauce", {99, 437, 78, 20}},
    {"buttonPrintRunReport", "QPushButton", "pane", {7, 405, 152, 18}},
    {"textMarovelInput", "QLabel", "pane", {11, 73, 136, 20}},
    {"buttonEditMVinput", "QToolButton", "pane", {144, 73, 20, 20}},
    {"CheckBoxSliceinterp", "QCheckBox", "pane", {55, 592, 77, 20}},
    {"PushButtonGrayOptions", "QPushButton", "pane", {46, 568, 67, 18}},
    {"GroupBoxGrayAims", "QGroupBox", "pane", {207, 574, 500, 95}},
    {"radioAimsAsDensity", "QRadioButton", "GroupBoxGrayAims", {438, 627, 70, 20}},
    {"radioAimsAsL", "QRadioButton", "GroupBoxGrayAims", {438, 600, 70, 20}},
    {"StaticText1", "QLabel", "GroupBoxGrayAims", {458, 645, 45, 18}},
    {"StaticText19", "QLabel", "GroupBoxGrayAims", {347, 575, 100, 20}},
    {"ListBox50aimsPX", "QVlistBox", "GroupBoxGrayAims", {343, 594, 86, 69}},
    {"StaticText18", "QLabel", "GroupBoxGrayAims", {251, 575, 100, 20}},
    {"StaticText70", "QLabel", "GroupBoxGrayAims", {217, 642, 22, 20}},
    {"StaticText69", "QLabel", "GroupBoxGrayAims", {217, 625, 22, 20}},
    {"StaticText14", "QLabel", "GroupBoxGrayAims", {217, 609, 22, 20}},
    {"StaticText71", "QLabel", "GroupBoxGrayAims", {217, 594, 22, 20}},
    {"ListBox50aimsPI", "QVlistBox", "GroupBoxGrayAims", {246, 594, 86, 69}},
    {"CheckBox1", "QCheckBox", "GroupBoxGrayAims", {546, 600, 100, 20}},
    {"ccOverLay1", "ccOverLay", "pane", {}},
};

// Maps the widget's own origin up through its parents to the pane with QWidget::mapTo and keeps
// the widget's size. This lets nested controls, such as the radio buttons in GroupBox_Export, be
// compared in the same coordinates as kControls. mapTo needs the pane to be an ancestor of w.
QRect paneRect(const ccG7runs& pane, const QWidget& w)
{
    return QRect(w.mapTo(&pane, QPoint(0, 0)), w.size());
}

// Lists a combo box's item texts in order and writes "-" for each separator, so an expected list
// can show where the separators fall. An item counts as a separator when its
// AccessibleDescriptionRole data is "separator", which is how QComboBox::insertSeparator marks the
// items it adds.
QStringList itemTexts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemData(i, Qt::AccessibleDescriptionRole).toString() == u"separator"
                         ? QStringLiteral("-")
                         : box.itemText(i));
    return texts;
}

} // namespace

// Qt Test object. Each private slot other than init and cleanup runs as one test, with init called
// before it and cleanup after it.
class RunPaneConstructionTest : public QObject
{
    Q_OBJECT

private:
    // Collects whatever the pane reports to the user. It is a member, so it outlives the scope
    // object that installs it for each test.
    RecordingUserMessages m_messages;
    // Created in init from m_messages and destroyed in cleanup, so each installation lasts for
    // exactly one test.
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;

private slots:
    void init() { m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages); }
    void cleanup() { m_scopedMessages.reset(); }

    // The table and controls() are walked in step, so a control that is added, removed or moved in
    // the pane shifts every later row and fails at the first mismatch. The checks after the loop
    // place ccOverLay1 and tabPanelOutput relative to the controls they go with, because their
    // rows carry no rectangle.
    void everyControlIsBuiltInOrderWithItsNameClassAndPlace()
    {
        // A new session supplies the run document the pane is built for; no session window is
        // opened in this test.
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        ccG7runs pane(run);
        QCOMPARE(pane.size(), QSize(978, 497));
        // Checks the table as well as the pane. The loop bound is the literal 78, so a shorter
        // kControls would otherwise be read past its end.
        QCOMPARE(int(std::size(kControls)), 78);
        QCOMPARE(pane.controls().size(), 78);
        for (int i = 0; i < 78; ++i) {
            const ControlRow& row = kControls[i];
            // A null entry fails the test, with the row's name as the message.
            QObject* o = pane.controls()[i].data();
            QVERIFY2(o, row.name);
            QCOMPARE(o->objectName(), QString::fromLatin1(row.name));
            QVERIFY2(o->inherits(row.kind), row.name);
            auto* w = qobject_cast<QWidget*>(o);
            const QString parent = QString::fromLatin1(row.parent);
            // Page controls are direct children of the pane, not of a tab page widget, and pageOf
            // tells which page each belongs to. For example, "page2" gives mid(4) == "2", so
            // pageOf must return 2.
            if (parent.startsWith(u"page")) {
                QVERIFY2(w && w->parentWidget() == &pane, row.name);
                QCOMPARE(ccG7runs::pageOf(w), parent.mid(4).toInt());
            } else if (parent == u"pane") {
                QVERIFY2(o->parent() == &pane, row.name);
                if (w)
                    QCOMPARE(ccG7runs::pageOf(w), -1);
            } else {
                // The parent is named by object name only, so two containers with the same name
                // would not be told apart here.
                QVERIFY2(w && w->parentWidget() && w->parentWidget()->objectName() == parent, row.name);
            }
            // Children of marovelControls are compared in the holder's own coordinates rather than
            // the pane's. Their designed rectangle is shifted by (-719, -240), so
            // PopupMarovelMethod's {787, 248} becomes {68, 8}.
            if (!row.rect.isNull() && parent == u"marovelControls") {
                // Parked above the pane with their holder until press matching is chosen.
                QCOMPARE(w->geometry(), row.rect.translated(-719, -240));
            } else if (!row.rect.isNull()) {
                // Every row that has a rectangle must be a widget.
                QVERIFY2(w, row.name);
                // The failure message recomputes paneRect and prints the actual place and size as
                // "name at x,y wxh", so a moved control shows where it ended up.
                if (paneRect(pane, *w) != row.rect)
                    QFAIL(qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                         .arg(QLatin1String(row.name))
                                         .arg(paneRect(pane, *w).x())
                                         .arg(paneRect(pane, *w).y())
                                         .arg(w->width())
                                         .arg(w->height())));
            }
        }
        // The drop prompt lies over the list's rows.
        const QRect list = pane.listMeasurements()->geometry();
        // The overlay's row carries no rectangle. It must share the list's left edge, width and
        // bottom, and start below the list's top, so part of the list above it stays uncovered.
        const QRect prompt = pane.ccOverLay1()->geometry();
        QCOMPARE(prompt.left(), list.left());
        QCOMPARE(prompt.width(), list.width());
        QCOMPARE(prompt.bottom(), list.bottom());
        QVERIFY(prompt.top() > list.top());
        QVERIFY(pane.ccOverLay1()->isVisibleTo(&pane));
        // The prompt's lines are separated by carriage returns, not newlines.
        QCOMPARE(pane.ccOverLay1()->text(), QStringLiteral("click to\rload\rmeasurement\rfiles"));
        // The channel tabs sit on the output graph's top edge.
        const QRect strip = pane.tabPanelOutput()->geometry();
        // bottom() is the strip's last pixel row, so the strip must end above the graph and at
        // most four rows above it. canvasOutputCurves is a direct child of the pane at y 91 from
        // its row, so the strip's bottom must be 87 to 90.
        QVERIFY(strip.bottom() < pane.canvasOutputCurves()->y());
        QVERIFY(strip.bottom() >= pane.canvasOutputCurves()->y() - 4);
    }

    // Checks the pane as built for an empty run. Only adding measurements is enabled, the
    // calculation label and wheel, the codes label and the gray aims group are explicitly hidden,
    // and each pop-up holds its designed items and selection.
    void designedStateBeforeAnyMeasurement()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        ccG7runs pane(run);
        QCOMPARE(pane.TabPanel1()->count(), 4);
        QCOMPARE(pane.TabPanel1()->tabText(2), QStringLiteral("Create Curves"));
        QCOMPARE(pane.TabPanel1()->currentIndex(), 0);
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());
        QVERIFY(pane.buttonMeasPlus()->isEnabled());
        QVERIFY(!pane.buttonPrintRunReport()->isEnabled());
        QVERIFY(!pane.buttonPressReport()->isEnabled());
        QVERIFY(!pane.buttonExport()->isEnabled());
        // isHidden reports a widget hidden in its own right, not just on a page that is not shown.
        QVERIFY(pane.textCalcCurves()->isHidden());
        QVERIFY(pane.ProgressWheel1()->isHidden());
        QVERIFY(pane.textMarovelInput()->isHidden());
        QVERIFY(pane.GroupBoxGrayAims()->isHidden());
        QCOMPARE(pane.textRunName()->text(), run->name);
        QCOMPARE(pane.textMeasSelect()->text(), QString());
        // The refresher is given a 50 ms interval but is not started.
        QCOMPARE(pane.outputListRefresher()->interval(), 50);
        QVERIFY(!pane.outputListRefresher()->isActive());
        // The control-point sets: thirteen entries, two of them separators.
        QCOMPARE(itemTexts(*pane.PopupOutputCurves()),
                 (QStringList{QStringLiteral("highlight & shadow weighted (P2P)"), QStringLiteral("1%"),
                              QStringLiteral("5%"), QStringLiteral("10%"), QStringLiteral("25%"),
                              QStringLiteral("50%"), QStringLiteral("custom"), QStringLiteral("-"),
                              QStringLiteral("Rampage RIP"), QStringLiteral("Harlequin-based RIP"),
                              QStringLiteral("Xitron  Xenith/Fuji Celebrant RIP"), QStringLiteral("-"),
                              QStringLiteral("Marovel Curves")}));
        // The control-point pop-up opens on the run's stored set, not on a fixed index.
        QCOMPARE(pane.PopupOutputCurves()->currentIndex(), run->options().outputCurveSet);
        QCOMPARE(pane.PopupExportFormat()->currentText(), QStringLiteral("CGATS"));
        // Five channel tabs, with "All" selected.
        QCOMPARE(pane.tabPanelOutput()->tabCount(), 5);
        QCOMPARE(pane.tabPanelOutput()->currentCaption(), QStringLiteral("All"));
        QCOMPARE(pane.popupBasedOn()->itemText(0), QStringLiteral("Linear (none)"));
        // Pages show their own controls only.
        QVERIFY(pane.canvasCurveCMY()->isVisibleTo(&pane));
        // isVisibleTo follows the page switching: controls of pages other than the current one are
        // hidden, even though all of them are direct children of the pane.
        QVERIFY(!pane.canvasOutputCurves()->isVisibleTo(&pane));
        QVERIFY(!pane.EditField1()->isVisibleTo(&pane));
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        QVERIFY(!pane.canvasCurveCMY()->isVisibleTo(&pane));
        QVERIFY(pane.canvasOutputCurves()->isVisibleTo(&pane));
        // Hidden by design, it stays hidden on its page.
        QVERIFY(!pane.ccMarovel1()->isVisibleTo(&pane));
        // The press-matching editor and its controls holder sit in a QScrollArea found by name.
        // Their height in pane terms is the area's y plus their offset inside the area's content
        // widget, and as built it is -1000 for both. The export test sees 90 and 240 once press
        // matching is chosen.
        const auto* marovelArea = pane.findChild<QScrollArea*>(QStringLiteral("marovelArea"));
        QVERIFY(marovelArea && !marovelArea->isVisibleTo(&pane));
        QCOMPARE(marovelArea->y() + pane.ccMarovel1()->mapTo(marovelArea->widget(), QPoint(0, 0)).y(), -1000);
        QCOMPARE(marovelArea->y() + pane.marovelControls()->mapTo(marovelArea->widget(), QPoint(0, 0)).y(),
                 -1000);
        // The swatches show the session's colours.
        QCOMPARE(pane.averagedCurveColor()->myColor, QColor(255, 0, 0));
        QCOMPARE(pane.IdealCurveColor()->myColor, QColor(0, 255, 0));
        QCOMPARE(pane.selectedCurveColor()->myColor, QColor(0, 0, 255));
    }

    // Installs ccG7runs::make as the run pane maker, so wTonvale2 builds a ccG7runs for each run.
    // The maker is set through a static call, so it is cleared again before the test ends.
    void theSessionWindowShowsOnePanePerRun()
    {
        // PaneViews records the windows that display() opens, and views.last is the newest one. It
        // is installed for this test only.
        PaneViews views;
        const ScopedSessionViews scoped(views);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto session = cSuperSessionDoc::create();
        session->display();
        // A QPointer becomes null if the window is deleted elsewhere, so the checks and the final
        // delete work on whatever is still there.
        QPointer<wTonvale2> window = views.last;
        QVERIFY(window);
        window->show();
        const auto first = session->mySessRunDocs.front();
        // The cast confirms that the pane built for the first run is a ccG7runs.
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(first.get()).get());
        QVERIFY(pane);
        // The run document and the window hold the same pane object.
        QCOMPARE(first->pane().get(), static_cast<iRunPane*>(pane));
        // After selectPane(3) the run pane is current, visible, and placed at (160, 90) in the
        // window.
        window->selectPane(3);
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->geometry().topLeft(), QPoint(160, 90));
        QCOMPARE(window->currentPane(), static_cast<iCurvePane*>(pane));
        // Adding a run shows the new run's pane, which is a different object, and hides the first
        // run's pane.
        window->newRun();
        const auto second = session->mySessRunDocs.back();
        auto* secondPane = dynamic_cast<ccG7runs*>(window->runPane(second.get()).get());
        QVERIFY(secondPane && secondPane != pane);
        QVERIFY(secondPane->isVisible());
        QVERIFY(!pane->isVisible());
        // The maker is cleared before the window is deleted, so later tests start without it.
        wTonvale2::setRunPaneMaker({});
        delete window.data();
    }
};

TONVALE_QTEST(RunPaneConstructionTest);

#include "RunPaneConstruction_test.moc"
