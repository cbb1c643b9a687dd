// SPDX-License-Identifier: GPL-3.0-or-later
// A run's options as one value: the table, the one operation that changes
// them, and the session files written before they were one value.
#include "SessionFakes.h"

#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/RunOptions.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QFile>

#include <cmath>
#include <limits>
#include <map>

namespace {

using Target = TargetPrinter::PrintedTarget;

// Returns the first run whose saveName equals the argument, or nullptr when no run has that name,
// so a caller that dereferences the result must pass a name the session holds.
std::shared_ptr<cSessionDocCurve> runSavedAs(const cSuperSessionDoc& session, const QString& saveName)
{
    for (const auto& r : session.mySessRunDocs)
        if (r->saveName == saveName)
            return r;
    return nullptr;
}

// A value of every row other than its default, taken from the row's range,
// so that a row added to the table is covered without touching this test.
cRunOptions everyOptionChanged()
{
    cRunOptions changed;
    const cRunOptions defaults;
    // Walks every row of the option table; each row's member is a pointer to a cRunOptions field
    // held in a variant, and the lambda's type switch picks how to change that field.
    for (const cRunOptionField& f : runOptionFields()) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(changed.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    changed.*member = !(defaults.*member);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    // An integer row gets its maximum, or its minimum when the default is already
                    // the maximum; a row ranging 0 to 12 with default 12 becomes 0.
                    changed.*member = static_cast<std::int32_t>(defaults.*member == f.max ? f.min : f.max);
                } else if constexpr (std::is_same_v<T, double>) {
                    // A double row gets the point 30 % into its range, rounded for whole-number
                    // rows; for a range of 0 to 100 that is 30, and if 30 happened to be the
                    // default the maximum 100 is used instead.
                    double x = f.min + 0.3 * (f.max - f.min);
                    if (f.wholeNumber)
                        x = std::round(x);
                    changed.*member = x == defaults.*member ? f.max : x;
                } else {
                    // A string row gets the second name of its accepted list, or a fixed text when
                    // the row has no list; QStringList::value(1) gives an empty string when the
                    // list holds fewer than two names.
                    changed.*member = f.accepted ? f.accepted().value(1) : QStringLiteral("changed");
                }
            },
            f.member);
    }
    // Rows 6 and 12 bring the run's own points and codes, which have tests
    // of their own.
    changed.outputCurveSet = 5;
    return changed;
}

// Flattens a curve's control points into x0, y0, x1, y1, …; controlCurve2DpointNum0 is the last
// index, not the count, so the loop is inclusive and a five-point curve gives ten values.
std::vector<double> curveValues(const cCurve& curve)
{
    std::vector<double> values;
    for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i) {
        values.push_back(curve.controlCurveArray2D(0, i));
        values.push_back(curve.controlCurveArray2D(1, i));
    }
    return values;
}

} // namespace

using RunOptionTable = SessionFixture;

