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

// What G7 Verify makes of a sheet: its figures, its steps and its words;
// false when it takes no sample of it.
bool sweepG7Into(SweepVerdict& verdict, const QByteArray& text, RecordingUserMessages& messages)
{
    messages.clear();
    cVerificationSamples samples;
    const bool added = samples.addSampleSet(sweepList(text), QStringLiteral("sheet.txt")) != nullptr;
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
    return added;
}

SweepVerdict sweepVerdictOf(const QByteArray& text, RecordingUserMessages& messages, bool verifyTakes = true)
{
    SweepVerdict verdict;
    EXPECT_EQ(sweepG7Into(verdict, text, messages), verifyTakes);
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
        if (g7)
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
        ASSERT_TRUE(plain);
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
        ASSERT_TRUE(highlights);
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
        ASSERT_TRUE(withNeutrals);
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
    if (!print)
        return MeasurementSheet();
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

namespace {

// A print of a P2P layout on a press a little off, written as a measurement
// file with its device values as the layout writes them or rounded to whole
// percent; its values in thousandths of a percent (a layout's own have at
// most three decimals), by row, and its rows in the layout's order (rows of
// 25: target row 3 is the black ramp, row 4 the C+M+Y gray ramp).
struct SlipPrint
{
    MeasurementSheet sheet;
    std::vector<std::array<qint64, 4>> values;
    qsizetype cyan = -1;
    qsizetype id = -1;
    qsizetype a = -1;
};

QByteArray slipWritten(qint64 thousandths, bool whole)
{
    if (whole)
        return sweepDecimal(thousandths, 1000, 0, false);
    QByteArray text = sweepDecimal(thousandths, 1000, 3, false);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

SlipPrint slipPrint(TargetPrinter::PrintedTarget target, bool whole, std::uint64_t seed = 62)
{
    SlipPrint p;
    const std::shared_ptr<QVcolorList> print =
        TargetPrinter::print(target, PressCondition{{4, 2, 1, 5}, 1.5, 2.0, 0.4, seed});
    EXPECT_TRUE(print);
    if (!print)
        return p;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.txt"));
    QString error;
    EXPECT_TRUE(TargetPrinter::write(*print, path, TargetPrinter::Values::Lab, false, &error))
        << error.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    p.sheet = MeasurementSheet::parse(file.readAll());
    p.cyan = p.sheet.fields.indexOf("CMYK_C");
    p.id = std::max(p.sheet.fields.indexOf("SampleID"), p.sheet.fields.indexOf("SAMPLE_ID"));
    p.a = std::max(p.sheet.fields.indexOf("Lab_a"), p.sheet.fields.indexOf("LAB_A"));
    EXPECT_EQ(p.sheet.rows.size(), print->colorCount0() + 1);
    for (qsizetype r = 0; r < p.sheet.rows.size(); ++r) {
        std::array<qint64, 4> v{};
        for (int ch = 0; ch < 4; ++ch) {
            v[static_cast<std::size_t>(ch)] =
                std::llround(print->colorN(static_cast<int>(r))->c(0, ch + 1) * 1000.0);
            p.sheet.rows[r][p.cyan + ch] = slipWritten(v[static_cast<std::size_t>(ch)], whole);
        }
        p.values.push_back(v);
    }
    return p;
}

// Each place of a placed sheet by its device values (the layout's), with
// its L*a*b*, in the layout's order (a place without readings left out).
struct SlipPlaces
{
    using Place = std::array<double, 4>;
    using Lab = std::array<double, 3>;
    std::vector<std::pair<Place, Lab>> of;

    const Lab* find(const Place& at) const
    {
        const auto it = std::find_if(of.begin(), of.end(), [&at](const auto& e) { return e.first == at; });
        return it != of.end() ? &it->second : nullptr;
    }
    bool has(const Place& at) const { return find(at) != nullptr; }
};

SlipPlaces slipPlacesOf(const QVcolorList* placed)
{
    SlipPlaces places;
    if (!placed)
        return places;
    places.of.reserve(static_cast<std::size_t>(placed->colorCount0() + 1));
    for (int i = 0; i <= placed->colorCount0(); ++i) {
        const QVcolor& p = *placed->colorN(i);
        places.of.push_back({{p.c(0, 1), p.c(0, 2), p.c(0, 3), p.c(0, 4)}, {p.L(), p.a(), p.b()}});
    }
    return places;
}

// Two placed sheets' readings at a place alike (means of equal readings
// may differ in the last digit).
bool slipSameLab(const SlipPlaces::Lab& a, const SlipPlaces::Lab& b)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    return true;
}

// The places of `clean` (a placed sheet that fills every place) that
// `placed` (placed on the same layout) lacks or reads otherwise.
std::vector<SlipPlaces::Place> slipChanged(const SlipPlaces& clean, const SlipPlaces& placed)
{
    std::vector<SlipPlaces::Place> changed;
    auto it = placed.of.begin();
    for (const auto& [at, lab] : clean.of) {
        if (it != placed.of.end() && it->first == at) {
            if (!slipSameLab(it->second, lab))
                changed.push_back(at);
            ++it;
        } else {
            changed.push_back(at);
        }
    }
    EXPECT_TRUE(it == placed.of.end()) << "a place the clean sheet lacks";
    return changed;
}

// The CMY w∆F* of each gray step (target row 4, columns 1 to 23) of a print
// worked out from the rows it keeps, by hand: readings of one device value
// count with their mean a*, b*; the aim falls in a straight line from the
// paper's a*, b* to neutral at 100 % cyan; w is the G7 weight at 2.55 C.
// Keyed by the step's cyan.
std::map<double, double> slipGrayFByHand(const SlipPrint& p, const std::vector<bool>& kept,
                                         const std::vector<std::array<qint64, 4>>* asWritten = nullptr)
{
    const std::vector<std::array<qint64, 4>>& values = asWritten ? *asWritten : p.values;
    std::map<std::array<qint64, 4>, std::array<double, 3>> sums; // a, b, n
    for (qsizetype r = 0; r < p.sheet.rows.size(); ++r) {
        if (!kept[static_cast<std::size_t>(r)])
            continue;
        std::array<double, 3>& s = sums[values[static_cast<std::size_t>(r)]];
        s[0] += p.sheet.rows[r][p.a].toDouble();
        s[1] += p.sheet.rows[r][p.a + 1].toDouble();
        s[2] += 1;
    }
    const std::array<double, 3>& paper = sums.at({0, 0, 0, 0});
    const double paperA = paper[0] / paper[2], paperB = paper[1] / paper[2];
    std::map<double, double> steps;
    for (int column = 1; column <= 23; ++column) {
        const std::array<qint64, 4>& v = p.values[static_cast<std::size_t>(4 * 25 + column)];
        const auto at = sums.find(v);
        if (at == sums.end())
            continue;
        const double level = 2.55 * static_cast<double>(v[0]) / 1000.0;
        const double aim = 1.0 - level / 255.0;
        steps[static_cast<double>(v[0]) / 1000.0] =
            G7AimFormulas::weight(level) * std::hypot(paperA * aim - at->second[0] / at->second[2],
                                                      paperB * aim - at->second[1] / at->second[2]);
    }
    return steps;
}

} // namespace

namespace {

// The layouts a slip is looked for in: their tolerance, and how many slips
// they have (inked channels of places one lower, and one higher short of
// 100).
struct SlipLayout
{
    const char* name;
    TargetPrinter::PrintedTarget target;
    double tolerance;
    int slips;
};

const SlipLayout kSlipLayouts[] = {{"P2P25", TargetPrinter::PrintedTarget::P2P25, 0.5, 736 + 716},
                                   {"P2P23", TargetPrinter::PrintedTarget::P2P23, 0.5, 661 + 641},
                                   {"P2P51", TargetPrinter::PrintedTarget::P2P51, 1.0, 736 + 706}};

class SlipSweep : public ::testing::TestWithParam<int>
{
};

} // namespace

// A reading mistyped a percent off in one channel may write another place
// of its layout exactly (in a P2P25 sheet at whole percent, the slice patch
// 6/3.3/2.3 written 6/2/2, which is 6/2.3/2.3's); it then fills that place
// beside the place's own reading, and nothing in the device values tells
// it. For every place of P2P25, P2P23 and P2P51, written at whole percent
// and as the layout writes it, every channel one lower and one higher: the
// slip matches no place and is named, or it lies within the tolerance of
// its own place (half the layouts' closest places' distance: 0.5 % for
// P2P25 and P2P23, 1 % for P2P51) and is that place's; where it writes
// another place, that place takes it beside its own readings, as written,
// its own place is left empty and named (in the sheet read twice it keeps
// its other reading and nothing is empty), and the place's readings are
// said to disagree exactly when two of them lie more than the line apart
// in ∆E*ab, worked out here; no other place loses or changes its reading.
// Where that changes a place G7 Verify reads (a ramp step; a solid the aims
// start from), or on one slip of every ramp step, G7 Verify names it and
// gives the clean print's w∆L* at every other step, and the w∆F* worked out
// by hand from the readings as written; a run refuses such a sheet while
// it leaves a place empty, and Ink Test names the slip too.
TEST_P(SlipSweep, aReadingMistypedOntoAnotherPlaceIsTakenThereAndItsOwnPlaceIsNamed)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    using Place = std::array<double, 4>;
    const auto describe = [](const Place& v) {
        return LayoutPlaceIndex::describe({v[0], v[1], v[2], v[3], 0, 0}).toStdString();
    };
    // The step of a ramp G7 Verify keys by its device value (a percentage
    // of its level: 60 may be 60.000000000000007).
    const auto erase = [](std::map<double, double>& steps, double v) {
        for (auto it = steps.begin(); it != steps.end(); ++it)
            if (std::abs(it->first - v) < 1e-6) {
                steps.erase(it);
                return;
            }
    };
    const SlipLayout& layout = kSlipLayouts[GetParam()];
    const auto definition =
        cSinglaneExtraction::targetDefinition(QStringLiteral("targ_") + QLatin1String(layout.name));
    ASSERT_TRUE(definition);
    const LayoutPlaceIndex index(*definition);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(std::string(layout.name) + (whole ? " at whole percent" : " as the layout writes it"));
        const SlipPrint print = slipPrint(layout.target, whole);
        ASSERT_GE(print.cyan, 0);
        ASSERT_GE(print.id, 0);
        ASSERT_GE(print.a, 0);
        const qsizetype rows = print.sheet.rows.size();
        const QByteArray cleanText = print.sheet.write();
        MeasurementSheet twiceSheet = print.sheet;
        twiceSheet.rows += print.sheet.rows;
        const std::shared_ptr<QVcolorList> list = sweepList(cleanText);
        const std::shared_ptr<QVcolorList> twice = sweepList(twiceSheet.write());
        QVcolorList::Placement report;
        const auto cleanPlaces = slipPlacesOf(list->placedOn(index, nullptr, &report).get());
        ASSERT_TRUE(report.unplaced.empty() && report.emptyPlaces.empty());
        ASSERT_TRUE(
            slipChanged(cleanPlaces, slipPlacesOf(twice->placedOn(index, nullptr, &report).get())).empty());
        ASSERT_TRUE(report.unplaced.empty() && report.emptyPlaces.empty());
        std::vector<Place> distinctPlaces;
        for (const auto& [at, lab] : cleanPlaces.of)
            distinctPlaces.push_back(at);
        std::sort(distinctPlaces.begin(), distinctPlaces.end());
        distinctPlaces.erase(std::unique(distinctPlaces.begin(), distinctPlaces.end()), distinctPlaces.end());
        SweepVerdict cleanVerdict;
        sweepG7Into(cleanVerdict, cleanText, messages);
        ASSERT_TRUE(cleanVerdict.verifyWords.isEmpty()) << cleanVerdict.verifyWords.toStdString();
        ASSERT_EQ(cleanVerdict.graySteps.size(), 25u);
        ASSERT_EQ(cleanVerdict.blackSteps.size(), 25u);
        // The places G7 Verify reads: the ramps (with paper and the
        // solids their aims start from).
        std::map<Place, bool> rampSteps;
        for (int column = 0; column < 25; ++column)
            for (const int rampRow : {3, 4}) {
                const std::array<qint64, 4>& v =
                    print.values[static_cast<std::size_t>(rampRow * 25 + column)];
                rampSteps[{v[0] / 1000.0, v[1] / 1000.0, v[2] / 1000.0, v[3] / 1000.0}] = column == 24;
            }
        std::map<Place, bool> stepJudged;
        int named = 0, onAnother = 0, atItsOwn = 0, judged = 0;
        for (qsizetype i = 0; i < rows; ++i)
            for (int ch = 0; ch < 4; ++ch)
                for (const int dir : {-1, 1}) {
                    const std::array<qint64, 4>& values = print.values[static_cast<std::size_t>(i)];
                    const qint64 v = values[static_cast<std::size_t>(ch)];
                    if (v < 1000 || v + dir * 1000 > 100000)
                        continue;
                    const Place own = {values[0] / 1000.0, values[1] / 1000.0, values[2] / 1000.0,
                                       values[3] / 1000.0};
                    MeasurementSheet sheet = print.sheet;
                    SweepRow& row = sheet.rows[i];
                    row[print.cyan + ch] = sweepSlipped(row[print.cyan + ch], dir * 100);
                    const Place written = sweepValuesOf(row, print.cyan);
                    SCOPED_TRACE(sweepNamed(print.sheet.rows[i], print.cyan).toStdString() + " written " +
                                 sweepNamed(row, print.cyan).toStdString());
                    // Where the slip belongs by hand: to the place whose
                    // values it carries as the sheet writes them, else to
                    // the one place nearest to it within the tolerance
                    // (the largest difference of a channel), else to
                    // none. The rows of that place, when it is another.
                    std::vector<qsizetype> others;
                    for (qsizetype r = 0; r < rows; ++r)
                        if (r != i && sweepValuesOf(print.sheet.rows[r], print.cyan) == written)
                            others.push_back(r);
                    Place another = {-1, -1, -1, -1};
                    bool atOwn = false;
                    if (others.empty()) {
                        double nearest = 1e9;
                        int asNear = 0;
                        Place at{};
                        for (const Place& p : distinctPlaces) {
                            double d = 0.0;
                            for (std::size_t c = 0; c < 4; ++c)
                                d = std::max(d, std::abs(p[c] - written[c]));
                            if (d < nearest - 1e-9) {
                                nearest = d;
                                at = p;
                                asNear = 1;
                            } else if (d <= nearest + 1e-9) {
                                ++asNear;
                            }
                        }
                        if (nearest <= layout.tolerance + 1e-9 && asNear == 1) {
                            atOwn = at == own;
                            for (qsizetype r = 0; r < rows && !atOwn; ++r)
                                if (print.values[static_cast<std::size_t>(r)] ==
                                    std::array<qint64, 4>{
                                        std::llround(at[0] * 1000), std::llround(at[1] * 1000),
                                        std::llround(at[2] * 1000), std::llround(at[3] * 1000)})
                                    others.push_back(r);
                        }
                    }
                    if (!others.empty()) {
                        const std::array<qint64, 4>& o =
                            print.values[static_cast<std::size_t>(others.front())];
                        another = {o[0] / 1000.0, o[1] / 1000.0, o[2] / 1000.0, o[3] / 1000.0};
                    }
                    // Placed once and twice, the slip in the second reading.
                    const auto placedWith = [&](QVcolorList& of, qsizetype at,
                                                QVcolorList::Placement& placement) {
                        QVcolor& patch = *of.colorN(static_cast<int>(at));
                        const double was = patch.c(0, ch + 1);
                        patch.setC(0, ch + 1, written[static_cast<std::size_t>(ch)]);
                        const auto placed = slipPlacesOf(of.placedOn(index, nullptr, &placement).get());
                        patch.setC(0, ch + 1, was);
                        return placed;
                    };
                    const auto unplaced = [](const QVcolorList::Placement& placement, qsizetype r) {
                        return std::find(placement.unplaced.begin(), placement.unplaced.end(), r) !=
                               placement.unplaced.end();
                    };
                    QVcolorList::Placement once;
                    const auto places = placedWith(*list, i, once);
                    if (atOwn) {
                        // Within the tolerance of its own place: its.
                        ++atItsOwn;
                        EXPECT_TRUE(once.unplaced.empty() && once.emptyPlaces.empty());
                        EXPECT_TRUE(slipChanged(cleanPlaces, places).empty());
                        continue;
                    }
                    ++named;
                    const auto keepsTheRest = [&](const SlipPlaces& kept) {
                        for (const Place& at : slipChanged(cleanPlaces, kept))
                            EXPECT_TRUE(at == own || at == another) << describe(at) << " lost or changed";
                    };
                    keepsTheRest(places);
                    // What is said of the slip: the slip itself when it
                    // matches no place; else its own place when that is
                    // left empty, and the readings of the place it writes
                    // when they disagree in colour.
                    QStringList said;
                    const QString slipNamed =
                        QStringLiteral("%1 (ID %2, row %3")
                            .arg(sweepNamed(row, print.cyan), QString::fromLatin1(row[print.id]))
                            .arg(i + 1);
                    if (others.empty()) {
                        EXPECT_TRUE(unplaced(once, i));
                        said << slipNamed;
                    } else {
                        // Taken by the place it writes, beside that place's
                        // own readings: their mean by hand.
                        ++onAnother;
                        EXPECT_FALSE(unplaced(once, i));
                        const qsizetype L = print.a - 1;
                        std::vector<qsizetype> there = others;
                        there.push_back(i);
                        std::array<double, 3> mean{};
                        double spread = 0.0;
                        for (qsizetype r : there) {
                            for (int k = 0; k < 3; ++k)
                                mean[static_cast<std::size_t>(k)] +=
                                    sheet.rows[r][L + k].toDouble() / static_cast<double>(there.size());
                            for (qsizetype o : there)
                                spread = std::max(spread, std::hypot(sheet.rows[r][L].toDouble() -
                                                                         sheet.rows[o][L].toDouble(),
                                                                     sheet.rows[r][L + 1].toDouble() -
                                                                         sheet.rows[o][L + 1].toDouble(),
                                                                     sheet.rows[r][L + 2].toDouble() -
                                                                         sheet.rows[o][L + 2].toDouble()));
                        }
                        ASSERT_TRUE(places.has(another)) << describe(another) << " left out";
                        for (int k = 0; k < 3; ++k)
                            EXPECT_NEAR((*places.find(another))[static_cast<std::size_t>(k)],
                                        mean[static_cast<std::size_t>(k)], 1e-9);
                        // Its own place is left empty where the slip was
                        // its only reading.
                        bool ownKeeps = false;
                        for (qsizetype r = 0; r < rows; ++r)
                            ownKeeps = ownKeeps || (r != i && print.values[static_cast<std::size_t>(r)] == values);
                        EXPECT_EQ(places.has(own), ownKeeps);
                        QVcolor& patch = *list->colorN(static_cast<int>(i));
                        const double was = patch.c(0, ch + 1);
                        patch.setC(0, ch + 1, written[static_cast<std::size_t>(ch)]);
                        const cSinglaneExtraction extraction(*list);
                        patch.setC(0, ch + 1, was);
                        if (!ownKeeps) {
                            const QString empty = QStringLiteral("no reading matches the %1 place of the %2 layout")
                                                      .arg(QString::fromStdString(describe(own)),
                                                           QLatin1String(layout.name));
                            EXPECT_EQ(extraction.p2pMisfit, empty);
                            said << empty;
                        } else {
                            EXPECT_TRUE(extraction.p2pMisfit.isEmpty()) << extraction.p2pMisfit.toStdString();
                        }
                        // Said to disagree exactly when two readings there
                        // lie farther apart than the line, naming them all.
                        const bool disagree = spread > QVcolorList::kDisagreeingColours;
                        EXPECT_EQ(!extraction.p2pDisagreement.isEmpty(), disagree)
                            << spread << " " << extraction.p2pDisagreement.toStdString();
                        if (disagree) {
                            EXPECT_TRUE(extraction.p2pDisagreement.startsWith(
                                QStringLiteral("the readings of its %1 place differ in colour")
                                    .arg(QString::fromStdString(describe(another)))))
                                << extraction.p2pDisagreement.toStdString();
                            for (qsizetype r : there)
                                EXPECT_TRUE(extraction.p2pDisagreement.contains(
                                    QStringLiteral("%1 (ID %2, row %3; L*a*b* ")
                                        .arg(sweepNamed(sheet.rows[r], print.cyan),
                                             QString::fromLatin1(sheet.rows[r][print.id]))
                                        .arg(r + 1)))
                                    << "row " << r + 1 << " in " << extraction.p2pDisagreement.toStdString();
                            said << slipNamed;
                        }
                        // Read twice: its own place keeps its other reading
                        // (as clean when it is the place's only one), and
                        // the place it writes takes it.
                        const auto placedTwice = placedWith(*twice, rows + i, report);
                        EXPECT_TRUE(placedTwice.has(another)) << describe(another) << " left out";
                        EXPECT_TRUE(placedTwice.has(own));
                        EXPECT_TRUE(report.emptyPlaces.empty());
                        if (placedTwice.has(own) && !places.has(own)) {
                            EXPECT_TRUE(slipSameLab(*placedTwice.find(own), *cleanPlaces.find(own)));
                        }
                        keepsTheRest(placedTwice);
                    }
                    // G7 Verify: where a slip from or onto a ramp step lands
                    // on another place, where it leaves a solid, and on the
                    // first slip of each step.
                    const bool ontoAStep = rampSteps.count(own) || rampSteps.count(another);
                    const bool firstOfAStep = rampSteps.count(own) && !stepJudged[own];
                    const bool aSolid = (rampSteps.count(own) && rampSteps.at(own)) ||
                                        (rampSteps.count(another) && rampSteps.at(another));
                    if ((!(ontoAStep && !others.empty()) && !firstOfAStep && !aSolid) || said.isEmpty())
                        continue;
                    stepJudged[own] = true;
                    ++judged;
                    const QByteArray text = sheet.write();
                    // A run takes the sheet while every place has a reading
                    // (the slip named, and left out or taken where it
                    // writes); G7 Verify has no aim without the solid
                    // black.
                    SweepVerdict verdict;
                    const bool noBlack = own == Place{0, 0, 0, 100} && !places.has(own);
                    if (judged == 1 || (!others.empty() && onAnother == 1)) {
                        verdict = sweepVerdictOf(text, messages);
                        EXPECT_EQ(verdict.taken, once.emptyPlaces.empty());
                        for (const QString* words : {&verdict.refusal, &verdict.inkTestCaution})
                            for (const QString& one : std::as_const(said))
                                EXPECT_TRUE(words->contains(one)) << one.toStdString() << " in\n"
                                                                  << words->toStdString();
                    } else {
                        EXPECT_EQ(sweepG7Into(verdict, text, messages), !noBlack);
                    }
                    for (const QString& one : std::as_const(said))
                        EXPECT_TRUE(verdict.verifyWords.contains(one)) << one.toStdString() << " in\n"
                                                                       << verdict.verifyWords.toStdString();
                    // A solid the aims start from, left out or read fewer
                    // times: no aim, or another aim.
                    if (aSolid)
                        continue;
                    std::map<double, double> graySteps = cleanVerdict.graySteps;
                    std::map<double, double> blackSteps = cleanVerdict.blackSteps;
                    for (const Place& at : {own, another})
                        if (rampSteps.count(at) && !places.has(at))
                            erase(at[3] == 0.0 ? graySteps : blackSteps, at[3] == 0.0 ? at[0] : at[3]);
                    EXPECT_EQ(verdict.graySteps.size(), graySteps.size());
                    EXPECT_EQ(verdict.blackSteps.size(), blackSteps.size());
                    // Every step as in the clean print but its own, whose
                    // other readings, where it has some, take its place,
                    // and the one it writes, which takes it.
                    const auto compare = [&](const std::map<double, double>& got,
                                             const std::map<double, double>& want, double ownStep,
                                             double anotherStep) {
                        for (const auto& [step, dL] : want) {
                            if (std::abs(step - ownStep) < 1e-6 || std::abs(step - anotherStep) < 1e-6)
                                continue;
                            double at = -1.0;
                            for (const auto& [s, d] : got)
                                if (std::abs(s - step) < 1e-6)
                                    at = d;
                            EXPECT_NEAR(at, dL, 1e-9) << "step " << step;
                        }
                    };
                    const bool anotherSet = !others.empty();
                    compare(verdict.graySteps, graySteps, own[3] == 0.0 ? own[0] : -1.0,
                            anotherSet && another[3] == 0.0 ? another[0] : -1.0);
                    compare(verdict.blackSteps, blackSteps, own[3] != 0.0 ? own[3] : -1.0,
                            anotherSet && another[3] != 0.0 ? another[3] : -1.0);
                    // The slip left out where it matches no place, else
                    // counted at the place it writes.
                    std::vector<bool> kept(static_cast<std::size_t>(rows), true);
                    std::vector<std::array<qint64, 4>> asWritten = print.values;
                    if (anotherSet)
                        asWritten[static_cast<std::size_t>(i)] = print.values[static_cast<std::size_t>(others.front())];
                    else
                        kept[static_cast<std::size_t>(i)] = false;
                    const std::map<double, double> F = slipGrayFByHand(print, kept, &asWritten);
                    double sum = 0.0, maximum = 0.0;
                    for (const auto& [step, dF] : F) {
                        sum += dF;
                        maximum = std::max(maximum, dF);
                    }
                    EXPECT_EQ(verdict.figures.at("CMY wdF points"), static_cast<double>(F.size()));
                    EXPECT_NEAR(verdict.figures.at("CMY wdF avg"), sum / static_cast<double>(F.size()), 1e-9);
                    EXPECT_NEAR(verdict.figures.at("CMY wdF max"), maximum, 1e-9);
                }
        if (qEnvironmentVariableIsSet("TONVALE_SHOW_FIGURES"))
            std::printf("[slips] %s %s: %d named (%d onto another place), %d within the tolerance of their "
                        "own place; %d judged by G7 Verify\n",
                        layout.name, whole ? "at whole percent" : "as the layout writes it", named, onAnother,
                        atItsOwn, judged);
        EXPECT_EQ(named + atItsOwn, layout.slips);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, SlipSweep,
                         ::testing::Range(0, static_cast<int>(std::size(kSlipLayouts))));

