// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/RunReportContext.h"

#include "reports/ReportResources.h"
#include "ui/reports/ReportPictureFolder.h"
#include "ui/reports/iReportGraphs.h"

#include <QPainter>

#include <cmath>

// The run is shared with the caller; the G7 test is kept as a callback and called on each g7Test()
// request, so the context always reads whichever test the callback currently returns.
RunReportContext::RunReportContext(std::shared_ptr<cSessionDocCurve> run,
                                   std::function<std::shared_ptr<cCompTest_G7>()> g7Test, iReportGraphs& graphs,
                                   ReportPictureFolder& folder)
    : m_run(std::move(run)), m_g7Test(std::move(g7Test)), m_graphs(graphs), m_folder(folder)
{
}

// Keeps problems in the order they first occur and drops repeats, so a resource that fails for
// several commands is reported once.
void RunReportContext::problem(const QString& text)
{
    if (!m_problems.contains(text))
        m_problems.append(text);
}

QString RunReportContext::styleSheet()
{
    QString error;
    // On failure the error is recorded and an empty style sheet is returned, so the report still
    // expands, unstyled.
    const std::optional<QString> css = ReportResources::text(QString::fromUtf16(ReportResources::kStyleSheet), &error);
    if (!css) {
        problem(error);
        return QString();
    }
    return *css;
}

QString RunReportContext::graphPicture(ReportGraph graph, int width, int height, bool legend)
{
    // The graph is drawn at kPictureResolution times the requested size and stored in the picture
    // folder; the folder's answer is what the template receives.
    return m_folder.write(m_graphs.imageForPrint(graph, width, height, legend, kPictureResolution));
}

QImage RunReportContext::composeOutputChannels(iReportGraphs& graphs, int width, int height)
{
    // Restores the caller's channel mode when the function leaves, whether it returns or a channel
    // drawing throws.
    struct RestoreMode
    {
        iReportGraphs& graphs;
        int mode;
        ~RestoreMode() { graphs.setOutputCurveMode(mode); }
    } restore{graphs, graphs.outputCurveMode()};

    QImage picture(kChannelsWidth, static_cast<int>(std::lround(height * kPictureResolution)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Mode n draws only channel n. For example, channel 2 lands at 79 + 508 = 587, channel 3 at
    // 1095 and channel 4 at 1603; the last one ends at the canvas width of 2111.
    for (int channel = 1; channel <= 4; ++channel) {
        graphs.setOutputCurveMode(channel);
        const QImage part = graphs.outputCurveImageForPrint(width, height, false, kPictureResolution);
        // Only channel 1 keeps its left axis labels; the others lose their leftmost 81 columns, so
        // the pictures join without repeated margins.
        if (channel == 1)
            painter.drawImage(QPointF(0, 0), part);
        else
            painter.drawImage(QPointF(kChannelOffset + kChannelStride * (channel - 1), 0), part,
                              QRectF(kChannelCrop, 0, std::max(0, part.width() - kChannelCrop), part.height()));
    }
    return picture;
}

QString RunReportContext::outputCurveChannelsPicture(int width, int height)
{
    return m_folder.write(composeOutputChannels(m_graphs, width, height));
}

QString RunReportContext::resourcePicture(ReportPicture picture)
{
    const QString name = QString::fromUtf16(picture == ReportPicture::Logo ? ReportResources::kLogo
                                                                           : ReportResources::kHalfVeil);
    QString error;
    const std::optional<QByteArray> bytes = ReportResources::bytes(name, &error);
    QImage image;
    if (bytes)
        image = QImage::fromData(*bytes);
    else
        problem(error);
    // An image that was read but cannot be decoded is reported separately. The image is written to
    // the folder even when it is null, so the template still gets an answer.
    if (bytes && image.isNull())
        problem(QStringLiteral("The report picture \"%1\" could not be read.").arg(name));
    return m_folder.write(image);
}
