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
#include <cstdio>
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
// TVI figures and its four gray curves; or, when the run refuses the sheet,
// the figure "refused".
void calibrationFigures(Figures& out, const QString& path, int method)
{
    const auto session = cSuperSessionDoc::create();
    session->setCurveCalcMethod(method);
    for (int ink = 0; ink < 4; ++ink)
        session->setTVIreferenceCurve(
            ink, curveOf({{0, 0}, {63.75, 27.0}, {127.5, 35.7}, {191.25, 26.0}, {255, 0}}));
    const std::shared_ptr<cSessionDocCurve> run = session->newSession();
    const std::string where = method == 1 ? "G7 run " : "TVI run ";
    if (!run->addMeasurementFile(path)) {
        out[where + "refused"] = 1;
        return;
    }
    run->calcAggregateCurve();
    AnalyzeHost host;
    host.run = run;
    cCompareTestSet tests(host);
    ASSERT_TRUE(tests.setup(QStringLiteral("inRun")));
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

QByteArray reversedRows(const QByteArray& text)
{
    MeasurementSheet sheet = MeasurementSheet::parse(text);
    std::reverse(sheet.rows.begin(), sheet.rows.end());
    return sheet.write();
}

// The rows of paper (no ink at all) moved to the end, ids kept.
QByteArray paperLast(const QByteArray& text)
{
    MeasurementSheet sheet = MeasurementSheet::parse(text);
    const qsizetype c = sheet.fields.indexOf("CMYK_C");
    if (c < 0)
        return text;
    const auto inked = [c](const QList<QByteArray>& row) {
        for (qsizetype ch = c; ch < c + 4 && ch < row.size(); ++ch)
            if (row[ch].toDouble() != 0.0)
                return true;
        return false;
    };
    std::stable_partition(sheet.rows.begin(), sheet.rows.end(), inked);
    return sheet.write();
}

const Variant kVariants[] = {
    {"shuffled, ids kept (seed 1)", [](const QByteArray& t) { return shuffledRows(t, 1, false); }},
    {"shuffled, ids kept (seed 2)", [](const QByteArray& t) { return shuffledRows(t, 2, false); }},
    {"shuffled, ids kept (seed 3)", [](const QByteArray& t) { return shuffledRows(t, 3, false); }},
    {"shuffled, ids renumbered", [](const QByteArray& t) { return shuffledRows(t, 4, true); }},
    {"every row written twice", everyRowTwice},
};

// The orders of the sheets whose rows are not all what their ids say.
const Variant kOrders[] = {
    {"as written", [](const QByteArray& t) { return t; }},
    {"reversed", reversedRows},
    {"shuffled, ids kept", [](const QByteArray& t) { return shuffledRows(t, 5, false); }},
    {"shuffled, ids renumbered", [](const QByteArray& t) { return shuffledRows(t, 6, true); }},
    {"every row written twice", everyRowTwice},
    {"paper last", paperLast},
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

// Every figure of one text of a print: G7 Verify, Ink Test against a printed
// P2P25, and for a P2P target the Analyze tab of a G7 and of a TVI
// calibration run.
class SheetFigures
{
public:
    SheetFigures() : m_standard(TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25))
    {
        EXPECT_TRUE(m_dir.isValid());
        EXPECT_TRUE(m_standard);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    Figures of(const QByteArray& text, const QString& name, bool calibrated) const
    {
        const QString file = m_dir.filePath(name);
        EXPECT_TRUE(writeBytes(file, text));
        Figures figures;
        verifyFigures(figures, file);
        if (m_standard)
            inkTestFigures(figures, file, *m_standard);
        if (calibrated)
            for (int method : {1, 2})
                calibrationFigures(figures, file, method);
        return figures;
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<QVcolorList> m_standard;
};

void expectSameFigures(const Figures& figures, const Figures& expected)
{
    ASSERT_EQ(figures.size(), expected.size());
    for (const auto& [figure, value] : expected)
        EXPECT_NEAR(figures.at(figure), value, 1e-9 * std::max(1.0, std::abs(value))) << figure;
}

// A sample sheet cut into rows, for changing rows by their sample id.
struct SampleSheet
{
    MeasurementSheet sheet;

    explicit SampleSheet(const QString& file)
        : sheet(MeasurementSheet::parse(readBytes(QDir(QStringLiteral(TONVALE_SAMPLES_DIR)).filePath(file))))
    {
    }

    QList<QByteArray>& row(const QByteArray& id)
    {
        const qsizetype at = sheet.fields.indexOf("SampleID");
        for (QList<QByteArray>& r : sheet.rows)
            if (r[at] == id)
                return r;
        ADD_FAILURE() << "no row " << id.toStdString();
        return sheet.rows.front();
    }
    // Sets fields from CMYK_C on (device values, then L*a*b*).
    void set(const QByteArray& id, std::initializer_list<const char*> values)
    {
        QList<QByteArray>& r = row(id);
        qsizetype field = sheet.fields.indexOf("CMYK_C");
        for (const char* v : values)
            r[field++] = v;
    }
    void append(const QList<QByteArray>& r) { sheet.rows << r; }
    QByteArray text() const { return sheet.write(); }
};

} // namespace

TEST(SheetFiguresInAnyRowOrder, everyFigureIsTheSheetsWhateverTheOrderAndRepeatsOfItsRows)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;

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
        const QString path = sheets.path(name + QStringLiteral(".txt"));
        ASSERT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
            << error.toStdString();
        prints.push_back({name, readBytes(path)});
    }

    int calibratedPrints = 0;
    for (const Print& print : prints) {
        SCOPED_TRACE(print.name.toStdString());
        QVcolorList asRead;
        ASSERT_TRUE(asRead.readText(print.text, print.name, &error)) << error.toStdString();
        const bool calibrated = !cSinglaneExtraction::matchingP2PLayout(asRead).isEmpty();
        const Figures expected = sheets.of(print.text, QStringLiteral("as written.txt"), calibrated);
        if (calibrated) {
            ++calibratedPrints;
            ASSERT_FALSE(expected.contains("G7 run refused"));
            ASSERT_FALSE(expected.contains("TVI run refused"));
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
            expectSameFigures(sheets.of(variant.make(print.text), QStringLiteral("variant.txt"), calibrated),
                              expected);
        }
    }
    // The P2P samples (P2P25, P2P23, P2P25 with an IT8.7/4) and the printed
    // P2P25 and P2P51.
    EXPECT_GE(calibratedPrints, 8);
}

