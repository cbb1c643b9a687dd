// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's calculation options, what the run is based on, and the
// gray-balance settings. The pane stores each choice on the run (its
// options, its source); the run recalculates what the choice steers and the
// pane redraws from the run's notices.
#include "ui/runpane/ccG7runs.h"

#include "foundation/UserMessages.h"
#include "numerics/SliceMethod.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/graphs/wSliceView.h"
#include "ui/runpane/RegressionAidDialogs.h"
#include "ui/runpane/ccGrayControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <functional>

namespace {

// Rows of the engine pop-up.
enum EngineRow { EngineQuads = 0, EnginePinwheel = 1, EngineNewWorld = 2 };

std::shared_ptr<cSessionDocCurve> rowRun(const QComboBox& popup, int row)
{
    return popup.itemData(row).value<std::shared_ptr<cSessionDocCurve>>();
}

} // namespace

// --- the pane's option controls from the run ------------------------------------------------

void ccG7runs::loadPrefsIntoControls()
{
    loadOptionControls();
    ccGrayControls1()->loadPrefsIntoControls();
}

void ccG7runs::loadOptionControls()
{
    if (!mySessionDoc)
        return;
    const cRunOptions& o = mySessionDoc->options();
    // Showing the run's options is no change of them.
    const QSignalBlocker b1(CheckBoxSyntheticSlices()), b2(CheckBoxSaveRawSlices()), b3(CheckBoxKusesCMY()),
        b4(CheckBoxSkipBadSlices()), b5(CheckBoxSliceinterp()), b6(checkboxOutputAbsolute()), b7(CheckBox1()),
        b8(PopupMenu1());
    CheckBoxSyntheticSlices()->setChecked(o.syntheticSlices);
    CheckBoxSaveRawSlices()->setChecked(o.saveRawSlices);
    CheckBoxKusesCMY()->setChecked(o.KcurveUsesCMY);
    CheckBoxSkipBadSlices()->setChecked(o.skipBadSlices);
    CheckBoxSliceinterp()->setChecked(o.sliceInterpPlus);
    checkboxOutputAbsolute()->setChecked(o.outputCurvesAsAbsolute);
    CheckBox1()->setChecked(o.doGrayBalance);
    PushButtonGrayOptions()->setEnabled(o.doGrayBalance);
    const SliceMethod method = o.sliceInterpMethod.isEmpty()
                                   ? SliceMethods::applicationDefault()
                                   : SliceMethods::parse(o.sliceInterpMethod).value_or(SliceMethod::Pinwheel);
    if (PopupMenu1()->count() > EngineNewWorld)
        PopupMenu1()->setCurrentIndex(o.sliceInterpPlus            ? EngineNewWorld
                                      : method == SliceMethod::Quads ? EngineQuads
                                                                     : EnginePinwheel);
}

void ccG7runs::changeRunOptions(std::function<void(cRunOptions&)> change)
{
    if (!mySessionDoc)
        return;
    cRunOptions next = mySessionDoc->options();
    change(next);
    const bool regressionSolves =
        mySessionDoc->optionsRecalculate(next) && mySessionDoc->regressionAidsServe(next);
    startUserRecalc(regressionSolves, [this, change = std::move(change)] {
        cRunOptions options = mySessionDoc->options();
        change(options);
        // Only a value outside its range is refused; the box shows the run again.
        if (!mySessionDoc->setOptions(options))
            loadOptionControls();
    });
}

void ccG7runs::startUserRecalc(bool regressionSolves, std::function<void()> start)
{
    if (!mySessionDoc) {
        start();
        return;
    }
    // The keys as the user acts. The training file is asked before the run
    // changes and the recalculation starts from the answer; the file of the
    // solved aims is asked once the solve is done. Nothing waits for the
    // user within the calculation.
    RegressionAidOptions aids = RegressionAidDialogs::keysHeld();
    if (!aids.pickTrainingFile || !regressionSolves) {
        aids.pickTrainingFile = false;
        recalcWithAids(aids, start);
        return;
    }
    const QPointer<ccG7runs> self(this);
    const std::weak_ptr<cSessionDocCurve> run = mySessionDoc;
    RegressionAidDialogs(this).chooseTrainingFileInTurn(
        [self, run, aids, start = std::move(start)](const QString& path) mutable {
            if (!self || !self->mySessionDoc || self->mySessionDoc != run.lock())
                return;
            aids.trainingFile = path;
            self->recalcWithAids(aids, start);
        });
}