// The other side: a place read more often than the others, with no place
// left wanting, holds the mean of its readings without a word. For P2P25,
// P2P23 and P2P51 at whole percent and as the layout writes them: every
// target row (25 places) measured again, or twice again, its L* each time
// 0.4 higher, and the sheet measured twice whole. And with the gray ramp
// measured again: beside a slice patch of a gray step mistyped beyond the
// tolerance, which alone is named, likely for its place (which it
// explains); and beside a slice patch mistyped onto its neighbour, nearer
// to it than any gray step, which that neighbour takes beside its own
// reading (its colour tells it from them by a unit or so, no more than
// readings of one patch differ), its own place left empty and named alone.
// Every other place holds the mean of its readings, worked out here from
// the rows, and no place's readings are said to disagree; a run takes the
// sheet with its gray ramp measured again.
TEST(SheetVerdict, aRowMeasuredAgainIsAveragedWithoutAWord)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    using Place = std::array<double, 4>;
    using Values = std::array<qint64, 4>;
    const std::pair<const char*, TargetPrinter::PrintedTarget> layouts[] = {
        {"P2P25", TargetPrinter::PrintedTarget::P2P25},
        {"P2P23", TargetPrinter::PrintedTarget::P2P23},
        {"P2P51", TargetPrinter::PrintedTarget::P2P51}};
    for (const auto& [layout, target] : layouts) {
        for (const bool whole : {true, false}) {
            const SlipPrint print = slipPrint(target, whole);
            ASSERT_GE(print.cyan, 0);
            const qsizetype rows = print.sheet.rows.size();
            const qsizetype L = print.a - 1;
            const auto placeOf = [](const Values& v) {
                return Place{v[0] / 1000.0, v[1] / 1000.0, v[2] / 1000.0, v[3] / 1000.0};
            };
            // The layout's values of a reading as written (none for a typo).
            const auto valuesOf = [&](const SweepRow& row) -> const Values* {
                for (qsizetype p = 0; p < rows; ++p)
                    if (sweepValuesOf(print.sheet.rows[p], print.cyan) == sweepValuesOf(row, print.cyan))
                        return &print.values[static_cast<std::size_t>(p)];
                return nullptr;
            };
            struct Case
            {
                std::string name;
                MeasurementSheet sheet;
                qsizetype mistyped = -1;      // the row
                std::vector<Place> empty;     // the places it leaves empty
                std::vector<qsizetype> named; // the rows named
                bool ontoAnother = false;     // the mistyped row is that place's
            };
            std::vector<Case> cases;
            const auto measuredAgain = [&](Case& c, qsizetype targetRow, int again) {
                for (int k = 1; k <= again; ++k)
                    for (qsizetype r = targetRow * 25; r < targetRow * 25 + 25; ++r) {
                        SweepRow row = print.sheet.rows[r];
                        row[L] = QByteArray::number(row[L].toDouble() + 0.4 * k, 'f', 2);
                        c.sheet.rows << row;
                    }
            };
            for (qsizetype targetRow = 0; targetRow < rows / 25; ++targetRow)
                for (const int again : {1, 2}) {
                    cases.push_back({"row " + std::to_string(targetRow) + " measured " +
                                         std::to_string(again + 1) + " times",
                                     print.sheet,
                                     -1,
                                     {},
                                     {}});
                    measuredAgain(cases.back(), targetRow, again);
                }
            cases.push_back({"measured twice", print.sheet, -1, {}, {}});
            cases.back().sheet.rows += print.sheet.rows;
            // The gray ramp again, and the slice patch beside its 50 % step
            // (C 50, M 4 % higher) written 1.6 % higher still.
            {
                Case c{"gray ramp measured again, a slice patch mistyped", print.sheet, -1, {}, {}};
                measuredAgain(c, 4, 1);
                const Values step = print.values[4 * 25 + 13];
                for (qsizetype r = 5 * 25; r < rows && c.mistyped < 0; ++r) {
                    const Values& v = print.values[static_cast<std::size_t>(r)];
                    if (v[0] == step[0] && v[2] == step[2] && v[1] > step[1] && v[3] == 0)
                        c.mistyped = r;
                }
                ASSERT_GE(c.mistyped, 0);
                c.sheet.rows[c.mistyped][print.cyan + 1] =
                    sweepSlipped(c.sheet.rows[c.mistyped][print.cyan + 1], 160);
                c.empty = {placeOf(print.values[static_cast<std::size_t>(c.mistyped)])};
                c.named = {c.mistyped};
                cases.push_back(c);
            }
            // The gray ramp again, and a slice patch one off onto its
            // neighbour, nearer to it than to any gray step: the first so.
            {
                Case c{"gray ramp measured again, a slice patch written as its neighbour",
                       print.sheet,
                       -1,
                       {},
                       {}};
                measuredAgain(c, 4, 1);
                for (qsizetype r = 5 * 25; r < rows && c.mistyped < 0; ++r)
                    for (int ch = 1; ch < 3 && c.mistyped < 0; ++ch) {
                        SweepRow row = print.sheet.rows[r];
                        row[print.cyan + ch] = sweepSlipped(row[print.cyan + ch], 100);
                        const Values* onto = valuesOf(row);
                        const Place own = placeOf(print.values[static_cast<std::size_t>(r)]);
                        if (!onto || *onto == print.values[static_cast<std::size_t>(r)])
                            continue;
                        const auto d = [](const Place& a, const Place& b) {
                            double m = 0.0;
                            for (std::size_t k = 0; k < 4; ++k)
                                m = std::max(m, std::abs(a[k] - b[k]));
                            return m;
                        };
                        bool nearest = std::count(print.values.begin(), print.values.end(),
                                                  print.values[static_cast<std::size_t>(r)]) == 1;
                        for (int column = 0; column < 25 && nearest; ++column)
                            nearest =
                                d(own, placeOf(print.values[static_cast<std::size_t>(4 * 25 + column)])) >
                                d(own, placeOf(*onto));
                        if (!nearest)
                            continue;
                        c.mistyped = r;
                        c.sheet.rows[r] = row;
                        c.empty = {own};
                        c.ontoAnother = true;
                    }
                // (P2P51's slices are 2 % apart and more: no slip of one
                // writes a neighbour.)
                if (c.mistyped >= 0)
                    cases.push_back(c);
                else
                    EXPECT_EQ(std::string(layout), "P2P51");
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(layout) + ", " + c.name +
                             (whole ? " at whole percent" : " as the layout writes it"));
                const std::shared_ptr<QVcolorList> list = sweepList(c.sheet.write());
                const cSinglaneExtraction extraction(*list);
                // The mean L*a*b* of each place's rows, by hand.
                std::map<Values, std::array<double, 4>> sums;
                for (qsizetype r = 0; r < c.sheet.rows.size(); ++r) {
                    const Values* v = valuesOf(c.sheet.rows[r]);
                    if (!v || (r == c.mistyped && !c.ontoAnother))
                        continue;
                    std::array<double, 4>& sum = sums[*v];
                    for (int k = 0; k < 3; ++k)
                        sum[static_cast<std::size_t>(k)] += c.sheet.rows[r][L + k].toDouble();
                    sum[3] += 1;
                }
                EXPECT_TRUE(extraction.p2pDisagreement.isEmpty()) << extraction.p2pDisagreement.toStdString();
                if (c.mistyped < 0) {
                    EXPECT_TRUE(extraction.p2pMisfit.isEmpty() && extraction.p2pStrays.isEmpty())
                        << extraction.p2pMisfit.toStdString() << extraction.p2pStrays.toStdString();
                    ASSERT_TRUE(extraction.extractedP2P);
                } else if (c.ontoAnother) {
                    // Its own place alone is named, and left out.
                    EXPECT_EQ(extraction.p2pMisfit,
                              QStringLiteral("no reading matches the %1 place of the %2 layout")
                                  .arg(LayoutPlaceIndex::describe(
                                           {c.empty[0][0], c.empty[0][1], c.empty[0][2], c.empty[0][3], 0, 0}),
                                       QLatin1String(layout)));
                } else {
                    // Only the places of the mistyped reading, and the rows
                    // there.
                    for (qsizetype r : c.named)
                        EXPECT_TRUE(extraction.p2pMisfit.contains(
                            QStringLiteral("%1 (ID %2, row %3")
                                .arg(sweepNamed(c.sheet.rows[r], print.cyan),
                                     QString::fromLatin1(c.sheet.rows[r][print.id]))
                                .arg(r + 1)))
                            << "row " << r + 1 << " in " << extraction.p2pMisfit.toStdString();
                    QStringList empty;
                    for (const Place& at : c.empty)
                        empty << LayoutPlaceIndex::describe({at[0], at[1], at[2], at[3], 0, 0});
                    EXPECT_TRUE(extraction.p2pMisfit.endsWith(
                        QStringLiteral("; its %1 place%2 empty")
                            .arg(empty.join(QStringLiteral(" and ")),
                                 empty.size() == 1 ? QStringLiteral(" is") : QStringLiteral("s are"))))
                        << extraction.p2pMisfit.toStdString();
                    EXPECT_EQ(extraction.p2pMisfit.count(QStringLiteral("(ID ")),
                              static_cast<qsizetype>(c.named.size()))
                        << extraction.p2pMisfit.toStdString();
                    for (const Place& at : c.empty)
                        sums.erase({std::llround(at[0] * 1000), std::llround(at[1] * 1000),
                                    std::llround(at[2] * 1000), std::llround(at[3] * 1000)});
                }
                const std::shared_ptr<QVcolorList> placed =
                    extraction.misfitPart ? extraction.misfitPart : extraction.extractedP2P;
                const SlipPlaces got = slipPlacesOf(placed.get());
                std::size_t expected = 0;
                for (qsizetype r = 0; r < rows; ++r)
                    expected += sums.count(print.values[static_cast<std::size_t>(r)]);
                EXPECT_EQ(got.of.size(), expected);
                for (const auto& [at, lab] : got.of) {
                    const auto sum = sums.find({std::llround(at[0] * 1000), std::llround(at[1] * 1000),
                                                std::llround(at[2] * 1000), std::llround(at[3] * 1000)});
                    EXPECT_TRUE(sum != sums.end() && slipSameLab(lab, {sum->second[0] / sum->second[3],
                                                                       sum->second[1] / sum->second[3],
                                                                       sum->second[2] / sum->second[3]}))
                        << LayoutPlaceIndex::describe({at[0], at[1], at[2], at[3], 0, 0}).toStdString();
                }
            }
            // A run takes the sheet with its gray ramp measured again.
            SCOPED_TRACE(std::string(layout) + (whole ? " at whole percent" : " as the layout writes it"));
            const SweepVerdict verdict = sweepVerdictOf(cases[2 * 4].sheet.write(), messages);
            EXPECT_TRUE(verdict.taken) << verdict.refusal.toStdString();
            EXPECT_TRUE(verdict.verifyWords.isEmpty()) << verdict.verifyWords.toStdString();
            EXPECT_TRUE(verdict.inkTestCaution.isEmpty()) << verdict.inkTestCaution.toStdString();
        }
    }
}