// A row whose device values are not those of its id (the 50 % step of the
// CMY ramp written as 50/41/41, with the reading of such a patch) has no
// place in the layout, in any order: the sheet is placed by its device
// values, where 50/41/41 is no G7 gray and the slice centre of 50/40/40 is
// the ramp's 50 % step. So every order gives the figures of the sheet whose
// 50 % step reads as that slice centre.
TEST(SheetFiguresInAnyRowOrder, aRowWhoseDeviceValuesAreNotItsIdsIsPlacedByItsDeviceValuesInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    const QString file = QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt");
    SampleSheet mislabelled(file);
    // Read 50/40/40 as 54.57/0.23/1.97; such a patch at 50/41/41 reads
    // 1.2 L* darker, 1.8 a* and 0.9 b* more.
    mislabelled.set("114", {"50.00", "41.00", "41.00", ".00", "53.37", "2.03", "2.87"});
    SampleSheet stepAsSliceCentre(file);
    stepAsSliceCentre.set("114", {"50.00", "40.00", "40.00", ".00", "54.34", ".57", "1.95"});
    ASSERT_EQ(stepAsSliceCentre.row("188").mid(2), stepAsSliceCentre.row("114").mid(2));

    const Figures expected = sheets.of(stepAsSliceCentre.text(), QStringLiteral("expected.txt"), true);
    // As computed apart from the program, to two decimals.
    EXPECT_NEAR(expected.at("Verify CMY wdL avg"), 1.89, 0.005);
    EXPECT_NEAR(expected.at("Verify CMY wdL max"), 3.63, 0.005);
    EXPECT_NEAR(expected.at("Verify CMY wdF avg"), 1.64, 0.005);
    EXPECT_NEAR(expected.at("Verify CMY wdF max"), 3.43, 0.005);
    ASSERT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
    for (const Variant& order : kOrders) {
        SCOPED_TRACE(order.name);
        expectSameFigures(sheets.of(order.make(mislabelled.text()), QStringLiteral("mislabelled.txt"), true),
                          expected);
        // The reading that lands on no place is named (each time it is
        // written), never dropped without a word: by G7 Verify and by each
        // calibration run.
        const QStringList said = messages.messageTexts();
        EXPECT_EQ(said.size(), 3) << said.join(u'\n').toStdString();
        for (const QString& text : said)
            EXPECT_TRUE(
                text.contains(QStringLiteral("C 50 M 41 Y 41 (ID ")) &&
                text.contains(QStringLiteral("no patch of the P2P25 layout, whose every place has its "
                                             "readings:")) &&
                text.contains(QStringLiteral(" left out")))
                << text.toStdString();
        messages.clear();
    }
}