TEST_F(RunOptionTable, everyStoredOptionSurvivesASaveAndReopenAndTheOthersStartFromTheirDefaults)
{
    auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), Target::P2P25)));
    const cRunOptions changed = everyOptionChanged();
    // validate returns an empty string when every row is in range and an explanation otherwise,
    // which is printed if the assertion fails.
    ASSERT_TRUE(changed.validate().isEmpty()) << qPrintable(changed.validate());
    ASSERT_TRUE(run->setOptions(changed));
    EXPECT_TRUE(run->options() == changed);
    views.saveFile = path(QStringLiteral("options.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());

    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    const cRunOptions& back = reopened->mySessRunDocs.front()->options();
    const cRunOptions defaults;
    // Rows with a key are written to the session file and must come back exactly; rows without a
    // key are not stored, so after reopening they must equal a default-constructed cRunOptions
    // rather than the changed value.
    for (const cRunOptionField& f : runOptionFields()) {
        // std::visit dispatches on the row's member pointer, so the same field is compared in both
        // objects whatever its type.
        const bool same = std::visit([&](auto member) { return back.*member == changed.*member; }, f.member);
        const bool isDefault =
            std::visit([&](auto member) { return back.*member == defaults.*member; }, f.member);
        if (f.key)
            EXPECT_TRUE(same) << QString::fromUtf16(f.name).toStdString();
        else
            EXPECT_TRUE(isDefault) << QString::fromUtf16(f.name).toStdString();
    }
    // Saving and reopening a file with every option changed must not raise any message.
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(RunOptionTable, aValueOutsideItsRangeIsRefusedAndChangesNothing)
{
    auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), Target::P2P25)));
    // Cleared so that the checks after the loop see only what the refused calls did.
    session->setDirty(false);
    const auto pane = paneOf(*run);
    pane->optionsNotices = pane->curvesNotices = 0;
    const cRunOptions before = run->options();

    struct Case
    {
        const char* member;
        void (*spoil)(cRunOptions&);
    } cases[] = {
        {"featherOffStop100", [](cRunOptions& o) { o.featherOffStop100 = 100.5; }},
        {"featherOffStart100", [](cRunOptions& o) { o.featherOffStart100 = -0.1; }},
        {"paperWhiteA", [](cRunOptions& o) { o.paperWhiteA = std::numeric_limits<double>::quiet_NaN(); }},
        {"paperWhiteB", [](cRunOptions& o) { o.paperWhiteB = std::numeric_limits<double>::infinity(); }},
        {"outputCurveSet", [](cRunOptions& o) { o.outputCurveSet = 13; }},
        {"outputColumnSort", [](cRunOptions& o) { o.outputColumnSort = 2; }},
        {"marovelOutMatchMethod", [](cRunOptions& o) { o.marovelOutMatchMethod = -1; }},
        {"grayPercentAt50", [](cRunOptions& o) { o.grayPercentAt50 = 101; }},
        {"sliceInterpMethod", [](cRunOptions& o) { o.sliceInterpMethod = QStringLiteral("guesswork"); }},
    };
    for (const Case& c : cases) {
        cRunOptions spoiled = before;
        // The valid change travels with the bad one, so that a partly applied change would show up
        // as options() differing from before.
        spoiled.doGrayBalance = !spoiled.doGrayBalance; // a valid change beside the bad one
        c.spoil(spoiled);
        QString error;
        EXPECT_FALSE(run->setOptions(spoiled, &error)) << c.member;
        // The error must begin with the offending member's name followed by a colon or a space,
        // naming which field was refused.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.member) + u':') ||
                    error.startsWith(QString::fromUtf8(c.member) + u' '))
            << c.member << ": " << qPrintable(error);
        EXPECT_TRUE(run->options() == before) << c.member;
    }
    // A refused setOptions leaves the session clean and sends no options or curves notice to the
    // pane.
    EXPECT_FALSE(session->dirty());
    EXPECT_EQ(pane->optionsNotices, 0);
    EXPECT_EQ(pane->curvesNotices, 0);
    // The edges of a range are inside it.
    cRunOptions edges = before;
    edges.featherOffStart100 = 0;
    edges.featherOffStop100 = 100;
    edges.paperWhiteA = -200;
    edges.outputCurveSet = 12;
    // Accepted even though its letter case differs from the case the options use elsewhere, as the
    // trailing comment says.
    edges.sliceInterpMethod = QStringLiteral("PinwheelAvg"); // names in any letter case
    EXPECT_TRUE(edges.validate().isEmpty()) << qPrintable(edges.validate());
}

TEST_F(RunOptionTable, aChangeMarksTheSessionTellsTheViewsAndRecalculatesWhatTheOptionSteers)
{
    auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), Target::P2P25, {{8, 6, 10, 12}})));
    // Starting from curve set 3 makes the later step to 4 a real change rather than a repeat of
    // the current value.
    run->selectOutputCurveSet(3);
    ASSERT_EQ(run->finalDeviceCurves.size(), 4u);
    const auto pane = paneOf(*run);
    FakeSessionWindow& window = *views.windows.front();

    struct Step
    {
        const char* what;
        void (*change)(cRunOptions&);
        bool recalculates;
    } steps[] = {
        // Black from the CMY aim: a calculation option, the whole chain runs again.
        {"KcurveUsesCMY", [](cRunOptions& o) { o.KcurveUsesCMY = true; }, true},
        // Read by the exports only.
        {"outputCurvesAsDelta", [](cRunOptions& o) { o.outputCurvesAsDelta = true; }, false},
        {"SIDreference", [](cRunOptions& o) { o.SIDreference = 3; }, false},
        // The 25 % control points: the final curves are sampled again.
        {"outputCurveSet", [](cRunOptions& o) { o.outputCurveSet = 4; }, true},
    };
    for (const Step& s : steps) {
        session->setDirty(false);
        window.dirtyNotices.clear();
        pane->optionsNotices = pane->curvesNotices = 0;
        // The black output points are captured before each step, so a step that recalculates must
        // move them and one that does not must leave them identical.
        const std::vector<double> blackBefore = curveValues(*run->KgrayCurvePts);
        cRunOptions next = run->options();
        s.change(next);
        ASSERT_TRUE(run->setOptions(next)) << s.what;
        EXPECT_TRUE(session->dirty()) << s.what;
        // Each accepted change produces exactly one dirty notice to the window, carrying true.
        EXPECT_EQ(window.dirtyNotices, std::vector<bool>{true}) << s.what;
        EXPECT_EQ(pane->optionsNotices, 1) << s.what;
        // Only the steps flagged as recalculating may send a curves notice; exports-only options
        // must not.
        EXPECT_EQ(pane->curvesNotices > 0, s.recalculates) << s.what;
        EXPECT_EQ(curveValues(*run->KgrayCurvePts) != blackBefore, s.recalculates) << s.what;
    }
    // 0, 25, 50, 75 and 100 % of 255.
    ASSERT_EQ(run->KgrayCurvePts->controlCurve2DpointNum0(), 4);
    // The second control point's x is 25 % of 255, that is 63.75, once set 4 is in force.
    EXPECT_DOUBLE_EQ(run->KgrayCurvePts->controlCurveArray2D(0, 1), 63.75);

    // The same value again is no change.
    session->setDirty(false);
    pane->optionsNotices = 0;
    // setOptions with an equal value still succeeds but marks nothing dirty and sends no notice.
    EXPECT_TRUE(run->setOptions(run->options()));
    EXPECT_FALSE(session->dirty());
    EXPECT_EQ(pane->optionsNotices, 0);
}

