// SPDX-License-Identifier: GPL-3.0-or-later
// Curve export from the run pane: the form chosen in the Export group, the
// save dialog and the run's writers; the enabling of the Export button and
// the two report buttons; File > Export Measurement File.
#include "ui/runpane/ccG7runs.h"

#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "ui/curveexport/CurveExportActions.h"
#include "ui/foundation/KeyboardFocus.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// The writers write the same file with the Alt (Option) key held or not;
// the key is still handed on as the run's operations take it.
bool optionKeyDown()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace

void ccG7runs::RadioExportFile_Action()
{
    PopupExportFormat()->setEnabled(RadioExportFile()->isChecked());
    updateExportButton();
}

void ccG7runs::RadioExportLink_Action()
{
    PopupExportFormat()->setEnabled(!RadioExportLink()->isChecked());
    updateExportButton();
}

void ccG7runs::RadioExportPScurve_Action()
{
    PopupExportFormat()->setEnabled(!RadioExportPScurve()->isChecked());
    updateExportButton();
}

void ccG7runs::PopupExportFormat_Change()
{
    updateExportButton();
}

void ccG7runs::PopupExportFormat_Open()
{
    const QSignalBlocker block(PopupExportFormat());
    PopupExportFormat()->setCurrentIndex(1);
}

void ccG7runs::buttonExport_Action()
{
    if (!mySessionDoc)
        return;
    if (RadioExportFile()->isChecked()) {
        exportOutputCurves(optionKeyDown());
    } else if (RadioExportPScurve()->isChecked()) {
        CurveExportActions::exportCurves(this, *mySessionDoc, RunCurveExport::Format::Photoshop);
    } else if (RadioExportLink()->isChecked()) {
        const bool optionKey = optionKeyDown();
        CurveExportActions::exportCurves(this, *mySessionDoc, RunCurveExport::Format::DeviceLink, optionKey);
    }
}

void ccG7runs::exportOutputCurves(bool optionKey)
{
    const RunCurveExport::FormatInfo* form =
        RunCurveExport::formatForPopupIndex(PopupExportFormat()->currentIndex());
    if (!form || !mySessionDoc)
        return;
    CurveExportActions::exportCurves(this, *mySessionDoc, form->format, optionKey);
}

void ccG7runs::updateExportButton()
{
    const bool averaged = mySessionDoc && mySessionDoc->agListAvailable;
    const bool chosen = RadioExportLink()->isChecked() || RadioExportPScurve()->isChecked() ||
                        (RadioExportFile()->isChecked() &&
                         RunCurveExport::formatForPopupIndex(PopupExportFormat()->currentIndex()));
    // Lasting states (nothing to export or print until the run changes): a
    // button left without work is disabled, and the focus moves on.
    KeyboardFocus::setAvailable(buttonExport(), averaged && !mySessionDoc->marovelOutputActive && chosen,
                                false);
    KeyboardFocus::setAvailable(buttonPrintRunReport(), averaged, false);
    KeyboardFocus::setAvailable(buttonPressReport(), averaged, false);
}

bool ccG7runs::_FileExportMeasurementFile_Action()
{
    if (mySessionDoc)
        CurveExportActions::exportSelectedMeasurementSet(this, *mySessionDoc);
    return true;
}