void ccG7runs::recalcWithAids(const RegressionAidOptions& aids, const std::function<void()>& start)
{
    RegressionAidDialogs dialogs(this);
    const cSessionDocRoot::ScopedRegressionAids armed(*mySessionDoc, aids, &dialogs);
    start();
}

// --- Based On ---------------------------------------------------------------------------------

void ccG7runs::popupBasedOn_Open()
{
    populateBasedOnPopup();
}

bool ccG7runs::popupBasedOn_MouseDown(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    populateBasedOnPopup();
    return false;
}

void ccG7runs::populateBasedOnPopup(bool expert)
{
    m_showSecretSauce = expert;
    populateBasedOnPopup();
}

void ccG7runs::populateBasedOnPopup()
{
    QVpopupMenu* popup = popupBasedOn();
    deferRecalc = true;
    {
        const QSignalBlocker block(popup);
        popup->clear();
        popup->addItem(QStringLiteral("Linear (none)"));
        popup->insertSeparator(popup->count());
        int current = -1;
        if (mySessionDoc) {
            const std::shared_ptr<cSessionDocCurve> source = mySessionDoc->mySourceCurveDoc;
            const auto session = mySessionDoc->superDoc();
            const cSuperSessionDoc::RunList offered =
                session ? session->getSessionDocs(mySessionDoc.get()) : cSuperSessionDoc::RunList();
            for (const auto& run : offered) {
                popup->addItem(run->name, QVariant::fromValue(run));
                if (run == source)
                    current = popup->count() - 1;
            }
            if (!offered.empty())
                popup->insertSeparator(popup->count());
            const std::shared_ptr<cSessionDocCurve>& marovel = mySessionDoc->marovelDoc();
            popup->addItem(QStringLiteral("Marovel Curves..."), QVariant::fromValue(marovel));
            if (marovel == source)
                current = popup->count() - 1;
            if (current < 0 && !source)
                current = 0;
        }
        popup->setListIndex(current, false);
    }
    deferRecalc = false;
    groupBoxSecretSauce()->setVisible(m_showSecretSauce);
}

void ccG7runs::popupBasedOn_Change()
{
    if (deferRecalc || !mySessionDoc)
        return;
    QVpopupMenu* popup = popupBasedOn();
    const std::shared_ptr<cSessionDocCurve> chosen = rowRun(*popup, popup->currentIndex());
    const bool marovel = chosen && chosen == mySessionDoc->marovelDoc();
    if (marovel) {
        refreshMarovelText(chosen);
        chosen->MV_setupMarovelCurvesOut();
    } else {
        refreshMarovelText(nullptr);
    }
    // The run refuses a source that depends on it (a list that went stale
    // since it was built): say so and show the run's real source again.
    mySessionDoc->setSourceCurves(chosen);
    if (mySessionDoc->mySourceCurveDoc != chosen) {
        UserMessages::show(QStringLiteral("\"%1\" cannot be based on \"%2\", which is based on it.")
                               .arg(mySessionDoc->name, chosen ? chosen->name : QString()),
                           UserMessages::Kind::Caution);
        populateBasedOnPopup();
        refreshMarovelText(mySessionDoc->hasMarovelSource() ? mySessionDoc->marovelDoc() : nullptr);
        return;
    }
    if (marovel) {
        calcMarovelMatch();
        // The source's codes are edited in the Source Curves window.
        buttonEditMVinput_Action();
    }
    refreshGraphs(false);
    refreshOutputList();
    refreshPressAims();
    if (const auto session = mySessionDoc->superDoc()) {
        session->sortDocsByDependency();
        mySessionDoc->setDirty(true);
    }
    ccAnalyzeColorTool()->setup(QString());
}

// --- the calculation options -----------------------------------------------------------------

void ccG7runs::CheckBoxSyntheticSlices_Action()
{
    const bool on = CheckBoxSyntheticSlices()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.syntheticSlices = on; });
}

