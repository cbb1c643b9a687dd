// SPDX-License-Identifier: GPL-3.0-or-later
// One sheet, one verdict: a P2P25 sheet written in any of the ways software
// writes device values, in any row order, with none or any number of
// mistyped device values, gives G7 Verify the figures of the sheet (worked
// out here from its readings at their true places), is taken or refused by
// a run alike in every order, and every reading that lands on no place is
// named by G7 Verify, by Ink Test and by the run's refusal. And a list
// without a layout keeps readings of different device values apart.
#include "G7AimFormulas.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "compare/EvaluationSets.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/MeasurementSheet.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "verify/VerificationSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using SweepRow = QList<QByteArray>;

QByteArray sweepSampleText()
{
    QFile file(QDir(QStringLiteral(TONVALE_SAMPLES_DIR))
                   .filePath(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Whole-number division rounded down, for the writings below.
qint64 sweepFloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// num / den written to `decimals` decimals, halves up or truncated, as
// software working in whole numbers writes it.
QByteArray sweepDecimal(qint64 num, qint64 den, int decimals, bool truncate)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const qint64 q =
        truncate ? sweepFloorDiv(num * scale, den) : sweepFloorDiv(2 * num * scale + den, 2 * den);
    QByteArray text = QByteArray::number(q / scale);
    if (decimals > 0)
        text += '.' + QByteArray::number(q % scale).rightJustified(decimals, '0');
    return text;
}

// The 8-bit level of a value in hundredths of a percent (halves up or down).
qint64 sweepLevel(qint64 hundredths, bool halfDown)
{
    const qint64 twice = 2 * hundredths * 255; // 2 * level * 10000
    return halfDown ? -sweepFloorDiv(-(twice - 10000), 20000) : sweepFloorDiv(twice + 10000, 20000);
}

// A writing of a device value given in hundredths of a percent.
struct SweepWriting
{
    const char* name;
    QByteArray (*write)(qint64 hundredths);
};

const SweepWriting kSweepWritings[] = {
    {"two decimals", [](qint64 h) { return sweepDecimal(h, 100, 2, false); }},
    {"three decimals", [](qint64 h) { return sweepDecimal(h, 100, 3, false); }},
    {"one decimal", [](qint64 h) { return sweepDecimal(h, 100, 1, false); }},
    {"whole percent", [](qint64 h) { return sweepDecimal(h, 100, 0, false); }},
    {"whole percent, truncated", [](qint64 h) { return sweepDecimal(h, 100, 0, true); }},
    {"one decimal, truncated", [](qint64 h) { return sweepDecimal(h, 100, 1, true); }},
    {"8-bit levels at one decimal",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, false) * 100, 255, 1, false); }},
    {"8-bit levels at two decimals",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, false) * 100, 255, 2, false); }},
    {"8-bit levels at two decimals, halves down",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, true) * 100, 255, 2, false); }},
    {"8-bit levels at three decimals",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, false) * 100, 255, 3, false); }},
    {"8-bit levels truncated to two decimals",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, false) * 100, 255, 2, true); }},
    {"8-bit levels at whole percent",
     [](qint64 h) { return sweepDecimal(sweepLevel(h, false) * 100, 255, 0, false); }},
};
constexpr int kSweepMixed = static_cast<int>(std::size(kSweepWritings)); // every other row otherwise
constexpr int kSweepAsSample = kSweepMixed + 1;                          // the sample's own text
constexpr int kSweepWritingCount = kSweepAsSample + 1;

std::string sweepWritingName(int writing)
{
    if (writing == kSweepMixed)
        return "mixed rows (whole percent truncated, 8-bit levels at two decimals)";
    if (writing == kSweepAsSample)
        return "as the sample writes them";
    return kSweepWritings[writing].name;
}

// A mistyped device value: the row (by sample id) and channel (0 cyan .. 3
// black) written this many hundredths off; a slip, this many hundredths off
// the value as the sheet writes it (a 1 written for a 2, 24 for 25 or 9.20
// for 10.20).
struct SweepTypo
{
    QByteArray id;
    int channel;
    qint64 off;
    bool slip = false;
};

// A written value this many hundredths off, at as many decimals.
QByteArray sweepSlipped(const QByteArray& text, qint64 off)
{
    const qsizetype point = text.indexOf('.');
    const int decimals = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
    return QByteArray::number(text.toDouble() + static_cast<double>(off) / 100.0, 'f', decimals);
}

// The sheet with its device values written so and these typos.
MeasurementSheet sweepWritten(const MeasurementSheet& sample, int writing,
                              const std::vector<SweepTypo>& typos)
{
    MeasurementSheet sheet = sample;
    const qsizetype cyan = sheet.fields.indexOf("CMYK_C");
    const qsizetype id = sheet.fields.indexOf("SampleID");
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        SweepRow& row = sheet.rows[r];
        for (int ch = 0; ch < 4; ++ch) {
            qint64 h = std::llround(row[cyan + ch].toDouble() * 100.0);
            bool typo = false;
            qint64 slip = 0;
            for (const SweepTypo& t : typos)
                if (t.id == row[id] && t.channel == ch) {
                    (t.slip ? slip : h) += t.off;
                    typo = true;
                }
            if (writing == kSweepAsSample && !typo)
                continue;
            const int w = writing == kSweepMixed      ? (r % 2 == 0 ? 4 : 7)
                          : writing == kSweepAsSample ? 0
                                                      : writing;
            row[cyan + ch] = kSweepWritings[w].write(h);
            if (slip != 0)
                row[cyan + ch] = sweepSlipped(row[cyan + ch], slip);
        }
    }
    return sheet;
}