// A session file written before the options were one value reopens with the
// curves that code computed from it (see the README beside the file), and
// again after a save by this code.
TEST_F(RunOptionTable, aSessionWrittenByThePreviousVersionReopensWithTheSameCurves)
{
    QFile expected(TestPaths::testData(QStringLiteral("session/previous/four runs curves.txt")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly | QIODevice::Text));
    // run -> curve -> points
    std::map<QString, std::map<QString, std::vector<std::pair<double, double>>>> curves;
    // Each line of the expected file is tab-separated as run, curve, x, y; lines starting with '#'
    // and empty lines are skipped, and any other field count fails the test.
    for (const QString& line : QString::fromUtf8(expected.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << qPrintable(line);
        curves[f[0]][f[1]].emplace_back(f[2].toDouble(), f[3].toDouble());
    }
    ASSERT_EQ(curves.size(), 4u);

    // A save names each run's folder after its place in the list, so runs
    // are found by the folder they had in the fixture, then by name.
    std::map<QString, QString> nameOf;
    // Run by the test on the opened session and again on the resaved one; it maps each saveName
    // from the fixture to a run name through nameOf, since a save renames the folders.
    const auto check = [&curves, &nameOf](const cSuperSessionDoc& session, const char* when) {
        for (const auto& [saveName, byCurve] : curves) {
            std::shared_ptr<cSessionDocCurve> run;
            for (const auto& r : session.mySessRunDocs)
                if (r->name == nameOf.at(saveName))
                    run = r;
            ASSERT_TRUE(run) << when << " " << qPrintable(saveName);
            ASSERT_EQ(run->finalDeviceCurves.size(), 4u) << when;
            const std::map<QString, std::shared_ptr<cCurve>> named{
                {QStringLiteral("deviceC"), run->finalDeviceCurves[0]},
                {QStringLiteral("deviceM"), run->finalDeviceCurves[1]},
                {QStringLiteral("deviceY"), run->finalDeviceCurves[2]},
                {QStringLiteral("deviceK"), run->finalDeviceCurves[3]},
                {QStringLiteral("grayC"), run->CgrayCurve},
                {QStringLiteral("grayM"), run->MgrayCurve},
                {QStringLiteral("grayY"), run->YgrayCurve},
                {QStringLiteral("grayK"), run->KgrayCurve},
                {QStringLiteral("outputC"), run->CgrayCurvePts},
                {QStringLiteral("outputM"), run->MgrayCurvePts},
                {QStringLiteral("outputY"), run->YgrayCurvePts},
                {QStringLiteral("outputK"), run->KgrayCurvePts}};
            for (const auto& [label, points] : byCurve) {
                const std::shared_ptr<cCurve> curve = named.at(label);
                ASSERT_TRUE(curve) << when << " " << qPrintable(saveName) << " " << qPrintable(label);
                // Output curves are listed in full, so their point count must match and point i is
                // compared with index i; device and gray curves list only some points, each
                // compared at the index equal to its x, so x = 128 checks index 128.
                const bool allPoints = label.startsWith(u"output");
                if (allPoints) {
                    ASSERT_EQ(curve->controlCurve2DpointNum0() + 1, static_cast<int>(points.size()));
                }
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const auto [x, y] = points[i];
                    // Device and gray curves hold a point at every input 0 ... 255.
                    const int at = allPoints ? static_cast<int>(i) : static_cast<int>(x);
                    // The x must match exactly, which confirms the index chosen above really holds
                    // that input.
                    ASSERT_EQ(curve->controlCurveArray2D(0, at), x);
                    EXPECT_NEAR(curve->controlCurveArray2D(1, at), y, 1e-9)
                        << when << " " << qPrintable(saveName) << " " << qPrintable(label) << " at " << x;
                }
            }
        }
    };
    const auto session =
        cSuperSessionDoc::openSessionFile(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    ASSERT_TRUE(session);
    EXPECT_TRUE(messages.messages().isEmpty());
    // nameOf is filled from the opened session before any save, while each run still has the
    // saveName used in the expected file.
    for (const auto& r : session->mySessRunDocs)
        nameOf[r->saveName] = r->name;
    ASSERT_EQ(nameOf.size(), 4u);
    check(*session, "opened");
    const auto regression = runSavedAs(*session, QStringLiteral("run1"));
    EXPECT_TRUE(regression->options().sliceInterpPlus && regression->options().KcurveUsesCMY);
    EXPECT_EQ(runSavedAs(*session, QStringLiteral("run2"))->options().sliceInterpMethod, qs("quads"));

    // With filespec emptied, the save takes its path from views.saveFile, as for the new session
    // in the first test.
    session->filespec.clear();
    views.saveFile = path(QStringLiteral("again.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    const auto again = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(again);
    // The same expected curves must come back from the file written by this code.
    check(*again, "saved again");
}
