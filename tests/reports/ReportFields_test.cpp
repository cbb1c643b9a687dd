// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompareFixtures.h"
#include "ReportTestRun.h"

#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/AggregateList.h"
#include "reports/LdmlProcessor.h"
#include "reports/ReportFields.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace CompareFixtures;

namespace {

class ReportFieldsTest : public ::testing::Test
{
protected:
    // Fills the session notes with markup, quotes and line breaks so the cases can check escaping;
    // the constructor body runs after the members are initialized, so session already exists here.
    ReportFieldsTest()
    {
        // Only the run reaches the context, so the session's notes must be found through the run
        // that newSession makes.
        run = session->newSession();
        run->agList = labAggregate();
        // addInkPatches gives the run its solids; PtoPCol(K,L) reads 16.00 for black from them.
        addInkPatches(*run->agList);
        run->agListAvailable = true;
        session->noteCompany = q("Smith & <Sons>");
        session->noteOperator = q("Ann");
        session->notePress = q("Press 4");
        session->noteInkset = q("Inks");
        session->notePaper = q("Gloss");
        session->noteRunDate = q("today");
        session->noteAdditionals = q("line <1>\nline 2");
        session->name = q("Job \"7\"");
        run->name = q("Run 1 - Calibration");
        run->noteAdditionals = q("a\r\nb");
        context.theRun = run;
    }

    QString ask(const char* command) { return fields.processReportFields(q(command)); }

    std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    std::shared_ptr<cSessionDocCurve> run;
    FakeReportContext context;
    // Declared after context, which it refers to, so context is constructed first; later changes
    // to context, such as the preparer, reach these fields.
    ReportFields fields{context};
};

} // namespace

TEST_F(ReportFieldsTest, textAnswersAreEscapedAndNamesMatchInAnyCase)
{
    struct Case
    {
        const char* command;
        const char* answer;
    };
    // Names match in any case, with or without "crv:"; arguments and a ".tail" after them are
    // ignored, but a tail with no arguments makes the name unknown.
    const Case cases[] = {
        {"crv:company", "Smith &amp; &lt;Sons&gt;"},
        {"COMPANY", "Smith &amp; &lt;Sons&gt;"},
        {"CRV:company(x).tail", "Smith &amp; &lt;Sons&gt;"},
        {"crv:company.tail", "unknown command"},
        {"crv:nothing", "unknown command"},
        {"crv:operator", "Ann"},
        {"crv:pressName", "Press 4"},
        {"crv:inkSet", "Inks"},
        {"crv:substrate", "Gloss"},
        {"crv:runDate", "today"},
        {"crv:sessNotes", "line &lt;1&gt;<br>\rline 2"},
        {"crv:runNotes", "a<br>\rb"},
        {"crv:docName", "Job &quot;7&quot;"},
        {"crv:runName", "Run 1 - Calibration"},
        {"crv:basedOnName", "&lt;none&gt;"},
        {"crv:curveMethod", "G7"},
        {"crv:measWanted", "&quot;Wanted&quot; Percentages"},
        {"crv:outputCurveSetName", ""},
        {"crv:refName", ""},
        {"crv:controlPtStyle", "controlPtShort"},
        {"crv:headerStyle", "headerWide"},
        {"crv:grayBalStatus", "On, reduced above 50%, off above 100%"},
        {"crv:mediaAim", "Measured"},
        {"crv:mediaAimPoints", ".00 / -2.00"},
        {"crv:cssStyles", "body { }"},
        {"crv:reportPreparer", ""},
        {"crv:PtoPCol(K,L)", "16.00"},
        {"crv:PtoPCol(K, L)", ".00"},
    };
    // Notes break lines with "<br>" followed by "\r", and "\r\n" counts as one break; in PtoPCol a
    // blank after the comma makes " L" no kind, giving .00.
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.command), q(c.answer)) << c.command;

    // One reading of the clock, in the system's short forms.
    EXPECT_EQ(ask("crv:printDateTime"), ask("crv:printDate") + u' ' + ask("crv:printTime"));
    EXPECT_TRUE(ask("crv:printDate").contains(u"26")) << ask("crv:printDate").toStdString();

    // With a preparer set, the field gains its label and the name is escaped like any other text.
    context.preparer = q("Bo & Co");
    EXPECT_EQ(ask("reportPreparer"), q("Report prepared by: Bo &amp; Co"));
}