// Readings of one device value count once, as their mean, whatever ids they
// carry: the 50/40/40 step (id 114) read three times and the paper of id 26
// twice give the same figures with the ids kept or renumbered, in any order.
// The figures that read L*a*b* alone (G7 Verify's w∆F*, Ink Test) are those
// of the sheet whose places of 50/40/40 (ids 114, 188) hold the mean L*a*b*
// of its four readings and whose papers (ids 26, 76, 101) the mean of
// theirs. (The aims of w∆L* start from the paper's luminance, the mean of
// the readings' Y, which a sheet of mean L*a*b* cannot write.)
TEST(SheetFiguresInAnyRowOrder, everyReadingOfADeviceValueCountsOnceWhateverIdsItCarries)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    const QString file = QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt");
    SampleSheet remeasured(file);
    const QList<QByteArray> step = remeasured.row("114");
    const QList<QByteArray> paper = remeasured.row("26");
    // The four readings of 50/40/40: 54.57/.23/1.97 (id 114), 54.34/.57/1.95
    // (id 188) and these; their mean is 54.33/.40/2.10. The four of paper:
    // 95.63/.01/-2.19 (id 26), 94.94/-1.00/-2.22 (76), 95.66/.05/-1.85 (101)
    // and this; their mean is 95.36/-.20/-2.08.
    const auto reading = [](QList<QByteArray> row, std::initializer_list<const char*> Lab) {
        qsizetype field = row.size() - 3;
        for (const char* v : Lab)
            row[field++] = v;
        return row;
    };
    remeasured.append(reading(step, {"54.01", ".51", "2.33"}));
    remeasured.append(reading(paper, {"95.21", ".14", "-2.06"}));
    remeasured.append(reading(step, {"54.40", ".29", "2.15"}));
    SampleSheet means(file);
    for (const char* id : {"114", "188"})
        means.set(id, {"50.00", "40.00", "40.00", ".00", "54.33", ".40", "2.10"});
    for (const char* id : {"26", "76", "101"})
        means.set(id, {".00", ".00", ".00", ".00", "95.36", "-.20", "-2.08"});

    const Figures expected = sheets.of(means.text(), QStringLiteral("expected.txt"), true);
    const Variant orders[] = {
        {"appended, ids kept", [](const QByteArray& t) { return t; }},
        {"shuffled, ids kept", [](const QByteArray& t) { return shuffledRows(t, 7, false); }},
        {"shuffled, ids renumbered", [](const QByteArray& t) { return shuffledRows(t, 8, true); }},
        {"reversed", reversedRows},
        {"paper last", paperLast},
    };
    Figures first;
    for (const Variant& order : orders) {
        SCOPED_TRACE(order.name);
        const Figures figures =
            sheets.of(order.make(remeasured.text()), QStringLiteral("remeasured.txt"), true);
        for (const auto& [figure, value] : expected) {
            if (figure.starts_with("Verify CMY wdF") || figure.starts_with("Ink Test")) {
                EXPECT_NEAR(figures.at(figure), value, 1e-9 * std::max(1.0, std::abs(value))) << figure;
            }
        }
        if (first.empty())
            first = figures;
        else
            expectSameFigures(figures, first);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

// The rows a real sheet may carry beyond a well-formed one, generated for
// the printed P2P25, P2P23 and P2P51: a row whose device values are not
// those of its id, readings of some rows taken again, device values written
// at another precision. Each gives one set of figures in every order.
//
// - A mislabelled gray step (M = Y one percent up: a near-neutral, no G7
//   gray) or slice patch (magenta one percent up: off its grid) has no place
//   in the layout in any order; where the sheet is not placed by its device
//   values either, the run refuses it in every order and G7 Verify finds
//   its grays by their device values. A tint, overprint or black step one
//   percent up is one of the target's own levels when the sheet is read by
//   its places (in its order or its ids'): renumbered, only device values
//   can place the sheet, and they cannot, as they cannot place any target
//   of other levels; so that order is not compared for it.
// - The readings of one device value count once, as their mean, with the
//   ids kept or renumbered.
// - A P2P target's device values at 8-bit or 16-bit levels, or to one or
//   three decimals, still place it (its gray steps are G7 grays at that
//   precision), in any order; cut by a patch (its cyan 5 % tint) it misses
//   a place of its layout, and G7 Verify and Ink Test judge it by the
//   layout's ramps and patches all the same: the figures of the whole
//   sheet (no slice centre joins the gray ramp of P2P51).
TEST(SheetFiguresInAnyRowOrder, generatedMislabelledRemeasuredAndRewrittenRowsGiveOneFigureInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    std::mt19937 random(2026);
    const auto uniform = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const Variant orders[] = {
        {"reversed", reversedRows},
        {"shuffled, ids kept", [](const QByteArray& t) { return shuffledRows(t, 9, false); }},
        {"every row written twice", everyRowTwice},
        {"paper last", paperLast},
    };
    const Variant renumbered = {"shuffled, ids renumbered",
                                [](const QByteArray& t) { return shuffledRows(t, 10, true); }};
    QString error;
    const std::pair<const char*, TargetPrinter::PrintedTarget> targets[] = {
        {"P2P25", TargetPrinter::PrintedTarget::P2P25},
        {"P2P23", TargetPrinter::PrintedTarget::P2P23},
        {"P2P51", TargetPrinter::PrintedTarget::P2P51}};
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        const std::shared_ptr<QVcolorList> print = TargetPrinter::print(target, offPress());
        ASSERT_TRUE(print);
        const QString path = sheets.path(QStringLiteral("print.txt"));
        ASSERT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
            << error.toStdString();
        const MeasurementSheet written = MeasurementSheet::parse(readBytes(path));
        const qsizetype cyan = written.fields.indexOf("CMYK_C");
        ASSERT_GE(cyan, 0);
        const int patches = print->colorCount0() + 1;
        // The print lists the target in its layout's order: row r, column c
        // of the target is patch 25 r + c.
        const auto value = [&](int patch, int channel) { return print->colorN(patch)->c(0, channel); };
        const auto withValues = [&](int patch, const std::array<double, 4>& cmyk) {
            MeasurementSheet sheet = written;
            for (int ch = 0; ch < 4; ++ch)
                sheet.rows[patch][cyan + ch] = QByteArray::number(cmyk[static_cast<std::size_t>(ch)], 'f', 3);
            return sheet.write();
        };
        const auto cmykOf = [&](int patch) {
            return std::array<double, 4>{value(patch, 1), value(patch, 2), value(patch, 3), value(patch, 4)};
        };

        // A row whose device values are not those of its id.
        struct Mislabelled
        {
            std::string kind;
            int patch;
            std::array<double, 4> cmyk;
            bool placedByDeviceValues;
        };
        std::vector<Mislabelled> mislabelled;
        {
            const int step = 4 * 25 + uniform(1, 23);
            std::array<double, 4> gray = cmykOf(step);
            gray[1] += 1;
            gray[2] += 1;
            mislabelled.push_back({"gray step", step, gray, true});
            const int slice = uniform(5 * 25, patches - 1);
            std::array<double, 4> offGrid = cmykOf(slice);
            offGrid[1] += 1;
            mislabelled.push_back({"slice patch", slice, offGrid, true});
            const int row = uniform(0, 3);
            const int column = row == 3             ? uniform(1, 23)
                               : uniform(0, 1) == 0 ? uniform(1, 11)
                                                    : uniform(13, 23);
            const int level = 25 * row + column;
            std::array<double, 4> other = cmykOf(level);
            for (double& v : other)
                v += v > 0 ? 1 : 0;
            mislabelled.push_back({"tint, overprint or black step", level, other, false});
        }
        for (const Mislabelled& m : mislabelled) {
            SCOPED_TRACE(m.kind + " " + std::to_string(m.patch));
            const QByteArray text = withValues(m.patch, m.cmyk);
            const Figures expected = sheets.of(text, QStringLiteral("as written.txt"), true);
            for (const Variant& order : orders) {
                SCOPED_TRACE(order.name);
                expectSameFigures(sheets.of(order.make(text), QStringLiteral("variant.txt"), true), expected);
            }
            if (m.placedByDeviceValues) {
                SCOPED_TRACE(renumbered.name);
                expectSameFigures(sheets.of(renumbered.make(text), QStringLiteral("variant.txt"), true),
                                  expected);
            }
        }

        // Readings taken again, each unlike the first: six rows, one of them
        // three times in all.
        {
            MeasurementSheet sheet = written;
            const qsizetype L = sheet.fields.indexOf("Lab_L");
            ASSERT_GE(L, 0);
            std::normal_distribution<double> noise(0.0, 0.6);
            std::vector<int> again;
            for (int n = 0; n < 6; ++n)
                again.push_back(uniform(0, patches - 1));
            again.push_back(again.front());
            for (int patch : again) {
                QList<QByteArray> row = written.rows[patch];
                for (qsizetype f = L; f < L + 3; ++f)
                    row[f] = QByteArray::number(row[f].toDouble() + noise(random), 'f', 2);
                sheet.rows << row;
            }
            const QByteArray text = sheet.write();
            SCOPED_TRACE("read again");
            const Figures expected = sheets.of(text, QStringLiteral("as written.txt"), true);
            ASSERT_FALSE(expected.contains("G7 run refused"));
            for (const Variant& order : {orders[0], orders[1], renumbered}) {
                SCOPED_TRACE(order.name);
                expectSameFigures(sheets.of(order.make(text), QStringLiteral("variant.txt"), true), expected);
            }
        }

        // Device values at another precision.
        struct Precision
        {
            const char* name;
            double steps; // of a percent
            int decimals;
        };
        for (const Precision& precision : {Precision{"8-bit", 2.55, 2}, Precision{"16-bit", 655.35, 4},
                                           Precision{"1 decimal", 10, 1}, Precision{"3 decimals", 1000, 3}}) {
            SCOPED_TRACE(precision.name);
            MeasurementSheet sheet = written;
            for (int i = 0; i < patches; ++i)
                for (int ch = 0; ch < 4; ++ch)
                    sheet.rows[i][cyan + ch] =
                        QByteArray::number(std::round(value(i, ch + 1) * precision.steps) / precision.steps,
                                           'f', precision.decimals);
            const QByteArray text = sheet.write();
            const Figures expected = sheets.of(text, QStringLiteral("as written.txt"), true);
            EXPECT_FALSE(expected.contains("G7 run refused"));
            EXPECT_EQ(expected.at("Verify CMY wdL points"), 23.0);
            {
                SCOPED_TRACE(renumbered.name);
                expectSameFigures(sheets.of(renumbered.make(text), QStringLiteral("variant.txt"), true),
                                  expected);
            }
            // Without its cyan 5 % tint it misses a place of its layout,
            // and is judged by the layout's ramps and patches all the same.
            sheet.rows.removeAt(1);
            const Figures cut = sheets.of(sheet.write(), QStringLiteral("cut.txt"), false);
            Figures whole;
            for (const auto& [figure, v] : expected)
                if (figure.starts_with("Verify ") || figure.starts_with("Ink Test "))
                    whole[figure] = v;
            expectSameFigures(cut, whole);
        }
    }
}

