// SPDX-License-Identifier: GPL-3.0-or-later
// Every figure the program shows for a sheet is the sheet's: its rows
// shuffled (sample ids kept, or renumbered so that only the device values
// place them) or every row written twice give the figures of the sheet as
// written, to what the order of floating-point sums can change. And G7
// Verify judges a P2P sheet as its calibration run's Analyze tab does.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompInkRows.h"
#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "compare/CompTestTVI.h"
#include "compare/CompareTestSet.h"
#include "compare/ComparisonTest.h"
#include "compare/EvaluationSets.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/MeasurementSheet.h"
#include "support/RecordingUserMessages.h"
#include "support/ReferenceTables.h"
#include "support/TargetPrinter.h"
#include "support/TestPaths.h"
#include "support/TestValues.h"
#include "verify/VerificationSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Named figures of one reading of a sheet.
using Figures = std::map<std::string, double>;

// A container stand-in for a calibration run's Analyze tab.
class AnalyzeHost final : public iCompareHost
{
public:
    std::shared_ptr<cSessionDocCurve> run;
    std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return run; }
};

void addG7(Figures& out, const std::string& where, const cCompTest_G7& g7)
{
    const std::pair<const char*, const cAverager*> averagers[] = {
        {"CMY wdL", &g7.CMYavgL}, {"K wdL", &g7.KavgL}, {"CMY wdF", &g7.CMYavgF}};
    for (const auto& [name, a] : averagers) {
        out[where + " " + name + " points"] = a->binCount;
        out[where + " " + name + " avg"] = a->getAverage();
        out[where + " " + name + " max"] = a->maxVal;
    }
}

std::shared_ptr<cCompTest_G7> reportedG7(const cCompareTestSet& tests)
{
    auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(tests.getTestByName(u"G7"));
    if (g7) {
        cCompResults results;
        g7->reportResults(results);
    }
    return g7;
}

// G7 Verify: the file added as a verification sample.
void verifyFigures(Figures& out, const QString& path)
{
    cVerificationSamples samples;
    ASSERT_TRUE(samples.addSampleFile(path));
    const auto g7 = reportedG7(samples.tests());
    ASSERT_TRUE(g7);
    addG7(out, "Verify", *g7);
}

// Ink Test: the print as the pane takes it, against a fixed standard.
void inkTestFigures(Figures& out, const QString& path, const QVcolorList& standard)
{
    auto print = std::make_shared<QVcolorList>();
    QString error;
    ASSERT_TRUE(print->readFile(path, &error)) << error.toStdString();
    const std::shared_ptr<QVcolorList> judged = EvaluationSets::laidOutPrint(print);
    const CompInkRows::Differences d = CompInkRows::differences(standard, *judged);
    for (std::size_t i = 0; i < d.size(); ++i)
        out["Ink Test dE " + std::to_string(i)] = d[i];
    const CompInkRows::Summary summary = CompInkRows::summarise(d, true);
    out["Ink Test avg"] = summary.average;
    out["Ink Test max"] = summary.maximum;
}

