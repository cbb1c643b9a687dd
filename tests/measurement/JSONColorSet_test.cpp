// SPDX-License-Identifier: GPL-3.0-or-later
// JSON colour sets, the built-in reference sets, and the readers as the
// standards registry uses them.
#include "color/ColorDefRecord.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/ResourceTexts.h"
#include "compare/CompToolDatum.h"
#include "measurement/MeasurementReaders.h"
#include "measurement/QVcolorList.h"
#include "support/TestPaths.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A colour set around the given colour list members and rows.
QByteArray colourSet(const QByteArray& ldID, const QByteArray& member, const QByteArray& fields,
                     const QByteArray& rows)
{
    return "{\"LDobject\": {\"LdID\": \"" + ldID + "\", \"relatedLDobjects\": {\"" + member +
           "\": {\"header\": {\"fields\": {" + fields + "}}, \"rows\": [" + rows + "]}}}}";
}

const QByteArray kFields =
    "\"field1\": {\"fieldUID\": \"LDobjectName\"}, \"field2\": {\"fieldUID\": \"C_sampleID\"},"
    "\"field3\": {\"fieldUID\": \"C_deviceSpace\"}, \"field4\": {\"fieldUID\": "
    "\"C_deviceValues\"}, \"field5\": {\"fieldUID\": \"C_CIEXYZvalues\"}";

QByteArray row(const char* name, const char* id, const char* xyz = "0.5 0.5 0.5",
               const char* device = "1 2 3 4")
{
    return QByteArray("{\"field1\": {\"fieldValue\": \"") + name + "\"}, \"field2\": {\"fieldValue\": \"" +
           id + "\"}, \"field3\": {\"fieldValue\": \"CMYK\"}, \"field4\": {\"fieldValue\": \"" + device +
           "\"}, \"field5\": {\"fieldValue\": \"" + xyz + "\"}}";
}

} // namespace

TEST(JSONColorSet, readsTheFixture)
{
    QVcolorList list;
    list.newColor()->name = QStringLiteral("kept");
    QString error;
    ASSERT_TRUE(list.readFromJSON(
        fileBytes(TestPaths::testData(QStringLiteral("measurement/colour_set.json"))), &error))
        << error.toStdString();
    ASSERT_EQ(list.colorCount0(), 3);
    EXPECT_EQ(list.colorN(0)->name, QStringLiteral("kept"));
    EXPECT_EQ(list.myCDR->sourceSpace, QStringLiteral("CMYK"));
    EXPECT_EQ(list.myCDR->destSpace, QStringLiteral("XYZ "));
    EXPECT_EQ(list.name, QStringLiteral("<untitled list>"));

    const QVcolor& paper = *list.colorN(1);
    EXPECT_EQ(paper.name, QStringLiteral("paper"));
    EXPECT_EQ(paper.sampleID, QStringLiteral("12")); // a number in the set
    EXPECT_EQ(paper.asUPChex(0), QStringLiteral("000000000000"));
    EXPECT_DOUBLE_EQ(paper.X(), 0.8663);
    EXPECT_DOUBLE_EQ(paper.Y(), 0.8986);
    EXPECT_DOUBLE_EQ(paper.Z(), 0.7318);
    // The first row's device space holds; a fifth value is dropped.
    const QVcolor& cyan = *list.colorN(2);
    EXPECT_EQ(cyan.asUPChex(0), QStringLiteral("FF0000000000"));
    // Numbers written otherwise: an exponent, a sign, a point without
    // digits after it.
    const QVcolor& odd = *list.colorN(3);
    EXPECT_EQ((std::array<double, 4>{odd.c(0, 1), odd.c(0, 2), odd.c(0, 3), odd.c(0, 4)}),
              (std::array<double, 4>{10, 20.5, 30, 40}));
}

