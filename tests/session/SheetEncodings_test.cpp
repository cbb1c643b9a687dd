// SPDX-License-Identifier: GPL-3.0-or-later
// The same sheets, written differently (rows in another order, other line
// ends, blanks for tabs, more or other columns), give the same curves. The
// P2P25 sheets repeat nine patches (paper, the C+M+Y solid, seven grays)
// with different measurements, so the order of their rows matters unless
// the repeats are averaged.
#include "SessionFakes.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "support/MeasurementSheet.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

namespace {

QByteArray sampleBytes(int sheet)
{
    QFile file(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(sheet));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sheet;
    return file.readAll();
}

using Sheet = MeasurementSheet;

// The header's NUMBER_OF_FIELDS stands before BEGIN_DATA_FORMAT in these files.
QByteArray withFieldCount(QByteArray text, qsizetype fields)
{
    const qsizetype at = text.indexOf("NUMBER_OF_FIELDS ");
    const qsizetype end = text.indexOf('\n', at);
    return text.replace(at, end - at, "NUMBER_OF_FIELDS " + QByteArray::number(fields));
}

QByteArray shuffled(const QByteArray& text, unsigned seed)
{
    Sheet s = Sheet::parse(text);
    std::mt19937 random(seed);
    std::shuffle(s.rows.begin(), s.rows.end(), random);
    return s.write();
}

// The first row, the C+M+Y overprint, where a P2P target has it; the others
// in another order.
QByteArray shuffledAfterFirst(const QByteArray& text, unsigned seed)
{
    Sheet s = Sheet::parse(text);
    std::mt19937 random(seed);
    std::shuffle(s.rows.begin() + 1, s.rows.end(), random);
    return s.write();
}

QByteArray extraColumns(const QByteArray& text)
{
    Sheet s = Sheet::parse(text);
    s.fields.insert(2, "OPERATOR_NOTE");
    s.fields << "CUSTOM_WEIGHT";
    for (int r = 0; r < s.rows.size(); ++r) {
        s.rows[r].insert(2, "\"x\"");
        s.rows[r] << QByteArray::number(r % 7 + 0.5);
    }
    return withFieldCount(s.write(), s.fields.size());
}

// L*a*b* first, then the device values in the order K, Y, M, C.
QByteArray otherColumnOrder(const QByteArray& text)
{
    Sheet s = Sheet::parse(text);
    const std::array<int, 9> order{1, 0, 6, 7, 8, 5, 4, 3, 2};
    const auto reorder = [&order](const QList<QByteArray>& from) {
        QList<QByteArray> to;
        for (int i : order)
            to << from[i];
        return to;
    };
    s.fields = reorder(s.fields);
    for (QList<QByteArray>& row : s.rows)
        row = reorder(row);
    return s.write();
}

// Every number written with a decimal comma ("22,45"), as instrument
// software in many countries writes them; tabs or blanks between fields.
QByteArray decimalCommas(const QByteArray& text, const QByteArray& separator)
{
    Sheet s = Sheet::parse(text);
    for (QList<QByteArray>& row : s.rows)
        for (QByteArray& cell : row)
            cell.replace('.', ',');
    return s.write(separator);
}

// The final curves of a run of the given sheets, sampled at every level.
std::vector<double> curvesOf(const std::vector<QByteArray>& sheets)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    int n = 0;
    for (const QByteArray& text : sheets) {
        auto set = std::make_shared<QVcolorList>();
        QString error;
        EXPECT_TRUE(set->readText(text, QStringLiteral("sheet%1.txt").arg(++n), &error)) << error.toStdString();
        EXPECT_TRUE(run->addMeasurementSet(set));
    }
    run->calcAggregateCurve();
    std::vector<double> values;
    for (const std::shared_ptr<cCurve>& curve : {run->CgrayCurve, run->MgrayCurve, run->YgrayCurve, run->KgrayCurve}) {
        EXPECT_TRUE(curve) << run->lastCalculationError.toStdString();
        if (!curve)
            return {};
        for (int level = 0; level <= 255; ++level)
            values.push_back(curve->lookup(level));
    }
    return values;
}

void expectSameCurves(const std::vector<double>& expected, const std::vector<double>& actual, const char* variant)
{
    ASSERT_EQ(actual.size(), expected.size()) << variant;
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > worst) {
            worst = std::abs(actual[i] - expected[i]);
            at = i;
        }
    EXPECT_LE(worst, 0.01) << variant << ": channel " << at / 256 << " level " << at % 256 << " gives "
                           << actual[at] << " instead of " << expected[at];
}

