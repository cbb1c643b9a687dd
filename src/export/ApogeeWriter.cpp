// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ApogeeWriter.h"

#include "export/OutputCurveSampler.h"
#include "foundation/NumberText.h"

#include <QXmlStreamWriter>

#include <utility>

// Builds the whole XML in memory from the output point curves; on a sampler failure it returns an
// empty array and leaves the reason in *error, so the caller writes nothing.
QByteArray ApogeeWriter::build(const cCurveExportInput& input, QString* error)
{
    // The output curves, not the display curves: Apogee always gets the final wanted values.
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Output, error);
    if (!sampler)
        return {};

    // One space-separated string per ink. The separator is empty before the first value and a
    // space after it, so no string starts with a blank.
    QString transfer[4];
    QString separator;
    // The transfer curve samples each of the 256 input levels. The false flag keeps absolute
    // percent, never the delta.
    for (int i = 0; i < 256; ++i) {
        for (int channel = 0; channel < 4; ++channel)
            transfer[channel] +=
                separator + CurveExportFiles::generalNumber(sampler->percent(channel, i, false));
        separator = QStringLiteral(" ");
    }

    QString wanted[4];
    QString stimuli;
    separator.clear();
    // Wanted holds the curve's output at each control point, in list order, for all four inks
    // together.
    for (double x : input.outputCurvePoints) {
        for (int channel = 0; channel < 4; ++channel)
            wanted[channel] +=
                separator + CurveExportFiles::generalNumber(sampler->percent(channel, x, false));
        // Stimuli are the control points in percent. For example, input 127.5 gives 127.5 / 2.55 =
        // 50, written "50.0".
        stimuli += separator + NumberText::format(x / 2.55, u"#.0");
        separator = QStringLiteral(" ");
    }
    // Checked once after all sampling, so a failure in any percent() call above stops the export.
    if (sampler->failed(error))
        return {};

    // The same fixed property set is written into every curve.
    static const std::pair<const char*, const char*> properties[] = {
        {"AlwaysKeep100", "true"},
        {"CallibratedModeOn", "true"},
        {"ClipToZeroBelow", "0"},
        {"DMax", "2.5"},
        {"DMin", "0"},
        {"EnableClipToZeroBelow", "true"},
        {"EnableMaxDotPercentage", "true"},
        {"EnableMinDotPercentage", "true"},
        {"IgnoreDiscrepancies", "true"},
        {"MaxDotPercentage", "100"},
        {"MinDotPercentage", "0"},
        {"ShowAsDensity", "false"},
        {"SmoothCurve", "true"},
        {"UseMeasuredPoints", "false"},
        {"Yule_Nielsen_Factor", "1"},
    };

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("CurveSet"));
    xml.writeAttribute(QStringLiteral("Averaging"), QStringLiteral("None"));
    xml.writeAttribute(QStringLiteral("Compensation"), QStringLiteral("one_for_ink"));
    xml.writeAttribute(QStringLiteral("CurveForUnknownColors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("Measurements"), QStringLiteral("one_for_ink"));
    // The format wants the namespace as a plain attribute, last of the five.
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("file:///procres"));
    // Each curve repeats the stimuli string as its "Measured" list, since only wanted values are
    // written.
    for (int channel = 0; channel < 4; ++channel) {
        xml.writeStartElement(QStringLiteral("Curve"));
        xml.writeAttribute(QStringLiteral("Measured"), stimuli);
        xml.writeAttribute(QStringLiteral("Name"), cOutputCurveSampler::channelName(channel));
        xml.writeAttribute(QStringLiteral("Side"), QStringLiteral("Front"));
        xml.writeAttribute(QStringLiteral("Stimuli"), stimuli);
        xml.writeAttribute(QStringLiteral("TransferCurve"), transfer[channel]);
        xml.writeAttribute(QStringLiteral("Wanted"), wanted[channel]);
        // The attributes in the loop below attach to this empty element, because nothing else is
        // written before them.
        xml.writeEmptyElement(QStringLiteral("CurveProperties"));
        for (const auto& [name, value] : properties)
            xml.writeAttribute(QLatin1String(name), QLatin1String(value));
        // This closes the Curve element, as the empty CurveProperties element closed itself.
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

ExportResult ApogeeWriter::exportOutputCurvesApogee(const cCurveExportInput& input, const QString& path)
{
    // The shared helper runs build() and writes the result to path.
    return CurveExportFiles::buildAndWrite(path, [&](QString* e) { return build(input, e); });
}