namespace {

// The device values of a row written at 8-bit levels, as software that
// keeps levels writes them: 30 % (level 76.5) as "30.20" (level 77) or,
// rounding the half level down, "29.80" (76); 7.2 % as "7.06", 50 % as
// "50.20" or "49.80".
QList<QByteArray> atEightBitLevels(QList<QByteArray> row, qsizetype cyan, bool halfDown)
{
    for (qsizetype ch = cyan; ch < cyan + 4; ++ch) {
        // The level as such software computes it, 50 % being 127.5 exactly.
        const double level = row[ch].toDouble() * 255.0 / 100.0;
        const double rounded = halfDown ? std::ceil(level - 0.5) : std::floor(level + 0.5);
        row[ch] = QByteArray::number(rounded / 2.55, 'f', 2);
    }
    return row;
}

// A second reading of a row: its L*a*b* a little off the first.
QList<QByteArray> readAgain(QList<QByteArray> row, std::mt19937& random)
{
    std::normal_distribution<double> noise(0.0, 0.5);
    for (qsizetype f = row.size() - 3; f < row.size(); ++f)
        row[f] = QByteArray::number(row[f].toDouble() + noise(random), 'f', 2);
    return row;
}

// G7 figures of a calibration run of the files together (its Analyze tab).
Figures runFigures(const QStringList& paths)
{
    Figures out;
    const auto session = cSuperSessionDoc::create();
    session->setCurveCalcMethod(1);
    const std::shared_ptr<cSessionDocCurve> run = session->newSession();
    for (const QString& path : paths)
        if (!run->addMeasurementFile(path)) {
            out["refused"] = 1;
            return out;
        }
    run->calcAggregateCurve();
    AnalyzeHost host;
    host.run = run;
    cCompareTestSet tests(host);
    EXPECT_TRUE(tests.setup(QStringLiteral("inRun")));
    const auto g7 = reportedG7(tests);
    EXPECT_TRUE(g7);
    if (g7)
        addG7(out, "Analyze", *g7);
    return out;
}

// The figures a user reads (G7 Verify's, or the Analyze tab's), to the
// two decimals shown: CMY w∆L* avg/max | K w∆L* avg/max | CMY w∆F* avg/max.
std::string shown(const Figures& f, const std::string& where = "Verify")
{
    const auto at = [&](const char* figure) {
        const auto it = f.find(where + " " + figure);
        return it == f.end() ? std::string("-") : QByteArray::number(it->second, 'f', 2).toStdString();
    };
    return at("CMY wdL avg") + "/" + at("CMY wdL max") + " | " + at("K wdL avg") + "/" + at("K wdL max") +
           " | " + at("CMY wdF avg") + "/" + at("CMY wdF max");
}

void say(const std::string& what, const Figures& f, const std::string& where = "Verify")
{
    if (qEnvironmentVariableIsSet("TONVALE_SHOW_FIGURES"))
        std::printf("[figures] %s: %s\n", what.c_str(), shown(f, where).c_str());
}

// The figures of a set of readings that do not depend on how they are
// written (their order, ids, files): G7 Verify's and the Analyze tab's.
Figures g7Only(const Figures& f)
{
    Figures out;
    for (const auto& [figure, value] : f)
        if (figure.starts_with("Verify ") || figure.starts_with("Analyze "))
            out[figure] = value;
    return out;
}

} // namespace

