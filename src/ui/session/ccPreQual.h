// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/iCurvePane.h"

#include <QWidget>

#include <memory>
#include <vector>

class ccCurveCompTool;
class QVcolorList;
class QVlistBox;
class UtilityButton;

// The Ink Test pane: sample measurement files, each evaluated by the
// comparison container in its "preQual" mode (the "Ink & Paper" test against
// a colour standard), with the sample's ink ramps, its solids and the
// standard's solids in the container's a*b* graph. The samples live as long
// as the window; the session never sees them.
class ccPreQual final : public QWidget, public iCurvePane
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{978, 547};
    // The file that holds no device values, named on the second line.
    static QString noDeviceValuesMessage(const QString& fileName);

    explicit ccPreQual(QWidget* parent = nullptr);
    ~ccPreQual() override;

    // Checks a freshly read set and adds it (a P2P target whose rows are in
    // another order in the order of its layout); false when it was refused.
    bool addSampleFile(const std::shared_ptr<QVcolorList>& sample);
    // Reads the files in order; folders and other kinds are skipped.
    void addSampleFiles(const QStringList& paths);
    void removeSampleFile();
    void updateSampleList(const std::shared_ptr<QVcolorList>& list);

    bool handlePaneChange(int code) override;

    const std::vector<std::shared_ptr<QVcolorList>>& samples() const { return m_samples; }
    std::shared_ptr<QVcolorList> selectedList() const { return m_selected; }
    QVlistBox* listSamples() const { return m_list; }
    UtilityButton* buttonMeasPlus() const { return m_plus; }
    UtilityButton* buttonMeasMinus() const { return m_minus; }
    ccCurveCompTool* ccCurveCompTool1() const { return m_tool; }

    // The delta-E thresholds changed: the aims' circles follow them.
    void refreshDEprefs();

private:
    void chooseFile();
    void selectionChanged();
    void isoGraphRefreshCurves();

    std::vector<std::shared_ptr<QVcolorList>> m_samples;
    std::shared_ptr<QVcolorList> m_selected;
    ccCurveCompTool* m_tool = nullptr;
    QVlistBox* m_list = nullptr;
    UtilityButton* m_plus = nullptr;
    UtilityButton* m_minus = nullptr;
};
