// SPDX-License-Identifier: GPL-3.0-or-later
// Which tests a comparison container shows for its mode and its session's
// curve method, and how sample lists reach them.
#include "CompareFixtures.h"
#include "compare/CompToolDatum.h"
#include "compare/CompareTestSet.h"
#include "compare/ComparisonTest.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

using namespace CompareFixtures;

namespace {

QStringList tabs(const cCompareTestSet& set)
{
    QStringList out;
    for (const auto& test : set.tabTests())
        out << test->name;
    return out;
}

} // namespace

TEST(CompareTestSet, theTabsFollowTheModeTheSourceRunAndTheCurveMethod)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    FakeHost host;
    cCompareTestSet set(host);
    const auto session = cSuperSessionDoc::create();
    host.run = session->newSession();

    ASSERT_TRUE(set.setup(QStringLiteral("inRun")));
    EXPECT_EQ(tabs(set),
              (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7"), QStringLiteral("TVI")}));
    const auto g7 = set.getTestByName(u"g7");
    ASSERT_NE(g7, nullptr);
    EXPECT_TRUE(g7->referenceFixed && g7->sampleFixed);
    EXPECT_EQ(g7->mySample->sessDoc, host.run);
    EXPECT_NE(g7->mySample, g7->myRef); // one datum per side
    EXPECT_EQ(set.testForCaption(u"Ink & Paper"), set.getTestByName(u"Stds"));

    // The session switches to TVI: the tests are rebuilt without G7, once.
    session->setCurveCalcMethod(2);
    host.source = std::make_shared<cSessionDocCurve>();
    EXPECT_TRUE(set.followCurveMethod());
    EXPECT_FALSE(set.followCurveMethod());
    EXPECT_EQ(set.builtForCurveMethod(), 2);
    EXPECT_EQ(tabs(set), (QStringList{QStringLiteral("Run-to-Run"), QStringLiteral("Ink & Paper"),
                                      QStringLiteral("TVI")}));
    EXPECT_EQ(set.getTestByName(u"G7"), nullptr);
    const auto runToRun = set.getTestByName(u"R2R");
    ASSERT_TRUE(runToRun);
    EXPECT_EQ(runToRun->myRef->sessDoc, host.source);

    // The verification pane: its sample runs belong to no session, so the
    // pane's session decides; the G7 test exists but has no tab.
    host.run = std::make_shared<cSessionDocCurve>();
    host.source.reset();
    host.session = session;
    ASSERT_TRUE(set.setup(QStringLiteral("postQual")));
    EXPECT_EQ(tabs(set), QStringList{QStringLiteral("Ink & Paper")});
    ASSERT_NE(set.getTestByName(u"G7"), nullptr);
    EXPECT_EQ(set.getTestByName(u"Ink & Paper"), nullptr);

    EXPECT_TRUE(messages.messageTexts().isEmpty());
    EXPECT_FALSE(set.setup(QStringLiteral("sideways")));
    EXPECT_TRUE(set.tests().empty());
    cCompareTestSet fresh(host);
    EXPECT_FALSE(fresh.setup(QString()));
    EXPECT_EQ(messages.messageTexts(),
              QStringList(2, QStringLiteral("Error: Comparison tool setup called without "
                                            "valid mode in place")));
}

TEST(CompareTestSet, aSampleListReachesEveryTestThatTakesOne)
{
    FakeHost host;
    host.run = std::make_shared<cSessionDocCurve>();
    cCompareTestSet set(host);
    ASSERT_TRUE(set.setup(QStringLiteral("postQual")));
    const auto stds = set.getTestByName(u"Stds");
    const auto g7 = set.getTestByName(u"G7");
    ASSERT_EQ(stds->mySample, g7->mySample);
    EXPECT_EQ(g7->myRef->sessDoc, host.run);

    const auto list = inkList();
    set.addSampleFile(list);
    EXPECT_EQ(set.sampleFile(), list);
    EXPECT_EQ(stds->mySample->asColorList(), list);
    list->name = QStringLiteral("verification 1.txt");
    cCompMenu menu;
    g7->setupSampleMenu(menu);
    ASSERT_EQ(menu.rows.size(), 1u);
    EXPECT_EQ(menu.rows[0].text, list->name);
    EXPECT_EQ(menu.selected, 0);
    EXPECT_EQ(menu.helpTag, QStringLiteral("Shortcut: Drop text file on this popup to open"));
    set.clearSample();
    EXPECT_FALSE(g7->mySample->sampleAvailable());

    // A new reference run for the G7 test only.
    const auto previous = g7->myRef;
    set.setG7Reference();
    EXPECT_NE(g7->myRef, previous);
    EXPECT_EQ(stds->myRef, nullptr);

    // In a run pane no test takes sample lists.
    ASSERT_TRUE(set.setup(QStringLiteral("inRun")));
    set.addSampleFile(list);
    for (const auto& test : set.tests())
        EXPECT_NE(test->mySample->colorList, list) << test->name.toStdString();
}
