// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ApogeeWriter.h"
#include "export/KonicaMinoltaWriter.h"
#include "export/OutputCurveSampler.h"
#include "export/TEDWriter.h"

#include "ExportTestSupport.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ExportTest;

namespace {

// One start element as the reader saw it, with its nesting depth and its attributes kept both as
// names in order and as values for lookup.
struct Element
{
    // The root element has depth 1.
    int depth = 0;
    QString name;
    QStringList attributeNames; // in document order
    QXmlStreamAttributes attributes;

    // Gives an empty string both for a missing attribute and for an empty one; hasAttribute tells
    // the two apart where that matters.
    QString attr(const char* n) const { return attributes.value(QLatin1String(n)).toString(); }
};

// Every element in document order, as an independent XML reader sees it.
// Namespace processing is off so "xmlns" counts as the attribute it is
// written as.
std::vector<Element> parse(const QByteArray& xml)
{
    std::vector<Element> out;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    // Counts up at each start tag and down at each end tag, so each element records its nesting
    // level.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            Element e;
            e.depth = depth;
            e.name = reader.name().toString();
            e.attributes = reader.attributes();
            for (const auto& a : e.attributes)
                e.attributeNames << a.qualifiedName().toString();
            out.push_back(e);
        } else if (reader.isEndElement()) {
            --depth;
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            ADD_FAILURE() << "unexpected text: " << reader.text().toString().toStdString();
        }
    }
    // A malformed document fails the test, but the elements read before the error are still
    // returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

// Builds a QStringList from string literals, for comparing attribute names and values.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QLatin1String(n);
    return out;
}

// The order in which each writer emits its per-ink elements.
const char* const kInks[4] = {"Cyan", "Magenta", "Yellow", "Black"};

} // namespace

TEST(ExportNumbers, GeneralFormHasSevenSignificantDigitsAndNoExponent)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Covers negative zero printed as "0", results a rounding error off an integer printed as that
    // integer, seven significant digits (100/3 gives 33.33333, 1234567.8 gives 1234568, 99.9999996
    // gives 100), and tiny values written out in decimals instead of exponent form.
    for (const Case& c :
         {Case{0, "0"}, Case{-0.0, "0"}, Case{25 * 2.55 / 2.55, "25"}, Case{63.74999999999999 / 2.55, "25"},
          Case{100.0 / 3, "33.33333"}, Case{-5, "-5"}, Case{0.5, "0.5"}, Case{99.9999996, "100"},
          Case{1234567.8, "1234568"}, Case{1e-15, "0.000000000000001"},
          Case{-0.000123456789, "-0.0001234568"}, Case{255 / 2.55, "100"}}) {
        EXPECT_EQ(CurveExportFiles::generalNumber(c.value).toStdString(), c.text) << c.value;
    }
}

TEST(TEDExport, ElementsAttributesAndPointLists)
{
    cCurveExportInput in = linearRun();
    // Control points are given on the 0..255 scale and written as percent; 25 × 2.55 and 50 × 2.55
    // are 25 % and 50 %.
    in.outputCurvePoints = {0, 25 * 2.55, 50 * 2.55, 255};
    const std::vector<Element> doc = parse(TEDWriter::build(in, nullptr));
    // The root plus one TransferCurve for each ink.
    ASSERT_EQ(doc.size(), 5u);
    EXPECT_EQ(doc[0].name, QStringLiteral("TransferCurveSet"));
    EXPECT_TRUE(doc[0].attributeNames.isEmpty());
    // Each list alternates input percent and output percent; for example, magenta at 50 is 0.8 ×
    // 50 = 40, and black at 0 is 10.2 / 2.55 = 4.
    const char* const curves[4] = {"0 0 25 25 50 50 100 100", "0 0 25 20 50 40 100 80",
                                   "0 0 25 22.5 50 45 100 90", "0 4 25 28 50 52 100 100"};
    for (int ink = 0; ink < 4; ++ink) {
        const Element& e = doc[1 + ink];
        EXPECT_EQ(e.depth, 2);
        EXPECT_EQ(e.name, QStringLiteral("TransferCurve"));
        EXPECT_EQ(e.attributeNames, names({"Separation", "Curve"}));
        EXPECT_EQ(e.attr("Separation"), QLatin1String(kInks[ink]));
        EXPECT_EQ(e.attr("Curve").toStdString(), curves[ink]);
    }
}