// A sheet read twice in one file, the second reading's device values
// written at 8-bit levels (30 as 30.20 or 29.80, 7.2 as 7.06, 50 as 50.20
// or 49.80), gives one figure in every order of its rows, whichever reading
// comes first, with ids kept or renumbered: the figure of the same two
// readings given as two files of one run, and (its places being the
// layout's) the figure of the same readings written at percent.
TEST(SheetFiguresInAnyRowOrder, aSheetReadTwiceAtTwoPrecisionsGivesOneFigureInEveryOrderAsTwoFilesDo)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    const MeasurementSheet first = SampleSheet(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")).sheet;
    const qsizetype cyan = first.fields.indexOf("CMYK_C");
    ASSERT_GE(cyan, 0);
    std::mt19937 random(76);
    for (const bool halfDown : {false, true}) {
        SCOPED_TRACE(halfDown ? "half levels down" : "half levels up");
        MeasurementSheet again = first;
        MeasurementSheet againInPercent = first;
        for (qsizetype r = 0; r < first.rows.size(); ++r) {
            againInPercent.rows[r] = readAgain(first.rows[r], random);
            again.rows[r] = atEightBitLevels(againInPercent.rows[r], cyan, halfDown);
        }
        ASSERT_EQ(again.rows[113][cyan], halfDown ? "49.80" : "50.20"); // the 50 % gray step
        const QString firstFile = sheets.path(QStringLiteral("first.txt"));
        const QString againFile = sheets.path(QStringLiteral("again.txt"));
        ASSERT_TRUE(writeBytes(firstFile, first.write()));
        ASSERT_TRUE(writeBytes(againFile, again.write()));
        const Figures twoFiles = runFigures({firstFile, againFile});
        ASSERT_FALSE(twoFiles.contains("refused"));
        say(std::string("two files ") + (halfDown ? "(29.80)" : "(30.20)"), twoFiles, "Analyze");
        EXPECT_EQ(shown(runFigures({againFile, firstFile}), "Analyze"), shown(twoFiles, "Analyze"));

        MeasurementSheet both = first;
        both.rows << again.rows;
        MeasurementSheet bothInPercent = first;
        bothInPercent.rows << againInPercent.rows;
        const Figures inPercent = sheets.of(bothInPercent.write(), QStringLiteral("percent.txt"), true);
        MeasurementSheet againFirst = again;
        againFirst.rows << first.rows;
        const Variant orders[] = {
            {"8-bit reading last", [](const QByteArray& t) { return t; }},
            {"8-bit reading first", [&](const QByteArray&) { return againFirst.write(); }},
            {"reversed", reversedRows},
            {"shuffled, ids kept (seed 11)", [](const QByteArray& t) { return shuffledRows(t, 11, false); }},
            {"shuffled, ids kept (seed 12)", [](const QByteArray& t) { return shuffledRows(t, 12, false); }},
            {"shuffled, ids renumbered", [](const QByteArray& t) { return shuffledRows(t, 13, true); }},
        };
        for (const Variant& order : orders) {
            SCOPED_TRACE(order.name);
            const Figures figures = sheets.of(order.make(both.write()), QStringLiteral("both.txt"), true);
            say(std::string("one file, ") + order.name, figures);
            ASSERT_FALSE(figures.contains("G7 run refused"));
            expectSameFigures(g7Only(figures), g7Only(inPercent));
            for (const char* figure :
                 {"CMY wdL avg", "CMY wdL max", "K wdL avg", "K wdL max", "CMY wdF avg", "CMY wdF max"})
                EXPECT_NEAR(figures.at(std::string("Verify ") + figure),
                            twoFiles.at(std::string("Analyze ") + figure), 1e-9)
                    << figure;
        }
    }
}