namespace {

// A writing of a device value given in thousandths of a percent.
struct CombinedWriting
{
    const char* name;
    QByteArray (*write)(qint64 thousandths);
};

// The 8-bit level of a value in thousandths of a percent (halves up or
// down).
qint64 combinedLevel(qint64 thousandths, bool halfDown)
{
    const qint64 twice = 2 * thousandths * 255; // 2 * level * 100000
    return halfDown ? -sweepFloorDiv(-(twice - 100000), 200000) : sweepFloorDiv(twice + 100000, 200000);
}

const CombinedWriting kCombinedWritings[] = {
    {"as the layout writes it", [](qint64 t) { return slipWritten(t, false); }},
    {"whole percent", [](qint64 t) { return sweepDecimal(t, 1000, 0, false); }},
    {"two decimals", [](qint64 t) { return sweepDecimal(t, 1000, 2, false); }},
    {"whole percent, truncated", [](qint64 t) { return sweepDecimal(t, 1000, 0, true); }},
    {"8-bit levels at one decimal",
     [](qint64 t) { return sweepDecimal(combinedLevel(t, false) * 100, 255, 1, false); }},
    {"8-bit levels at two decimals",
     [](qint64 t) { return sweepDecimal(combinedLevel(t, false) * 100, 255, 2, false); }},
    {"8-bit levels truncated to whole percent",
     [](qint64 t) { return sweepDecimal(combinedLevel(t, false) * 100, 255, 0, true); }},
    {"8-bit levels, halves down, truncated to whole percent",
     [](qint64 t) { return sweepDecimal(combinedLevel(t, true) * 100, 255, 0, true); }},
};

// The P2P25 first (0) or the IT8.7/4 first (1).
class CombinedSweep : public ::testing::TestWithParam<int>
{
};

} // namespace