TEST(TEDExport, DeltaGrayBalanceAndEmptyPointList)
{
    cCurveExportInput in = linearRun();
    in.outputCurvePoints = {0, 25 * 2.55, 50 * 2.55, 255};
    // In delta mode each output is written minus its input, and with gray balance off, magenta and
    // yellow take cyan's curve (see the checks below). Cyan now runs 0..204, so at 100 it gives 80
    // − 100 = −20.
    in.outputCurvesAsDelta = true;
    in.doGrayBalance = false;
    in.cyan = curve({{0, 0}, {255, 204}});
    std::vector<Element> doc = parse(TEDWriter::build(in, nullptr));
    ASSERT_EQ(doc.size(), 5u);
    EXPECT_EQ(doc[1].attr("Curve"), QStringLiteral("0 0 25 -5 50 -10 100 -20"));
    EXPECT_EQ(doc[2].attr("Curve"), doc[1].attr("Curve"));
    EXPECT_EQ(doc[3].attr("Curve"), doc[1].attr("Curve"));
    // Black keeps its own curve: 4 − 0, 28 − 25, 52 − 50 and 100 − 100.
    EXPECT_EQ(doc[4].attr("Curve"), QStringLiteral("0 4 25 3 50 2 100 0"));

    // With no control points, the Curve attribute is still written, only empty.
    in.outputCurvePoints.clear();
    doc = parse(TEDWriter::build(in, nullptr));
    ASSERT_EQ(doc.size(), 5u);
    for (int ink = 0; ink < 4; ++ink) {
        EXPECT_TRUE(doc[1 + ink].attributes.hasAttribute(QStringLiteral("Curve")));
        EXPECT_TRUE(doc[1 + ink].attr("Curve").isEmpty());
    }
}

TEST(ApogeeExport, ElementsAttributesAndLists)
{
    cCurveExportInput in = linearRun();
    in.outputCurvePoints = {0, 25 * 2.55, 50 * 2.55, 255};
    in.outputCurvesAsDelta = true; // not read by this format
    const QByteArray bytes = ApogeeWriter::build(in, nullptr);
    const std::vector<Element> doc = parse(bytes);
    // The root plus one Curve and one nested CurveProperties for each ink: 1 + 4 × 2 = 9.
    ASSERT_EQ(doc.size(), 9u);

    EXPECT_EQ(doc[0].name, QStringLiteral("CurveSet"));
    // The reader reports names in document order, so this checks the writer's attribute order as
    // well as the set of names.
    EXPECT_EQ(doc[0].attributeNames,
              names({"Averaging", "Compensation", "CurveForUnknownColors", "Measurements", "xmlns"}));
    EXPECT_EQ(doc[0].attr("Averaging"), QStringLiteral("None"));
    EXPECT_EQ(doc[0].attr("Compensation"), QStringLiteral("one_for_ink"));
    EXPECT_EQ(doc[0].attr("CurveForUnknownColors"), QStringLiteral("0"));
    EXPECT_EQ(doc[0].attr("Measurements"), QStringLiteral("one_for_ink"));
    EXPECT_EQ(doc[0].attr("xmlns"), QStringLiteral("file:///procres"));

    const QStringList properties = names(
        {"AlwaysKeep100", "CallibratedModeOn", "ClipToZeroBelow", "DMax", "DMin", "EnableClipToZeroBelow",
         "EnableMaxDotPercentage", "EnableMinDotPercentage", "IgnoreDiscrepancies", "MaxDotPercentage",
         "MinDotPercentage", "ShowAsDensity", "SmoothCurve", "UseMeasuredPoints", "Yule_Nielsen_Factor"});
    const QStringList propertyValues = names({"true", "true", "0", "2.5", "0", "true", "true", "true", "true",
                                              "100", "0", "false", "true", "false", "1"});
    const char* const wanted[4] = {"0 25 50 100", "0 20 40 80", "0 22.5 45 90", "4 28 52 100"};
    // Transfer curves in percent at every level: cyan i, magenta 0.8i,
    // yellow 0.9i, black 10.2 + 0.96i, each / 2.55.
    const double slope[4] = {1, 0.8, 0.9, 0.96};
    const double offset[4] = {0, 0, 0, 10.2};
    for (int ink = 0; ink < 4; ++ink) {
        SCOPED_TRACE(kInks[ink]);
        // Each ink takes two elements in a row: its Curve, then that Curve's CurveProperties
        // child.
        const Element& c = doc[1 + 2 * ink];
        const Element& p = doc[2 + 2 * ink];
        EXPECT_EQ(c.name, QStringLiteral("Curve"));
        EXPECT_EQ(c.depth, 2);
        EXPECT_EQ(c.attributeNames,
                  names({"Measured", "Name", "Side", "Stimuli", "TransferCurve", "Wanted"}));
        EXPECT_EQ(c.attr("Name"), QLatin1String(kInks[ink]));
        EXPECT_EQ(c.attr("Side"), QStringLiteral("Front"));
        // Stimuli uses its own number form (".0", "25.0"), not generalNumber's, and Measured
        // repeats it.
        EXPECT_EQ(c.attr("Stimuli"), QStringLiteral(".0 25.0 50.0 100.0"));
        EXPECT_EQ(c.attr("Measured"), c.attr("Stimuli"));
        EXPECT_EQ(c.attr("Wanted").toStdString(), wanted[ink]);

        const QStringList transfer = c.attr("TransferCurve").split(u' ');
        // One value for each input level 0..255.
        ASSERT_EQ(transfer.size(), 256);
        for (int i = 0; i < 256; ++i) {
            bool ok = false;
            const double v = transfer[i].toDouble(&ok);
            ASSERT_TRUE(ok) << transfer[i].toStdString();
            const double expected = (offset[ink] + slope[ink] * i) / 2.55;
            // The tolerance allows for rounding to seven significant digits, scaled for values
            // above 1; for example, black at 255 expects (10.2 + 244.8) / 2.55 = 100.
            EXPECT_NEAR(v, expected, 5e-7 * std::max(1.0, expected)) << i;
        }

        EXPECT_EQ(p.name, QStringLiteral("CurveProperties"));
        EXPECT_EQ(p.depth, 3);
        EXPECT_EQ(p.attributeNames, properties);
        // Values are compared by position, so this checks each property's place as well as its
        // value.
        for (int k = 0; k < properties.size(); ++k)
            EXPECT_EQ(p.attributes[k].value().toString(), propertyValues[k]);
    }
}

