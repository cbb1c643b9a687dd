// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/iReportContext.h"

#include <QImage>
#include <QStringList>

#include <functional>

class ReportPictureFolder;
class iReportGraphs;

// The report context of one run: the run, its G7 test, its graphs drawn at
// print size into the report's picture folder, and the report files.
class RunReportContext final : public iReportContext
{
public:
    // Layout of the four-channel output curve picture, in pixels.
    static constexpr int kChannelStride = 508;
    static constexpr int kChannelOffset = 79;
    static constexpr int kChannelCrop = 81;
    static constexpr int kChannelsWidth = kChannelOffset + 4 * kChannelStride; // 2111

    RunReportContext(std::shared_ptr<cSessionDocCurve> run, std::function<std::shared_ptr<cCompTest_G7>()> g7Test,
                     iReportGraphs& graphs, ReportPictureFolder& folder);

    std::shared_ptr<cSessionDocCurve> run() const override { return m_run; }
    std::shared_ptr<cCompTest_G7> g7Test() const override { return m_g7Test ? m_g7Test() : nullptr; }
    QString styleSheet() override;
    QString graphPicture(ReportGraph graph, int width, int height, bool legend) override;
    QString outputCurveChannelsPicture(int width, int height) override;
    QString resourcePicture(ReportPicture picture) override;

    // What could not be read or drawn, for the user; each problem once.
    QStringList problems() const { return m_problems; }

    // The output curve graph's four channels side by side: channel 1 whole at
    // x = 0, channels 2 to 4 at 79 + 508 (n - 1) without their leftmost 81
    // columns. The graph's channel mode is put back afterwards, also when
    // drawing fails.
    static QImage composeOutputChannels(iReportGraphs& graphs, int width, int height);

private:
    void problem(const QString& text);

    std::shared_ptr<cSessionDocCurve> m_run;
    std::function<std::shared_ptr<cCompTest_G7>()> m_g7Test;
    iReportGraphs& m_graphs;
    ReportPictureFolder& m_folder;
    QStringList m_problems;
};