// A P2P25 and an IT8.7/4 measured as one file, each written in its own
// way, in either order: the IT8.7/4's readings are its own and decide
// nothing of the P2P25's writings. Its K 7, say, is the P2P25's K 8 as an
// 8-bit level truncated to whole percent; written so beside a P2P25 at
// 8-bit levels to two decimals it is still no K 8. Every P2P25 place holds
// the mean of its own readings and of the IT8.7/4's that carry its values,
// as the layout gives them or as the P2P25 writes them (the paper, K 10),
// worked out here from the rows; nothing is said. Where the two writings make a P2P25 place and an IT8.7/4
// place of other values write alike (the P2P25 itself truncated from 8-bit levels: its K 8 written 7, as the
// IT8.7/4's K 7 is), the readings cannot be told apart and are one patch: such places are passed over here.
TEST_P(CombinedSweep, aProfilingTargetMeasuredWithTheSheetDecidesNothingOfItsWritings)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    using Values = std::array<qint64, 4>;
    int passedOver = 0, checked = 0, wrongCombos = 0;
    const bool p2pFirst = GetParam() == 0;
    const std::shared_ptr<QVcolorList> print = TargetPrinter::printCombined(
        p2pFirst ? std::initializer_list<TargetPrinter::PrintedTarget>{TargetPrinter::PrintedTarget::P2P25,
                                                                       TargetPrinter::PrintedTarget::IT874}
                 : std::initializer_list<TargetPrinter::PrintedTarget>{TargetPrinter::PrintedTarget::IT874,
                                                                       TargetPrinter::PrintedTarget::P2P25},
        PressCondition{{4, 2, 1, 5}, 1.5, 2.0, 0.4, 62});
    ASSERT_TRUE(print);
    ASSERT_EQ(print->colorCount0() + 1, 300 + 1617);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("combined.txt"));
    ASSERT_TRUE(TargetPrinter::write(*print, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const MeasurementSheet sheet = MeasurementSheet::parse(file.readAll());
    const qsizetype cyan = sheet.fields.indexOf("CMYK_C");
    const qsizetype L = std::max(sheet.fields.indexOf("Lab_L"), sheet.fields.indexOf("LAB_L"));
    ASSERT_GE(cyan, 0);
    ASSERT_GE(L, 0);
    std::vector<Values> values;
    for (int r = 0; r <= print->colorCount0(); ++r) {
        Values v{};
        for (int ch = 0; ch < 4; ++ch)
            v[static_cast<std::size_t>(ch)] = std::llround(print->colorN(r)->c(0, ch + 1) * 1000.0);
        values.push_back(v);
    }
    const qsizetype p2pFrom = p2pFirst ? 0 : 1617;
    const auto isP2P = [&](qsizetype r) { return r >= p2pFrom && r < p2pFrom + 300; };
    for (const CombinedWriting& p2pWriting : kCombinedWritings)
        for (const CombinedWriting& it8Writing : kCombinedWritings) {
            SCOPED_TRACE(std::string(p2pFirst ? "P2P25 first" : "IT8.7/4 first") + ", P2P25 " +
                         p2pWriting.name + ", IT8.7/4 " + it8Writing.name);
            MeasurementSheet written = sheet;
            for (qsizetype r = 0; r < written.rows.size(); ++r)
                for (int ch = 0; ch < 4; ++ch)
                    written.rows[r][cyan + ch] =
                        (isP2P(r) ? p2pWriting : it8Writing)
                            .write(values[static_cast<std::size_t>(r)][static_cast<std::size_t>(ch)]);
            const std::shared_ptr<QVcolorList> list = sweepList(written.write());
            const cSinglaneExtraction extraction(*list);
            EXPECT_EQ(extraction.p2pName, QStringLiteral("P2P25"));
            EXPECT_TRUE(extraction.extractedProfTarg);
            if (extraction.p2pName != QLatin1String("P2P25") || !extraction.extractedP2P) {
                ++wrongCombos;
                continue;
            }
            EXPECT_TRUE(extraction.p2pStrays.isEmpty()) << extraction.p2pStrays.toStdString();
            // By hand: each P2P25 place's own readings and the IT8.7/4's
            // written alike.
            std::map<Values, std::array<double, 4>> sums; // L, a, b, n
            std::map<Values, bool> alikeOfOtherValues;
            std::map<std::array<double, 4>, Values> placeWritten;
            for (qsizetype r = p2pFrom; r < p2pFrom + 300; ++r) {
                const Values& v = values[static_cast<std::size_t>(r)];
                placeWritten[sweepValuesOf(written.rows[r], cyan)] = v;
                placeWritten[{v[0] / 1000.0, v[1] / 1000.0, v[2] / 1000.0, v[3] / 1000.0}] = v;
            }
            for (qsizetype r = 0; r < written.rows.size(); ++r) {
                const auto place = placeWritten.find(sweepValuesOf(written.rows[r], cyan));
                if (place == placeWritten.end())
                    continue;
                if (!isP2P(r) && values[static_cast<std::size_t>(r)] != place->second)
                    alikeOfOtherValues[place->second] = true;
                std::array<double, 4>& s = sums[place->second];
                for (int k = 0; k < 3; ++k)
                    s[static_cast<std::size_t>(k)] += written.rows[r][L + k].toDouble();
                s[3] += 1;
            }
            const SlipPlaces got = slipPlacesOf(extraction.extractedP2P.get());
            EXPECT_EQ(got.of.size(), 300u);
            bool wrong = false;
            for (const auto& [at, lab] : got.of) {
                const Values v = {std::llround(at[0] * 1000), std::llround(at[1] * 1000),
                                  std::llround(at[2] * 1000), std::llround(at[3] * 1000)};
                if (alikeOfOtherValues.count(v)) {
                    ++passedOver;
                    continue;
                }
                ++checked;
                const auto s = sums.find(v);
                ASSERT_TRUE(s != sums.end());
                const bool same = slipSameLab(lab, {s->second[0] / s->second[3], s->second[1] / s->second[3],
                                                    s->second[2] / s->second[3]});
                EXPECT_TRUE(same)
                    << LayoutPlaceIndex::describe({at[0], at[1], at[2], at[3], 0, 0}).toStdString();
                wrong = wrong || !same;
            }
            wrongCombos += wrong;
        }
    if (qEnvironmentVariableIsSet("TONVALE_SHOW_FIGURES"))
        std::printf("[combined] %d places checked, %d passed over; %d files wrong\n", checked, passedOver,
                    wrongCombos);
    EXPECT_EQ(wrongCombos, 0);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, CombinedSweep, ::testing::Range(0, 2));

namespace {

using WrittenPlace = std::array<double, 4>;
using HandMeans = std::map<WrittenPlace, std::array<double, 4>>; // L, a, b, n

// The mean L*a*b* of the rows of each device value as written, by hand:
// every reading a file gives a place is that place's.
HandMeans meansByHand(const MeasurementSheet& sheet, qsizetype cyan, qsizetype L)
{
    HandMeans sums;
    for (const SweepRow& row : sheet.rows) {
        std::array<double, 4>& s = sums[sweepValuesOf(row, cyan)];
        for (int k = 0; k < 3; ++k)
            s[static_cast<std::size_t>(k)] += row[L + k].toDouble();
        s[3] += 1;
    }
    for (auto& [at, s] : sums)
        for (int k = 0; k < 3; ++k)
            s[static_cast<std::size_t>(k)] /= s[3];
    return sums;
}

// `layout` (one row a place, in the layout's order) with each place's
// L*a*b* the mean by hand, the places no reading has left out: the file's
// readings averaged by hand into one sheet read once.
MeasurementSheet averagedByHand(const MeasurementSheet& layout, const HandMeans& means, qsizetype cyan,
                                qsizetype L)
{
    MeasurementSheet sheet = layout;
    sheet.rows.clear();
    for (SweepRow row : layout.rows) {
        const auto mean = means.find(sweepValuesOf(row, cyan));
        if (mean == means.end())
            continue;
        for (int k = 0; k < 3; ++k)
            row[L + k] = QByteArray::number(mean->second[static_cast<std::size_t>(k)], 'f', 12);
        sheet.rows << row;
    }
    return sheet;
}

// Each place of a placed sheet (`layout` giving the places in order, as
// written) holds the mean by hand of its rows; the places no row has are
// left out.
void expectPlacesHoldTheirMeans(const QVcolorList* placed, const MeasurementSheet& layout, const HandMeans& means,
                                qsizetype cyan)
{
    ASSERT_TRUE(placed);
    int at = 0;
    for (const SweepRow& row : layout.rows) {
        const WrittenPlace v = sweepValuesOf(row, cyan);
        const auto mean = means.find(v);
        if (mean == means.end())
            continue;
        ASSERT_LE(at, placed->colorCount0()) << sweepNamed(row, cyan).toStdString() << " left out";
        const QVcolor& p = *placed->colorN(at++);
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_NEAR(p.c(0, ch + 1), v[static_cast<std::size_t>(ch)], 0.01) << sweepNamed(row, cyan).toStdString();
        EXPECT_TRUE(slipSameLab({p.L(), p.a(), p.b()}, {mean->second[0], mean->second[1], mean->second[2]}))
            << sweepNamed(row, cyan).toStdString();
    }
    EXPECT_EQ(at, placed->colorCount0() + 1);
}

// G7 Verify's figures of a file and of its readings averaged by hand alike:
// w∆F* and the counts exactly; w∆L* as a user reads it, to two decimals, as
// the aims start from the paper's Y, which a place of several readings
// takes as the mean of their Y, while the sheet averaged by hand carries
// L*a*b* alone (the paper's Y of its mean L*, a thousandth or so of w∆L*
// off where sheets of one run are averaged).
void expectFiguresOf(const SweepVerdict& verdict, const MeasurementSheet& byHand, RecordingUserMessages& messages)
{
    SweepVerdict expected;
    ASSERT_TRUE(sweepG7Into(expected, byHand.write(), messages)) << expected.verifyWords.toStdString();
    for (const auto& [figure, value] : expected.figures)
        EXPECT_NEAR(verdict.figures.at(figure), value, figure.rfind("CMY wdF", 0) == 0 || figure.find("points") != std::string::npos ? 1e-6 : 0.005)
            << figure;
}

class TakenWhole : public ::testing::TestWithParam<int>
{
};

} // namespace

// Counts are no evidence. For P2P25, P2P23 and P2P51: two sheets of one run
// in one file, sheet 1's gray ramp measured again (L* 0.4 up) and sheet 2
// missing each patch in turn (the instrument skipped it); and one sheet with
// its gray ramp read three times and each patch torn in turn (read in no
// pass). Every reading is its place's: each place holds the mean of the
// rows written with its values, worked out here, a torn place alone is
// empty and named, and nothing else is said. On a few positions G7 Verify
// gives the figures of the readings averaged by hand into one sheet, a run
// takes the two sheets and refuses a sheet with an empty place, and a sheet
// whose K 100 is torn is refused by G7 Verify in one message that says why.
TEST_P(TakenWhole, rowsMeasuredAgainAndSkippedPatchesAreTakenWhole)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const SlipLayout& layout = kSlipLayouts[GetParam()];
    SCOPED_TRACE(layout.name);
    const SlipPrint one = slipPrint(layout.target, false, 62);
    const SlipPrint two = slipPrint(layout.target, false, 63);
    ASSERT_GE(one.cyan, 0);
    const qsizetype cyan = one.cyan, L = one.a - 1, rows = one.sheet.rows.size();
    ASSERT_EQ(two.sheet.rows.size(), rows);
    const auto again = [&](MeasurementSheet& sheet, int times) {
        for (int k = 1; k <= times; ++k)
            for (qsizetype r = 4 * 25; r < 5 * 25; ++r) {
                SweepRow row = one.sheet.rows[r];
                row[L] = QByteArray::number(row[L].toDouble() + 0.4 * k, 'f', 2);
                sheet.rows << row;
            }
    };
    // The positions G7 Verify and a run judge: a gray step, a black step,
    // the first slice patch and the K 100.
    const qsizetype judged[] = {4 * 25 + 13, 3 * 25 + 10, 5 * 25, 3 * 25 + 24};
    const auto isJudged = [&judged](qsizetype r) { return std::find(std::begin(judged), std::end(judged), r) != std::end(judged); };
    int taken = 0, torn = 0;
    for (qsizetype skip = 0; skip < rows; ++skip) {
        SCOPED_TRACE("patch " + sweepNamed(one.sheet.rows[skip], cyan).toStdString() + " (row " +
                     std::to_string(skip + 1) + ")");
        {
            SCOPED_TRACE("two sheets, sheet 2 skipping it");
            MeasurementSheet sheet = one.sheet;
            again(sheet, 1);
            for (qsizetype r = 0; r < rows; ++r)
                if (r != skip)
                    sheet.rows << two.sheet.rows[r];
            const HandMeans means = meansByHand(sheet, cyan, L);
            const QByteArray text = sheet.write();
            const std::shared_ptr<QVcolorList> list = sweepList(text);
            const cSinglaneExtraction extraction(*list);
            EXPECT_EQ(extraction.p2pName, QLatin1String(layout.name));
            EXPECT_TRUE(extraction.p2pMisfit.isEmpty() && extraction.p2pStrays.isEmpty() &&
                        extraction.p2pDisagreement.isEmpty())
                << extraction.p2pMisfit.toStdString() << extraction.p2pStrays.toStdString()
                << extraction.p2pDisagreement.toStdString();
            expectPlacesHoldTheirMeans(extraction.extractedP2P.get(), one.sheet, means, cyan);
            taken += extraction.extractedP2P != nullptr;
            if (isJudged(skip)) {
                const SweepVerdict verdict = sweepVerdictOf(text, messages);
                EXPECT_TRUE(verdict.taken) << verdict.refusal.toStdString();
                EXPECT_TRUE(verdict.verifyWords.isEmpty()) << verdict.verifyWords.toStdString();
                EXPECT_TRUE(verdict.inkTestCaution.isEmpty()) << verdict.inkTestCaution.toStdString();
                expectFiguresOf(verdict, averagedByHand(one.sheet, means, cyan, L), messages);
            }
        }
        {
            SCOPED_TRACE("one sheet, its gray ramp read three times, the patch torn");
            MeasurementSheet sheet = one.sheet;
            again(sheet, 2);
            const WrittenPlace tornValues = sweepValuesOf(one.sheet.rows[skip], cyan);
            // Torn, it is read in no pass.
            QList<SweepRow> kept;
            for (qsizetype r = 0; r < sheet.rows.size(); ++r)
                if (r != skip && !(r >= rows && sweepValuesOf(sheet.rows[r], cyan) == tornValues &&
                                   skip >= 4 * 25 && skip < 5 * 25))
                    kept << sheet.rows[r];
            sheet.rows = kept;
            const HandMeans means = meansByHand(sheet, cyan, L);
            const bool empty = means.count(tornValues) == 0;
            const QByteArray text = sheet.write();
            const std::shared_ptr<QVcolorList> list = sweepList(text);
            const cSinglaneExtraction extraction(*list);
            EXPECT_TRUE(extraction.p2pStrays.isEmpty() && extraction.p2pDisagreement.isEmpty())
                << extraction.p2pStrays.toStdString() << extraction.p2pDisagreement.toStdString();
            const QString named = QStringLiteral("no reading matches the %1 place of the %2 layout")
                                      .arg(sweepNamed(one.sheet.rows[skip], cyan), QLatin1String(layout.name));
            EXPECT_EQ(extraction.p2pMisfit, empty ? named : QString());
            torn += empty;
            expectPlacesHoldTheirMeans(empty ? extraction.misfitPart.get() : extraction.extractedP2P.get(),
                                       one.sheet, means, cyan);
            if (isJudged(skip)) {
                const SweepVerdict verdict = sweepVerdictOf(text, messages, skip != 3 * 25 + 24);
                EXPECT_EQ(verdict.taken, !empty) << verdict.refusal.toStdString();
                if (skip == 3 * 25 + 24) {
                    // Without its K 100, G7 Verify has no reference: one
                    // message, saying why.
                    EXPECT_EQ(verdict.verifyWords,
                              QStringLiteral("Error determining reference from \"sheet.txt\". Measurement list "
                                             "must contain paper white, 100% K and 300% CMY patches minimum: it "
                                             "has no 100% K patch, as ") +
                                  named + u'.');
                    continue;
                }
                EXPECT_EQ(verdict.verifyWords,
                          empty ? QStringLiteral("\"sheet.txt\": ") + named +
                                      QStringLiteral(". Its readings are judged at the places they fill; the "
                                                     "empty places are left out.")
                                : QString());
                expectFiguresOf(verdict, averagedByHand(one.sheet, means, cyan, L), messages);
            }
        }
    }
    EXPECT_EQ(taken, rows);
    // Every place torn is empty but those that share their values with
    // another (the papers, a gray step and its slice centre).
    EXPECT_GT(torn, rows / 2);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, TakenWhole, ::testing::Range(0, static_cast<int>(std::size(kSlipLayouts))));