struct Encoding
{
    const char* name;
    std::function<QByteArray(const QByteArray&)> make;
};

const std::vector<Encoding>& encodings()
{
    static const std::vector<Encoding> all = {
        {"rows shuffled (seed 1)", [](const QByteArray& t) { return shuffled(t, 1); }},
        {"rows shuffled (seed 2)", [](const QByteArray& t) { return shuffled(t, 2); }},
        {"rows shuffled (seed 3)", [](const QByteArray& t) { return shuffled(t, 3); }},
        {"rows 2 to 300 shuffled, the C+M+Y overprint first",
         [](const QByteArray& t) { return shuffledAfterFirst(t, 4); }},
        {"CR LF line ends", [](QByteArray t) { return t.replace("\n", "\r\n"); }},
        {"CR line ends", [](QByteArray t) { return t.replace('\n', '\r'); }},
        {"blanks for tabs", [](QByteArray t) { return t.replace('\t', ' '); }},
        {"extra unknown columns", extraColumns},
        {"another column order", otherColumnOrder},
        {"decimal commas, tabs between fields", [](const QByteArray& t) { return decimalCommas(t, "\t"); }},
        {"decimal commas, blanks between fields", [](const QByteArray& t) { return decimalCommas(t, " "); }},
    };
    return all;
}

using SheetEncodings = SessionFixture;

TEST_F(SheetEncodings, everySheetGivesItsCurvesHoweverItIsWritten)
{
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const QByteArray original = sampleBytes(sheet);
        const std::vector<double> expected = curvesOf({original});
        ASSERT_FALSE(expected.empty()) << sheet;
        for (const Encoding& encoding : encodings()) {
            SCOPED_TRACE(testing::Message() << "sheet " << sheet << ", " << encoding.name);
            expectSameCurves(expected, curvesOf({encoding.make(original)}), encoding.name);
        }
    }
}

TEST_F(SheetEncodings, aRunOfShuffledSheetsAveragesLikeTheOriginals)
{
    const std::vector<QByteArray> originals = {sampleBytes(1), sampleBytes(2), sampleBytes(3)};
    const std::vector<double> expected = curvesOf(originals);
    for (unsigned seed : {7u, 8u}) {
        std::vector<QByteArray> sheets;
        for (const QByteArray& text : originals)
            sheets.push_back(shuffled(text, seed++ * 10));
        expectSameCurves(expected, curvesOf(sheets), "three shuffled sheets");
    }
}

TEST_F(SheetEncodings, repeatedPatchesAreAveragedForTheCalculationWhileTheSheetKeepsItsRows)
{
    auto set = std::make_shared<QVcolorList>();
    ASSERT_TRUE(set->readText(sampleBytes(1), QStringLiteral("sheet1.txt")));
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementSet(set));
    run->calcAggregateCurve();

    // The paper is measured three times in the sheet; every paper patch of
    // the average holds the mean of the three.
    std::vector<std::shared_ptr<QVcolor>> papers;
    for (int i = 0; i <= set->colorCount0(); ++i)
        if (set->colorN(i)->asUPC(0) == 0)
            papers.push_back(set->colorN(i));
    ASSERT_EQ(papers.size(), 3u);
    double L = 0, a = 0, b = 0;
    for (const auto& p : papers) {
        L += p->L() / 3;
        a += p->a() / 3;
        b += p->b() / 3;
    }
    for (int i = 0; i <= run->agList->colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = run->agList->colorN(i);
        if (patch->asUPC(0) != 0)
            continue;
        EXPECT_NEAR(patch->L(), L, 1e-9);
        EXPECT_NEAR(patch->a(), a, 1e-9);
        EXPECT_NEAR(patch->b(), b, 1e-9);
    }
    // The sheet itself keeps its three different readings, in its order.
    EXPECT_NE(papers[0]->L(), papers[1]->L());
    EXPECT_NE(papers[1]->L(), papers[2]->L());
}

// Rows of the sample sheets (from 0): cyan 50 %, black 50 %, C+M+Y 50/40/40.
constexpr int kCyan50 = 7;
constexpr int kBlack50 = 88;
constexpr int kGray50 = 113;

// Rows from both sheets (the same target: the same device values row for
// row) in one file.
QByteArray sheetOfRows(const QList<QList<QByteArray>>& rows)
{
    Sheet s = Sheet::parse(sampleBytes(1));
    s.rows = rows;
    return s.write();
}