// A row order of a sheet; ids kept unless renumbered.
struct SweepOrder
{
    const char* name;
    void (*apply)(MeasurementSheet& sheet);
};

void sweepRenumber(MeasurementSheet& sheet)
{
    const qsizetype id = sheet.fields.indexOf("SampleID");
    for (qsizetype r = 0; r < sheet.rows.size(); ++r)
        sheet.rows[r][id] = QByteArray::number(r + 1);
}

const SweepOrder kSweepOrders[] = {
    {"as written", [](MeasurementSheet&) {}},
    {"reversed", [](MeasurementSheet& s) { std::reverse(s.rows.begin(), s.rows.end()); }},
    {"shuffled, ids kept",
     [](MeasurementSheet& s) { std::shuffle(s.rows.begin(), s.rows.end(), std::mt19937(41)); }},
    {"shuffled, ids renumbered",
     [](MeasurementSheet& s) {
         std::shuffle(s.rows.begin(), s.rows.end(), std::mt19937(42));
         sweepRenumber(s);
     }},
    {"every row written twice",
     [](MeasurementSheet& s) {
         QList<SweepRow> rows;
         for (const SweepRow& row : std::as_const(s.rows))
             rows << row << row;
         s.rows = rows;
     }},
    {"paper last, renumbered",
     [](MeasurementSheet& s) {
         const qsizetype c = s.fields.indexOf("CMYK_C");
         std::stable_partition(s.rows.begin(), s.rows.end(), [c](const SweepRow& row) {
             return row[c].toDouble() + row[c + 1].toDouble() + row[c + 2].toDouble() +
                        row[c + 3].toDouble() >
                    0;
         });
         sweepRenumber(s);
     }},
};

// What each pane makes of one text of a sheet.
struct SweepVerdict
{
    bool taken = false;                    // by a calibration run
    QString refusal;                       // the run's words when it refused
    QString verifyWords;                   // what G7 Verify said
    QString inkTestCaution;                // what Ink Test says of the print
    std::map<std::string, double> figures; // G7 Verify's
    // G7 Verify's |w∆L*| at each step of the gray ramp (by its cyan) and
    // of the black ramp (by its black), paper and solids included.
    std::map<double, double> graySteps, blackSteps;
};

std::shared_ptr<QVcolorList> sweepList(const QByteArray& text)
{
    auto list = std::make_shared<QVcolorList>();
    QString error;
    EXPECT_TRUE(list->readText(text, QStringLiteral("sheet.txt"), &error)) << error.toStdString();
    list->name = QStringLiteral("sheet.txt");
    return list;
}

SweepVerdict sweepVerdictOf(const QByteArray& text, RecordingUserMessages& messages)
{
    SweepVerdict verdict;
    {
        messages.clear();
        cVerificationSamples samples;
        EXPECT_TRUE(samples.addSampleSet(sweepList(text), QStringLiteral("sheet.txt")));
        const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
        EXPECT_TRUE(g7);
        if (g7) {
            cCompResults results;
            g7->reportResults(results);
            const std::pair<const char*, const cAverager*> averagers[] = {
                {"CMY wdL", &g7->CMYavgL}, {"K wdL", &g7->KavgL}, {"CMY wdF", &g7->CMYavgF}};
            for (const auto& [name, a] : averagers) {
                verdict.figures[std::string(name) + " points"] = a->binCount;
                verdict.figures[std::string(name) + " avg"] = a->getAverage();
                verdict.figures[std::string(name) + " max"] = a->maxVal;
            }
            for (std::size_t i = 0; i < g7->devValuesCMY.size() && i < g7->dLvaluesCMY.size(); ++i)
                verdict.graySteps[g7->devValuesCMY[i]] = g7->dLvaluesCMY[i];
            for (std::size_t i = 0; i < g7->devValuesK.size() && i < g7->dLvaluesK.size(); ++i)
                verdict.blackSteps[g7->devValuesK[i]] = g7->dLvaluesK[i];
        }
        verdict.verifyWords = messages.messageTexts().join(u'\n');
    }
    {
        messages.clear();
        const auto session = cSuperSessionDoc::create();
        session->setCurveCalcMethod(1);
        const std::shared_ptr<cSessionDocCurve> run = session->newSession();
        verdict.taken = run->addMeasurementSet(sweepList(text)) != nullptr;
        verdict.refusal = messages.messageTexts().join(u'\n');
    }
    EvaluationSets::laidOutPrint(sweepList(text), &verdict.inkTestCaution);
    return verdict;
}

// The figures a user reads, to two decimals, when TONVALE_SHOW_FIGURES is
// set: CMY w∆L* avg/max | K w∆L* avg/max | CMY w∆F* avg/max.
void sweepSay(const std::string& what, const std::map<std::string, double>& f)
{
    if (!qEnvironmentVariableIsSet("TONVALE_SHOW_FIGURES"))
        return;
    const auto at = [&f](const char* figure) {
        const auto it = f.find(figure);
        return it == f.end() ? std::string("-") : QByteArray::number(it->second, 'f', 2).toStdString();
    };
    std::printf("[figures] %s: %s/%s | %s/%s | %s/%s\n", what.c_str(), at("CMY wdL avg").c_str(),
                at("CMY wdL max").c_str(), at("K wdL avg").c_str(), at("K wdL max").c_str(),
                at("CMY wdF avg").c_str(), at("CMY wdF max").c_str());
}