TEST(ApogeeExport, GrayBalanceOffAndNoControlPoints)
{
    cCurveExportInput in = linearRun();
    in.doGrayBalance = false;
    in.outputCurvePoints.clear();
    const std::vector<Element> doc = parse(ApogeeWriter::build(in, nullptr));
    ASSERT_EQ(doc.size(), 9u);
    // With gray balance off, magenta (ink 1) and yellow (ink 2) repeat cyan's transfer curve and
    // Wanted list.
    for (int ink = 1; ink < 3; ++ink) {
        EXPECT_EQ(doc[1 + 2 * ink].attr("TransferCurve"), doc[1].attr("TransferCurve"));
        EXPECT_EQ(doc[1 + 2 * ink].attr("Wanted"), doc[1].attr("Wanted"));
    }
    for (int ink = 0; ink < 4; ++ink) {
        const Element& c = doc[1 + 2 * ink];
        EXPECT_TRUE(c.attr("Stimuli").isEmpty() && c.attr("Measured").isEmpty() &&
                    c.attr("Wanted").isEmpty());
        EXPECT_EQ(c.attr("TransferCurve").split(u' ').size(), 256);
    }
}

TEST(KonicaMinoltaExport, ElementsAttributesAndPoints)
{
    cCurveExportInput in = linearRun();
    // 25.5 adds a 10 % point, which the expected points show rounded to 26.
    in.outputCurvePoints = {0, 25.5, 25 * 2.55, 50 * 2.55, 255};
    in.exportTime = QDateTime(QDate(2011, 3, 7), QTime(14, 5, 9));
    const std::vector<Element> doc = parse(KonicaMinoltaWriter::build(in, nullptr));
    // TblCtrl, Tbl and Spline, then per ink a ControlPoints element and its five Points.
    ASSERT_EQ(doc.size(), 3u + 4u * 6u);
    EXPECT_EQ(doc[0].name, QStringLiteral("TblCtrl"));
    EXPECT_TRUE(doc[0].attributeNames.isEmpty());
    EXPECT_EQ(doc[1].name, QStringLiteral("Tbl"));
    EXPECT_EQ(doc[1].attributeNames,
              names({"date", "kind", "lastModified", "mediatype", "memo", "nickname"}));
    // The stamp comes from exportTime in the form yyyy-MM-dd HH:mm:ss, and lastModified repeats
    // it.
    EXPECT_EQ(doc[1].attr("date"), QStringLiteral("2011-03-07 14:05:09"));
    EXPECT_EQ(doc[1].attr("lastModified"), doc[1].attr("date"));
    EXPECT_EQ(doc[1].attr("kind"), QStringLiteral("COLORCONFIGTBL"));
    for (const char* empty : {"mediatype", "memo", "nickname"})
        EXPECT_TRUE(doc[1].attr(empty).isEmpty());
    EXPECT_EQ(doc[2].name, QStringLiteral("Spline"));
    EXPECT_TRUE(doc[2].attributeNames.isEmpty());

    // Output levels: cyan x, magenta 0.8x, yellow 0.9x, black 10.2 + 0.96x,
    // rounded half away from zero; a zero is written "0", never left empty.
    const QStringList points[4] = {
        names({"0,0", "26,26", "64,64", "127,127", "255,255"}),
        names({"0,0", "26,20", "64,51", "127,102", "255,204"}),
        names({"0,0", "26,23", "64,57", "127,115", "255,230"}),
        names({"0,10", "26,35", "64,71", "127,133", "255,255"}),
    };
    for (int ink = 0; ink < 4; ++ink) {
        SCOPED_TRACE(kInks[ink]);
        // Each ink takes six elements: ControlPoints at 3 + 6 × ink, then its five Points.
        const Element& cp = doc[3 + 6 * ink];
        EXPECT_EQ(cp.name, QStringLiteral("ControlPoints"));
        // Depth 4 puts ControlPoints under TblCtrl, Tbl and Spline.
        EXPECT_EQ(cp.depth, 4);
        EXPECT_EQ(cp.attributeNames, names({"color"}));
        EXPECT_EQ(cp.attr("color"), QLatin1String(kInks[ink]));
        for (int k = 0; k < 5; ++k) {
            const Element& pt = doc[4 + 6 * ink + k];
            EXPECT_EQ(pt.name, QStringLiteral("Point"));
            EXPECT_EQ(pt.depth, 5);
            EXPECT_EQ(pt.attributeNames, names({"point"}));
            EXPECT_EQ(pt.attr("point"), points[ink][k]);
        }
    }
}

