// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Handlers and methods of the run pane whose behaviour is still to come:
// each group leaves for a file of its own when its behaviour is built.
#include "ui/runpane/ccG7runs.h"

#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/pressmatch/ccMarovel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

// --- Calculation options, Based On and gray-balance settings (stubs) -------------------------

void ccG7runs::popupBasedOn_Open() {}
void ccG7runs::popupBasedOn_Change() {}
bool ccG7runs::popupBasedOn_MouseDown(int, int)
{
    return false;
}
void ccG7runs::checkboxOutputAbsolute_Action() {}
void ccG7runs::CheckBoxSkipBadSlices_Action() {}
void ccG7runs::buttonSliceView_Action() {}
void ccG7runs::CheckBoxSyntheticSlices_Action() {}
void ccG7runs::CheckBoxSaveRawSlices_Action() {}
void ccG7runs::PopupMenu1_Change() {}
void ccG7runs::PopupMenu1_Open() {}
void ccG7runs::CheckBoxKusesCMY_Action() {}
void ccG7runs::CheckBoxSliceinterp_Action() {}
void ccG7runs::PushButtonGrayOptions_Action() {}
void ccG7runs::radioAimsAsDensity_Action() {}
void ccG7runs::radioAimsAsL_Action() {}
void ccG7runs::ListBox50aimsPX_Open() {}
void ccG7runs::ListBox50aimsPI_Open() {}
void ccG7runs::CheckBox1_Action() {}
void ccG7runs::CheckBox1_Open() {}
void ccG7runs::ccGrayControls1_Open() {}
void ccG7runs::loadPrefsIntoControls() {}
void ccG7runs::populateBasedOnPopup()
{
    groupBoxSecretSauce()->setVisible(m_showSecretSauce);
}
void ccG7runs::populateBasedOnPopup(bool expert)
{
    m_showSecretSauce = expert;
    populateBasedOnPopup();
}
void ccG7runs::refreshPressAims() {}

// --- Control-point table (stubs; the set pop-up gets its items) -------------------------------

bool ccG7runs::ListBoxOutput_CompareRows(int, int, int, int&)
{
    return false;
}
void ccG7runs::ListBoxOutput_CellLostFocus(int, int) {}
bool ccG7runs::ListBoxOutput_KeyDown(int)
{
    return false;
}
void ccG7runs::ListBoxOutput_CellGotFocus(int, int) {}
bool ccG7runs::ListBoxOutput_CellBackgroundPaint(QPainter&, const QRect&, int, int)
{
    return false;
}
void ccG7runs::ListBoxOutput_Change()
{
    buttonOutputPointMinus()->setEnabled(ListBoxOutput()->selectionModel()->hasSelection());
}
bool ccG7runs::ListBoxOutput_HeaderPressed(int)
{
    return false;
}
void ccG7runs::PopupOutputCurves_Change() {}
void ccG7runs::PopupOutputCurves_Open()
{
    QComboBox* sets = PopupOutputCurves();
    const QSignalBlocker block(sets);
    sets->insertSeparator(sets->count());
    sets->addItems({QStringLiteral("Rampage RIP"), QStringLiteral("Harlequin-based RIP"),
                    QStringLiteral("Xitron  Xenith/Fuji Celebrant RIP")});
    sets->insertSeparator(sets->count());
    sets->addItem(QStringLiteral("Marovel Curves"));
    if (mySessionDoc)
        sets->setCurrentIndex(mySessionDoc->options().outputCurveSet);
    // The press-matching controls wait above the pane until their set is chosen.
    layoutHelper()->add(ccMarovel1(), QRect(719, -1000, 233, 146),
                        EdgeLayout::LockTop | EdgeLayout::LockRight);
    layoutHelper()->add(marovelControls(), QRect(719, -1000, 233, 68),
                        EdgeLayout::LockTop | EdgeLayout::LockRight);
}
void ccG7runs::buttonOutputPointPlus_Action() {}
void ccG7runs::buttonOutputPointMinus_Action() {}
void ccG7runs::CheckBoxListAsDelta_Action() {}
void ccG7runs::CheckBoxListAsDelta_Open() {}
void ccG7runs::outputListRefresher_Action() {}
void ccG7runs::refreshOutputList() {}
void ccG7runs::reapplyModeRules()
{
    buttonOutputPointMinus()->setEnabled(ListBoxOutput()->selectionModel()->hasSelection());
}

// --- Reports (stubs) ---------------------------------------------------------------------

double ccG7runs::lookupNPDCcompare(const QString&, const QString&, const QString&)
{
    return -1000;
}
QString ccG7runs::lookupReportVal(const QString&, const QString&, const std::shared_ptr<QVcolorList>&,
                                  const std::shared_ptr<QVcolorList>&)
{
    return QStringLiteral("n/a");
}
QString ccG7runs::lookupReportVal_Aim(const QString&, const QString&)
{
    return QStringLiteral("n/a");
}
QString ccG7runs::processReportFields(const QString&)
{
    return QStringLiteral("unknown command");
}
QString ccG7runs::reportOutputCurveSet()
{
    return QString();
}