// The CMY w∆F* of sheet 2 worked out from its readings at their true
// places: the gray ramp's steps strictly between paper and the C+M+Y solid
// (target row 4, sample ids 102 to 124, of the first `sheetRows` rows when
// the P2P25 comes first in a file of more); the readings of one device
// value (a step and the slice centre of the same values, the three papers,
// a patch of another target of the same values) count with their mean
// L*a*b*; the aim falls in a straight line from the paper's a*, b* to
// neutral at 100 % cyan; w is the G7 weight at 2.55 C.
std::pair<double, double> sweepGrayFByHand(const MeasurementSheet& sample, qsizetype sheetRows = -1)
{
    const qsizetype cyan = sample.fields.indexOf("CMYK_C");
    const qsizetype a = sample.fields.indexOf("Lab_a");
    const qsizetype id = sample.fields.indexOf("SampleID");
    std::map<std::array<double, 4>, std::array<double, 3>> sums; // a, b, n
    for (const SweepRow& row : sample.rows) {
        std::array<double, 3>& s = sums[{row[cyan].toDouble(), row[cyan + 1].toDouble(),
                                         row[cyan + 2].toDouble(), row[cyan + 3].toDouble()}];
        s[0] += row[a].toDouble();
        s[1] += row[a + 1].toDouble();
        s[2] += 1;
    }
    const auto mean = [&sums](const std::array<double, 4>& v) {
        const std::array<double, 3>& s = sums.at(v);
        return std::pair(s[0] / s[2], s[1] / s[2]);
    };
    const auto [paperA, paperB] = mean({0, 0, 0, 0});
    double sum = 0.0, maximum = 0.0;
    int points = 0;
    for (const SweepRow& row : sheetRows < 0 ? sample.rows : sample.rows.mid(0, sheetRows)) {
        const int n = row[id].toInt();
        if (n < 102 || n > 124)
            continue;
        const std::array<double, 4> v{row[cyan].toDouble(), row[cyan + 1].toDouble(),
                                      row[cyan + 2].toDouble(), row[cyan + 3].toDouble()};
        const auto [ma, mb] = mean(v);
        const double level = 2.55 * v[0];
        const double w = G7AimFormulas::weight(level);
        const double aAim = paperA * (1.0 - level / 255.0), bAim = paperB * (1.0 - level / 255.0);
        const double dF = w * std::hypot(aAim - ma, bAim - mb);
        sum += dF;
        maximum = std::max(maximum, dF);
        ++points;
    }
    EXPECT_EQ(points, 23);
    return {sum / points, maximum};
}

// The places a typo may go to without touching a figure: the tints of one
// ink and the two-ink overprints (target rows 0 to 2, columns 1 to 11 and
// 13 to 23), 1.6 % up in one channel: no place of the layout lies within a
// percent of it, however it is written; or, every second typo, a slip one
// lower as the sheet writes it (C 25 written 24, M 10.20 as 9.20), which
// lies 0.8 % or more off its place and within the tolerance of none, yet
// may be exact under a writing the sheet does not use (C 9 is C 10's 8-bit
// level, halves down, truncated to whole percent).
std::vector<SweepTypo> sweepTypos(int count)
{
    std::vector<SweepTypo> all;
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 23; ++column) {
            if (column == 12)
                continue;
            const int channel = column < 12 ? row : (row == 0 ? 1 : 0);
            all.push_back({QByteArray::number(25 * row + column + 1), channel, 160});
        }
    std::shuffle(all.begin(), all.end(), std::mt19937(84));
    all.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 1; i < all.size(); i += 2) {
        all[i].off = -100;
        all[i].slip = true;
    }
    return all;
}

// How a reading's device values are named.
QString sweepNamed(const SweepRow& row, qsizetype cyan)
{
    const LayoutPlaceIndex::Values values{row[cyan].toDouble(),
                                          row[cyan + 1].toDouble(),
                                          row[cyan + 2].toDouble(),
                                          row[cyan + 3].toDouble(),
                                          0.0,
                                          0.0};
    return LayoutPlaceIndex::describe(values);
}

class SheetVerdictSweep : public ::testing::TestWithParam<int>
{
protected:
    RecordingUserMessages messages;
    ScopedUserMessages scope{messages};
};

} // namespace