// A reading of a gray step or black step taken again and written at its
// 8-bit level or a hair off its percentage counts, placed first or last, in
// any order: the sheet gives the figure of the same reading written at the
// layout's percentage, and not the figure of the sheet without it. And a
// sheet's own step so written is placed as written at percent.
TEST(SheetFiguresInAnyRowOrder, aReadingAtAnyPrecisionOfItsStepCountsWhereverItStands)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    SampleSheet sample(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt"));
    const qsizetype cyan = sample.sheet.fields.indexOf("CMYK_C");
    const Figures without = sheets.of(sample.text(), QStringLiteral("without.txt"), false);
    struct Step
    {
        const char* id;  // the 50 % and 90 % gray steps, K 50
        int channel;     // written otherwise
        const char* lab; // the new reading
    };
    const Step steps[] = {
        {"114", 0, "54.10\t.40\t2.20"}, {"122", 0, "27.80\t1.00\t1.50"}, {"89", 3, "54.60\t.10\t-1.50"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        QList<QByteArray> reading = sample.row(step.id);
        const QList<QByteArray> lab = QByteArray(step.lab).split('\t');
        for (int f = 0; f < 3; ++f)
            reading[reading.size() - 3 + f] = lab[f];
        const double percent = reading[cyan + step.channel].toDouble();
        ASSERT_TRUE(percent == 50.0 || percent == 90.0);
        MeasurementSheet expectedSheet = sample.sheet;
        expectedSheet.rows << reading;
        const Figures expected = sheets.of(expectedSheet.write(), QStringLiteral("expected.txt"), false);
        // The reading counts: the figures are not the sheet's without it.
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&without](const auto& figure) {
            return figure.first.starts_with("Verify") &&
                   std::abs(figure.second - without.at(figure.first)) > 1e-6;
        }));
        const QByteArray base = QByteArray::number(percent, 'f', 0);
        for (const QByteArray& written : {base + ".20", base + ".02", base + ".05", base + ".08",
                                          QByteArray::number(percent - 0.02, 'f', 2)}) {
            SCOPED_TRACE(written.toStdString());
            QList<QByteArray> rewritten = reading;
            rewritten[cyan + step.channel] = written;
            if (step.channel == 0 && written.endsWith(".20"))
                rewritten = atEightBitLevels(rewritten, cyan, false);
            MeasurementSheet last = sample.sheet;
            last.rows << rewritten;
            MeasurementSheet firstToo = sample.sheet;
            firstToo.rows.prepend(rewritten);
            for (const auto& [where, text] :
                 {std::pair("last", last.write()), std::pair("first", firstToo.write())}) {
                SCOPED_TRACE(where);
                for (const Variant& order :
                     {Variant{"as written", [](const QByteArray& t) { return t; }},
                      Variant{"renumbered", [](const QByteArray& t) { return shuffledRows(t, 14, true); }}}) {
                    SCOPED_TRACE(order.name);
                    const Figures figures = sheets.of(order.make(text), QStringLiteral("again.txt"), false);
                    say(std::string(step.id) + " read again as " + written.toStdString() + ", " + where +
                            ", " + order.name,
                        figures);
                    expectSameFigures(g7Only(figures), g7Only(expected));
                }
            }
        }
    }
    // The sheet's own 50 % step written 50.02/40/40 (or at its level), ids
    // kept or renumbered: the sheet as written at percent.
    const Figures own = sheets.of(sample.text(), QStringLiteral("own.txt"), true);
    for (const char* written : {"50.02", "50.08", "49.98", "50.20"}) {
        SCOPED_TRACE(written);
        SampleSheet rewritten(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt"));
        rewritten.row("114")[cyan] = written;
        for (const Variant& order : kOrders) {
            SCOPED_TRACE(order.name);
            const Figures figures =
                sheets.of(order.make(rewritten.text()), QStringLiteral("own step.txt"), true);
            say(std::string("own 50 % step as ") + written + "/40/40, " + order.name, figures);
            expectSameFigures(g7Only(figures), g7Only(own));
        }
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

// A P2P25 sheet with every other row written at 8-bit levels, or read twice
// at two precisions, opens as a calibration run in every order, its own
// included, and gives the figures of the sheet written at percent.
TEST(SheetFiguresInAnyRowOrder, aSheetWithRowsAtTwoPrecisionsOpensAsARunInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    QString error;
    const std::shared_ptr<QVcolorList> print =
        TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, offPress());
    ASSERT_TRUE(print);
    const QString path = sheets.path(QStringLiteral("print.txt"));
    ASSERT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
        << error.toStdString();
    const MeasurementSheet written = MeasurementSheet::parse(readBytes(path));
    const qsizetype cyan = written.fields.indexOf("CMYK_C");
    ASSERT_GE(cyan, 0);
    const Figures inPercent = sheets.of(written.write(), QStringLiteral("percent.txt"), true);
    ASSERT_FALSE(inPercent.contains("G7 run refused"));
    std::mt19937 random(2076);
    for (const int start : {0, 1}) {
        MeasurementSheet alternate = written;
        for (qsizetype r = start; r < alternate.rows.size(); r += 2)
            alternate.rows[r] = atEightBitLevels(alternate.rows[r], cyan, r % 4 < 2);
        MeasurementSheet twice = written;
        for (const QList<QByteArray>& row : written.rows)
            twice.rows << atEightBitLevels(row, cyan, start == 1);
        for (const auto& [name, text] : {std::pair("every other row at 8-bit levels", alternate.write()),
                                         std::pair("read twice at two precisions", twice.write())}) {
            SCOPED_TRACE(std::string(name) + (start ? ", from the second" : ", from the first"));
            for (const Variant& order : kOrders) {
                SCOPED_TRACE(order.name);
                const Figures figures = sheets.of(order.make(text), QStringLiteral("rows.txt"), true);
                EXPECT_FALSE(figures.contains("G7 run refused"))
                    << messages.messageTexts().join(u'\n').toStdString();
                say(std::string(name) + ", " + order.name, figures);
                expectSameFigures(g7Only(figures), g7Only(inPercent));
            }
        }
    }
    (void)random;
}

namespace {

// Device values as other software writes them, channel by channel.
using Writing = QByteArray (*)(double value);

// The 8-bit level of a percentage as such software computes it (50 % being
// 127.5, rounded up).
double eightBitLevel(double percent)
{
    return std::floor(percent * 2.55 + 0.5);
}

QByteArray levelAtOneDecimal(double percent)
{
    return QByteArray::number(eightBitLevel(percent) / 2.55, 'f', 1);
}

QByteArray levelTruncated(double percent)
{
    return QByteArray::number(std::floor(eightBitLevel(percent) / 2.55 * 100.0) / 100.0, 'f', 2);
}

QByteArray wholePercent(double percent)
{
    return QByteArray::number(std::floor(percent + 0.5), 'f', 0);
}

MeasurementSheet writtenAs(MeasurementSheet sheet, Writing writing)
{
    const qsizetype cyan = sheet.fields.indexOf("CMYK_C");
    for (QList<QByteArray>& row : sheet.rows)
        for (qsizetype ch = cyan; ch < cyan + 4; ++ch)
            row[ch] = writing(row[ch].toDouble());
    return sheet;
}

// The row of a sheet whose device values are the given ones.
QList<QByteArray>& rowOfValues(MeasurementSheet& sheet, std::initializer_list<double> cmyk)
{
    const qsizetype cyan = sheet.fields.indexOf("CMYK_C");
    for (QList<QByteArray>& row : sheet.rows) {
        qsizetype ch = cyan;
        bool same = true;
        for (double v : cmyk)
            same = same && row[ch++].toDouble() == v;
        if (same)
            return row;
    }
    ADD_FAILURE() << "no such row";
    return sheet.rows.front();
}

struct PrintToWrite
{
    std::string name;
    MeasurementSheet sheet;
};

std::vector<PrintToWrite> sampleAndP2P51Print(const SheetFigures& sheets)
{
    std::vector<PrintToWrite> prints;
    prints.push_back(
        {"P2P25 sample sheet 2", SampleSheet(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")).sheet});
    const std::shared_ptr<QVcolorList> print =
        TargetPrinter::print(TargetPrinter::PrintedTarget::P2P51, offPress());
    EXPECT_TRUE(print);
    if (!print)
        return prints;
    QString error;
    const QString path = sheets.path(QStringLiteral("P2P51 print.txt"));
    EXPECT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
        << error.toStdString();
    prints.push_back({"P2P51 print", MeasurementSheet::parse(readBytes(path))});
    return prints;
}

} // namespace

// A sheet whose device values are written at one decimal of their 8-bit
// level (7.84 % as "7.8", 45 % as "45.1"), truncated at two ("30.19") or in
// whole percent (2/1.4/1.4 as 2/1/1) is the sheet of the layout's values:
// G7 Verify and a calibration run give its figures in every order of its
// rows, ids kept or renumbered, and the run takes it in every order. Read
// again in one file at one decimal it gives what the two files give.
TEST(SheetFiguresInAnyRowOrder, aSheetWrittenAtAnyPrecisionIsTheLayoutsSheetInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    const std::pair<const char*, Writing> writings[] = {
        {"8-bit levels at one decimal", levelAtOneDecimal},
        {"8-bit levels truncated", levelTruncated},
        {"whole percent", wholePercent},
    };
    ASSERT_EQ(levelAtOneDecimal(20.0 / 2.55), "7.8");
    ASSERT_EQ(levelAtOneDecimal(45.0), "45.1");
    ASSERT_EQ(levelTruncated(30.0), "30.19");
    ASSERT_EQ(wholePercent(1.4), "1");
    std::mt19937 random(80);
    for (const PrintToWrite& print : sampleAndP2P51Print(sheets)) {
        SCOPED_TRACE(print.name);
        const QString asLaidOut = sheets.path(QStringLiteral("as laid out.txt"));
        ASSERT_TRUE(writeBytes(asLaidOut, print.sheet.write()));
        Figures expected = sheets.of(print.sheet.write(), QStringLiteral("layout.txt"), false);
        for (const auto& [figure, value] : runFigures({asLaidOut}))
            expected[figure] = value;
        ASSERT_FALSE(expected.contains("refused"));
        say(print.name + ", the layout's values", expected);
        for (const auto& [writingName, writing] : writings) {
            SCOPED_TRACE(writingName);
            const QByteArray text = writtenAs(print.sheet, writing).write();
            for (const Variant& order : kOrders) {
                SCOPED_TRACE(order.name);
                const QByteArray ordered = order.make(text);
                const QString file = sheets.path(QStringLiteral("written.txt"));
                ASSERT_TRUE(writeBytes(file, ordered));
                Figures figures = sheets.of(ordered, QStringLiteral("written.txt"), false);
                for (const auto& [figure, value] : runFigures({file}))
                    figures[figure] = value;
                say(print.name + ", " + writingName + ", " + order.name, figures);
                EXPECT_FALSE(figures.contains("refused"))
                    << messages.messageTexts().join(u'\n').toStdString();
                expectSameFigures(g7Only(figures), g7Only(expected));
            }
        }
        // Every patch read again, written at one decimal: one file gives
        // the figures of the same readings as two files of a run.
        MeasurementSheet again = print.sheet;
        for (QList<QByteArray>& row : again.rows)
            row = readAgain(row, random);
        again = writtenAs(again, levelAtOneDecimal);
        const QString againFile = sheets.path(QStringLiteral("again.txt"));
        ASSERT_TRUE(writeBytes(againFile, again.write()));
        const Figures twoFiles = runFigures({asLaidOut, againFile});
        ASSERT_FALSE(twoFiles.contains("refused"));
        MeasurementSheet both = print.sheet;
        both.rows << again.rows;
        for (const Variant& order : kOrders) {
            SCOPED_TRACE(order.name);
            const Figures figures = sheets.of(order.make(both.write()), QStringLiteral("both.txt"), false);
            say(print.name + ", read again at one decimal in one file, " + order.name, figures);
            for (const char* figure :
                 {"CMY wdL avg", "CMY wdL max", "K wdL avg", "K wdL max", "CMY wdF avg", "CMY wdF max"})
                EXPECT_NEAR(figures.at(std::string("Verify ") + figure),
                            twoFiles.at(std::string("Analyze ") + figure), 1e-9)
                    << figure;
        }
        say(print.name + ", read again at one decimal, two files", twoFiles, "Analyze");
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

// One mistyped device value: a value within the layout's tolerance of its
// place (K 50 written 50.30 on P2P25, whose places are 1 % apart; cyan 40
// written 40.60 on P2P51, 2 % apart) is that place's reading in every
// order. One beyond it (K 50 written 50.60 on P2P25) leaves its place empty:
// the run refuses the sheet in every order, its own included, naming the
// reading and the place, and G7 Verify names them too and gives one figure
// in every order.
TEST(SheetFiguresInAnyRowOrder, aMistypedDeviceValueIsPlacedOrNamedAlikeInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SheetFigures sheets;
    std::vector<PrintToWrite> prints = sampleAndP2P51Print(sheets);
    struct Typo
    {
        std::size_t print;
        std::initializer_list<double> place;
        int channel;
        const char* written;
        bool placed;
    };
    const Typo typos[] = {
        {0, {0, 0, 0, 50}, 3, "50.30", true},
        {0, {0, 0, 0, 50}, 3, "50.60", false},
        {1, {40, 0, 0, 0}, 0, "40.60", true},
    };
    for (const Typo& typo : typos) {
        const PrintToWrite& print = prints[typo.print];
        SCOPED_TRACE(print.name + ", " + typo.written);
        const QString laidOutFile = sheets.path(QStringLiteral("as laid out.txt"));
        ASSERT_TRUE(writeBytes(laidOutFile, print.sheet.write()));
        Figures expected = sheets.of(print.sheet.write(), QStringLiteral("layout.txt"), false);
        for (const auto& [figure, value] : runFigures({laidOutFile}))
            expected[figure] = value;
        MeasurementSheet mistyped = print.sheet;
        QList<QByteArray>& row = rowOfValues(mistyped, typo.place);
        const qsizetype cyan = mistyped.fields.indexOf("CMYK_C");
        row[cyan + typo.channel] = typo.written;
        const qsizetype idField =
            std::max(mistyped.fields.indexOf("SampleID"), mistyped.fields.indexOf("SAMPLE_ID"));
        const QByteArray id = idField >= 0 ? row[idField] : QByteArray();
        const QByteArray text = mistyped.write();
        std::string firstVerify;
        for (const Variant& order : kOrders) {
            SCOPED_TRACE(order.name);
            messages.clear();
            const QByteArray ordered = order.make(text);
            const QString file = sheets.path(QStringLiteral("typo.txt"));
            ASSERT_TRUE(writeBytes(file, ordered));
            Figures figures = sheets.of(ordered, QStringLiteral("typo.txt"), false);
            for (const auto& [figure, value] : runFigures({file}))
                figures[figure] = value;
            say(print.name + ", " + typo.written + ", " + order.name, figures);
            if (typo.placed) {
                EXPECT_FALSE(figures.contains("refused"));
                expectSameFigures(g7Only(figures), g7Only(expected));
                continue;
            }
            EXPECT_TRUE(figures.contains("refused"));
            const QString said = messages.messageTexts().join(u'\n');
            EXPECT_TRUE(said.contains(QStringLiteral("K 50.6 (ID ")))
                << said.toStdString();
            if (order.name == std::string("as written")) {
                EXPECT_TRUE(said.contains(QStringLiteral("(ID %1, row").arg(QString::fromLatin1(id))))
                    << said.toStdString();
            }
            EXPECT_TRUE(
                said.contains(QStringLiteral("no patch of the P2P25 layout; its K 50 place is empty")))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("order"))) << said.toStdString();
            // G7 Verify's word, and the run's refusal.
            EXPECT_EQ(messages.messageTexts().size(), 2) << said.toStdString();
            if (firstVerify.empty())
                firstVerify = shown(figures);
            EXPECT_EQ(shown(figures), firstVerify);
        }
    }
}
