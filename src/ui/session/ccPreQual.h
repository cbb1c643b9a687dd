// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/ComparisonTest.h"
#include "compare/CompResults.h"
#include "ui/controls/iCurvePane.h"

#include <QWidget>

#include <memory>
#include <vector>

class cCompareTestSet;
class PaneGraph;
class QLabel;
class QTableWidget;
class QVcolorList;
class QVlistBox;
class QVpopupMenu;
class UtilityButton;

// The Ink Test pane: sample measurement files, each evaluated by the
// "Ink & Paper" comparison against a colour standard, with the sample's ink
// ramps, its solids and the standard's solids in the a*b* graph. The samples
// live as long as the window; the session never sees them.
class ccPreQual final : public QWidget, public iCurvePane, private iCompareHost
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{978, 547};
    static QString noDeviceValuesMessage();

    explicit ccPreQual(QWidget* parent = nullptr);
    ~ccPreQual() override;

    // Checks a freshly read set and adds it; false when it was refused.
    bool addSampleFile(const std::shared_ptr<QVcolorList>& list);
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
    PaneGraph* isoGraph() const { return m_graph; }
    QTableWidget* resultsList() const { return m_results; }
    QVpopupMenu* referencePopup() const { return m_reference; }

private:
    std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return nullptr; }

    void chooseFile();
    void selectionChanged();
    void referenceChosen();
    void refreshCurves();
    void showResults();
    std::shared_ptr<cComparisonTest> inkTest() const;

    std::vector<std::shared_ptr<QVcolorList>> m_samples;
    std::shared_ptr<QVcolorList> m_selected;
    std::unique_ptr<cCompareTestSet> m_tests;
    cCompMenu m_referenceMenu;
    QVlistBox* m_list = nullptr;
    UtilityButton* m_plus = nullptr;
    UtilityButton* m_minus = nullptr;
    QVpopupMenu* m_reference = nullptr;
    QTableWidget* m_results = nullptr;
    PaneGraph* m_graph = nullptr;
};