// Per writing: every row order and 0, 1, 5, 6 and 20 typos.
TEST_P(SheetVerdictSweep, oneVerdictAndTheSheetsFiguresInEveryOrderNamingEveryReadingThatLandsNowhere)
{
    const int writing = GetParam();
    SCOPED_TRACE(sweepWritingName(writing));
    const MeasurementSheet sample = MeasurementSheet::parse(sweepSampleText());
    const qsizetype cyan = sample.fields.indexOf("CMYK_C");
    const qsizetype idField = sample.fields.indexOf("SampleID");
    ASSERT_GE(cyan, 0);
    ASSERT_GE(idField, 0);
    // The clean sheet's figures: w∆F* by hand; w∆L* as worked out apart
    // from the program, to two decimals.
    const auto [expectedFavg, expectedFmax] = sweepGrayFByHand(sample);
    for (const int typoCount : {0, 1, 5, 6, 20}) {
        SCOPED_TRACE(std::to_string(typoCount) + " typos");
        const std::vector<SweepTypo> typos = sweepTypos(typoCount);
        const MeasurementSheet written = sweepWritten(sample, writing, typos);
        std::map<std::string, double> first;
        for (const SweepOrder& order : kSweepOrders) {
            SCOPED_TRACE(order.name);
            MeasurementSheet sheet = written;
            order.apply(sheet);
            const SweepVerdict verdict = sweepVerdictOf(sheet.write(), messages);
            sweepSay(sweepWritingName(writing) + ", " + std::to_string(typoCount) + " typos, " + order.name,
                     verdict.figures);
            EXPECT_NEAR(verdict.figures.at("CMY wdL avg"), 1.89, 0.005);
            EXPECT_NEAR(verdict.figures.at("CMY wdL max"), 3.63, 0.005);
            EXPECT_NEAR(verdict.figures.at("K wdL avg"), 3.02, 0.005);
            EXPECT_NEAR(verdict.figures.at("K wdL max"), 5.53, 0.005);
            EXPECT_EQ(verdict.figures.at("CMY wdF points"), 23.0);
            EXPECT_NEAR(verdict.figures.at("CMY wdF avg"), expectedFavg, 1e-9);
            EXPECT_NEAR(verdict.figures.at("CMY wdF max"), expectedFmax, 1e-9);
            if (first.empty())
                first = verdict.figures;
            for (const auto& [figure, value] : first)
                EXPECT_NEAR(verdict.figures.at(figure), value, 1e-9) << figure;
            if (typoCount == 0) {
                EXPECT_TRUE(verdict.taken) << verdict.refusal.toStdString();
                EXPECT_TRUE(verdict.verifyWords.isEmpty()) << verdict.verifyWords.toStdString();
                EXPECT_TRUE(verdict.inkTestCaution.isEmpty()) << verdict.inkTestCaution.toStdString();
                continue;
            }
            EXPECT_FALSE(verdict.taken);
            EXPECT_FALSE(verdict.refusal.contains(QStringLiteral(" order"))) << verdict.refusal.toStdString();
            // Every typo is named, with its id and row, in all three: each
            // row that carries its device values (twice when every row is
            // written twice).
            for (const SweepTypo& typo : typos) {
                const SweepRow& typoRow = written.rows[typo.id.toInt() - 1];
                int rows = 0;
                for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
                    const SweepRow& row = sheet.rows[r];
                    if (row.mid(cyan, 4) != typoRow.mid(cyan, 4))
                        continue;
                    ++rows;
                    const QString named = QStringLiteral("%1 (ID %2, row %3")
                                              .arg(sweepNamed(row, cyan), QString::fromLatin1(row[idField]))
                                              .arg(r + 1);
                    EXPECT_TRUE(verdict.refusal.contains(named)) << named.toStdString() << " in\n"
                                                                 << verdict.refusal.toStdString();
                    EXPECT_TRUE(verdict.verifyWords.contains(named)) << named.toStdString() << " in\n"
                                                                     << verdict.verifyWords.toStdString();
                    EXPECT_TRUE(verdict.inkTestCaution.contains(named))
                        << named.toStdString() << " in\n"
                        << verdict.inkTestCaution.toStdString();
                }
                EXPECT_EQ(rows, order.name == std::string("every row written twice") ? 2 : 1);
            }
            EXPECT_TRUE(verdict.refusal.contains(QStringLiteral("no patch of the P2P25 layout")))
                << verdict.refusal.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriting, SheetVerdictSweep, ::testing::Range(0, kSweepWritingCount));

// Sample sheet 2 with six device values written beyond half the layout's
// spacing, two of them on the black ramp: refused by a run in every order,
// ids kept or renumbered, naming every one; G7 Verify names them too and
// gives one set of figures in every order, its gray ramp untouched.
TEST(SheetVerdict, sixMistypedValuesAreNamedAlikeInEveryOrder)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const MeasurementSheet sample = MeasurementSheet::parse(sweepSampleText());
    const qsizetype cyan = sample.fields.indexOf("CMYK_C");
    // C 25 → 25.80, M 25 → 25.90, Y 25 → 26.10, K 25 → 25.70, K 50 → 50.60,
    // C 75 → 75.90 (sample ids of sheet 2).
    const std::vector<SweepTypo> typos = {{"5", 0, 80},  {"30", 1, 90}, {"55", 2, 110},
                                          {"84", 3, 70}, {"89", 3, 60}, {"10", 0, 90}};
    const MeasurementSheet written = sweepWritten(sample, kSweepAsSample, typos);
    for (const SweepTypo& typo : typos)
        ASSERT_NE(written.rows[typo.id.toInt() - 1][cyan + typo.channel],
                  sample.rows[typo.id.toInt() - 1][cyan + typo.channel]);
    const auto [expectedFavg, expectedFmax] = sweepGrayFByHand(sample);
    std::map<std::string, double> first;
    for (const SweepOrder& order : kSweepOrders) {
        SCOPED_TRACE(order.name);
        MeasurementSheet sheet = written;
        order.apply(sheet);
        const SweepVerdict verdict = sweepVerdictOf(sheet.write(), messages);
        sweepSay(std::string("six typos, ") + order.name, verdict.figures);
        EXPECT_FALSE(verdict.taken);
        EXPECT_FALSE(verdict.refusal.contains(QStringLiteral(" order"))) << verdict.refusal.toStdString();
        for (const char* value : {"C 25.8 (", "M 25.9 (", "Y 26.1 (", "K 25.7 (", "K 50.6 (", "C 75.9 ("}) {
            EXPECT_TRUE(verdict.refusal.contains(QLatin1String(value)))
                << value << verdict.refusal.toStdString();
            EXPECT_TRUE(verdict.verifyWords.contains(QLatin1String(value)))
                << value << verdict.verifyWords.toStdString();
        }
        EXPECT_NEAR(verdict.figures.at("CMY wdL avg"), 1.89, 0.005);
        EXPECT_NEAR(verdict.figures.at("CMY wdL max"), 3.63, 0.005);
        EXPECT_NEAR(verdict.figures.at("CMY wdF avg"), expectedFavg, 1e-9);
        EXPECT_NEAR(verdict.figures.at("CMY wdF max"), expectedFmax, 1e-9);
        if (first.empty())
            first = verdict.figures;
        for (const auto& [figure, value] : first)
            EXPECT_NEAR(verdict.figures.at(figure), value, 1e-9) << figure;
    }
}

