// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportTestRun.h"

#include "color/Curve.h"
#include "reports/OutputCurveTable.h"
#include "session/cSessionDocCurve.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using OutputCurveTable::reportOutputCurveSet;

namespace {

// A display curve that answers exact values at the control points, as the
// run's display curves do at the inputs they were sampled at.
class TableCurve final : public cCurve
{
public:
    // Any x that is not a control point makes at() throw std::out_of_range, so the table must look
    // the curves up exactly at outputCurvePoints.
    std::map<double, double> values;
    double lookup(double x) override { return values.at(x); }
};

// The worked example: control points at 10, 50 and 90 % and the display
// curves' values there.
// The options are set first: a calculation option recalculates the run, and
// this run has curves but no sets to calculate them from.
std::shared_ptr<cSessionDocCurve> exampleRun(const cRunOptions& options = cRunOptions())
{
    auto run = std::make_shared<cSessionDocCurve>();
    run->setOptions(options);
    run->agListAvailable = true;
    // Inputs are on a 0 to 255 scale: 25.5, 127.5 and 229.5 print as the 10.0, 50.0 and 90.0 rows.
    run->outputCurvePoints = {25.5, 127.5, 229.5};
    // One row per channel in C, M, Y, K order; cyan at 25.5 is 21.675, which is 8.50 % of 255.
    const std::array<std::array<double, 3>, 4> values{{{21.675, 109.905, 220.32},
                                                       {20.91, 106.08, 216.75},
                                                       {20.145, 102, 214.965},
                                                       {22.95, 117.9375, 224.4}}};
    std::array<std::shared_ptr<cCurve>, 4> curves;
    for (std::size_t ch = 0; ch < 4; ++ch) {
        auto curve = std::make_shared<TableCurve>();
        for (std::size_t i = 0; i < 3; ++i)
            curve->values[run->outputCurvePoints[i]] = values[ch][i];
        curves[ch] = curve;
    }
    // The cyan curve is also stored as CgrayCurvePts; the empty-state test clears this pointer,
    // together with turning on press matching, to see the table vanish.
    run->CgrayCurvePts = curves[0];
    run->CgrayCurvePtsDisplay = curves[0];
    run->MgrayCurvePtsDisplay = curves[1];
    run->YgrayCurvePtsDisplay = curves[2];
    run->KgrayCurvePtsDisplay = curves[3];
    return run;
}

// The header row is the table's head (repeated on every page).
const char* const kHeader =
    "<thead><tr><td class=\"clearCell\" style=\"width:20%\">Entry</td><td class=\"clearCell textCenter\" "
    "style=\"width:20%\">C</td><td class=\"clearCell textCenter\" style=\"width:20%\">M</td><td "
    "class=\"clearCell textCenter\" style=\"width:20%\">Y</td><td class=\"clearCell textCenter\" "
    "style=\"width:20%\">K</td></tr></thead>";
const char* const kRow10 =
    "<tr><td class=\"backPoint\">10.0</td><td class=\"backCyan20 textCenter\">8.50</td><td "
    "class=\"backMagenta20 textCenter\">8.20</td><td class=\"backYellow20 textCenter\">7.90</td><td "
    "class=\"backBlack20 textCenter\">9.00</td></tr>";
// Every cell of the middle row carries trans50; 109.905 / 2.55 = 43.10.
const char* const kRow50 =
    "<tr><td class=\"backPoint trans50\">50.0</td><td class=\"backCyan20 textCenter trans50\">43.10</td><td "
    "class=\"backMagenta20 textCenter trans50\">41.60</td><td class=\"backYellow20 textCenter "
    "trans50\">40.00</td><td class=\"backBlack20 textCenter trans50\">46.25</td></tr>";
const char* const kRow90 =
    "<tr><td class=\"backPoint\">90.0</td><td class=\"backCyan20 textCenter\">86.40</td><td "
    "class=\"backMagenta20 textCenter\">85.00</td><td class=\"backYellow20 textCenter\">84.30</td><td "
    "class=\"backBlack20 textCenter\">88.00</td></tr>";

// The value cells of the first data row.
QString firstRowValues(const QString& table)
{
    // Skips the header, whose cells use clearCell, and takes the first data row up to its "</tr>".
    const qsizetype start = table.indexOf(u"backPoint");
    const qsizetype end = table.indexOf(u"</tr>", start);
    QString row = table.mid(start, end - start);
    QStringList cells;
    qsizetype at = 0;
    // Each cell's text follows the '">' that ends its opening tag and runs to the next '<'; the
    // point and the four channel values come out joined by blanks.
    while ((at = row.indexOf(u"\">", at)) >= 0) {
        at += 2;
        cells.append(row.mid(at, row.indexOf(u'<', at) - at));
    }
    return cells.join(u' ');
}

} // namespace

TEST(OutputCurveTable, workedExampleByteForByte)
{
    const auto run = exampleRun();
    EXPECT_EQ(reportOutputCurveSet(*run), q(kHeader) + q(kRow10) + q(kRow50) + q(kRow90));

    {
        cRunOptions options = run->options();
        // A negative outputColumnSort lists the control points from high to low, so the same three
        // rows come out in reverse order.
        options.outputColumnSort = -1;
        run->setOptions(options);
    }
    const QString reversed = q(kHeader) + q(kRow90) + q(kRow50) + q(kRow10);
    EXPECT_EQ(reportOutputCurveSet(*run), reversed);
}

