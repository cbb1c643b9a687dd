// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard focus in a whole session window while the user types or
// steps a control: each key goes to the window's native window, as the
// display server sends it, and Qt hands it to the focus of the moment. A
// key that makes the run or the session recalculate (and the panes redraw,
// refill their lists and end their busy states) leaves the focus where the
// user put it, so the next key reaches the same control and the value
// stored is the one typed so far.
#include "CountingDialogs.h"

#include "app/Application.h"
#include "color/Curve.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "numerics/SliceMethod.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformDrag.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccVPRmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using sessionwindowtest::sample;

// What a row sets up before its control is reached.
enum Setup : unsigned {
    Plain = 0,
    CustomWhite = 1, // the run aims at a custom white (a* and b* take edits)
    SecondRun = 2,   // a second run, shown, which can be based on the first
    Expert = 4,      // the expert tools are on
    TviMethod = 8,   // the session uses the TVI method
    PressMatch = 16, // the run's control points are its press-matching (Marovel) curves
};

// The session window under test: the first run holds two sheets, the
// first one selected in the pane's list (where Backspace would ask to
// delete it).
struct Session
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;
    std::shared_ptr<cSessionDocCurve> run;   // the first run
    std::shared_ptr<cSessionDocCurve> shown; // the run whose pane is shown

    ccG7runs* pane() const { return dynamic_cast<ccG7runs*>(window->runPane(shown.get()).get()); }
    ccSetup* setup() const { return window->setupPane(); }
    ccGrayControls* gray() const { return pane()->ccGrayControls1(); }
    ccVPRmodule* vpr() const { return window->findChild<ccVPRmodule*>(); }
    // A new session of `app` in its window, its first run (shown) holding
    // two sheets.
    bool open(Application& app)
    {
        session = app.newDocument();
        window = qobject_cast<wTonvale2*>(session->myWindow.data());
        if (!window)
            return false;
        shown = run = session->mySessRunDocs.front();
        for (int sheet = 1; sheet <= 2; ++sheet)
            run->addMeasurementFile(sample(sheet));
        return true;
    }
    // Closes the window without the question a changed session asks.
    void close()
    {
        if (window) {
            session->setDirty(false);
            window->close();
        }
    }
    // Which of the session's runs it is.
    QString runName(const std::shared_ptr<cSessionDocCurve>& r) const
    {
        if (!r)
            return QStringLiteral("none");
        const auto& all = session->mySessRunDocs;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == r)
                return QStringLiteral("run %1").arg(i + 1);
        return QStringLiteral("a run not in the session");
    }
};

QString number(double v)
{
    return QString::number(v, 'g', 10);
}

