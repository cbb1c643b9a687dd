// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/KonicaMinoltaWriter.h"

#include "export/OutputCurveSampler.h"
#include "foundation/NumberText.h"

#include <QStringList>
#include <QXmlStreamWriter>

QByteArray KonicaMinoltaWriter::build(const cCurveExportInput& input, QString* error)
{
    // The point curves are used, never the display curves; a missing curve, an empty curve or a
    // non-number control point ends the export here with the sampler's message.
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Output, error);
    if (!sampler)
        return {};
    // Formatted once so that "date" and "lastModified" carry the same text; a fixed export time in
    // the input gives the same text on every export.
    const QString date = CurveExportFiles::exportTime(input).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    // One list per ink, indexed like the sampler's channels (0 cyan to 3 black) and filled in
    // control-point order.
    QStringList points[4];
    for (double x : input.outputCurvePoints) {
        // "#" rounds half away from zero and writes "0" for a zero.
        const QString in = NumberText::format(x, u"#");
        // Example: at x = 127.5 with a cyan level of 140.2, the point reads "128,140".
        for (int channel = 0; channel < 4; ++channel)
            points[channel] << in + u',' + NumberText::format(sampler->level(channel, x), u"#");
    }
    // Checked only after every lookup, because level() returns 0 for a non-number and only sets a
    // flag; the filled lists are then thrown away.
    if (sampler->failed(error))
        return {};

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("TblCtrl"));
    xml.writeStartElement(QStringLiteral("Tbl"));
    xml.writeAttribute(QStringLiteral("date"), date);
    xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("COLORCONFIGTBL"));
    xml.writeAttribute(QStringLiteral("lastModified"), date);
    // Written even when empty, so every table carries the same attribute set.
    xml.writeAttribute(QStringLiteral("mediatype"), QString());
    xml.writeAttribute(QStringLiteral("memo"), QString());
    xml.writeAttribute(QStringLiteral("nickname"), QString());
    xml.writeStartElement(QStringLiteral("Spline"));
    for (int channel = 0; channel < 4; ++channel) {
        xml.writeStartElement(QStringLiteral("ControlPoints"));
        // Channels 0 to 3 are named "Cyan" to "Black", so the elements appear in C, M, Y, K order.
        xml.writeAttribute(QStringLiteral("color"), cOutputCurveSampler::channelName(channel));
        for (const QString& point : points[channel]) {
            xml.writeEmptyElement(QStringLiteral("Point"));
            xml.writeAttribute(QStringLiteral("point"), point);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Spline
    xml.writeEndElement(); // Tbl
    xml.writeEndElement(); // TblCtrl
    xml.writeEndDocument();
    return out;
}

ExportResult KonicaMinoltaWriter::exportOutputCurvesKonicaMinolta(const cCurveExportInput& input,
                                                                  const QString& path)
{
    // build runs only for a non-empty path, and an empty result becomes a failure that carries
    // build's message.
    return CurveExportFiles::buildAndWrite(path, [&](QString* e) { return build(input, e); });
}