// Sheets of one press run differ a little at every patch; readings of one
// patch alike. Taken without a word, each place the mean of its readings
// and G7 Verify's figures those of the readings averaged by hand: the
// project's three sample sheets in one file (1.70/3.33, 2.77/5.33,
// 1.54/3.01); the three with sheet 3 skipping its second target row; and
// sample sheet 2 with its paper read five times.
TEST(SheetVerdict, sheetsOfOneRunAndReadingsOfOnePatchAreTakenWithoutAWord)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    std::vector<MeasurementSheet> sheets;
    for (const char* name : {"P2P25_highTVI_warmgray_sheet1.txt", "P2P25_highTVI_warmgray_sheet2.txt",
                             "P2P25_highTVI_warmgray_sheet3.txt"}) {
        QFile file(QDir(QStringLiteral(TONVALE_SAMPLES_DIR)).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        sheets.push_back(MeasurementSheet::parse(file.readAll()));
        ASSERT_EQ(sheets.back().rows.size(), 300);
    }
    const MeasurementSheet& layout = sheets[1];
    const qsizetype cyan = layout.fields.indexOf("CMYK_C");
    const qsizetype L = layout.fields.indexOf("Lab_L");
    ASSERT_GE(cyan, 0);
    ASSERT_GE(L, 0);
    struct Case
    {
        const char* name;
        MeasurementSheet sheet;
        bool sampleFigures;
    };
    std::vector<Case> cases;
    cases.push_back({"three sheets in one file", layout, true});
    cases.back().sheet.rows = sheets[0].rows + sheets[1].rows + sheets[2].rows;
    cases.push_back({"three sheets, sheet 3 skipping a row", layout, false});
    cases.back().sheet.rows = sheets[0].rows + sheets[1].rows + sheets[2].rows.mid(0, 50) + sheets[2].rows.mid(75);
    cases.push_back({"paper read five times", layout, false});
    for (int k = 1; k <= 4; ++k) {
        SweepRow paper = layout.rows[75];
        ASSERT_EQ(sweepValuesOf(paper, cyan), (WrittenPlace{0, 0, 0, 0}));
        paper[L] = QByteArray::number(paper[L].toDouble() + 0.1 * (k - 2), 'f', 2);
        paper[L + 2] = QByteArray::number(paper[L + 2].toDouble() - 0.1 * k, 'f', 2);
        cases.back().sheet.rows << paper;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandMeans means = meansByHand(c.sheet, cyan, L);
        const QByteArray text = c.sheet.write();
        const std::shared_ptr<QVcolorList> list = sweepList(text);
        const cSinglaneExtraction extraction(*list);
        EXPECT_TRUE(extraction.p2pDisagreement.isEmpty()) << extraction.p2pDisagreement.toStdString();
        expectPlacesHoldTheirMeans(extraction.extractedP2P.get(), layout, means, cyan);
        const SweepVerdict verdict = sweepVerdictOf(text, messages);
        sweepSay(c.name, verdict.figures);
        EXPECT_TRUE(verdict.taken) << verdict.refusal.toStdString();
        EXPECT_TRUE(verdict.verifyWords.isEmpty()) << verdict.verifyWords.toStdString();
        EXPECT_TRUE(verdict.inkTestCaution.isEmpty()) << verdict.inkTestCaution.toStdString();
        expectFiguresOf(verdict, averagedByHand(layout, means, cyan, L), messages);
        if (c.sampleFigures) {
            EXPECT_NEAR(verdict.figures.at("CMY wdL avg"), 1.70, 0.005);
            EXPECT_NEAR(verdict.figures.at("CMY wdL max"), 3.33, 0.005);
            EXPECT_NEAR(verdict.figures.at("K wdL avg"), 2.77, 0.005);
            EXPECT_NEAR(verdict.figures.at("K wdL max"), 5.33, 0.005);
            EXPECT_NEAR(verdict.figures.at("CMY wdF avg"), 1.54, 0.005);
            EXPECT_NEAR(verdict.figures.at("CMY wdF max"), 3.01, 0.005);
        }
    }
}