namespace {

// A list of its own (no layout): paper, solids, a black ramp and G7 grays.
struct NoLayoutPatch
{
    double c, m, y, k, L, a, b;
};

std::vector<NoLayoutPatch> noLayoutGrayList(int decimals, bool truncate)
{
    // The gray steps of the P2P25 layout (its row 4, cyan 2 to 98), G7 grays
    // to a tenth; L* falls with cyan, a* and b* drift.
    const std::pair<double, double> grays[] = {
        {2, 1.4},   {4, 2.8},   {6, 4.3},   {8, 5.8},   {10, 7.2}, {15, 11.1}, {20, 15},   {25, 19},
        {30, 23},   {35, 27.1}, {40, 31.2}, {45, 35.5}, {50, 40},  {55, 44.8}, {60, 49.7}, {65, 54.8},
        {70, 60.2}, {75, 66},   {80, 72.3}, {85, 79},   {90, 86},  {95, 93.1}, {98, 97.3}};
    const auto write = [&](double v) {
        const double scale = std::pow(10.0, decimals);
        return truncate ? std::floor(v * scale + 1e-9) / scale : std::floor(v * scale + 0.5) / scale;
    };
    std::vector<NoLayoutPatch> list = {
        {0, 0, 0, 0, 95.0, 0.4, -2.4},       {100, 0, 0, 0, 55.0, -37.0, -50.0},
        {0, 100, 0, 0, 48.0, 74.0, -3.0},    {0, 0, 100, 0, 89.0, -5.0, 93.0},
        {100, 100, 100, 0, 23.0, 0.5, -0.5}, {0, 0, 0, 100, 15.5, 0.2, -0.2}};
    for (int k = 10; k <= 90; k += 10)
        list.push_back({0, 0, 0, double(k), 95.0 - 0.78 * k, 0.0, -1.9 + 0.01 * k});
    int i = 0;
    for (const auto& [c, m] : grays) {
        ++i;
        list.push_back(
            {write(c), write(m), write(m), 0, 95.0 - 0.72 * c, 0.3 + 0.05 * (i % 5), -2.0 + 0.1 * i});
    }
    // A gray of the published curve besides: 88/82.64, at whole percent
    // 88/83 rounded and 88/82 truncated.
    list.push_back({write(88), write(82.64), write(82.64), 0, 30.0, 0.8, 0.4});
    return list;
}

bool writeNoLayoutList(const QString& path, const std::vector<NoLayoutPatch>& list, int decimals)
{
    std::vector<G7AimFormulas::AimPatch> patches;
    for (const NoLayoutPatch& p : list)
        patches.push_back({p.c, p.m, p.y, p.k, p.L, p.a, p.b});
    return G7AimFormulas::writeAimList(path, patches, std::max(decimals, 2));
}

// CMY w∆F* by hand at every gray listed (M = Y, K 0, strictly between
// paper and solid, no near-neutral): the aim falls in a straight line from
// the paper's a*, b* to neutral at 100 % cyan.
std::pair<double, double> noLayoutGrayFByHand(const std::vector<NoLayoutPatch>& list, int grays)
{
    const NoLayoutPatch& paper = list.front();
    double sum = 0.0, maximum = 0.0;
    for (int i = 0; i < grays; ++i) {
        const NoLayoutPatch& p =
            list[list.size() - static_cast<std::size_t>(grays) + static_cast<std::size_t>(i)];
        const double level = 2.55 * p.c;
        const double w = G7AimFormulas::weight(level);
        const double dF =
            w * std::hypot(paper.a * (1 - level / 255.0) - p.a, paper.b * (1 - level / 255.0) - p.b);
        sum += dF;
        maximum = std::max(maximum, dF);
    }
    return {sum / grays, maximum};
}

} // namespace