TEST_F(ReportFieldsTest, runSettingsFollowTheRun)
{
    // Twenty-three control points switch the layout styles away from the short and wide ones of
    // the fixture's run.
    run->outputCurvePoints.assign(23, 1.0);
    EXPECT_EQ(ask("crv:controlPtStyle"), q("controlPtLong"));
    EXPECT_EQ(ask("crv:headerStyle"), q("headerNarrow"));
    {
        cRunOptions options = run->options();
        options.grayAimCustom = true;
        run->setOptions(options);
    }
    {
        cRunOptions options = run->options();
        options.paperWhiteA = 0;
        run->setOptions(options);
    }
    {
        cRunOptions options = run->options();
        options.paperWhiteB = -2.0;
        run->setOptions(options);
    }
    // A custom gray aim makes the media aim "Supplied", printed as paperWhiteA / paperWhiteB: 0
    // and -2.0 give ".00 / -2.00".
    EXPECT_EQ(ask("crv:mediaAim"), q("Supplied"));
    EXPECT_EQ(ask("crv:mediaAimPoints"), q(".00 / -2.00"));
    {
        cRunOptions options = run->options();
        options.doGrayBalance = false;
        run->setOptions(options);
    }
    // Gray balance off turns the status to Off and both media aim fields to n/a.
    EXPECT_EQ(ask("crv:grayBalStatus"), q("Off"));
    EXPECT_EQ(ask("crv:mediaAim"), q("n/a"));
    EXPECT_EQ(ask("crv:mediaAimPoints"), q("n/a"));
    session->setCurveCalcMethod(2);
    // Method 2 answers TVI, as the curveMethod field shows.
    EXPECT_EQ(ask("crv:curveMethod"), q("TVI"));
    session->displayAsMeasured = true;
    EXPECT_EQ(ask("crv:measWanted"), q("&quot;Measured&quot; Percentages"));
    // The Delta option's table holds differences, not percentages of ink.
    cRunOptions delta = run->options();
    delta.outputCurvesAsDelta = true;
    run->setOptions(delta);
    // With the delta option the heading names differences; displayAsMeasured picks Measured or
    // Wanted, and press matching overrides both.
    EXPECT_EQ(ask("crv:measWanted"),
              q("&quot;Measured&quot; Differences (Output minus Input, Percentage Points)"));
    session->displayAsMeasured = false;
    EXPECT_EQ(ask("crv:measWanted"), q("&quot;Wanted&quot; Differences (Output minus Input, Percentage Points)"));
    run->marovelOutputActive = true;
    EXPECT_EQ(ask("crv:measWanted"), q("Marovel Curves"));

    auto source = session->newSession();
    source->name = q("<base>");
    run->mySourceCurveDoc = source;
    // The source document's name is escaped like the notes.
    EXPECT_EQ(ask("crv:basedOnName"), q("&lt;base&gt;"));
}

TEST_F(ReportFieldsTest, standardValuesAndG7Figures)
{
    auto standard = std::make_shared<cCompToolDatum>();
    standard->name = q("Std <A>");
    standard->colorList = inkList(3, 2.0); // its black 2 lighter than the run's
    session->selectedColorStd = standard;
    EXPECT_EQ(ask("crv:refName"), q("Std &lt;A&gt;"));
    // refCol reads the standard's own value, 18.00 for black; solids(K,dL) is run minus standard,
    // 16 - 18 = -2.00; refCol asked for dE gives .00.
    EXPECT_EQ(ask("crv:refCol(k,L)"), q("18.00"));
    EXPECT_EQ(ask("crv:solids(K,dL)"), q("-2.00"));
    EXPECT_EQ(ask("crv:refCol(K,dE)"), q(".00"));

    // No G7 test (a TVI session): no figures rather than zeros.
    EXPECT_EQ(ask("crv:testGseven(DL,CMY,avg)"), q("n/a"));
    // A G7 test made with no host; the report reads only the statistics added to it below.
    auto test = std::make_shared<cCompTest_G7>(nullptr);
    context.test = test;
    EXPECT_EQ(ask("crv:testGseven(DF,max)"), q("n/a")); // calculated nothing
    test->CMYavgL.add(1.0);
    test->CMYavgL.add(2.26);
    test->KavgL.add(0.5);
    test->CMYavgF.add(0.04);
    test->CMYavgF.add(0.36);
    struct Case
    {
        const char* command;
        const char* answer;
    };
    // Averages and maxima print with one decimal: (1.0 + 2.26) / 2 = 1.63 prints 1.6, the maximum
    // 2.26 prints 2.3, (0.04 + 0.36) / 2 = 0.2 prints .2; names match in any case, an extra
    // argument after avg is ignored, and a missing channel or the DE measure gives .0.
    const Case cases[] = {{"crv:testGseven(DL,CMY,avg)", "1.6"}, {"crv:testGseven(dl,cmy,MAX)", "2.3"},
                          {"crv:testGseven(DL,K,avg)", ".5"},    {"crv:testGseven(DF,avg,x)", ".2"},
                          {"crv:testGseven(DF,max)", ".4"},      {"crv:testGseven(DL,avg)", ".0"},
                          {"crv:testGseven(DE,CMY,avg)", ".0"}};
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.command), q(c.answer)) << c.command;
}