// A typo that writes another place exactly can be told only by its colour.
// Sample sheet 2, every black step written as its neighbour one step down
// or up (and K 100 as K 4): with the black ramp measured again, the typo in
// the second pass; and in the sheet read once. The place it writes takes
// it, as written; its readings are said to disagree, naming the place and
// every reading there, exactly when two of them lie more than the line
// apart in ∆E*ab (worked out here), which K 45 written 40 and K 100
// written 4 do; a place left empty is named as such. Every place holds the
// mean of the rows written with its values. For those two, G7 Verify and
// Ink Test say it in one caution, and a run takes the sheet measured again
// with that caution; G7 Verify gives the figures of the file as written,
// and refuses the sheet without its K 100 in one message that says why.
TEST(SheetVerdict, aTypoThatWritesAnotherPlaceIsNamedByItsColour)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const MeasurementSheet sample = MeasurementSheet::parse(sweepSampleText());
    const qsizetype cyan = sample.fields.indexOf("CMYK_C");
    const qsizetype L = sample.fields.indexOf("Lab_L");
    const qsizetype id = sample.fields.indexOf("SampleID");
    ASSERT_GE(cyan, 0);
    ASSERT_GE(L, 0);
    // The black ramp: rows 76 to 100, K 0 to 100.
    const qsizetype first = 75;
    ASSERT_EQ(sweepValuesOf(sample.rows[first], cyan), (WrittenPlace{0, 0, 0, 0}));
    ASSERT_EQ(sweepValuesOf(sample.rows[first + 24], cyan), (WrittenPlace{0, 0, 0, 100}));
    std::vector<std::pair<int, int>> typos; // step written as step
    for (int s = 0; s < 25; ++s)
        for (const int n : {s - 1, s + 1})
            if (n >= 0 && n < 25)
                typos.emplace_back(s, n);
    typos.emplace_back(24, 2);
    int said = 0, unsaid = 0;
    for (const auto& [s, n] : typos) {
        const SweepRow& step = sample.rows[first + s];
        const SweepRow& onto = sample.rows[first + n];
        const bool named = (s == 9 && n == 8) || (s == 24 && n == 2); // K 45 as 40, K 100 as 4
        for (const bool measuredAgain : {true, false}) {
            SCOPED_TRACE(sweepNamed(step, cyan).toStdString() + " written " + sweepNamed(onto, cyan).toStdString() +
                         (measuredAgain ? ", the black ramp measured again" : ", read once"));
            MeasurementSheet sheet = sample;
            qsizetype typo = first + s;
            if (measuredAgain) {
                for (qsizetype r = first; r < first + 25; ++r) {
                    SweepRow row = sample.rows[r];
                    row[id] = QByteArray::number(sheet.rows.size() + 1);
                    row[L] = QByteArray::number(row[L].toDouble() + 0.3, 'f', 2);
                    sheet.rows << row;
                }
                typo = sheet.rows.size() - 25 + s;
            }
            for (int ch = 0; ch < 4; ++ch)
                sheet.rows[typo][cyan + ch] = onto[cyan + ch];
            // By hand: the readings of the place it writes, and how far
            // apart they lie.
            std::vector<qsizetype> there;
            for (qsizetype r = 0; r < sheet.rows.size(); ++r)
                if (sweepValuesOf(sheet.rows[r], cyan) == sweepValuesOf(onto, cyan))
                    there.push_back(r);
            double spread = 0.0;
            for (qsizetype r : there)
                for (qsizetype o : there)
                    spread = std::max(spread, std::hypot(sheet.rows[r][L].toDouble() - sheet.rows[o][L].toDouble(),
                                                         sheet.rows[r][L + 1].toDouble() - sheet.rows[o][L + 1].toDouble(),
                                                         sheet.rows[r][L + 2].toDouble() - sheet.rows[o][L + 2].toDouble()));
            const bool disagree = spread > QVcolorList::kDisagreeingColours;
            if (named) {
                EXPECT_TRUE(disagree) << spread;
            }
            (disagree ? said : unsaid) += 1;
            const HandMeans means = meansByHand(sheet, cyan, L);
            const bool empty = means.count(sweepValuesOf(step, cyan)) == 0;
            EXPECT_EQ(empty, !measuredAgain && s != 0);
            const QByteArray text = sheet.write();
            const std::shared_ptr<QVcolorList> list = sweepList(text);
            const cSinglaneExtraction extraction(*list);
            const QString emptyNamed = QStringLiteral("no reading matches the %1 place of the P2P25 layout")
                                           .arg(sweepNamed(step, cyan));
            EXPECT_EQ(extraction.p2pMisfit, empty ? emptyNamed : QString());
            EXPECT_EQ(!extraction.p2pDisagreement.isEmpty(), disagree) << spread;
            if (disagree) {
                EXPECT_TRUE(extraction.p2pDisagreement.startsWith(
                    QStringLiteral("the readings of its %1 place differ in colour").arg(sweepNamed(onto, cyan))))
                    << extraction.p2pDisagreement.toStdString();
                EXPECT_EQ(extraction.p2pDisagreement.count(QStringLiteral("; L*a*b* ")),
                          static_cast<qsizetype>(there.size()));
                for (qsizetype r : there)
                    EXPECT_TRUE(extraction.p2pDisagreement.contains(
                        QStringLiteral("%1 (ID %2, row %3; L*a*b* ")
                            .arg(sweepNamed(sheet.rows[r], cyan), QString::fromLatin1(sheet.rows[r][id]))
                            .arg(r + 1)))
                        << "row " << r + 1 << " in " << extraction.p2pDisagreement.toStdString();
            }
            expectPlacesHoldTheirMeans(empty ? extraction.misfitPart.get() : extraction.extractedP2P.get(), sample,
                                       means, cyan);
            if (!named)
                continue;
            const bool noBlack = !measuredAgain && s == 24;
            const SweepVerdict verdict = sweepVerdictOf(text, messages, !noBlack);
            EXPECT_EQ(verdict.taken, !empty) << verdict.refusal.toStdString();
            const QString caution = cSinglaneExtraction::placementCaution(
                QStringLiteral("sheet.txt"), extraction.p2pMisfit, QString(), extraction.p2pDisagreement);
            EXPECT_EQ(verdict.inkTestCaution, caution);
            // Taken, the place's readings are averaged, as the caution says.
            EXPECT_TRUE(caution.endsWith(QStringLiteral("; they are averaged as written.")))
                << caution.toStdString();
            if (measuredAgain) {
                // Said once, first (a ramp the typo turns back is said
                // after it).
                for (const QString* words : {&verdict.verifyWords, &verdict.refusal}) {
                    EXPECT_EQ(words->split(u'\n').front(), caution) << words->toStdString();
                    EXPECT_EQ(words->count(QStringLiteral("differ in colour")), 1) << words->toStdString();
                }
                expectFiguresOf(verdict, averagedByHand(sample, means, cyan, L), messages);
            } else if (s == 24) {
                // Refused, the sheet has nothing averaged, and the refusal
                // says so.
                const QString why = emptyNamed + QStringLiteral("; ") + extraction.p2pDisagreement +
                                    QStringLiteral("; the sheet is not taken, so nothing is averaged.");
                EXPECT_EQ(
                    verdict.verifyWords,
                    QStringLiteral("Error determining reference from \"sheet.txt\". Measurement list must "
                                   "contain paper white, 100% K and 300% CMY patches minimum: it has no 100% "
                                   "K patch, as ") +
                        why);
                // The run's refusal gives the same reason in the same words.
                EXPECT_EQ(verdict.refusal,
                          cSessionDocRoot::notP2PMessage() + QStringLiteral("\n\"sheet.txt\": ") + why);
            } else {
                EXPECT_EQ(verdict.verifyWords, caution);
                expectFiguresOf(verdict, averagedByHand(sample, means, cyan, L), messages);
            }
        }
    }
    if (qEnvironmentVariableIsSet("TONVALE_SHOW_FIGURES"))
        std::printf("[typos] %d black-step typos said to disagree, %d not\n", said, unsaid);
}