QString flag(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The registry's row of a TVI reference, by its name.
QString tviRow(const std::shared_ptr<cCurve>& used)
{
    if (!used)
        return QStringLiteral("none");
    const auto& standards = ColorStandardsRegistry::shared().TVIStandards();
    for (std::size_t i = 0; i < standards.size(); ++i)
        if (standards[i]->name == used->name ||
            (standards[i]->curve && standards[i]->curve->name == used->name))
            return QString::number(i);
    return QStringLiteral("unknown");
}

QString targetRow(const std::shared_ptr<cCompToolDatum>& used)
{
    const auto& standards = ColorStandardsRegistry::shared().colorStandards();
    for (std::size_t i = 0; i < standards.size(); ++i)
        if (standards[i] == used)
            return QString::number(i);
    return QStringLiteral("none");
}

// One key and what it leaves: the value stored, and where the focus is
// (nullptr: on the control itself; "editor": in the control's cell editor).
struct Step
{
    QKeyCombination key;
    const char* value;
    const char* focus = nullptr;
};

struct Row
{
    const char* name;
    unsigned setup;
    int pane; // of the session window: 1 Setup, 3 Calibration Runs, 5 Virtual Press Run
    // Shows the control's page and gives the control.
    std::function<QWidget*(Session&)> control;
    // What the model holds of the control's value.
    std::function<QString(Session&)> value;
    // The value once the control has been clicked.
    const char* reached;
    std::vector<Step> steps;
    // Where the click lands, in the control's coordinates (default: the
    // middle, or the handle of a slider).
    std::function<QPoint(Session&, QWidget*)> clickAt = {};
};

QWidget* onCreateCurves(Session& s, int grayPage, QWidget* (*pick)(ccGrayControls&))
{
    s.pane()->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
    s.gray()->tabPanelOutput1()->setValue(grayPage);
    return pick(*s.gray());
}

QWidget* onPage(Session& s, int page, QWidget* control)
{
    s.pane()->TabPanel1()->setCurrentIndex(page);
    return control;
}

const std::vector<Row>& rows()
{
    const auto start = [](Session& s) { return number(s.shown->options().featherOffStart100); };
    const auto whiteAim = [](Session& s) {
        return QStringLiteral("a %1 b %2")
            .arg(number(s.shown->options().paperWhiteA), number(s.shown->options().paperWhiteB));
    };
    const auto runs = [](Session& s) { return s.runName(s.window->currentSessDoc()); };
    static const std::vector<Row> table = [&] {
        std::vector<Row> t = {
            // --- the run pane: gray-balance controls ---------------------------------------
            {"gray start typed",
             Plain,
             3,
             [](Session& s) {
                 return onCreateCurves(s, 2, [](ccGrayControls& g) -> QWidget* { return g.editCyanStart(); });
             },
             start,
             "50",
             {{Qt::CTRL | Qt::Key_A, "50"},
              {Qt::Key_6, "6"},
              {Qt::Key_2, "62"},
              {Qt::Key_Period, "62"},
              {Qt::Key_5, "62.5"},
              {Qt::Key_Backspace, "62"},
              {Qt::Key_Backspace, "62"},
              {Qt::Key_Backspace, "6"},
              {Qt::Key_0, "60"},
              {Qt::Key_Return, "60"}}},
            {"gray start slider stepped",
             Plain,
             3,
             [](Session& s) {
                 return onCreateCurves(s, 2, [](ccGrayControls& g) -> QWidget* { return g.SliderStart(); });
             },
             start,
             "50",
             {{Qt::Key_Right, "51"},
              {Qt::Key_Right, "52"},
              {Qt::Key_Left, "51"},
              {Qt::Key_PageUp, "71"},
              {Qt::Key_Down, "70"}}},
            {"precision gray toggled",
             Plain,
             3,
             [](Session& s) {
                 return onCreateCurves(
                     s, 2, [](ccGrayControls& g) -> QWidget* { return g.CheckBoxPrecisionGray(); });
             },
             [](Session& s) { return flag(s.shown->options().syntheticSlices); },
             "off",
             {{Qt::Key_Space, "on"}, {Qt::Key_Space, "off"}}},
            {"blend gray samples toggled",
             Plain,
             3,
             [](Session& s) {
                 return onCreateCurves(
                     s, 2, [](ccGrayControls& g) -> QWidget* { return g.CheckBoxGrayErrorSupression(); });
             },
             [](Session& s) { return flag(s.shown->options().avgPinwheel); },
             "on",
             {{Qt::Key_Space, "off"}, {Qt::Key_Space, "on"}}},
            {"white aim a* then b* typed",
             CustomWhite,
             3,
             [](Session& s) {
                 return onCreateCurves(s, 1, [](ccGrayControls& g) -> QWidget* { return g.editGrayAim_a(); });
             },
             whiteAim,
             "a 0 b -2",
             {{Qt::CTRL | Qt::Key_A, "a 0 b -2"},
              {Qt::Key_3, "a 0 b -2"},
              {Qt::Key_Period, "a 0 b -2"},
              {Qt::Key_5, "a 0 b -2"},
              {Qt::Key_Tab, "a 3.5 b -2", "editGrayAim_b"},
              {Qt::Key_Minus, "a 3.5 b -2", "editGrayAim_b"},
              {Qt::Key_4, "a 3.5 b -2", "editGrayAim_b"},
              {Qt::Key_Return, "a 3.5 b -4", "editGrayAim_b"},
              {Qt::SHIFT | Qt::Key_Backtab, "a 3.5 b -4"},
              {Qt::Key_1, "a 3.5 b -4"},
              {Qt::Key_Return, "a 1 b -4"}}},
            {"white aim stepped between paper and custom",
             CustomWhite,
             3,
             [](Session& s) {
                 return onCreateCurves(s, 1,
                                       [](ccGrayControls& g) -> QWidget* { return g.radioGrayAimCustom(); });
             },
             [](Session& s) { return flag(s.shown->options().grayAimCustom); },
             "on",
             {{Qt::Key_Up, "off", "radioGrayAimPaper"}, {Qt::Key_Down, "on", "radioGrayAimCustom"}}},
            {"gray balance toggled",
             Plain,
             3,
             [](Session& s) {
                 return onCreateCurves(s, 0,
                                       [](ccGrayControls& g) -> QWidget* { return g.CheckBoxGrayBalance(); });
             },
             [](Session& s) { return flag(s.shown->options().doGrayBalance); },
             "off",
             {{Qt::Key_Space, "on"}, {Qt::Key_Space, "off"}, {Qt::Key_Space, "on"}}},

            // --- the run pane: its other controls -----------------------------------------------
            {"control-point set stepped",
             Plain,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageCreateCurves, s.pane()->PopupOutputCurves()); },
             [](Session& s) { return QString::number(s.shown->options().outputCurveSet); },
             "3",
             {{Qt::Key_Down, "4"}, {Qt::Key_Down, "5"}, {Qt::Key_Up, "4"}}},
            {"control point typed into its cell",
             Plain,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageCreateCurves, s.pane()->ListBoxOutput()); },
             [](Session& s) {
                 QStringList percents;
                 for (const double level : s.shown->outputCurvePoints)
                     percents.append(number(std::round(level / 2.55 * 10) / 10));
                 return percents.join(u' ');
             },
             "0 10 20 30 40 50 60 70 80 90 100",
             {{Qt::Key_F2, "0 10 20 30 40 50 60 70 80 90 100", "editor"},
              {Qt::Key_1, "0 10 20 30 40 50 60 70 80 90 100", "editor"},
              {Qt::Key_5, "0 10 20 30 40 50 60 70 80 90 100", "editor"},
              {Qt::Key_Return, "0 15 20 30 40 50 60 70 80 90 100"},
              {Qt::Key_Down, "0 15 20 30 40 50 60 70 80 90 100"},
              {Qt::Key_Down, "0 15 20 30 40 50 60 70 80 90 100"}},
             [](Session& s, QWidget*) {
                 QVlistBox* list = s.pane()->ListBoxOutput();
                 return list->viewport()->mapTo(list, list->visualItemRect(list->item(1, 0)).center());
             }},
            {"press-matching letter stepped",
             PressMatch,
             3,
             [](Session& s) -> QWidget* {
                 s.pane()->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
                 s.pane()->ccMarovel1()->alphaPopup(0)->setListIndex(0, true);
                 return s.pane()->ccMarovel1()->alphaPopup(0);
             },
             [](Session& s) { return s.shown->marovelCodes[0][0]; },
             "A",
             {{Qt::Key_Down, "B"}, {Qt::Key_Down, "C"}, {Qt::Key_Up, "B"}}},
            {"press-matching number stepped",
             PressMatch,
             3,
             [](Session& s) -> QWidget* {
                 s.pane()->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
                 QVpopupMenu* popup = s.pane()->ccMarovel1()->numericPopup(0);
                 popup->setListIndex(popup->findText(QStringLiteral("50")), true);
                 return popup;
             },
             [](Session& s) { return s.shown->marovelCodes[1][0]; },
             "50",
             {{Qt::Key_Down, "49"}, {Qt::Key_Down, "48"}, {Qt::Key_Up, "49"}}},
            {"press-matching method stepped",
             PressMatch,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageCreateCurves, s.pane()->PopupMarovelMethod()); },
             [](Session& s) { return QString::number(s.shown->options().marovelOutMatchMethod); },
             "1",
             {{Qt::Key_Up, "0"}, {Qt::Key_Down, "1"}, {Qt::Key_Up, "0"}}},
            {"control points as changes toggled",
             Plain,
             3,
             [](Session& s) {
                 return onPage(s, ccG7runs::PageCreateCurves, s.pane()->CheckBoxListAsDelta());
             },
             [](Session& s) { return flag(s.shown->options().outputCurvesAsDelta); },
             "on",
             {{Qt::Key_Space, "off"}, {Qt::Key_Space, "on"}}},
            {"export format stepped",
             Plain,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageCreateCurves, s.pane()->PopupExportFormat()); },
             [](Session& s) { return s.pane()->PopupExportFormat()->currentText(); },
             "CGATS",
             {{Qt::Key_Down, "TED"}, {Qt::Key_Up, "CGATS"}}},
            {"run notes typed",
             Plain,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageRunNotes, s.pane()->EditField1()); },
             [](Session& s) { return s.shown->noteAdditionals; },
             "",
             {{Qt::Key_A, "a"}, {Qt::Key_B, "ab"}, {Qt::Key_Backspace, "a"}, {Qt::Key_C, "ac"}}},
            {"based on stepped",
             SecondRun,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageMeasurements, s.pane()->popupBasedOn()); },
             [](Session& s) { return s.runName(s.shown->mySourceCurveDoc); },
             "none",
             {{Qt::Key_Down, "run 1"}, {Qt::Key_Up, "none"}, {Qt::Key_Down, "run 1"}}},
            {"measurement sets stepped",
             Plain,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageMeasurements, s.pane()->listMeasurements()); },
             [](Session& s) {
                 const auto& sets = s.shown->measLists;
                 for (std::size_t i = 0; i < sets.size(); ++i)
                     if (sets[i] == s.shown->selectedMeas)
                         return QString::number(i);
                 return QStringLiteral("none");
             },
             "0",
             {{Qt::Key_Down, "1"}, {Qt::Key_Up, "0"}, {Qt::Key_Down, "1"}},
             [](Session& s, QWidget*) {
                 QVlistBox* list = s.pane()->listMeasurements();
                 return list->viewport()->mapTo(list, list->visualItemRect(list->item(0, 1)).center());
             }},
            {"slice engine stepped",
             Expert,
             3,
             [](Session& s) { return onPage(s, ccG7runs::PageMeasurements, s.pane()->PopupMenu1()); },
             [](Session& s) {
                 const cRunOptions& o = s.shown->options();
                 return o.sliceInterpMethod + (o.sliceInterpPlus ? QStringLiteral(" plus") : QString());
             },
             "pinwheel",
             {{Qt::Key_Down, "pinwheel plus"}, {Qt::Key_Up, "pinwheel"}, {Qt::Key_Up, "quads"}}},
            {"secret sauce toggled",
             Expert,
             3,
             [](Session& s) {
                 return onPage(s, ccG7runs::PageMeasurements, s.pane()->CheckBoxSyntheticSlices());
             },
             [](Session& s) { return flag(s.shown->options().syntheticSlices); },
             "off",
             {{Qt::Key_Space, "on"}, {Qt::Key_Space, "off"}}},

            // --- the session window's run list -------------------------------------------------
            {"runs stepped",
             SecondRun,
             3,
             [](Session& s) -> QWidget* { return s.window->listBoxRuns(); },
             runs,
             "run 1",
             {{Qt::Key_Down, "run 2"}, {Qt::Key_Up, "run 1"}, {Qt::Key_Down, "run 2"}},
             [](Session& s, QWidget*) {
                 QVlistBox* list = s.window->listBoxRuns();
                 return list->viewport()->mapTo(list, list->visualItemRect(list->item(0, 0)).center());
             }},

            // --- the Setup pane ---------------------------------------------------------------------
            {"setup notes typed",
             Plain,
             1,
             [](Session& s) -> QWidget* { return s.setup()->fieldNotes(); },
             [](Session& s) { return s.session->noteAdditionals; },
             "",
             {{Qt::Key_A, "a"}, {Qt::Key_Return, "a\n"}, {Qt::Key_B, "a\nb"}, {Qt::Key_Backspace, "a\n"}}},
            {"system type stepped",
             Plain,
             1,
             [](Session& s) -> QWidget* { return s.setup()->popupPrintSystemType(); },
             [](Session& s) { return QString::number(s.session->notePrintSystemType); },
             "-1",
             {{Qt::Key_Down, "0"}, {Qt::Key_Down, "1"}, {Qt::Key_Up, "0"}}},
            {"curve method stepped",
             Plain,
             1,
             [](Session& s) -> QWidget* { return s.setup()->radioG7(); },
             [](Session& s) { return QString::number(s.session->curveCalcMethod()); },
             "1",
             {{Qt::Key_Right, "2", "radioTVI"},
              {Qt::Key_Left, "1", "radioG7"},
              {Qt::Key_Right, "2", "radioTVI"}}},
            {"measured toggled",
             Plain,
             1,
             [](Session& s) -> QWidget* { return s.setup()->checkBoxMeasured(); },
             [](Session& s) { return flag(s.session->displayAsMeasured); },
             "on",
             {{Qt::Key_Space, "off"}, {Qt::Key_Space, "on"}}},
            {"target stepped",
             Plain,
             1,
             [](Session& s) -> QWidget* { return s.setup()->popupG7target(); },
             [](Session& s) { return targetRow(s.session->selectedColorStd); },
             "0",
             {{Qt::Key_Down, "1"}, {Qt::Key_Up, "0"}, {Qt::Key_Down, "1"}}},

            // --- the Virtual Press Run pane ---------------------------------------------------
            {"press run's run stepped",
             SecondRun,
             5,
             [](Session& s) -> QWidget* { return s.vpr()->popupBasedOn(); },
             [](Session& s) { return s.runName(s.vpr()->mySourceSess); },
             "none",
             {{Qt::Key_Down, "run 1"}, {Qt::Key_Down, "run 2"}, {Qt::Key_Up, "run 1"}}},
            {"press run's smoothness stepped",
             Plain,
             5,
             [](Session& s) -> QWidget* { return s.vpr()->sliderSmoothness(); },
             [](Session& s) { return QString::number(s.vpr()->sliderSmoothness()->value()); },
             "1",
             {{Qt::Key_Right, "2"}, {Qt::Key_Right, "3"}, {Qt::Key_Left, "2"}}},
        };
        // Each Setup field takes every key as it is typed.
        const struct
        {
            const char* name;
            QLineEdit* (ccSetup::*field)() const;
            QString cSuperSessionDoc::*note;
        } fields[] = {
            {"setup company typed", &ccSetup::fieldCompany, &cSuperSessionDoc::noteCompany},
            {"setup operator typed", &ccSetup::fieldOperator, &cSuperSessionDoc::noteOperator},
            {"setup press typed", &ccSetup::fieldPress, &cSuperSessionDoc::notePress},
            {"setup paper typed", &ccSetup::fieldPaper, &cSuperSessionDoc::notePaper},
            {"setup inkset typed", &ccSetup::fieldInkSet, &cSuperSessionDoc::noteInkset},
        };
        for (const auto& f : fields)
            t.push_back({f.name,
                         Plain,
                         1,
                         [field = f.field](Session& s) -> QWidget* { return (s.setup()->*field)(); },
                         [note = f.note](Session& s) { return (*s.session).*note; },
                         "",
                         {{Qt::CTRL | Qt::Key_A, ""},
                          {Qt::Key_A, "a"},
                          {Qt::Key_B, "ab"},
                          {Qt::Key_Backspace, "a"},
                          {Qt::Key_C, "ac"}}});
        // Each TVI reference is stepped through the registry's curves.
        const char* inks[] = {"cyan", "magenta", "yellow", "black"};
        for (int ink = 0; ink < 4; ++ink)
            t.push_back({"",
                         TviMethod,
                         1,
                         [ink](Session& s) -> QWidget* { return s.setup()->popupTVIcurve(ink); },
                         [ink](Session& s) { return tviRow(s.session->TVIreferenceCurve(ink)); },
                         "0",
                         {{Qt::Key_Down, "1"}, {Qt::Key_Down, "2"}, {Qt::Key_Up, "1"}}});
        static QByteArray names[4];
        for (int ink = 0; ink < 4; ++ink) {
            names[ink] = QByteArrayLiteral("TVI reference stepped, ") + inks[ink];
            t[t.size() - 4 + std::size_t(ink)].name = names[ink].constData();
        }
        return t;
    }();
    return table;
}

