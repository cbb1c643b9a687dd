// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TEDWriter.h"

#include "export/OutputCurveSampler.h"

#include <QXmlStreamWriter>

QByteArray TEDWriter::build(const cCurveExportInput& input, QString* error)
{
    // A null sampler means the error text has already been set through `error`, so the function
    // only returns an empty array.
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Output, error);
    if (!sampler)
        return {};

    // There is one "in out" list per ink. The index 0 to 3 is the same one that channelName()
    // later turns into the Separation attribute.
    QString lists[4];
    QString separator;
    for (double x : input.outputCurvePoints) {
        // Dividing by 2.55 turns the 0–255 control point into percent: 255 gives 100 and 127.5
        // gives 50.
        const QString in = CurveExportFiles::generalNumber(x / 2.55);
        for (int channel = 0; channel < 4; ++channel) {
            lists[channel] +=
                separator + in + u' ' +
                CurveExportFiles::generalNumber(sampler->percent(channel, x, input.outputCurvesAsDelta));
        }
        // The separator stays empty until the first pair is written, so each list starts without a
        // space, for example "0 0 50 48 100 100".
        separator = QStringLiteral(" ");
    }
    // Sampling errors are collected by the sampler and checked once, after every point of all four
    // inks has been asked for.
    if (sampler->failed(error))
        return {};

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("TransferCurveSet"));
    for (int channel = 0; channel < 4; ++channel) {
        xml.writeEmptyElement(QStringLiteral("TransferCurve"));
        xml.writeAttribute(QStringLiteral("Separation"), cOutputCurveSampler::channelName(channel));
        xml.writeAttribute(QStringLiteral("Curve"), lists[channel]);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

ExportResult TEDWriter::exportOutputCurvesTED(const cCurveExportInput& input, const QString& path)
{
    // The lambda hands build the error pointer that buildAndWrite supplies, and its bytes become
    // what gets written to `path`.
    return CurveExportFiles::buildAndWrite(path, [&](QString* e) { return build(input, e); });
}