// Every measurement of a patch counts, however many there are and wherever
// they stand: a sheet measured twice gives the mean of both passes, and rows
// measured again, placed first or last, are averaged with the others.
TEST_F(SheetEncodings, everyRowOfAPatchIsAveragedInAnyOrder)
{
    const QList<QList<QByteArray>> one = Sheet::parse(sampleBytes(1)).rows;
    const QList<QList<QByteArray>> two = Sheet::parse(sampleBytes(2)).rows;
    QList<QList<QByteArray>> interleaved;
    for (int r = 0; r < one.size(); ++r)
        interleaved << one[r] << two[r];
    QList<QList<QByteArray>> mixed = one + two;
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(5));

    for (int r = 0; r < one.size(); ++r)
        ASSERT_EQ(one[r].mid(2, 4), two[r].mid(2, 4)) << r;

    // The mean of both passes: a run of the two sheets, which averages
    // them patch by patch.
    const std::vector<double> bothPasses = curvesOf({sampleBytes(1), sampleBytes(2)});
    ASSERT_FALSE(bothPasses.empty());
    const std::pair<const char*, QList<QList<QByteArray>>> twice[] = {
        {"measured twice: first pass, then second", one + two},
        {"measured twice: second pass, then first", two + one},
        {"measured twice: the passes row by row", interleaved},
        {"measured twice: all rows shuffled", mixed},
    };
    for (const auto& [name, rows] : twice)
        expectSameCurves(bothPasses, curvesOf({sheetOfRows(rows)}), name);

    // Cyan 50 % and black 50 % measured again, by sheet 2: as a run of
    // sheet 1 and sheet 1 with these two readings of sheet 2, where every
    // other patch is the mean of two equal readings.
    QList<QList<QByteArray>> remeasured = one;
    remeasured[kCyan50] = two[kCyan50];
    remeasured[kBlack50] = two[kBlack50];
    const std::vector<double> again = curvesOf({sampleBytes(1), sheetOfRows(remeasured)});
    const QList<QList<QByteArray>> extra{two[kCyan50], two[kBlack50]};
    const std::pair<const char*, QList<QList<QByteArray>>> extras[] = {
        {"two rows measured again, first", extra + one},
        {"two rows measured again, last", one + extra},
    };
    for (const auto& [name, rows] : extras)
        expectSameCurves(again, curvesOf({sheetOfRows(rows)}), name);
}

// The public P2P51 layout, printed, in its own order and in others: every
// order is put in the layout's order.
TEST_F(SheetEncodings, aP2P51IsReadInAnyOrder)
{
    QFile file(printedFile(QStringLiteral("p2p51.txt"), TargetPrinter::PrintedTarget::P2P51));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray layoutOrder = file.readAll();
    const std::vector<double> expected = curvesOf({layoutOrder});
    ASSERT_FALSE(expected.empty());
    const auto sorted = [&layoutOrder](const std::function<bool(const QList<QByteArray>&, const QList<QByteArray>&)>& less) {
        Sheet s = Sheet::parse(layoutOrder);
        std::stable_sort(s.rows.begin(), s.rows.end(), less);
        return s.write();
    };
    const std::pair<const char*, QByteArray> orders[] = {
        {"by sample id", sorted([](const auto& a, const auto& b) { return a[0].toInt() < b[0].toInt(); })},
        {"by name", sorted([](const auto& a, const auto& b) { return a[1] < b[1]; })},
        {"reversed", sorted([](const auto& a, const auto& b) { return a[0].toInt() > b[0].toInt(); })},
        {"shuffled", shuffled(layoutOrder, 6)},
    };
    for (const auto& [name, text] : orders)
        expectSameCurves(expected, curvesOf({text}), name);
}

// Device values written at 8-bit levels rounded half to even, as some
// instrument software writes them: 30 % is level 76.5, written as 76
// (29.80 %), where the layout's 30 % rounds to level 77.
QByteArray at8BitLevels(const QByteArray& text)
{
    Sheet s = Sheet::parse(text);
    for (QList<QByteArray>& row : s.rows)
        for (int f = 0; f < s.fields.size(); ++f)
            if (s.fields[f].startsWith("CMYK_")) {
                const double level = std::nearbyint(row[f].toDouble() * 255.0 / 100.0); // ties to even
                row[f] = QByteArray::number(level * 100.0 / 255.0, 'f', 2);
            }
    return s.write();
}

