// SPDX-License-Identifier: GPL-3.0-or-later
// The same sheets, written differently (rows in another order, other line
// ends, blanks for tabs, more or other columns), give the same curves. The
// P2P25 sheets repeat nine patches (paper, the C+M+Y solid, seven grays)
// with different measurements, so the order of their rows matters unless
// the repeats are averaged.
#include "SessionFakes.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

namespace {

QByteArray sampleBytes(int sheet)
{
    QFile file(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(sheet));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sheet;
    return file.readAll();
}

// A measurement text cut into its header lines, its field names and its
// data rows (each a list of fields), so that a variant can be written.
struct Sheet
{
    QList<QByteArray> header; // up to BEGIN_DATA_FORMAT
    QList<QByteArray> fields;
    QList<QByteArray> between; // END_DATA_FORMAT up to BEGIN_DATA
    QList<QList<QByteArray>> rows;

    static Sheet parse(const QByteArray& text)
    {
        Sheet s;
        const QList<QByteArray> lines = text.split('\n');
        int i = 0;
        for (; lines[i].trimmed() != "BEGIN_DATA_FORMAT"; ++i)
            s.header << lines[i];
        s.fields = lines[++i].trimmed().split('\t');
        for (++i; lines[i].trimmed() != "BEGIN_DATA"; ++i)
            s.between << lines[i];
        for (++i; lines[i].trimmed() != "END_DATA"; ++i)
            s.rows << lines[i].trimmed().split('\t');
        return s;
    }

    QByteArray write(const QByteArray& separator = "\t", const QByteArray& lineEnd = "\n") const
    {
        QList<QByteArray> out = header;
        out << "BEGIN_DATA_FORMAT" << fields.join(separator);
        for (const QByteArray& line : between) {
            if (line.startsWith("NUMBER_OF_FIELDS"))
                out << "NUMBER_OF_FIELDS " + QByteArray::number(fields.size());
            else
                out << line;
        }
        out << "BEGIN_DATA";
        for (const QList<QByteArray>& row : rows)
            out << row.join(separator);
        out << "END_DATA";
        return out.join(lineEnd) + lineEnd;
    }
};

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

} // namespace
