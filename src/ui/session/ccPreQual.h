// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/iCurvePane.h"
#include "ui/session/SampleDropResult.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class ccCurveCompTool;
class ProgressWheel;
class QVcolorList;
class QShortcut;
class QVlistBox;
class SampleFileReader;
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
    explicit ccPreQual(QWidget* parent = nullptr);
    ~ccPreQual() override;

    // Checks a freshly read set and adds it (a P2P target whose rows are in
    // another order in the order of its layout); false when it was refused.
    bool addSampleFile(const std::shared_ptr<QVcolorList>& sample);
    // Reads the files dropped or chosen off the window's thread and adds
    // them in the order given, each as soon as it is read (many read at once
    // are listed a group at a time). Files given while others are read
    // follow them. Escape stops the read. Every item left out (a folder, a
    // pipe, a file that cannot be read or is refused) is named with its
    // reason in one message once the read has ended.
    void addSampleFiles(const QStringList& paths);
    // Files are being read, or wait to be, or the last one read is being
    // added.
    bool isReading() const;
    // The window closes: the read under way stops now, as Escape stops it
    // (what is listed stays), and nothing more of it is said. Answers what
    // is to be said of it (how many files were added, every item left out),
    // empty when no read was under way.
    QString stopReadingForClose();
    void removeSampleFile();
    void updateSampleList(const std::shared_ptr<QVcolorList>& list);

    bool handlePaneChange(int code) override;

    const std::vector<std::shared_ptr<QVcolorList>>& samples() const { return m_samples; }
    std::shared_ptr<QVcolorList> selectedList() const { return m_selected; }
    QVlistBox* listSamples() const { return m_list; }
    UtilityButton* buttonMeasPlus() const { return m_plus; }
    UtilityButton* buttonMeasMinus() const { return m_minus; }
    ccCurveCompTool* ccCurveCompTool1() const { return m_tool; }
    ProgressWheel* ProgressWheel1() const { return m_wheel; }

    // The delta-E thresholds changed: the aims' circles follow them.
    void refreshDEprefs();

private:
    void chooseFile();
    // True when the file's sample was taken.
    bool takeSampleFile(const QString& path, std::shared_ptr<QVcolorList> set, const QString& error);
    // addSampleFile without listing: the sample taken, or null.
    std::shared_ptr<QVcolorList> takeSample(const std::shared_ptr<QVcolorList>& sample);
    void selectionChanged();
    void isoGraphRefreshCurves();

    std::unique_ptr<SampleFileReader> m_reader;
    // What the read under way gave, said once it has ended.
    SampleDropResult m_dropResult;
    // The last sample read and taken since the list was last drawn.
    std::shared_ptr<QVcolorList> m_lastUnlisted;
    QShortcut* m_stopReading = nullptr;

    std::vector<std::shared_ptr<QVcolorList>> m_samples;
    std::shared_ptr<QVcolorList> m_selected;
    ccCurveCompTool* m_tool = nullptr;
    QVlistBox* m_list = nullptr;
    UtilityButton* m_plus = nullptr;
    UtilityButton* m_minus = nullptr;
    ProgressWheel* m_wheel = nullptr;
};