QByteArray sortedByName(const QByteArray& text)
{
    Sheet s = Sheet::parse(text);
    std::stable_sort(s.rows.begin(), s.rows.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    return s.write();
}

// A P2P25 and a P2P51 written at 8-bit levels and sorted by name are put in
// their layout's order, matched by device values within one 8-bit level,
// and give the curves of the same values in the layout's order.
TEST_F(SheetEncodings, aP2PWrittenAt8BitLevelsIsReadInAnyOrder)
{
    QFile p2p51(printedFile(QStringLiteral("p2p51.txt"), TargetPrinter::PrintedTarget::P2P51));
    ASSERT_TRUE(p2p51.open(QIODevice::ReadOnly));
    const std::pair<const char*, QByteArray> sheets[] = {
        {"P2P25", sampleBytes(1)},
        {"P2P51", p2p51.readAll()},
    };
    for (const auto& [name, text] : sheets) {
        SCOPED_TRACE(name);
        messages.clear();
        const QByteArray inOrder = at8BitLevels(text);
        ASSERT_NE(inOrder, text);
        const std::vector<double> expected = curvesOf({inOrder});
        ASSERT_FALSE(expected.empty());
        expectSameCurves(expected, curvesOf({sortedByName(inOrder)}), "8-bit levels, sorted by name");
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();

        // The sheet as written and the same sheet from the 8-bit software
        // hold the same patches in the same places: a run averages both.
        const auto run = std::make_shared<cSessionDocCurve>();
        int n = 0;
        for (const QByteArray& sheet : {text, sortedByName(inOrder)}) {
            auto set = std::make_shared<QVcolorList>();
            ASSERT_TRUE(set->readText(sheet, QStringLiteral("sheet%1.txt").arg(++n)));
            ASSERT_TRUE(run->addMeasurementSet(set));
        }
        run->calcAggregateCurve();
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
        for (const auto& set : run->measLists)
            EXPECT_NE(set->comp2Avg_avgDE, ColorGlobals::kMissingValue) << set->name.toStdString();
    }
}

// A row that holds more fields than the data format, or a device value
// outside 0 to 100 %, would move the curves: the sheet is refused, saying
// where and why.
TEST_F(SheetEncodings, rowsThatWouldBeMisreadRefuseTheSheet)
{
    const QByteArray original = sampleBytes(1);
    const Sheet sheet = Sheet::parse(original);
    struct Case
    {
        const char* name;
        QByteArray text;
        QString problem;
    };
    const auto changed = [&sheet](int row, const std::function<void(QList<QByteArray>&)>& change,
                                  const QByteArray& separator = "\t") {
        Sheet s = sheet;
        change(s.rows[row]);
        return s.write(separator);
    };
    const auto line = [&sheet](int row) { return QStringLiteral("\"sheet.txt\", line %1: ").arg(sheet.lineOfRow(row)); };
    const Case cases[] = {
        {"an extra value after CMYK_K", changed(kBlack50, [](auto& r) { r.insert(6, "12.34"); }),
         line(kBlack50) + QStringLiteral("it has 10 fields where the data format has 9.")},
        {"an extra value at the end of a row", changed(kBlack50, [](auto& r) { r << "12.34"; }),
         line(kBlack50) + QStringLiteral("it has 10 fields where the data format has 9.")},
        {"blanks between fields, an extra value in the middle",
         changed(kGray50, [](auto& r) { r.insert(4, "7"); }, " "),
         line(kGray50) + QStringLiteral("it has 10 fields where the data format has 9.")},
        {"a row without its value of an unused column",
         [&original] {
             Sheet s = Sheet::parse(extraColumns(original));
             s.rows[kBlack50].removeAt(2);
             return s.write();
         }(),
         line(kBlack50) + QStringLiteral("it has 10 fields where the data format has 11.")},
        {"cyan -50 %", changed(kCyan50, [](auto& r) { r[2] = "-50"; }),
         line(kCyan50) + QStringLiteral("CMYK_C (field 3) holds \"-50\", a device value outside 0 to 100 %.")},
        {"black -50 %", changed(kBlack50, [](auto& r) { r[5] = "-50.00"; }),
         line(kBlack50) + QStringLiteral("CMYK_K (field 6) holds \"-50.00\", a device value outside 0 to 100 %.")},
        {"magenta 150 %", changed(kGray50, [](auto& r) { r[3] = "150"; }),
         line(kGray50) + QStringLiteral("CMYK_M (field 4) holds \"150\", a device value outside 0 to 100 %.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVcolorList set;
        QString error;
        EXPECT_FALSE(set.readText(c.text, QStringLiteral("sheet.txt"), &error));
        EXPECT_EQ(error, QStringLiteral("Error in Color Data File. ") + c.problem);
    }
    // A tab after the last field adds no value: the sheet reads as before.
    Sheet tabbed = sheet;
    for (QList<QByteArray>& r : tabbed.rows)
        r << QByteArray();
    expectSameCurves(curvesOf({original}), curvesOf({tabbed.write()}), "a tab at the end of every row");
}

} // namespace