TEST(OutputCurveTable, deltaAndSharedGrayVariants)
{
    cRunOptions options;
    options.outputCurvesAsDelta = true;
    // Delta subtracts the input from each output: 8.50 - 10.0 = -1.50 for C, 8.20 - 10.0 = -1.80
    // for M, 9.00 - 10.0 = -1.00 for K.
    EXPECT_EQ(firstRowValues(reportOutputCurveSet(*exampleRun(options))), q("10.0 -1.50 -1.80 -2.10 -1.00"));
    // Without gray balance C, M and Y print the cyan curve (8.50 at 10.0):
    // each shows its change, as the run pane's table does.
    options.doGrayBalance = false;
    EXPECT_EQ(firstRowValues(reportOutputCurveSet(*exampleRun(options))), q("10.0 -1.50 -1.50 -1.50 -1.00"));
    options.outputCurvesAsDelta = false;
    // Without delta the shared cyan value 8.50 prints in all three color columns while K keeps its
    // own 9.00.
    EXPECT_EQ(firstRowValues(reportOutputCurveSet(*exampleRun(options))), q("10.0 8.50 8.50 8.50 9.00"));
}

TEST(OutputCurveTable, endsOfTheScaleAndEmptyStates)
{
    auto run = exampleRun();
    // The two ends of the scale check number formatting: 0 prints with no leading zero, as ".0"
    // and ".00", and 255 as 100.0 and 100.00 in the second row, which carries trans50.
    run->outputCurvePoints = {0.0, 255.0};
    for (auto* curve : {&run->CgrayCurvePtsDisplay, &run->MgrayCurvePtsDisplay, &run->YgrayCurvePtsDisplay,
                        &run->KgrayCurvePtsDisplay}) {
        auto table = std::make_shared<TableCurve>();
        table->values = {{0.0, 0.0}, {255.0, 255.0}};
        *curve = table;
    }
    const QString table = reportOutputCurveSet(*run);
    EXPECT_EQ(firstRowValues(table), q(".0 .00 .00 .00 .00"));
    EXPECT_TRUE(table.contains(u"trans50\">100.0</td>")) << table.toStdString();
    EXPECT_TRUE(table.contains(u"trans50\">100.00</td></tr>"));

    run->outputCurvePoints.clear();
    // No control points leave only the header; without an aggregate list the report is empty
    // altogether.
    EXPECT_EQ(reportOutputCurveSet(*run), q(kHeader));
    run->agListAvailable = false;
    EXPECT_EQ(reportOutputCurveSet(*run), QString());
    run->agListAvailable = true;
    // Press matching with no codes and no CgrayCurvePts also gives an empty report rather than a
    // header.
    run->CgrayCurvePts.reset();
    run->marovelOutputActive = true;
    EXPECT_EQ(reportOutputCurveSet(*run), QString());
}

TEST(OutputCurveTable, pressMatchingCodesMakeTwelveRowsAndAreEscaped)
{
    const auto run = exampleRun();
    run->marovelOutputActive = true;
    // Two lists over the four channels: the first gives each channel's code, the second its value;
    // cyan gets A and 50, black the markup-laden "<b>" and "7&0" to check escaping.
    run->marovelCodes = {{{q("A"), q("B"), q("C"), q("<b>")}, {q("50"), q("45"), q("60"), q("7&0")}}};
    const QString table = reportOutputCurveSet(*run);
    EXPECT_TRUE(table.startsWith(
        q("<tr><td class=\"backCyan20 textCenter\">&nbsp;</td><td class=\"backCyan20 textCenter\"></td><td "
          "class=\"backCyan20 textCenter\"></td></tr>"
          "<tr><td class=\"backCyan20 textCenter\">Cyan</td><td class=\"backCyan20 textCenter\">A</td><td "
          "class=\"backCyan20 textCenter\">50</td></tr>"
          "<tr><td class=\"backCyan20 textCenter\">&nbsp;</td><td class=\"backCyan20 textCenter\"></td><td "
          "class=\"backCyan20 textCenter\"></td></tr>")));
    // Each channel makes a blank row, a named row and a blank row: 4 × 3 = 12 rows, with no Entry
    // header and no trans50 shading.
    EXPECT_EQ(table.count(u"<tr>"), 12);
    EXPECT_FALSE(table.contains(u"trans50"));
    EXPECT_FALSE(table.contains(u"Entry"));
    EXPECT_TRUE(table.contains(u"\">Black</td><td class=\"backBlack20 textCenter\">&lt;b&gt;</td><td "
                               u"class=\"backBlack20 textCenter\">7&amp;0</td></tr>"));
    // The channel names must appear in C, M, Y, K order.
    const qsizetype cyan = table.indexOf(u">Cyan<"), magenta = table.indexOf(u">Magenta<"),
                    yellow = table.indexOf(u">Yellow<"), black = table.indexOf(u">Black<");
    EXPECT_TRUE(cyan < magenta && magenta < yellow && yellow < black);
}