// Without a layout, readings are one patch only when their device values
// are equal: paper, K 0.5 and K 1 are three patches, and so are consecutive
// 8-bit levels; the list's figures never fall to n/a because a reading was
// added. A G7 gray written at whole percent, rounded or truncated, is one;
// a near-neutral farther off than its writing explains is not.
TEST(SheetVerdict, withoutALayoutOnlyEqualDeviceValuesAreOnePatch)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    const auto judge = [&dir](const std::vector<NoLayoutPatch>& list, int decimals, const char* name) {
        const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".txt"));
        EXPECT_TRUE(writeNoLayoutList(path, list, decimals));
        cVerificationSamples samples;
        EXPECT_TRUE(samples.addSampleFile(path));
        auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
        EXPECT_TRUE(g7);
        cCompResults results;
        g7->reportResults(results);
        return g7;
    };
    struct Writing
    {
        const char* name;
        int decimals;
        bool truncate;
    };
    for (const Writing& writing : {Writing{"one decimal", 1, false}, Writing{"whole percent", 0, false},
                                   Writing{"whole percent, truncated", 0, true}}) {
        SCOPED_TRACE(writing.name);
        const std::vector<NoLayoutPatch> list = noLayoutGrayList(writing.decimals, writing.truncate);
        const auto [fAvg, fMax] = noLayoutGrayFByHand(list, 24);
        const auto plain = judge(list, writing.decimals, "plain");
        EXPECT_EQ(plain->CMYavgF.binCount, 24);
        EXPECT_NEAR(plain->CMYavgF.getAverage(), fAvg, 1e-9);
        EXPECT_NEAR(plain->CMYavgF.maxVal, fMax, 1e-9);
        EXPECT_EQ(plain->KavgL.binCount, 9);

        // Highlight steps of black (0.5, 1 and 2 %) and two consecutive
        // 8-bit levels (K 9.80, 10.20 besides K 10): each a step of its own.
        std::vector<NoLayoutPatch> more = list;
        more.insert(more.begin() + 1, {{0, 0, 0, 0.5, 94.6, 0.4, -2.4},
                                       {0, 0, 0, 1, 94.2, 0.4, -2.4},
                                       {0, 0, 0, 2, 93.5, 0.4, -2.3},
                                       {0, 0, 0, 25 / 2.55, 87.5, 0.1, -2.0},
                                       {0, 0, 0, 26 / 2.55, 87.0, 0.1, -2.0}});
        const auto highlights = judge(more, writing.decimals, "highlights");
        EXPECT_EQ(highlights->CMYavgF.binCount, 24);
        EXPECT_NEAR(highlights->CMYavgF.getAverage(), fAvg, 1e-9);
        EXPECT_NEAR(highlights->CMYavgF.maxVal, fMax, 1e-9);
        EXPECT_NEAR(highlights->CMYavgL.getAverage(), plain->CMYavgL.getAverage(), 1e-9);
        const auto g7Figures = [](const cCompTest_G7& g7) {
            return std::map<std::string, double>{
                {"CMY wdL avg", g7.CMYavgL.getAverage()}, {"CMY wdL max", g7.CMYavgL.maxVal},
                {"K wdL avg", g7.KavgL.getAverage()},     {"K wdL max", g7.KavgL.maxVal},
                {"CMY wdF avg", g7.CMYavgF.getAverage()}, {"CMY wdF max", g7.CMYavgF.maxVal}};
        };
        sweepSay(std::string("no layout, ") + writing.name, g7Figures(*plain));
        sweepSay(std::string("no layout with K 0.5, 1, 2 and two 8-bit levels, ") + writing.name,
                 g7Figures(*highlights));
        EXPECT_EQ(highlights->KavgL.binCount, 9 + 5);
        EXPECT_TRUE(highlights->CMYshapeNote.isEmpty()) << highlights->CMYshapeNote.toStdString();
        EXPECT_FALSE(messages.messageTexts().join(u'\n').contains(QStringLiteral("ramp")))
            << messages.messageTexts().join(u'\n').toStdString();

        // Near-neutrals off the G7 curve by more than their writing explains.
        std::vector<NoLayoutPatch> neutrals = list;
        neutrals.insert(neutrals.begin() + 1, {{50, 43, 43, 0, 54.0, 2.0, 1.0},
                                               {40, 28, 28, 0, 62.0, -1.0, 0.0},
                                               {60, 46, 46, 0, 48.0, 1.0, 2.0},
                                               {80, 65, 65, 0, 34.0, 0.0, 1.0}});
        const auto withNeutrals = judge(neutrals, writing.decimals, "neutrals");
        EXPECT_EQ(withNeutrals->CMYavgF.binCount, 24);
        EXPECT_NEAR(withNeutrals->CMYavgF.getAverage(), fAvg, 1e-9);
    }
}