TEST(JSONColorSet, recordIdentifiersAndScale)
{
    // Without a colon the record id is empty: the member "CSeCL:".
    QVcolorList plain;
    ASSERT_TRUE(plain.readFromJSON(colourSet("plain", "CSeCL:", kFields, row("a", "1")), nullptr));
    EXPECT_EQ(plain.colorCount0(), 0);
    EXPECT_EQ(plain.colorN(0)->c(0, 4), 4);
    // XYZ on the 0..100 scale anywhere in the set: the whole set is divided.
    QVcolorList percent;
    ASSERT_TRUE(percent.readFromJSON(
        colourSet("x:9", "CSeCL:9", kFields, row("a", "1", "0.5 0.5 0.5") + "," + row("b", "2", "96 100 82")),
        nullptr));
    EXPECT_DOUBLE_EQ(percent.colorN(0)->Y(), 0.005);
    EXPECT_DOUBLE_EQ(percent.colorN(1)->Y(), 1.0);
    // No rows: no patch, and the source space stays unset.
    QVcolorList empty;
    ASSERT_TRUE(empty.readFromJSON(colourSet("x:9", "CSeCL:9", kFields, ""), nullptr));
    EXPECT_EQ(empty.colorCount0(), -1);
    EXPECT_TRUE(empty.myCDR->sourceSpace.isEmpty());
}