TEST_F(ReportFieldsTest, pictureSizesAreCheckedAndEveryOccurrenceDrawsAgain)
{
    // Each occurrence records a new picture, even with the same arguments, and answers the
    // context's file URL with "&" escaped.
    EXPECT_EQ(ask("crv:NPDCcmyGraph(300,200)"), q("file:///tmp/a&amp;b.png"));
    EXPECT_EQ(ask("crv:NPDCcmyGraph(300,200)"), q("file:///tmp/a&amp;b.png"));
    // Oversized numbers are clamped to kMaxPictureSize rather than refused.
    EXPECT_EQ(ask("crv:grayBalGraph(99999999, 1e300)"), q("file:///tmp/a&amp;b.png"));
    // A size such as " 10.6" or "x", a negative size, or a graph with no sizes gives an empty
    // answer and records no picture, which leaves six pictures in all.
    EXPECT_EQ(ask("crv:dLGraph( 10.6,x)"), QString());
    EXPECT_EQ(ask("crv:TVIGraph(-5,10)"), QString());
    EXPECT_EQ(ask("crv:ISOGraph"), QString());
    EXPECT_EQ(ask("crv:outputCurveGraphChannels(100,50)"), q("file:///tmp/a&amp;b.png"));
    EXPECT_EQ(ask("crv:curveLogo"), q("file:///tmp/a&amp;b.png"));
    EXPECT_EQ(ask("crv:transHalf"), q("file:///tmp/a&amp;b.png"));
    ASSERT_EQ(context.pictures.size(), 6u);
    const int max = iReportContext::kMaxPictureSize;
    EXPECT_EQ(context.pictures[0].kind, int(ReportGraph::NpdcCmy));
    EXPECT_EQ(context.pictures[2].kind, int(ReportGraph::GrayBal));
    EXPECT_TRUE(context.pictures[2].legend);
    EXPECT_EQ(context.pictures[2].width, max);
    EXPECT_EQ(context.pictures[2].height, max);
    // outputCurveGraphChannels records kind 100 and curveLogo 200 plus the Logo value.
    EXPECT_EQ(context.pictures[3].kind, 100);
    EXPECT_EQ(context.pictures[4].kind, 200 + int(ReportPicture::Logo));
    EXPECT_FALSE(context.pictures[0].legend);
}

TEST_F(ReportFieldsTest, anExpandedTemplateShowsNotesAsWrittenAndRunsNoCommandOfTheirs)
{
    session->noteAdditionals = q("<b>& see $crv:transHalf $crv:sessNotes");
    // The callback runs each template command through the report fields, as a report expansion
    // does.
    const QString page = mLDMLprocessor::processLdML(
        q("<p>$crv:sessNotes</p><p>$crv:company</p>"),
        [this](const QString& command) { return fields.processReportFields(command); });
    // The commands inside the note come out escaped and unrun, so transHalf draws no picture.
    EXPECT_EQ(page, q("<p>&lt;b&gt;&amp; see $crv:transHalf $crv:sessNotes</p><p>Smith &amp; &lt;Sons&gt;</p>"));
    EXPECT_TRUE(context.pictures.empty());
}

TEST(ReportFieldsSample, aCalculatedSampleRunAnswersEveryTableCommand)
{
    const auto run = ReportTestRun::sampleRun(QStringLiteral("P2P25_highTVI_warmgray.txt"));
    ASSERT_TRUE(run && run->CgrayCurvePts);
    FakeReportContext context;
    context.theRun = run;
    ReportFields fields(context);
    const QString table = fields.processReportFields(QStringLiteral("crv:outputCurveSet"));
    // One header row plus one row per control point.
    EXPECT_EQ(table.count(u"<tr>"), 1 + static_cast<int>(run->outputCurvePoints.size()));
    // A calculated sample run has G7 aims, so the comparison gives a number, not n/a.
    EXPECT_NE(fields.processReportFields(QStringLiteral("crv:NPDCcompare(CMY,HR,dE)")), q("n/a"));
    EXPECT_NE(fields.processReportFields(QStringLiteral("crv:targCol(HR_cmy,L)")), QString());
}