// Where a click on the control lands by default: a slider's handle (a
// click beside it would move it), a box's or button's indicator, else the
// middle.
QPoint defaultClickPoint(QWidget* control)
{
    if (auto* slider = qobject_cast<QSlider*>(control)) {
        QStyleOptionSlider o;
        o.initFrom(slider);
        o.orientation = slider->orientation();
        o.minimum = slider->minimum();
        o.maximum = slider->maximum();
        o.sliderPosition = slider->sliderPosition();
        o.sliderValue = slider->value();
        o.singleStep = slider->singleStep();
        o.pageStep = slider->pageStep();
        o.tickPosition = slider->tickPosition();
        o.tickInterval = slider->tickInterval();
        o.upsideDown = slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft);
        o.subControls = QStyle::SC_None;
        return slider->style()
            ->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, slider)
            .center();
    }
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
        return QPoint(8, control->height() / 2);
    return control->rect().center();
}

// A click as the display server sends it: a press and a release at the
// point, handed to the window, which finds the widget under it. A pop-up
// menu opens as it is pressed; Escape closes it unchanged before the
// release, which could otherwise choose the row it lands on when it comes
// later than the pop-up's guard time on a loaded machine.
void clickInWindow(QWidget* window, QPoint at)
{
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    if (QApplication::activePopupWidget())
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString name = w->objectName();
    for (QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        name = QStringLiteral("a child of ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(w->metaObject()->className()));
}

} // namespace

class KeyboardFocusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // Each control that acts while the user types or steps it, in the whole
    // window: clicked, then given a value key by key through the window.
    // After every key (and whatever recalculation, redraw or busy state it
    // started has ended) the focus is still where the user put it, the
    // model holds the value typed so far, no dialog came up and the run's
    // sets are as they were.
    void theFocusStaysWhereTheUserTypes_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << int(i);
    }
    void theFocusStaysWhereTheUserTypes()
    {
        QFETCH(int, row);
        const Row& r = rows()[std::size_t(row)];
        if (r.setup & Expert)
            REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), true);
        const SliceMethod engine = SliceMethods::applicationDefault();
        const auto restore = qScopeGuard([engine] {
            REALEasyPrefs::DeletePref(u"ExpertTools");
            SliceMethods::setApplicationDefault(engine);
        });

        Application app;
        CountingDialogs dialogs;
        Session s;
        QVERIFY(s.open(app));
        const auto closeWindow = qScopeGuard([&s] { s.close(); });
        if (r.setup & CustomWhite) {
            cRunOptions o = s.run->options();
            o.grayAimCustom = true;
            QVERIFY(s.run->setOptions(o));
        }
        // The first run's first set is selected: a Backspace in its list
        // would ask to delete it, a Down would choose another.
        s.shown = s.run;
        s.window->selectPane(3);
        s.pane()->flushPendingRedraw();
        s.pane()->listMeasurements()->selectRow(0);
        QCOMPARE(s.run->selectedMeas, s.run->measLists.front());
        if (r.setup & SecondRun) {
            s.shown = s.session->newSession();
            s.shown->display();
            QCOMPARE(s.window->currentSessDoc(), s.shown);
            s.pane()->flushPendingRedraw();
        }
        if (r.setup & PressMatch) {
            s.pane()->PopupOutputCurves()->setCurrentIndex(12); // "Marovel Curves"
            QVERIFY(s.shown->marovelOutputActive);
        }
        if (r.setup & TviMethod) {
            s.window->selectPane(1);
            s.setup()->radioTVI()->click();
        }
        s.window->selectPane(r.pane);

        s.window->show();
        s.window->raise();
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));

        // Whatever the last key started has ended: the recalculations, the
        // panes' redraws and their busy states.
        const auto settled = [&s] {
            ccG7runs* pane = s.pane();
            // (A pane the window hides redraws when it is shown again.)
            return pane->busyCount == 0 && (!pane->isRedrawPending() || pane->isStale()) &&
                   !s.setup()->isRecalculating();
        };
        const auto sets = [&s] {
            QStringList names;
            for (const auto& run : s.session->mySessRunDocs)
                for (const auto& set : run->measLists)
                    names.append(run->name + QStringLiteral(": ") + set->name);
            return names;
        };
        const QStringList setsBefore = sets();

        QWidget* control = r.control(s);
        QVERIFY(control);
        QVERIFY2(control->isVisible(), qPrintable(describe(control)));
        const QPoint at = r.clickAt ? r.clickAt(s, control) : defaultClickPoint(control);
        clickInWindow(s.window, control->mapTo(s.window, at));
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
        QVERIFY2(
            QApplication::focusWidget() == control,
            qPrintable(
                QStringLiteral("the click left the focus on %1").arg(describe(QApplication::focusWidget()))));
        QCOMPARE(r.value(s), QString::fromUtf8(r.reached));
        dialogs.clear();

        QStringList typed;
        for (const Step& step : r.steps) {
            typed.append(QKeySequence(step.key).toString());
            const QString where = QStringLiteral("after %1").arg(typed.join(u' '));
            QTest::keyClick(s.window->windowHandle(), step.key.key(), step.key.keyboardModifiers());
            QVERIFY2(QTest::qWaitFor(settled, TestWait::kHungMs), qPrintable(where));
            const bool inEditor = step.focus && qstrcmp(step.focus, "editor") == 0;
            QWidget* expected =
                !step.focus || inEditor ? control : s.window->findChild<QWidget*>(QLatin1String(step.focus));
            QVERIFY2(expected, step.focus);
            QWidget* focus = QApplication::focusWidget();
            const bool there = inEditor ? qobject_cast<QLineEdit*>(focus) && control->isAncestorOf(focus)
                                        : focus == expected;
            QVERIFY2(there, qPrintable(QStringLiteral("%1 the focus is on %2, not on %3%4")
                                           .arg(where, describe(focus),
                                                inEditor ? QStringLiteral("the editor of ") : QString(),
                                                describe(expected))));
            const QString value = r.value(s);
            QVERIFY2(value == QString::fromUtf8(step.value),
                     qPrintable(QStringLiteral("%1 the model holds \"%2\", not \"%3\"")
                                    .arg(where, value, QString::fromUtf8(step.value))));
            QVERIFY2(dialogs.opened().isEmpty(),
                     qPrintable(where + QStringLiteral(" a dialog came up: ") + dialogs.opened().join(u'|')));
            QVERIFY2(sets() == setsBefore, qPrintable(where + QStringLiteral(" the sets changed")));
        }
    }

    // A button whose command leaves it without work (the "recalc" buttons
    // once the run is recalculated), or whose run has nothing more for it
    // (no readings left to export or print, no target for the press run),
    // while it holds the focus: that lasts, so it is disabled and drawn so,
    // and the focus moves on as Qt moves it. The next key goes there; none
    // is swallowed by a control that looks as if it took it.
    void aButtonLeftWithoutWorkIsDisabled_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* name : {"recalc aims", "recalc control", "export", "printing guide",
                                 "calibration run report", "press run"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aButtonLeftWithoutWorkIsDisabled()
    {
        QFETCH(QString, button);
        struct NoOutputFile final : iVprChoices
        {
            QString chooseMeasurementFile(QWidget*) override { return QString(); }
            QString chooseOutputFile(QWidget*, const QString&) override { return QString(); }
        } vprChoices;
        Application app;
        CountingDialogs dialogs;
        Session s;
        QVERIFY(s.open(app));
        const auto closeWindow = qScopeGuard([&s] { s.close(); });
        s.window->selectPane(3);
        ccG7runs* pane = s.pane();
        pane->flushPendingRedraw();
        s.vpr()->setChoices(&vprChoices);
        const auto settled = [&s] {
            ccG7runs* p = s.pane();
            return p->busyCount == 0 && (!p->isRedrawPending() || p->isStale()) &&
                   !s.setup()->isRecalculating();
        };
        // What leaves the button without work once it has been pressed
        // (nothing: its own command does).
        std::function<void()> leave;
        const auto dropReadings = [&s] {
            const auto sets = s.run->measLists;
            for (const auto& set : sets)
                s.run->removeMeasurementList(set);
        };
        QPushButton* target = nullptr;
        if (button.startsWith(u"recalc")) {
            const bool aims = button == u"recalc aims";
            pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
            s.gray()->showViewChoices(aims ? 1 : 2, true, true);
            target = aims ? s.gray()->PushButtonRecalcAims() : s.gray()->PushButtonRecalcControl();
        } else if (button == u"press run") {
            s.window->selectPane(5);
            s.vpr()->mySourceSess = s.run;
            s.vpr()->setTarget(false, sample(3));
            target = s.vpr()->buttonDoCurve();
            leave = [&s] { s.vpr()->setTarget(false, QString()); };
        } else {
            pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
            target = button == u"export"           ? pane->buttonExport()
                     : button == u"printing guide" ? pane->buttonPressReport()
                                                   : pane->buttonPrintRunReport();
            leave = dropReadings;
        }
        s.window->show();
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));
        QVERIFY(target && target->isVisible());
        QVERIFY2(target->isEnabled(), "the button has work to start with");
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        const QPalette look = target->palette();

        QWindow* keys = s.window->windowHandle();
        QTest::keyClick(keys, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
        if (leave) {
            // Where its command opened a dialog, the focus comes back to the
            // button as the dialog closes.
            if (target->isEnabled())
                target->setFocus(Qt::ActiveWindowFocusReason);
            leave();
            QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
        }
        QVERIFY2(!target->isEnabled(), "the button left without work is still enabled (held)");
        // The window's focus (a command's window may have come to the front).
        QWidget* next = s.window->focusWidget();
        QVERIFY2(next != target, "the disabled button kept the focus");
        QVERIFY(!next || KeyboardFocus::takesInput(next));
        QVERIFY(target->palette() == look); // drawn as any disabled button

        // The next key goes where Qt sends it: the focus of the moment, or
        // the window where there is none.
        struct KeySeen final : QObject
        {
            int keys = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress)
                    ++keys;
                return false;
            }
        } seen;
        QWidget* reached = next ? next : static_cast<QWidget*>(s.window);
        reached->installEventFilter(&seen);
        QTest::keyClick(keys, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
        reached->removeEventFilter(&seen);
        QVERIFY2(seen.keys >= 1,
                 qPrintable(QStringLiteral("the Space after it never reached %1").arg(describe(next))));
    }

    // Files dropped on the run's list are read in the background, the list
    // out of the user's reach meanwhile. Where the user had put the focus
    // it stays: on the list, which takes no key while the files are read
    // (no Backspace asks to delete a set, no Down chooses another) and takes
    // keys again afterwards; on a field, which takes every key meanwhile. A
    // click elsewhere during the read moves the focus as always.
    void aReadInTheBackgroundLeavesTheFocusAlone_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::addColumn<bool>("clickedAway");
        QTest::newRow("on the list") << true << false;
        QTest::newRow("on the list, then on the start field") << true << true;
        QTest::newRow("on the start field") << false << false;
    }
    void aReadInTheBackgroundLeavesTheFocusAlone()
    {
        QFETCH(bool, onList);
        QFETCH(bool, clickedAway);
        Application app;
        CountingDialogs dialogs;
        Session s;
        QVERIFY(s.open(app));
        const auto closeWindow = qScopeGuard([&s] { s.close(); });
        s.window->selectPane(3);
        ccG7runs* pane = s.pane();
        pane->flushPendingRedraw();
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        s.gray()->tabPanelOutput1()->setValue(2);
        s.window->show();
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));
        QVlistBox* list = pane->listMeasurements();
        QLineEdit* start = s.gray()->editCyanStart();
        QWindow* keys = s.window->windowHandle();
        const auto click = [&s](QWidget* w, QPoint at) { clickInWindow(s.window, w->mapTo(s.window, at)); };
        const auto settled = [pane] { return pane->busyCount == 0 && !pane->isRedrawPending(); };

        click(list, list->viewport()->mapTo(list, list->visualItemRect(list->item(0, 1)).center()));
        QCOMPARE(s.run->selectedMeas, s.run->measLists.front());
        if (!onList) {
            click(start, start->rect().center());
            QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        }
        QWidget* focus = onList ? static_cast<QWidget*>(list) : start;
        QCOMPARE(QApplication::focusWidget(), focus);

        const QColor listText = list->palette().color(QPalette::Active, QPalette::Text);
        const QColor listDisabledText = list->palette().color(QPalette::Disabled, QPalette::Text);
        QVERIFY(listText != listDisabledText);

        // The read waits before its file until the test lets it go on.
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto gate = std::make_shared<QSemaphore>();
        const auto letGo = qScopeGuard([gate] { gate->release(); });
        pane->beforeReadingFile = [reached, gate](int) {
            reached->store(true);
            gate->tryAcquire(1, TestWait::kHungMs);
        };
        QSignalSpy loaded(pane, &ccG7runs::filesLoaded);
        QVERIFY(dragOnto(list->viewport(), localFileUrls({sample(3)})).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
        QVERIFY(pane->isLoading());
        QVERIFY(!KeyboardFocus::takesInput(list));
        QCOMPARE(QApplication::focusWidget(), focus);
        // Held with the focus, the list is drawn as unavailable meanwhile;
        // a disabled one is drawn so by Qt.
        if (list->isEnabled())
            QCOMPARE(list->palette().color(QPalette::Active, QPalette::Text), listDisabledText);

        if (onList) {
            for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Down, Qt::Key_Delete}) {
                QTest::keyClick(keys, key);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
            }
            QCOMPARE(dialogs.opened(), QStringList());
            QCOMPARE(s.run->selectedMeas, s.run->measLists.front());
            if (clickedAway) {
                click(start, start->rect().center());
                QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
                focus = start;
                QCOMPARE(QApplication::focusWidget(), focus);
                QTRY_VERIFY(!list->isEnabled());
            }
        } else {
            QTest::keyClick(keys, Qt::Key_3);
            QVERIFY(QTest::qWaitFor([pane] { return !pane->isRedrawPending(); }, TestWait::kHungMs));
            QCOMPARE(QApplication::focusWidget(), focus);
            QCOMPARE(s.run->options().featherOffStart100, 3.0);
            QVERIFY(!list->isEnabled());
        }

        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
        QCOMPARE(s.run->measLists.size(), std::size_t(3));
        QVERIFY(KeyboardFocus::takesInput(list));
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(list->palette().color(QPalette::Active, QPalette::Text), listText);
        QCOMPARE(dialogs.opened(), QStringList());
        // The control with the focus takes keys again.
        if (focus == list) {
            QTest::keyClick(keys, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
            QCOMPARE(s.run->selectedMeas, s.run->measLists[1]);
        } else {
            QTest::keyClick(keys, Qt::Key_5);
            QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));
            QCOMPARE(QApplication::focusWidget(), focus);
            QCOMPARE(s.run->options().featherOffStart100, onList ? 5.0 : 35.0);
        }
    }
};

TONVALE_QTEST(KeyboardFocusTest);
#include "KeyboardFocus_test.moc"