// A calibration run of the sheet in a session of the method: G7 (1) or
// TVI (2, aiming at 14 % TVI at 50 % in every ink). Its Analyze tab's G7 or
// TVI figures and its four gray curves.
void calibrationFigures(Figures& out, const QString& path, int method)
{
    const auto session = cSuperSessionDoc::create();
    session->setCurveCalcMethod(method);
    for (int ink = 0; ink < 4; ++ink)
        session->setTVIreferenceCurve(
            ink, curveOf({{0, 0}, {63.75, 27.0}, {127.5, 35.7}, {191.25, 26.0}, {255, 0}}));
    const std::shared_ptr<cSessionDocCurve> run = session->newSession();
    ASSERT_TRUE(run->addMeasurementFile(path));
    run->calcAggregateCurve();
    AnalyzeHost host;
    host.run = run;
    cCompareTestSet tests(host);
    ASSERT_TRUE(tests.setup(QStringLiteral("inRun")));
    const std::string where = method == 1 ? "G7 run " : "TVI run ";
    if (method == 1) {
        const auto g7 = reportedG7(tests);
        ASSERT_TRUE(g7);
        addG7(out, "Analyze", *g7);
    } else {
        const auto tvi = std::dynamic_pointer_cast<cCompTest_TVI>(tests.getTestByName(u"TVI"));
        ASSERT_TRUE(tvi);
        cCompResults results;
        tvi->reportResults(results);
        ASSERT_TRUE(tvi->hasResults());
        const std::pair<const char*, const std::shared_ptr<cAverager>*> inks[] = {
            {"cyan", &tvi->cyanAvgP},
            {"magenta", &tvi->magentaAvgP},
            {"yellow", &tvi->yellowAvgP},
            {"black", &tvi->blackAvgP}};
        for (const auto& [ink, a] : inks) {
            out[where + ink + " avg"] = (*a)->getAverage();
            out[where + ink + " max"] = (*a)->maxVal;
        }
    }
    const std::pair<const char*, std::shared_ptr<cCurve>> curves[] = {
        {"C", run->CgrayCurve}, {"M", run->MgrayCurve}, {"Y", run->YgrayCurve}, {"K", run->KgrayCurve}};
    for (const auto& [ink, curve] : curves) {
        ASSERT_TRUE(curve) << run->lastCalculationError.toStdString();
        for (int level = 0; level <= 255; level += 5)
            out[where + "curve " + ink + " " + std::to_string(level)] = curve->lookup(level);
    }
}

// The rows of a sheet in another order.
QByteArray shuffledRows(const QByteArray& text, unsigned seed, bool renumbered)
{
    MeasurementSheet sheet = MeasurementSheet::parse(text);
    std::shuffle(sheet.rows.begin(), sheet.rows.end(), std::mt19937(seed));
    const qsizetype id = std::max(sheet.fields.indexOf("SampleID"), sheet.fields.indexOf("SAMPLE_ID"));
    if (renumbered && id >= 0)
        for (qsizetype r = 0; r < sheet.rows.size(); ++r)
            sheet.rows[r][id] = QByteArray::number(r + 1);
    return sheet.write();
}

QByteArray everyRowTwice(const QByteArray& text)
{
    MeasurementSheet sheet = MeasurementSheet::parse(text);
    QList<QList<QByteArray>> rows;
    for (const QList<QByteArray>& row : std::as_const(sheet.rows))
        rows << row << row;
    sheet.rows = rows;
    return sheet.write();
}

struct Variant
{
    const char* name;
    std::function<QByteArray(const QByteArray&)> make;
};

const Variant kVariants[] = {
    {"shuffled, ids kept (seed 1)", [](const QByteArray& t) { return shuffledRows(t, 1, false); }},
    {"shuffled, ids kept (seed 2)", [](const QByteArray& t) { return shuffledRows(t, 2, false); }},
    {"shuffled, ids kept (seed 3)", [](const QByteArray& t) { return shuffledRows(t, 3, false); }},
    {"shuffled, ids renumbered", [](const QByteArray& t) { return shuffledRows(t, 4, true); }},
    {"every row written twice", everyRowTwice},
};