TEST(JSONColorSet, badSetsChangeNothing)
{
    const QByteArray gap =
        "\"field1\": {\"fieldUID\": \"LDobjectName\"}, \"field2\": {\"fieldUID\": \"C_sampleID\"},"
        "\"field4\": {\"fieldUID\": \"C_deviceValues\"}";
    const QByteArray noValue =
        "{\"field1\": {\"fieldValue\": \"c\"}, \"field2\": {}, \"field3\": {\"fieldValue\": "
        "\"CMYK\"}, \"field4\": {\"fieldValue\": \"1\"}, \"field5\": {\"fieldValue\": \"1 1 1\"}}";
    const QByteArray cases[] = {
        QByteArray(),
        "not json at all",
        "{\"something\": 1}",
        colourSet("x:42", "CSeCL:41", kFields, row("a", "1")),
        "{\"LDobject\": {\"LdID\": \"x:1\", \"relatedLDobjects\": {\"CSeCL:1\": {\"rows\": []}}}}",
        colourSet("x:1", "CSeCL:1", gap, row("a", "1")),
        colourSet("x:1", "CSeCL:1", "", row("a", "1")),
        colourSet("x:1", "CSeCL:1", kFields, row("a", "1") + "," + row("b", "2") + "," + noValue),
        colourSet("x:1", "CSeCL:1", kFields, row("a", "1") + ",7"),
        colourSet("x:1", "CSeCL:1", kFields, row("a", "1", "0.1 0.2")),
        colourSet("x:1", "CSeCL:1", kFields, row("a", "1", "0.1 0.2 0.3 0.4")),
        // Fewer device values than the space has channels: none read as 0.
        colourSet("x:1", "CSeCL:1", kFields,
                  row("a", "1") + "," + QByteArray(row("b", "2")).replace("1 2 3 4", "1 2")),
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.left(200).toStdString());
        QVcolorList list;
        list.newColor();
        QString error;
        EXPECT_FALSE(list.readFromJSON(text, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error in JSON colour set. "))) << error.toStdString();
        EXPECT_EQ(list.colorCount0(), 0);
        EXPECT_TRUE(list.myCDR->sourceSpace.isEmpty());
    }
}

// The one rule for a list of values (device values, XYZ values): numbers,
// each a whole token, separated by single blanks. Lists generated over
// the forms a number is written in (signs, points, fractions of every
// length, exponents) are taken, each value as the C library reads it; the
// same lists with one fault anywhere in them (two blanks, a blank at an end,
// another separator, letters after a number, an empty or a lone sign or
// point, NaN, an infinity, a value beyond a double) refuse the whole set,
// in either column and whichever row holds it.
TEST(JSONColorSet, aListOfValuesIsReadWholeOrTheSetIsRefused)
{
    std::mt19937 random(96);
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // A number as the sets may write it.
    const auto number = [&]() {
        QByteArray digits = QByteArray::number(pick(1000));
        QByteArray text;
        switch (pick(6)) {
        case 0: // 42
            text = digits;
            break;
        case 1:
            text = digits + '.' + QByteArray::number(pick(1000000)).rightJustified(1 + pick(6), '0');
            break;
        case 2: // .25
            text = '.' + QByteArray::number(pick(100000));
            break;
        case 3: // 42.
            text = digits + '.';
            break;
        case 4:
            text = digits + (pick(2) ? 'e' : 'E') + (pick(2) ? "-" : "+") + QByteArray::number(pick(20));
            break;
        default:
            text = "0.0" + QByteArray::number(pick(100));
            break;
        }
        if (pick(4) == 0)
            text.prepend(pick(2) ? '-' : '+');
        return text;
    };
    const auto list = [&](int count) {
        QList<QByteArray> values;
        for (int k = 0; k < count; ++k)
            values.append(number());
        return values;
    };
    const auto expected = [](const QList<QByteArray>& values) {
        std::vector<double> out;
        for (const QByteArray& v : values)
            out.push_back(std::strtod(v.constData(), nullptr));
        return out;
    };
    // One fault put into a list's text.
    const QList<std::function<QByteArray(QList<QByteArray>)>> faults = {
        [&](QList<QByteArray> v) { // two blanks
            v[pick(int(v.size()) - 1)] += ' ';
            return v.join(' ');
        },
        [&](QList<QByteArray> v) { return ' ' + v.join(' '); },
        [&](QList<QByteArray> v) { return v.join(' ') + ' '; },
        [&](QList<QByteArray> v) { return v.join('\t'); },
        [&](QList<QByteArray> v) { return v.join(','); },
        [&](QList<QByteArray> v) { return v.join("\xc2\xa0"); }, // a no-break space
        [&](QList<QByteArray> v) {
            v[pick(int(v.size()))] += QByteArrayList{"x", "abc", "%", "e", "e+", "-", "/2"}[pick(7)];
            return v.join(' ');
        },
        [&](QList<QByteArray> v) {
            v.insert(pick(int(v.size()) + 1),
                     QByteArrayList{"", "-", "+", ".", "e5", "0x10", "1,5"}[pick(7)]);
            return v.join(' ');
        },
        [&](QList<QByteArray> v) {
            v[pick(int(v.size()))] =
                QByteArrayList{"nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-2E400"}[pick(7)];
            return v.join(' ');
        },
    };
    for (int round = 0; round < 100; ++round) {
        const QList<QByteArray> device = list(4);
        const QList<QByteArray> xyz = list(3);
        const QByteArray deviceText = device.join(' ');
        const QByteArray xyzText = xyz.join(' ');
        SCOPED_TRACE(("device \"" + deviceText + "\", XYZ \"" + xyzText + "\"").toStdString());
        {
            QVcolorList taken;
            QString error;
            ASSERT_TRUE(
                taken.readFromJSON(colourSet("x:1", "CSeCL:1", kFields,
                                             row("a", "1") + "," + row("b", "2", xyzText, deviceText)),
                                   &error))
                << error.toStdString();
            ASSERT_EQ(taken.colorCount0(), 1);
            const QVcolor& patch = *taken.colorN(1);
            const std::vector<double> d = expected(device);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(patch.c(0, ch + 1), d[std::size_t(ch)]) << ch;
            // Values above 1.2 put the set on the 0..100 scale.
            const std::vector<double> x = expected(xyz);
            const double divisor =
                std::any_of(x.begin(), x.end(), [](double v) { return v > 1.2; }) ? 100 : 1;
            EXPECT_DOUBLE_EQ(patch.X(), x[0] / divisor);
            EXPECT_DOUBLE_EQ(patch.Y(), x[1] / divisor);
            EXPECT_DOUBLE_EQ(patch.Z(), x[2] / divisor);
        }
        for (qsizetype f = 0; f < faults.size(); ++f) {
            const bool inXYZ = pick(2) == 1;
            const QByteArray damaged = faults[f](inXYZ ? xyz : device);
            const QByteArray bad =
                inXYZ ? row("b", "2", damaged, deviceText) : row("b", "2", xyzText, damaged);
            const bool first = pick(2) == 0;
            SCOPED_TRACE(("fault " + QByteArray::number(f) + (inXYZ ? " in XYZ: \"" : " in device: \"") +
                          damaged + "\"")
                             .toStdString());
            QVcolorList refused;
            refused.newColor();
            QString error;
            EXPECT_FALSE(
                refused.readFromJSON(colourSet("x:1", "CSeCL:1", kFields,
                                               first ? bad + "," + row("a", "1") : row("a", "1") + "," + bad),
                                     &error));
            EXPECT_TRUE(error.startsWith(QStringLiteral("Error in JSON colour set. Row %1: the %2 values")
                                             .arg(first ? 1 : 2)
                                             .arg(inXYZ ? QStringLiteral("XYZ") : QStringLiteral("device"))))
                << error.toStdString();
            EXPECT_EQ(refused.colorCount0(), 0);
            EXPECT_TRUE(refused.myCDR->sourceSpace.isEmpty());
        }
    }
}

TEST(JSONColorSet, builtInReferenceSets)
{
    for (const char* name : {"GRACoL1plus_JSON.txt", "FOGRA51_JSON.txt"}) {
        SCOPED_TRACE(name);
        const std::optional<QByteArray> text = ResourceTexts::bytes(QString::fromLatin1(name));
        ASSERT_TRUE(text);
        QVcolorList list;
        QString error;
        ASSERT_TRUE(list.readFromJSON(*text, &error)) << error.toStdString();
        EXPECT_EQ(list.colorCount0(), 1616);
        EXPECT_EQ(list.myCDR->sourceSpace, QStringLiteral("CMYK"));
    }
    // GRACoL 2006 Coated #1, patch A1: CMYK 0/100/20/0, XYZ 32.909/17.000/11.305.
    QVcolorList gracol;
    ASSERT_TRUE(gracol.readFromJSON(*ResourceTexts::bytes(QStringLiteral("GRACoL1plus_JSON.txt")), nullptr));
    const QVcolor& a1 = *gracol.colorN(0);
    EXPECT_EQ(a1.name, QStringLiteral("A1"));
    EXPECT_EQ(a1.c(0, 2), 100);
    EXPECT_EQ(a1.c(0, 3), 20);
    EXPECT_DOUBLE_EQ(a1.X(), 0.32909);
    EXPECT_DOUBLE_EQ(a1.Y(), 0.17);
}

TEST(JSONColorSet, standardsRegistryReadsThroughTheMeasurementReaders)
{
    ColorStandardsRegistry cms;
    cms.setColorStandardsFolders({});
    QStringList names;
    for (const auto& standard : cms.colorStandards()) {
        names += standard->name;
        ASSERT_TRUE(standard->colorList);
        EXPECT_EQ(standard->colorList->colorCount0(), 1616) << standard->name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Commercial (GRACoL2006 coated1)"),
                                  QStringLiteral("SWOP (2006 Coated 3)"), QStringLiteral("SWOP (2006 Coated 5)"),
                                  QStringLiteral("FOGRA51 (PSO Coated v3)")}));

    // The named illuminants come from the built-in spectra: D50 first, then
    // A, C, D50, D55, D65, D75, E and F1 to F12.
    cms.setup();
    const auto illuminants = cms.illuminants();
    ASSERT_EQ(illuminants.size(), 20u);
    EXPECT_EQ(illuminants[1]->name, QStringLiteral("A"));
    EXPECT_EQ(illuminants[19]->name, QStringLiteral("F12"));
    // CIE 15: D65 has the 2-degree chromaticity x 0.31272, y 0.32903.
    cIlluminant& d65 = *illuminants[5];
    ASSERT_EQ(d65.name, QStringLiteral("D65"));
    const double sum = d65.XYZ.X() + d65.XYZ.Y() + d65.XYZ.Z();
    EXPECT_NEAR(d65.XYZ.X() / sum, 0.31272, 2e-4);
    EXPECT_NEAR(d65.XYZ.Y() / sum, 0.32903, 2e-4);

    // The reader interface refuses what holds no patch, with the reason.
    cMeasurementListReader reader;
    QString error;
    EXPECT_EQ(reader.readMeasurementText("BEGIN_DATA\n", QStringLiteral("x.txt"), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("\"x.txt\" holds no patches."));
    EXPECT_EQ(reader.readJSON("[]", &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error in JSON colour set.")));
    EXPECT_EQ(reader.readMeasurementFile(QStringLiteral("/no/such/file.txt"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