TEST(KonicaMinoltaExport, NoPointsGrayBalanceOffAndCurrentTime)
{
    cCurveExportInput in = linearRun();
    in.outputCurvePoints.clear();
    // One second early, because the stamp holds whole seconds and could otherwise read earlier
    // than a "before" taken with its fractional part.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    std::vector<Element> doc = parse(KonicaMinoltaWriter::build(in, nullptr));
    // With no points, only the four ControlPoints remain after the three wrappers: 3 + 4 = 7.
    ASSERT_EQ(doc.size(), 7u);
    const QDateTime stamped =
        QDateTime::fromString(doc[1].attr("date"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(stamped.isValid());
    EXPECT_GE(stamped, before);
    for (int ink = 0; ink < 4; ++ink)
        EXPECT_EQ(doc[3 + ink].name, QStringLiteral("ControlPoints"));

    in = linearRun();
    in.doGrayBalance = false;
    in.exportTime = QDateTime(QDate(2011, 3, 7), QTime(14, 5, 9));
    doc = parse(KonicaMinoltaWriter::build(in, nullptr));
    ASSERT_EQ(doc.size(), 3u + 4u * 6u);
    for (int k = 0; k < 5; ++k) {
        // With gray balance off, magenta's points (10..14) and yellow's (16..20) equal cyan's
        // (4..8).
        EXPECT_EQ(doc[10 + k].attr("point"), doc[4 + k].attr("point"));
        EXPECT_EQ(doc[16 + k].attr("point"), doc[4 + k].attr("point"));
    }
}

TEST(XmlExports, WrittenThroughTheFileAndRefusedWithoutCurves)
{
    QTemporaryDir dir;
    using Writer = ExportResult (*)(const cCurveExportInput&, const QString&);
    const std::pair<const char*, Writer> writers[] = {
        {"untitled curves.TED", &TEDWriter::exportOutputCurvesTED},
        {"apogee.xml", &ApogeeWriter::exportOutputCurvesApogee},
        {"km.xml", &KonicaMinoltaWriter::exportOutputCurvesKonicaMinolta},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(write(linearRun(), path).ok);
        // The written file must parse into elements.
        EXPECT_FALSE(parse(readFile(path)).empty());

        cCurveExportInput broken = linearRun();
        // A NaN output on black's curve makes every format refuse the export.
        broken.black = curve({{0, 0}, {255, std::nan("")}});
        const ExportResult result = write(broken, path);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("Error: ")));
        EXPECT_FALSE(parse(readFile(path)).empty()); // the earlier file is kept
    }
}