// The combined sample: a P2P25 and an IT8.7/4 measured as one data set.
// The IT8.7/4's readings are its own and none of the P2P25's: its K 7, 5
// and 3 are P2P25's K 8, 6 and 4 written as their 8-bit levels truncated to
// whole percent, and its 10/10/10, 10/6/6 and 5/3/3 10/10.2/10.2, 10/5.7/5.7
// and 6/3.3/3.3 so, a writing the file does not use, a percent and more
// off. (Readings of the same device values in both, the papers and K 10,
// say, are one patch.) G7 Verify gives the figures worked out apart from
// the program: w∆L* to two decimals, w∆F* by hand from the readings.
// Nothing is said, in G7 Verify or Ink Test, and a run takes its P2P25.
TEST(SheetVerdict, theCombinedSamplesProfilingTargetKeepsItsReadings)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QFile file(QDir(QStringLiteral(TONVALE_SAMPLES_DIR)).filePath(QStringLiteral("P2P25_with_IT8.7-4.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const MeasurementSheet combined = MeasurementSheet::parse(file.readAll());
    ASSERT_EQ(combined.rows.size(), 300 + 1617);
    // The P2P25 comes first: its gray steps are rows 102 to 124.
    const auto [expectedFavg, expectedFmax] = sweepGrayFByHand(combined, 300);
    for (const SweepOrder* order : {&kSweepOrders[0], &kSweepOrders[3]}) {
        SCOPED_TRACE(order->name);
        MeasurementSheet sheet = combined;
        order->apply(sheet);
        const SweepVerdict verdict = sweepVerdictOf(sheet.write(), messages);
        sweepSay(std::string("the combined sample, ") + order->name, verdict.figures);
        EXPECT_NEAR(verdict.figures.at("CMY wdL avg"), 1.69, 0.005);
        EXPECT_NEAR(verdict.figures.at("CMY wdL max"), 3.22, 0.005);
        EXPECT_NEAR(verdict.figures.at("K wdL avg"), 2.78, 0.005);
        EXPECT_NEAR(verdict.figures.at("K wdL max"), 5.36, 0.005);
        EXPECT_NEAR(verdict.figures.at("CMY wdF avg"), expectedFavg, 1e-9);
        EXPECT_NEAR(verdict.figures.at("CMY wdF max"), expectedFmax, 1e-9);
        EXPECT_TRUE(verdict.taken) << verdict.refusal.toStdString();
        EXPECT_TRUE(verdict.verifyWords.isEmpty()) << verdict.verifyWords.toStdString();
        EXPECT_TRUE(verdict.inkTestCaution.isEmpty()) << verdict.inkTestCaution.toStdString();
    }
}

namespace {

// A P2P51 print on a press a little off, as the measurement writer writes
// it (device values to two decimals).
MeasurementSheet p2p51Print()
{
    const std::shared_ptr<QVcolorList> print = TargetPrinter::print(
        TargetPrinter::PrintedTarget::P2P51, PressCondition{{4, 2, 1, 5}, 1.5, 2.0, 0.4, 62});
    EXPECT_TRUE(print);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P2P51 print.txt"));
    QString error;
    EXPECT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
        << error.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return MeasurementSheet::parse(file.readAll());
}

std::array<double, 4> sweepValuesOf(const SweepRow& row, qsizetype cyan)
{
    return {row[cyan].toDouble(), row[cyan + 1].toDouble(), row[cyan + 2].toDouble(),
            row[cyan + 3].toDouble()};
}

} // namespace

// A P2P51 print with one reading mistyped is judged by its layout's ramps
// all the same: a typo in a patch the G7 figures do not read (a tint, an
// overprint, a slice patch) leaves every figure of the clean print, and no
// slice centre joins the gray ramp; a typo in a step of the gray or black
// ramp leaves that step out and every other step's w∆L* as it is. G7
// Verify, Ink Test and the run's refusal name it, in every order. The
// typos: B4's Y 14.99 written 19.99, 40/31.11/31.11 written 40/30/30 (its
// 8-bit level truncated to whole percent, which the print does not use),
// and places drawn across the sheet, one channel 1.6 to 5 % up, so that no
// place lies within the layout's tolerance (1 %) of it: looked for here
// among every place of the layout.
TEST(SheetVerdict, aP2P51PrintThatMissesAPlaceKeepsItsLayoutsRamps)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const MeasurementSheet print = p2p51Print();
    const qsizetype cyan = print.fields.indexOf("CMYK_C");
    const qsizetype idField = std::max(print.fields.indexOf("SampleID"), print.fields.indexOf("SAMPLE_ID"));
    ASSERT_GE(cyan, 0);
    ASSERT_GE(idField, 0);
    ASSERT_EQ(print.rows.size(), 300);
    // The layout's places, by the print's rows (rows of 25: target rows 3
    // and 4 are the black and the gray ramp), and how many places share
    // each device value.
    std::map<std::array<double, 4>, int> placesOf;
    for (const SweepRow& row : print.rows)
        ++placesOf[sweepValuesOf(row, cyan)];
    const auto nearAPlace = [&](const std::array<double, 4>& v) {
        for (const auto& [place, count] : placesOf) {
            double d = 0.0;
            for (int ch = 0; ch < 4; ++ch)
                d = std::max(d, std::abs(place[ch] - v[ch]));
            if (d <= 1.0 + 1e-9)
                return true;
        }
        return false;
    };
    // A typo: the print's row, and the values written in some of its
    // channels.
    struct Typo
    {
        int row;
        std::vector<std::pair<int, QByteArray>> written;
    };
    std::vector<Typo> typos;
    const auto rowOf = [&](const std::array<double, 4>& v) {
        for (qsizetype r = 0; r < print.rows.size(); ++r)
            if (sweepValuesOf(print.rows[r], cyan) == v)
                return static_cast<int>(r);
        ADD_FAILURE() << "no such row";
        return 0;
    };
    // B4 (37.5/21.99/14.99) with yellow 5 % up, and the 40 % gray step.
    const qsizetype nameField =
        std::max(print.fields.indexOf("SampleName"), print.fields.indexOf("SAMPLE_NAME"));
    ASSERT_GE(nameField, 0);
    for (qsizetype r = 0; r < print.rows.size(); ++r)
        if (print.rows[r][nameField] == "B4" || print.rows[r][nameField] == "\"B4\"")
            typos.push_back({static_cast<int>(r), {{2, "19.99"}}});
    ASSERT_EQ(typos.size(), 1u);
    ASSERT_EQ(print.rows[typos[0].row][cyan + 2], "14.99");
    typos.push_back({rowOf({40, 31.11, 31.11, 0}), {{1, "30"}, {2, "30"}}});
    // Places drawn across the sheet: places of a device value of their own,
    // not the ends of the ramps; and two steps of each ramp.
    std::vector<int> drawn;
    for (int r = 0; r < 300; ++r) {
        const int column = r % 25;
        const bool rampEnd = (r / 25 == 3 || r / 25 == 4) && (column == 0 || column == 24);
        if (!rampEnd && placesOf[sweepValuesOf(print.rows[r], cyan)] == 1)
            drawn.push_back(r);
    }
    std::shuffle(drawn.begin(), drawn.end(), std::mt19937(51));
    drawn.resize(14);
    drawn.insert(drawn.end(), {3 * 25 + 4, 3 * 25 + 17, 4 * 25 + 7, 4 * 25 + 20});
    for (const int r : drawn) {
        const std::array<double, 4> v = sweepValuesOf(print.rows[r], cyan);
        std::size_t channel = 0;
        while (channel < 3 && v[channel] == 0.0)
            ++channel;
        for (const double up : {1.6, 2.6, 3.3, 5.0}) {
            std::array<double, 4> mistyped = v;
            mistyped[channel] += up;
            if (mistyped[channel] < 100.0 && !nearAPlace(mistyped)) {
                typos.push_back(
                    {r, {{static_cast<int>(channel), QByteArray::number(mistyped[channel], 'f', 2)}}});
                break;
            }
        }
    }
    ASSERT_GE(typos.size(), 18u);
    const SweepVerdict clean = sweepVerdictOf(print.write(), messages);
    ASSERT_EQ(clean.figures.at("CMY wdL points"), 23.0);
    ASSERT_EQ(clean.figures.at("K wdL points"), 23.0);
    for (const Typo& typo : typos) {
        const std::array<double, 4> place = sweepValuesOf(print.rows[typo.row], cyan);
        MeasurementSheet mistyped = print;
        for (const auto& [channel, written] : typo.written)
            mistyped.rows[typo.row][cyan + channel] = written;
        const SweepRow typoRow = mistyped.rows[typo.row];
        ASSERT_FALSE(nearAPlace(sweepValuesOf(typoRow, cyan))) << sweepNamed(typoRow, cyan).toStdString();
        SCOPED_TRACE(sweepNamed(print.rows[typo.row], cyan).toStdString() + " written " +
                     sweepNamed(typoRow, cyan).toStdString());
        // The steps the print's figures keep: all but the mistyped one.
        std::map<double, double> graySteps = clean.graySteps, blackSteps = clean.blackSteps;
        const int targetRow = typo.row / 25;
        if (targetRow == 3)
            blackSteps.erase(place[3]);
        if (targetRow == 4)
            graySteps.erase(place[0]);
        for (const SweepOrder* order : {&kSweepOrders[0], &kSweepOrders[3]}) {
            SCOPED_TRACE(order->name);
            MeasurementSheet sheet = mistyped;
            order->apply(sheet);
            const SweepVerdict verdict = sweepVerdictOf(sheet.write(), messages);
            EXPECT_EQ(verdict.graySteps.size(), graySteps.size());
            for (const auto& [step, dL] : graySteps)
                EXPECT_NEAR(verdict.graySteps.count(step) ? verdict.graySteps.at(step) : -1.0, dL, 1e-9)
                    << "gray step " << step;
            EXPECT_EQ(verdict.blackSteps.size(), blackSteps.size());
            for (const auto& [step, dL] : blackSteps)
                EXPECT_NEAR(verdict.blackSteps.count(step) ? verdict.blackSteps.at(step) : -1.0, dL, 1e-9)
                    << "black step " << step;
            if (targetRow != 3 && targetRow != 4) {
                for (const auto& [figure, value] : clean.figures)
                    EXPECT_NEAR(verdict.figures.at(figure), value, 1e-9) << figure;
            }
            EXPECT_FALSE(verdict.taken);
            // Named with its id and row in all three.
            int rows = 0;
            for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
                if (sheet.rows[r].mid(cyan) != typoRow.mid(cyan))
                    continue;
                ++rows;
                const QString named =
                    QStringLiteral("%1 (ID %2, row %3")
                        .arg(sweepNamed(sheet.rows[r], cyan), QString::fromLatin1(sheet.rows[r][idField]))
                        .arg(r + 1);
                EXPECT_TRUE(verdict.refusal.contains(named)) << named.toStdString() << " in\n"
                                                             << verdict.refusal.toStdString();
                EXPECT_TRUE(verdict.verifyWords.contains(named)) << named.toStdString() << " in\n"
                                                                 << verdict.verifyWords.toStdString();
                EXPECT_TRUE(verdict.inkTestCaution.contains(named)) << named.toStdString() << " in\n"
                                                                    << verdict.inkTestCaution.toStdString();
            }
            EXPECT_EQ(rows, 1);
        }
    }
}