void ccG7runs::CheckBoxSaveRawSlices_Action()
{
    const bool on = CheckBoxSaveRawSlices()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.saveRawSlices = on; });
}

void ccG7runs::CheckBoxKusesCMY_Action()
{
    const bool on = CheckBoxKusesCMY()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.KcurveUsesCMY = on; });
}

void ccG7runs::CheckBoxSkipBadSlices_Action()
{
    const bool on = CheckBoxSkipBadSlices()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.skipBadSlices = on; });
}

void ccG7runs::CheckBoxSliceinterp_Action()
{
    const bool on = CheckBoxSliceinterp()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.sliceInterpPlus = on; });
}

void ccG7runs::checkboxOutputAbsolute_Action()
{
    const bool on = checkboxOutputAbsolute()->isChecked();
    changeRunOptions([on](cRunOptions& o) { o.outputCurvesAsAbsolute = on; });
}

void ccG7runs::PopupMenu1_Open()
{
    QComboBox* engine = PopupMenu1();
    {
        const QSignalBlocker block(engine);
        engine->clear();
        engine->addItems(
            {QStringLiteral("Classic (quads)"), QStringLiteral("Pinwheel"), QStringLiteral("New World")});
    }
    loadOptionControls();
}

void ccG7runs::PopupMenu1_Change()
{
    if (!mySessionDoc)
        return;
    const int row = PopupMenu1()->currentIndex();
    if (row < EngineQuads || row > EngineNewWorld)
        return;
    QString method = mySessionDoc->options().sliceInterpMethod;
    if (row != EngineNewWorld) {
        const SliceMethod chosen = row == EngineQuads ? SliceMethod::Quads : SliceMethod::Pinwheel;
        method = SliceMethods::name(chosen);
        // The application's choice, for every run that has not chosen yet.
        SliceMethods::setApplicationDefault(chosen);
    }
    const bool plus = row == EngineNewWorld;
    changeRunOptions([&](cRunOptions& o) {
        o.sliceInterpPlus = plus;
        o.sliceInterpMethod = method;
    });
}

void ccG7runs::buttonSliceView_Action()
{
    if (mySessionDoc)
        wSliceView::openOn(mySessionDoc);
}

// --- gray balance ----------------------------------------------------------------------------

void ccG7runs::ccGrayControls1_Open()
{
    ccGrayControls* controls = ccGrayControls1();
    controls->setSessionDoc(mySessionDoc);
    // Its "recalc": the run recalculates in full, the pane redraws.
    connect(controls, &ccGrayControls::recalcRequested, this, [this] {
        startUserRecalc(mySessionDoc && mySessionDoc->regressionAidsServe(mySessionDoc->options()),
                        [this] { refreshMeasLists(); });
    });
    // The option boxes of the pane and of the gray-balance controls share
    // options: each shows a change made in the other.
    if (mySessionDoc)
        connect(mySessionDoc.get(), &cSessionDocRoot::optionsChanged, this, [this] { loadOptionControls(); });
    controls->loadPrefsIntoControls();
}

void ccG7runs::PushButtonGrayOptions_Action()
{
    // The settings live in the gray-balance controls of "Create Curves".
    TabPanel1()->setCurrentIndex(PageCreateCurves);
    ccGrayControls1()->tabPanelOutput1()->setValue(1);
}

void ccG7runs::radioAimsAsDensity_Action()
{
    // A view: the run is not changed.
    refreshPressAims();
}

void ccG7runs::radioAimsAsL_Action()
{
    refreshPressAims();
}

void ccG7runs::ListBox50aimsPX_Open()
{
    for (int column = 0; column < 2; ++column)
        ListBox50aimsPX()->setColumnAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
}

void ccG7runs::ListBox50aimsPI_Open()
{
    for (int column = 0; column < 2; ++column)
        ListBox50aimsPI()->setColumnAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
}

void ccG7runs::CheckBox1_Open()
{
    loadOptionControls();
}

void ccG7runs::CheckBox1_Action()
{
    const bool on = CheckBox1()->isChecked();
    PushButtonGrayOptions()->setEnabled(on);
    changeRunOptions([on](cRunOptions& o) { o.doGrayBalance = on; });
}

void ccG7runs::refreshPressAims()
{
    ccGrayControls1()->refreshPressAims();
}