// The colour spreads a reader works out where it reads a file
// (QVcolorList::prepareColourSpreads) are those of the list's colours: the
// words about a place whose readings disagree are those a list not prepared
// gives, the figure is the largest ∆E*ab of any two of its readings (by
// hand, every pair), and a list whose colours change after it was prepared
// is judged by its colours as they are then.
TEST(SheetVerdict, spreadsWorkedOutWhereTheFileIsReadAreThoseOfItsColours)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const MeasurementSheet sample = MeasurementSheet::parse(sweepSampleText());
    const qsizetype cyan = sample.fields.indexOf("CMYK_C");
    const qsizetype L = sample.fields.indexOf("Lab_L");
    const qsizetype id = sample.fields.indexOf("SampleID");
    const auto k50At = std::find_if(sample.rows.begin(), sample.rows.end(), [&](const SweepRow& row) {
        return sweepValuesOf(row, cyan) == WrittenPlace{0, 0, 0, 50};
    });
    ASSERT_NE(k50At, sample.rows.end());
    const SweepRow& k50 = *k50At;
    // 300 more readings of the K 50 place, their colours spread ±3 about
    // one colour.
    MeasurementSheet sheet = sample;
    std::mt19937 random(95);
    std::uniform_real_distribution<double> spread(-3.0, 3.0);
    const double centre[3] = {55.10, -0.58, -2.04};
    for (int i = 0; i < 300; ++i) {
        SweepRow row = k50;
        row[id] = QByteArray::number(sheet.rows.size() + 1);
        for (int c = 0; c < 3; ++c)
            row[L + c] = QByteArray::number(centre[c] + spread(random), 'f', 2);
        sheet.rows << row;
    }
    const QByteArray text = sheet.write();
    const std::shared_ptr<QVcolorList> prepared = sweepList(text);
    prepared->prepareColourSpreads();
    const std::shared_ptr<QVcolorList> plain = sweepList(text);
    // By hand: every pair of the place's readings.
    const auto largest = [&](const QVcolorList& list) {
        std::vector<int> there;
        for (int r = 0; r <= list.colorCount0(); ++r)
            if (r < sheet.rows.size() && sweepValuesOf(sheet.rows[r], cyan) == sweepValuesOf(k50, cyan))
                there.push_back(r);
        double most = 0.0;
        for (int r : there)
            for (int o : there)
                most = std::max(most, std::hypot(list.colorN(r)->L() - list.colorN(o)->L(),
                                                 list.colorN(r)->a() - list.colorN(o)->a(),
                                                 list.colorN(r)->b() - list.colorN(o)->b()));
        return most;
    };
    const QString said = cSinglaneExtraction(*prepared).p2pDisagreement;
    EXPECT_EQ(said, cSinglaneExtraction(*plain).p2pDisagreement);
    const auto saysSpread = [](const QString& words, double spread) {
        return words.contains(QStringLiteral("differ in colour by up to %1 \u0394E*ab")
                                  .arg(cSinglaneExtraction::spreadText(spread)));
    };
    EXPECT_TRUE(saysSpread(said, largest(*plain))) << said.toStdString();
    // One reading moved 20 L* away, in both lists, after the first was
    // prepared.
    const int moved = int(sheet.rows.size()) - 7;
    for (const auto& list : {prepared, plain}) {
        QVcolor& reading = *list->colorN(moved);
        const double before = reading.L();
        reading.defineAsLab(before + 20.0, reading.a(), reading.b());
        ASSERT_EQ(reading.L(), before + 20.0);
    }
    const QString saidNow = cSinglaneExtraction(*prepared).p2pDisagreement;
    EXPECT_EQ(saidNow, cSinglaneExtraction(*plain).p2pDisagreement);
    EXPECT_TRUE(saysSpread(saidNow, largest(*plain))) << saidNow.toStdString();
    EXPECT_GT(largest(*plain), 20.0);
}