// A press a little off: more dot gain in cyan and black, a warm cast and
// measurement noise, so that the readings of a repeated patch differ.
PressCondition offPress()
{
    return PressCondition{{4, 2, 1, 5}, 1.5, 2.0, 0.4, 62};
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

TEST(SheetFiguresInAnyRowOrder, everyFigureIsTheSheetsWhateverTheOrderAndRepeatsOfItsRows)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The prints: every sample, and prints of the simulated press.
    struct Print
    {
        QString name;
        QByteArray text;
    };
    std::vector<Print> prints;
    const QDir samples(QStringLiteral(TONVALE_SAMPLES_DIR));
    for (const QString& file : samples.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        prints.push_back({file, readBytes(samples.filePath(file))});
    ASSERT_GE(prints.size(), 7u);
    // A short list: the device values of the published control strip.
    QVcolorList strip;
    strip.myCDR->sourceSpace = QStringLiteral("CMYK");
    const QString stripFile = QStringLiteral("GRACoL_ISO12647-7_ControlStrip2008_aims.txt");
    std::vector<double> stripCMYK[4];
    for (int ch = 0; ch < 4; ++ch)
        stripCMYK[ch] = TestPaths::referenceColumn(stripFile, 2 + ch);
    ASSERT_EQ(stripCMYK[3].size(), 54u);
    for (std::size_t i = 0; i < stripCMYK[0].size(); ++i) {
        const std::shared_ptr<QVcolor> patch = strip.newColor();
        patch->name = QStringLiteral("S%1").arg(i + 1);
        patch->sampleID = QString::number(i + 1);
        for (int ch = 0; ch < 4; ++ch)
            patch->setC(0, ch + 1, stripCMYK[ch][i]);
    }
    QString error;
    const std::pair<QString, std::shared_ptr<QVcolorList>> printed[] = {
        {QStringLiteral("printed P2P25"),
         TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, offPress())},
        {QStringLiteral("printed P2P51"),
         TargetPrinter::print(TargetPrinter::PrintedTarget::P2P51, offPress())},
        {QStringLiteral("printed IT8.7-4"),
         TargetPrinter::print(TargetPrinter::PrintedTarget::IT874, offPress())},
        {QStringLiteral("printed control strip"), TargetPrinter::printPatches(strip, offPress())},
    };
    for (const auto& [name, print] : printed) {
        ASSERT_TRUE(print) << name.toStdString();
        const QString path = dir.filePath(name + QStringLiteral(".txt"));
        ASSERT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
            << error.toStdString();
        prints.push_back({name, readBytes(path)});
    }

    const std::shared_ptr<QVcolorList> standard = TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25);
    ASSERT_TRUE(standard);

    // All figures of one text of a print; a P2P target is also calibrated.
    const auto figuresOf = [&](const QByteArray& text, const QString& name, bool calibrated) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, text));
        Figures figures;
        verifyFigures(figures, path);
        inkTestFigures(figures, path, *standard);
        if (calibrated)
            for (int method : {1, 2})
                calibrationFigures(figures, path, method);
        return figures;
    };

    int calibratedPrints = 0;
    for (const Print& print : prints) {
        SCOPED_TRACE(print.name.toStdString());
        QVcolorList asRead;
        ASSERT_TRUE(asRead.readText(print.text, print.name, &error)) << error.toStdString();
        const bool calibrated = !cSinglaneExtraction::matchingP2PLayout(asRead).isEmpty();
        const Figures expected = figuresOf(print.text, QStringLiteral("as written.txt"), calibrated);
        if (calibrated) {
            ++calibratedPrints;
            // A P2P target's ramps are judged step by step.
            EXPECT_GE(expected.at("Verify CMY wdL points"), 5.0);
            EXPECT_GE(expected.at("Verify K wdL points"), 5.0);
            // G7 Verify shows the figures of the sheet's calibration run.
            for (const char* figure :
                 {"CMY wdL points", "CMY wdL avg", "CMY wdL max", "K wdL points", "K wdL avg", "K wdL max",
                  "CMY wdF points", "CMY wdF avg", "CMY wdF max"})
                EXPECT_NEAR(expected.at(std::string("Verify ") + figure),
                            expected.at(std::string("Analyze ") + figure), 1e-9)
                    << figure;
        }
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(variant.name);
            const Figures figures =
                figuresOf(variant.make(print.text), QStringLiteral("variant.txt"), calibrated);
            ASSERT_EQ(figures.size(), expected.size());
            for (const auto& [figure, value] : expected)
                EXPECT_NEAR(figures.at(figure), value, 1e-9 * std::max(1.0, std::abs(value))) << figure;
        }
    }
    // The P2P samples (P2P25, P2P23, P2P25 with an IT8.7/4) and the printed
    // P2P25 and P2P51.
    EXPECT_GE(calibratedPrints, 8);
}
