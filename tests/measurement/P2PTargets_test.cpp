// SPDX-License-Identifier: GPL-3.0-or-later
// P2P targets: recognition and layout, the sixteen ramp curves, the gray
// slices, and the P2P part of combined data sets (with a VL2052F definition
// of the user's too).
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/AppServices.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "support/RecordingUserMessages.h"
#include "support/ReferenceTables.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Ink model of the fixtures: each ink multiplies X, Y and Z by
// 1 - (1 - solid / paper) * e / 100, with the effective dot e = v + g(v) and
// g(v) = v (100 - v) / 250. A single-ink patch is then linear in e, so its
// tone value increase (by any tristimulus measure) is exactly g(v).
constexpr double kPaper[3] = {0.80, 0.85, 0.70};
constexpr double kSolid[4][3] = {
    {0.15, 0.22, 0.50}, {0.30, 0.15, 0.12}, {0.70, 0.75, 0.08}, {0.02, 0.02, 0.02}};

double gain(double v)
{
    return v * (100.0 - v) / 250.0;
}

void setXYZ(QVcolor& p)
{
    double xyz[3] = {kPaper[0], kPaper[1], kPaper[2]};
    for (int ink = 0; ink < 4; ++ink) {
        const double v = p.c(0, ink + 1);
        const double e = v + gain(v);
        for (int c = 0; c < 3; ++c)
            xyz[c] *= 1.0 - (1.0 - kSolid[ink][c] / kPaper[c]) * e / 100.0;
    }
    p.dest->setX(xyz[0]);
    p.dest->setY(xyz[1]);
    p.dest->setZ(xyz[2]);
    p.setupLabRef();
}

// The target definition's patches with the ink model's XYZ, row by row or
// column by column.
std::shared_ptr<QVcolorList> p2pFixture(const char* definitionName, bool byColumns)
{
    const auto definition = cSinglaneExtraction::targetDefinition(QString::fromLatin1(definitionName));
    EXPECT_TRUE(definition);
    if (!definition)
        return nullptr;
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    const int count = definition->colorCount0() + 1;
    const int rows = count / 25;
    for (int i = 0; i < count; ++i) {
        const int from = byColumns ? (i % rows) * 25 + i / rows : i;
        const auto patch = list->newColor();
        patch->name = definition->colorN(from)->name;
        for (int ch = 1; ch <= 4; ++ch)
            patch->setC(0, ch, definition->colorN(from)->c(0, ch));
        setXYZ(*patch);
    }
    return list;
}

// The device values of a target cell as the definition gives them.
std::array<double, 4> cell(const QVcolorList& list, int row, int column)
{
    const auto p = list.colorN(list.indexFromTarget(row, column));
    return {p->c(0, 1), p->c(0, 2), p->c(0, 3), p->c(0, 4)};
}

struct FakeSurface
{
    std::vector<std::array<double, 6>> points;
    double cyan = 0.0;
    double averagedLvalue = 0.0;
    void addPoint(double a, double b, double c, double m, double y, double Y)
    {
        points.push_back({a, b, c, m, y, Y});
    }
    double avgLvalue() const
    {
        return Numerics::YasLstar((points[0][5] + points[4][5] + points[20][5] + points[24][5]) / 4.0);
    }
};

class Chooser final : public iSinglaneExtractChooser
{
public:
    explicit Chooser(Choice answer) : m_answer(answer) {}
    Choice chooseSinglane(const cSinglaneExtraction& extraction) override
    {
        ++calls;
        profilingTarget = extraction.profTargName;
        return m_answer;
    }
    int calls = 0;
    QString profilingTarget;

private:
    Choice m_answer;
};

std::shared_ptr<QVcolorList> combined(const std::vector<const char*>& definitions, bool reversed = false)
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    std::vector<std::shared_ptr<QVcolor>> patches;
    for (const char* name : definitions) {
        const auto definition = cSinglaneExtraction::targetDefinition(QString::fromLatin1(name));
        for (int i = 0; definition && i <= definition->colorCount0(); ++i) {
            auto p = std::make_shared<QVcolor>(*list);
            p->name = QString::fromLatin1(name) + u'/' + definition->colorN(i)->name;
            for (int ch = 1; ch <= 4; ++ch)
                p->setC(0, ch, definition->colorN(i)->c(0, ch));
            setXYZ(*p);
            patches.push_back(std::move(p));
        }
    }
    if (reversed)
        std::reverse(patches.begin(), patches.end());
    for (auto& p : patches)
        list->append(p);
    return list;
}

} // namespace

TEST(P2PTargets, recognitionAndLayout)
{
    struct Case
    {
        const char* definition;
        bool byColumns;
        std::vector<std::array<int, 3>> cells; // row, column, index
    };
    const Case cases[] = {
        {"targ_P2P25", true, {{1, 0, 1}, {0, 1, 12}, {11, 24, 299}}},
        {"targ_P2P25", false, {{1, 0, 25}, {0, 1, 1}, {11, 24, 299}}},
        {"targ_P2P23", true, {{1, 0, 1}, {0, 1, 11}, {10, 24, 274}}},
        {"targ_P2P23", false, {{1, 0, 25}, {0, 1, 1}, {10, 24, 274}}},
        {"targ_P2P51", true, {{1, 0, 1}, {0, 1, 12}, {11, 24, 299}}},
        {"targ_P2P51", false, {{1, 0, 25}, {0, 1, 1}, {11, 24, 299}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + (c.byColumns ? " by columns" : " by rows"));
        const auto list = p2pFixture(c.definition, c.byColumns);
        ASSERT_TRUE(list);
        // Before the layout is set, a target cell is its column.
        EXPECT_EQ(list->indexFromTarget(7, 3), 3);
        EXPECT_TRUE(list->isP2P());
        ASSERT_TRUE(list->setupP2P());
        EXPECT_EQ(list->targetRowLength, 25);
        EXPECT_EQ(list->targetRowsHorizontal, c.byColumns);
        for (const auto& [row, column, index] : c.cells)
            EXPECT_EQ(list->indexFromTarget(row, column), index) << row << "," << column;
        // The cells hold the definition's layout: marker, paper, black solid.
        EXPECT_EQ(cell(*list, 0, 0), (std::array<double, 4>{100, 100, 100, 0}));
        EXPECT_EQ(cell(*list, 1, 0), (std::array<double, 4>{0, 0, 0, 0}));
        EXPECT_EQ(cell(*list, 3, 24), (std::array<double, 4>{0, 0, 0, 100}));
        EXPECT_TRUE(list->setupP2P());
    }

    // One patch more or fewer, or values that are neither XYZ nor L*a*b*.
    const auto list = p2pFixture("targ_P2P25", false);
    ASSERT_TRUE(list);
    list->newColor()->setC(0, 1, 100);
    EXPECT_FALSE(list->isP2P());
    EXPECT_FALSE(list->setupP2P());
    const auto rgb = p2pFixture("targ_P2P25", true);
    ASSERT_TRUE(rgb);
    rgb->myCDR->destSpace = QStringLiteral("RGB ");
    EXPECT_TRUE(rgb->isP2P());
    EXPECT_FALSE(rgb->setupP2P());
    EXPECT_EQ(rgb->targetRowLength, 0);
    // The marker must come first.
    const auto moved = combined({"targ_P2P25"}, true);
    EXPECT_FALSE(moved->isP2P());
}

// Count and marker say P2P, but the patches the calculation takes by place
// must be there as well: rows in another order are not read by place. The
// structure is checked, not the program's own levels, so a P2P25 printed
// with other tints, ramp steps or slice levels still reads by place.
TEST(P2PTargets, aP2PListReadsByPlaceOnlyWhenItsPatchesAreWhereTheCalculationLooks)
{
    struct Case
    {
        const char* what;
        std::function<void(QVcolorList&)> change;
        bool byColumns;
        const char* problem; // "" for a list that reads by place
    };
    const auto setCell = [](QVcolorList& list, int index, std::array<double, 4> cmyk) {
        for (int ch = 1; ch <= 4; ++ch)
            list.colorN(index)->setC(0, ch, cmyk[static_cast<std::size_t>(ch - 1)]);
    };
    const auto swap = [setCell](QVcolorList& list, int a, int b) {
        const std::array<double, 4> first = cell(list, 0, a);
        setCell(list, a, cell(list, 0, b));
        setCell(list, b, first);
    };
    const Case cases[] = {
        {"other tint levels",
         [setCell](QVcolorList& l) {
             setCell(l, 4, {22, 0, 0, 0});
         },
         false, ""},
        {"other levels, by columns",
         [setCell](QVcolorList& l) {
             setCell(l, 12 * 4, {22, 0, 0, 0});
         },
         true, ""},
        {"other slice level",
         [setCell](QVcolorList& l) {
             for (int c = 0; c < 25; ++c)
                 l.colorN(5 * 25 + c)->setC(0, 1, 41);
         },
         false, ""},
        {"two tints swapped", [swap](QVcolorList& l) { swap(l, 2, 3); }, false,
         "its patch 4 (\"A4\"), in row 1, column 4 of the target, has C/M/Y/K 10/0/0/0 where the calculation "
         "takes a cyan tint alone, above the one before it"},
        {"a gray ramp step for a black one", [swap](QVcolorList& l) { swap(l, 80, 105); }, false,
         "its patch 81 (\"D6\"), in row 4, column 6 of the target, has C/M/Y/K 10/7.2/7.2/0 where the "
         "calculation "
         "takes a step of the black ramp (K alone), above the one before it"},
        {"a slice patch moved", [swap](QVcolorList& l) { swap(l, 130, 160); }, false,
         "its patch 131 (\"F6\"), in row 6, column 6 of the target, has C/M/Y/K 10/4.2/7.2/0 where the "
         "calculation takes a patch of a gray-balance slice: the cyan of the row's first patch, K 0, magenta "
         "and "
         "yellow on the slice's grid of 5 x 5, rising"},
        {"overprints out of order", [swap](QVcolorList& l) { swap(l, 13, 14); }, false,
         "its patch 15 (\"A15\"), in row 1, column 15 of the target, has C/M/Y/K 0/5/5/0 where the "
         "calculation "
         "takes a red (M = Y) overprint, above the one before it"},
        // The places the G7 figures and the gray balance take by what they
        // are: a gray-ramp step must be a G7 gray, a slice patch on its
        // slice's grid of magenta and yellow. In another row order such a
        // sheet is placed by its device values, which give these patches no
        // place; read in its own order, it must not give them one either.
        {"a gray step that is no G7 gray",
         [setCell](QVcolorList& l) {
             setCell(l, 113, {50, 41, 41, 0});
         },
         false,
         "its patch 114 (\"E14\"), in row 5, column 14 of the target, has C/M/Y/K 50/41/41/0 where the "
         "calculation "
         "takes a step of the C+M+Y gray ramp: a G7 gray (M = Y, K 0), above the one before it"},
        {"a gray step that is no G7 gray, by columns",
         [setCell](QVcolorList& l) {
             setCell(l, 13 * 12 + 4, {50, 41, 41, 0});
         },
         true,
         "its patch 161 (\"E14\"), in row 5, column 14 of the target, has C/M/Y/K 50/41/41/0 where the "
         "calculation takes a step of the C+M+Y gray ramp: a G7 gray (M = Y, K 0), above the one before it"},
        {"a slice patch off its grid",
         [setCell](QVcolorList& l) {
             setCell(l, 188, {50, 45, 40, 0});
         },
         false,
         "its patch 189 (\"H14\"), in row 8, column 14 of the target, has C/M/Y/K 50/45/40/0 where the "
         "calculation takes a patch of a gray-balance slice: the cyan of the row's first patch, K 0, magenta "
         "and "
         "yellow on the slice's grid of 5 x 5, rising"},
        {"a slice centre off its grid",
         [setCell](QVcolorList& l) {
             setCell(l, 187, {50, 41, 41, 0});
         },
         false,
         "its patch 188 (\"H13\"), in row 8, column 13 of the target, has C/M/Y/K 50/41/41/0 where the "
         "calculation takes a patch of a gray-balance slice: the cyan of the row's first patch, K 0, magenta "
         "and "
         "yellow on the slice's grid of 5 x 5, rising"},
        {"a slice with magenta and yellow the other way round",
         [](QVcolorList& l) {
             for (int c = 0; c < 25; ++c) {
                 const auto p = l.colorN(7 * 25 + c);
                 const double m = p->c(0, 2);
                 p->setC(0, 2, p->c(0, 3));
                 p->setC(0, 3, m);
             }
         },
         false, ""},
        {"device values at 8-bit levels",
         [](QVcolorList& l) {
             for (int i = 0; i <= l.colorCount0(); ++i)
                 for (int ch = 1; ch <= 4; ++ch)
                     l.colorN(i)->setC(
                         0, ch, std::round(std::round(l.colorN(i)->c(0, ch) * 2.55) / 2.55 * 100) / 100);
         },
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = p2pFixture("targ_P2P25", c.byColumns);
        ASSERT_TRUE(list);
        c.change(*list);
        EXPECT_EQ(list->setupP2P(), *c.problem == 0);
        EXPECT_EQ(list->p2pProblem().toStdString(), std::string(c.problem));
        EXPECT_EQ(list->targetRowLength, *c.problem == 0 ? 25 : 0);
    }
}

TEST(P2PTargets, rampCurvesOfAP2PList)
{
    for (bool byColumns : {false, true}) {
        SCOPED_TRACE(byColumns ? "by columns" : "by rows");
        const auto list = p2pFixture("targ_P2P25", byColumns);
        ASSERT_TRUE(list && list->setupP2P());
        const char* const names[] = {"kCyan",     "kMagenta", "kYellow",    "kRed",
                                     "kGreen",    "kBlue",    "kCMY",       "kBlack",
                                     "CMY a*",    "CMY b*",   "kCyanDG",    "kMagentaDG",
                                     "kYellowDG", "kBlackDG", "kGrayKBalA", "kGrayKBalB"};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(list->grayBalcurves(i)->name, QString::fromLatin1(names[i]));
        EXPECT_EQ(list->grayBalcurves(16), nullptr);
        EXPECT_EQ(list->grayBalcurves(-1), nullptr);
        // One set: the same objects on every request.
        EXPECT_EQ(list->grayBalcurves(3).get(), list->grayBalcurves(3).get());

        const auto paper = list->selectByUPChex(0, u"0");
        for (int ink = 0; ink < 3; ++ink) {
            // a*/b* paths: the paper point, which carries no patch, then the
            // 12 tints (or two-colour overprints) of the ink's row, lightest
            // first, each with its patch.
            for (int curve : {ink, ink + 3}) {
                cCurve& path = *list->grayBalcurves(curve);
                ASSERT_EQ(path.controlCurve2DpointNum0(), 12);
                EXPECT_EQ(path.controlCurveArray2D(0, 0), paper->a());
                EXPECT_EQ(path.controlCurveArray2D(1, 0), paper->b());
                EXPECT_EQ(path.controlCurveColorN0(12), nullptr);
                for (int i = 1; i <= 12; ++i) {
                    const auto p = path.controlCurveColorN0(i - 1);
                    ASSERT_TRUE(p);
                    EXPECT_EQ(p, list->colorN(list->indexFromTarget(ink, curve < 3 ? i : i + 12)));
                    EXPECT_EQ(path.controlCurveArray2D(0, i), p->a());
                    EXPECT_EQ(path.controlCurveArray2D(1, i), p->b());
                }
            }
            // TVI curves: (0, 0), then 2.55 v against 2.55 g(v); 0 at the solid.
            cCurve& tvi = *list->grayBalcurves(10 + ink);
            ASSERT_EQ(tvi.controlCurve2DpointNum0(), 12);
            EXPECT_EQ(tvi.controlCurveArray2D(0, 0), 0);
            EXPECT_EQ(tvi.controlCurveArray2D(1, 0), 0);
            for (int i = 1; i <= 12; ++i) {
                const double v = tvi.controlCurveArray2D(0, i) / 2.55;
                EXPECT_NEAR(tvi.controlCurveArray2D(1, i), 2.55 * gain(v), 1e-9) << v;
            }
            EXPECT_DOUBLE_EQ(tvi.controlCurveArray2D(0, 12), 255);
            EXPECT_NEAR(tvi.controlCurveArray2D(1, 12), 0, 1e-9);
        }
        // Black: 25 points from the patch at (3, 0) (paper, K 0) to the solid.
        cCurve& blackTvi = *list->grayBalcurves(13);
        ASSERT_EQ(blackTvi.controlCurve2DpointNum0(), 24);
        EXPECT_EQ(blackTvi.controlCurveArray2D(0, 0), 0);
        EXPECT_EQ(blackTvi.controlCurveArray2D(1, 0), 0);
        for (int i = 0; i < 25; ++i) {
            const double k = cell(*list, 3, i)[3];
            EXPECT_DOUBLE_EQ(blackTvi.controlCurveArray2D(0, i), 2.55 * k);
            EXPECT_NEAR(blackTvi.controlCurveArray2D(1, i), 2.55 * gain(k), 1e-9) << k;
        }
        // Tone curves: Y relative to the paper, a patch on every point.
        for (int curve : {6, 7}) {
            cCurve& tone = *list->grayBalcurves(curve);
            ASSERT_EQ(tone.controlCurve2DpointNum0(), 24);
            EXPECT_DOUBLE_EQ(tone.scaleFactor, 1.0 / kPaper[1]);
            EXPECT_EQ(tone.controlCurveArray2D(1, 0), 1.0);
            for (int i = 0; i < 25; ++i) {
                const auto p = tone.controlCurveColorN0(i);
                ASSERT_TRUE(p);
                EXPECT_EQ(p, list->colorN(list->indexFromTarget(curve == 6 ? 4 : 3, i)));
                EXPECT_DOUBLE_EQ(tone.controlCurveArray2D(0, i), 2.55 * p->c(0, curve == 6 ? 1 : 4));
                EXPECT_NEAR(tone.controlCurveArray2D(1, i), p->Y() / kPaper[1], 1e-12);
            }
        }
        // Gray-ramp and black-ramp a* and b* along the device value.
        for (int i = 0; i < 25; ++i) {
            const auto gray = list->colorN(list->indexFromTarget(4, i));
            const auto black = list->colorN(list->indexFromTarget(3, i));
            EXPECT_EQ(list->grayBalcurves(8)->controlCurveArray2D(0, i), 2.55 * gray->c(0, 1));
            EXPECT_EQ(list->grayBalcurves(8)->controlCurveArray2D(1, i), gray->a());
            EXPECT_EQ(list->grayBalcurves(9)->controlCurveArray2D(1, i), gray->b());
            EXPECT_EQ(list->grayBalcurves(14)->controlCurveArray2D(0, i), 2.55 * black->c(0, 4));
            EXPECT_EQ(list->grayBalcurves(14)->controlCurveArray2D(1, i), black->a());
            EXPECT_EQ(list->grayBalcurves(15)->controlCurveArray2D(1, i), black->b());
        }
    }
}

TEST(P2PTargets, rampCurvesWithoutALayoutOrAPaper)
{
    // A P2P list whose layout was never set gets no curves rather than
    // curves from the wrong patches.
    const auto unset = p2pFixture("targ_P2P25", true);
    ASSERT_TRUE(unset);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(unset->grayBalcurves(i)->empty()) << i;

    // Other lists: ramps by device code, grays on the gray-balance curve
    // through the G7 triplets (C 25/50/75 with M = Y 19/40/66).
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    const std::array<double, 4> devices[] = {{50, 40, 40, 0}, {10, 0, 0, 0},    {75, 66, 66, 0},
                                             {52, 40, 40, 0}, {50, 40, 40, 5},  {25, 19, 19, 0},
                                             {100, 0, 0, 0},  {50.2, 40, 40, 0}};
    for (const auto& d : devices) {
        const auto p = list->newColor();
        for (int ch = 0; ch < 4; ++ch)
            p->setC(0, ch + 1, d[static_cast<std::size_t>(ch)]);
        setXYZ(*p);
    }
    // Without a paper patch the gray curves have no start and stay empty.
    EXPECT_TRUE(list->grayBalcurves(6)->empty());
    EXPECT_TRUE(list->grayBalcurves(8)->empty());
    EXPECT_EQ(list->grayBalcurves(0)->controlCurve2DpointNum0(), 2);

    const auto paper = list->newColor();
    setXYZ(*paper);
    list->emptyList();
    for (const auto& d : devices) {
        const auto p = list->newColor();
        for (int ch = 0; ch < 4; ++ch)
            p->setC(0, ch + 1, d[static_cast<std::size_t>(ch)]);
        setXYZ(*p);
    }
    list->append(paper);
    // Paper first, then the neutral patches by rising cyan: 52/40/40 is
    // off by more than its whole-percent writing explains, and a patch with
    // black never counts. 50/40/40 and 50.2/40/40 are two patches: without a
    // layout nothing tells a reading written at another precision from a
    // gray of its own, and both are G7 grays.
    cCurve& cmy = *list->grayBalcurves(6);
    ASSERT_EQ(cmy.controlCurve2DpointNum0(), 4);
    const double cyan[] = {0, 25, 50, 50.2, 75};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(cmy.controlCurveArray2D(0, i), 2.55 * cyan[i], 1e-12);
    EXPECT_EQ(cmy.controlCurveColorN0(0), paper);
    EXPECT_EQ(cmy.controlCurveArray2D(1, 0), 1.0);
    EXPECT_EQ(list->grayBalcurves(8)->controlCurve2DpointNum0(), 4);
    // The cyan ramp: the paper point, then the tints from the lightest.
    cCurve& cyanPath = *list->grayBalcurves(0);
    ASSERT_EQ(cyanPath.controlCurve2DpointNum0(), 2);
    EXPECT_EQ(cyanPath.controlCurveColorN0(0), paper);
    EXPECT_EQ(cyanPath.controlCurveColorN0(1)->c(0, 1), 10);
    // No magenta, yellow, black or overprint ramps; no TVI curves.
    for (int i : {1, 2, 3, 4, 5, 7, 10, 11, 12, 13, 14, 15})
        EXPECT_TRUE(list->grayBalcurves(i)->empty()) << i;
}

namespace {

// The G7 gray balance worked out apart from the program, from the published
// data: the published grays (the gray ramp of the P2P51 layout, column 8),
// magenta -> cyan in a straight line between them, and the curve through
// the control strip's published gray triplets that the program's own
// layouts take their grays from: cyan -> magenta, the Fritsch-Carlson
// monotone cubic (Fritsch & Carlson, SIAM J. Numer. Anal. 17, 1980: tangents
// the mean of the adjacent secants, the one-sided secant at the ends,
// limited to alpha² + beta² <= 9).
class PublishedGrayBalance
{
public:
    PublishedGrayBalance()
    {
        QVcolorList p2p51;
        QString error;
        EXPECT_TRUE(p2p51.readFile(TestPaths::referenceData(QStringLiteral("P2P51_layout.txt")), &error))
            << error.toStdString();
        for (int i = 0; i <= p2p51.colorCount0(); ++i) {
            const auto p = p2p51.colorN(i);
            if (p->name.size() == 2 && p->name.endsWith(u'8'))
                m_published.emplace_back(p->c(0, 2), p->c(0, 1));
        }
        std::sort(m_published.begin(), m_published.end());
        EXPECT_EQ(m_published.size(), 25u);
        const QString strip = QStringLiteral("GRACoL_ISO12647-7_ControlStrip2008_aims.txt");
        const std::vector<double> c = TestPaths::referenceColumn(strip, 2);
        const std::vector<double> m = TestPaths::referenceColumn(strip, 3);
        const std::vector<double> y = TestPaths::referenceColumn(strip, 4);
        const std::vector<double> k = TestPaths::referenceColumn(strip, 5);
        m_x = {0.0};
        m_y = {0.0};
        for (std::size_t i = 0; i < c.size(); ++i)
            if (k[i] == 0 && m[i] == y[i] && m[i] > 0 && c[i] > m[i] && c[i] < 100) {
                m_x.push_back(c[i]);
                m_y.push_back(m[i]);
            }
        m_x.push_back(100.0);
        m_y.push_back(100.0);
        EXPECT_EQ(m_x.size(), 7u);
        const std::size_t n = m_x.size();
        std::vector<double> d(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i)
            d[i] = (m_y[i + 1] - m_y[i]) / (m_x[i + 1] - m_x[i]);
        m_t.assign(n, 0.0);
        m_t[0] = d[0];
        m_t[n - 1] = d[n - 2];
        for (std::size_t i = 1; i + 1 < n; ++i)
            m_t[i] = d[i - 1] * d[i] <= 0.0 ? 0.0 : (d[i - 1] + d[i]) / 2.0;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double alpha = m_t[i] / d[i], beta = m_t[i + 1] / d[i];
            if (const double s = alpha * alpha + beta * beta; s > 9.0) {
                m_t[i] = 3.0 / std::sqrt(s) * alpha * d[i];
                m_t[i + 1] = 3.0 / std::sqrt(s) * beta * d[i];
            }
        }
    }

    // The published magenta of a gray of cyan c, between its steps in a
    // straight line.
    double publishedMagenta(double c) const
    {
        for (std::size_t i = 0; i + 1 < m_published.size(); ++i)
            if (c <= m_published[i + 1].second)
                return m_published[i].first + (m_published[i + 1].first - m_published[i].first) *
                                                  (c - m_published[i].second) /
                                                  (m_published[i + 1].second - m_published[i].second);
        return 100.0;
    }

    // The least half-width of a box around C/M/M that meets the band between
    // the two curves: both rise, so a box of half-width t meets it when the
    // lower curve's cyan at magenta m - t is at most c + t and the upper
    // one's at m + t at least c - t.
    double distance(double c, double m) const
    {
        const auto meets = [&](double t) {
            const double lo = std::min(publishedCyan(m - t), tripletCyan(m - t));
            const double hi = std::max(publishedCyan(m + t), tripletCyan(m + t));
            return lo <= c + t && hi >= c - t;
        };
        double inside = 5.0, outside = 0.0;
        if (meets(0.0))
            return 0.0;
        for (int i = 0; i < 60; ++i)
            (meets((inside + outside) / 2.0) ? inside : outside) = (inside + outside) / 2.0;
        return inside;
    }

    // The published cyan of magenta m.
    double publishedCyan(double m) const
    {
        if (m <= m_published.front().first)
            return m_published.front().second;
        for (std::size_t i = 1; i < m_published.size(); ++i)
            if (m <= m_published[i].first) {
                const auto [m0, c0] = m_published[i - 1];
                const auto [m1, c1] = m_published[i];
                return c0 + (c1 - c0) * (m - m0) / (m1 - m0);
            }
        return m_published.back().second;
    }

private:
    double tripletMagenta(double c) const
    {
        if (c <= m_x.front())
            return m_y.front();
        std::size_t i = 0;
        while (i + 2 < m_x.size() && c > m_x[i + 1])
            ++i;
        if (c >= m_x.back())
            return m_y.back();
        const double h = m_x[i + 1] - m_x[i], s = (c - m_x[i]) / h;
        const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
        const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
        return h00 * m_y[i] + h10 * h * m_t[i] + h01 * m_y[i + 1] + h11 * h * m_t[i + 1];
    }
    double tripletCyan(double m) const
    {
        double lo = 0.0, hi = 100.0;
        if (m <= 0.0)
            return 0.0;
        if (m >= 100.0)
            return 100.0;
        for (int i = 0; i < 60; ++i)
            (tripletMagenta((lo + hi) / 2.0) < m ? lo : hi) = (lo + hi) / 2.0;
        return (lo + hi) / 2.0;
    }

    std::vector<std::pair<double, double>> m_published; // magenta, cyan
    std::vector<double> m_x, m_y, m_t;                  // the triplets' cyan, magenta, tangents
};

} // namespace

TEST(P2PTargets, theGrayRampOfAnotherListTakesEveryG7GrayAtTheChartsPrecision)
{
    // Each candidate C/M/M (black 0) alone on a list with a paper: the gray
    // ramp has the paper and the candidate, or nothing.
    struct Candidate
    {
        std::string source;
        double c, m;
        bool gray;
    };
    std::vector<Candidate> grays, others;
    // The grays of every layout the program knows: the gray ramp (row 4)
    // and the centres of the gray-balance slices (rows 5 on, column 12), as
    // the layouts write them (the P2P51 ones are the published grays).
    for (const QString& name : cSinglaneExtraction::p2pDefinitions()) {
        const auto layout = cSinglaneExtraction::targetDefinition(name);
        ASSERT_TRUE(layout);
        for (int i = 4 * 25; i <= layout->colorCount0(); ++i) {
            const auto p = layout->colorN(i);
            const double c = p->c(0, 1), m = p->c(0, 2);
            if (c <= 0 || c >= 100 || m != p->c(0, 3) || p->c(0, 4) != 0)
                continue;
            const bool gray = i < 5 * 25 || i % 25 == 12;
            (gray ? grays : others)
                .push_back({name.mid(5).toStdString() + " " + p->name.toStdString(), c, m, gray});
        }
    }
    ASSERT_EQ(grays.size(), 23u * 3 + 6 + 7 + 7);
    // The G7 grays of the published control strip.
    const QString stripFile = QStringLiteral("GRACoL_ISO12647-7_ControlStrip2008_aims.txt");
    const std::vector<double> stripC = TestPaths::referenceColumn(stripFile, 2);
    const std::vector<double> stripM = TestPaths::referenceColumn(stripFile, 3);
    const std::vector<double> stripY = TestPaths::referenceColumn(stripFile, 4);
    const std::vector<double> stripK = TestPaths::referenceColumn(stripFile, 5);
    ASSERT_EQ(stripC.size(), 54u);
    for (std::size_t i = 0; i < stripC.size(); ++i)
        if (stripK[i] == 0 && stripM[i] == stripY[i] && stripM[i] > 0 && stripC[i] > stripM[i] &&
            stripC[i] < 100)
            grays.push_back({"strip " + std::to_string(stripC[i]), stripC[i], stripM[i], true});
    ASSERT_EQ(grays.size(), 23u * 3 + 6 + 7 + 7 + 5);
    // Near-neutrals that are no G7 grays: those of the IT8.7/4 (but its
    // 50/40/40, the strip's gray) and the slices' patches of equal magenta and
    // yellow off their centres. More than half a percent of magenta off the
    // G7 grays (the published grays have at C 5 % M 3.73 %, at C 40 % M
    // 31.1 %, at C 50 % M 40 %), or a percent of cyan.
    const auto it8 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_IT874"));
    ASSERT_TRUE(it8);
    for (int i = 0; i <= it8->colorCount0(); ++i) {
        const auto p = it8->colorN(i);
        const double c = p->c(0, 1), m = p->c(0, 2);
        if (p->c(0, 4) != 0 || m != p->c(0, 3) || m == 0 || c < m || c >= 100)
            continue;
        const bool known =
            std::any_of(grays.begin(), grays.end(), [&](const Candidate& g) { return g.c == c && g.m == m; });
        if (!known)
            others.push_back({"IT8.7/4 " + p->name.toStdString(), c, m, false});
    }
    for (const Candidate& c :
         {Candidate{"IT8.7/4 40/30/30", 40, 30, false}, Candidate{"50/41/41", 50, 41, false},
          Candidate{"51/40/40", 51, 40, false}, Candidate{"P2P51 slice 12.5/6.331", 12.5, 6.331, false}})
        others.push_back(c);
    ASSERT_GE(others.size(), 60u);

    // Written to one, two or three decimals, at 8-bit levels (as they are,
    // and to two decimals: 10.2/7.4 as 10.20/7.45, 10/7.2 as 10.20/7.06) and
    // at 16-bit levels (as they are, and to three decimals).
    const auto round = [](double v, double steps) { return std::round(v * steps) / steps; };
    const std::pair<const char*, std::function<double(double)>> precisions[] = {
        {"as written", [](double v) { return v; }},
        {"1 decimal", [&](double v) { return round(v, 10); }},
        {"2 decimals", [&](double v) { return round(v, 100); }},
        {"3 decimals", [&](double v) { return round(v, 1000); }},
        {"8-bit", [&](double v) { return round(v, 2.55); }},
        {"8-bit, 2 decimals", [&](double v) { return round(round(v, 2.55), 100); }},
        {"16-bit", [&](double v) { return round(v, 655.35); }},
        {"16-bit, 3 decimals", [&](double v) { return round(round(v, 655.35), 1000); }},
    };
    // A layout writes its grays to a tenth of a percent, and a sheet may
    // write them at 8-bit levels: half a tenth and half a level off the gray
    // balance in each channel. Every gray, at any of these precisions, lies
    // within that of the band between the published grays and the program's
    // curve, worked out here; every near-neutral lies well beyond.
    const double precision = 0.05 + 0.5 / 2.55;
    const PublishedGrayBalance band;
    // The P2P25 step 10/7.2 at 8-bit levels, 10.20/7.06 (26 and 18 levels):
    // at magenta 7.059 + 0.246 the published cyan is 8 + 2 (7.305 - 5.965) /
    // 1.493 = 9.795, below 10.196 - 0.246 = 9.950, but the curve through
    // the triplets, from which the layout took 7.2 (to a tenth), reaches it.
    EXPECT_NEAR(band.publishedCyan(18 / 2.55 + precision), 9.795, 0.001);
    EXPECT_LE(band.distance(26 / 2.55, 18 / 2.55), precision - 0.04);
    std::vector<Candidate> candidates = grays;
    candidates.insert(candidates.end(), others.begin(), others.end());
    candidates.push_back({"50.2/40/40, within a level", 50.2, 40, true});
    for (const Candidate& candidate : candidates)
        for (const auto& [written, at] : precisions) {
            const double c = at(candidate.c), m = at(candidate.m);
            SCOPED_TRACE(candidate.source + ", " + written + ": " + std::to_string(c) + "/" +
                         std::to_string(m));
            // With room for a curve 0.04 % off these to decide alike.
            if (candidate.gray)
                EXPECT_LE(band.distance(c, m), precision - 0.04);
            else
                EXPECT_GE(band.distance(c, m), precision + 0.04);
            auto list = std::make_shared<QVcolorList>();
            list->myCDR->sourceSpace = QStringLiteral("CMYK");
            list->newColor()->defineAsLab(95.0, 0.5, -2.0);
            const auto patch = list->newColor();
            patch->setC(0, 1, c);
            patch->setC(0, 2, m);
            patch->setC(0, 3, m);
            patch->defineAsLab(60.0, 0.5, 0.5);
            cCurve& ramp = *list->grayBalcurves(6);
            // A list of whole percentages may have written a gray rounded or
            // truncated: 51/40/40 is 51/40.947 truncated, 5/3/3 5/3.729.
            const bool whole = c == std::floor(c) && m == std::floor(m);
            const double grayMagenta = band.publishedMagenta(c);
            const bool wholeGray =
                whole && (std::floor(grayMagenta) == m || std::floor(grayMagenta + 0.5) == m);
            EXPECT_EQ(ramp.controlCurve2DpointNum0() + 1, candidate.gray || wholeGray ? 2 : 0);
        }
}

TEST(P2PTargets, rampsOfAnotherListTakeEachDeviceValueOnceWithTheMeanOfItsReadings)
{
    // Paper, a cyan tint, the 50/40/40 gray and a black tint read more than
    // once, some readings differing.
    struct Reading
    {
        std::array<double, 4> device;
        double L, a, b;
    };
    const std::vector<Reading> readings = {
        {{0, 0, 0, 0}, 95.0, 0.4, -2.4},      {{50, 0, 0, 0}, 70.0, -20.0, -25.0},
        {{100, 0, 0, 0}, 55.0, -37.0, -50.0}, {{25, 19, 19, 0}, 74.0, 1.2, -0.8},
        {{50, 40, 40, 0}, 55.5, 1.5, 0.5},    {{75, 66, 66, 0}, 38.0, 1.0, 0.8},
        {{0, 0, 0, 50}, 60.0, 0.0, -1.0},     {{0, 0, 0, 100}, 16.0, 0.2, -0.2},
        {{0, 0, 0, 0}, 93.0, 1.0, -1.2},      {{50, 0, 0, 0}, 68.0, -22.0, -27.0},
        {{50, 40, 40, 0}, 52.5, 2.5, 1.5},    {{50, 40, 40, 0}, 55.5, 1.5, 0.5},
        {{0, 0, 0, 50}, 58.0, 0.0, -1.0},
    };
    // The means, by hand.
    const double paper[3] = {94.0, 0.7, -1.8};
    const double cyan50[3] = {69.0, -21.0, -26.0};
    const double gray50[3] = {54.5, 5.5 / 3.0, 2.5 / 3.0};
    // Y relative to the paper's, by the CIE 1976 inverse of L*.
    const auto cieY = [](double L) {
        const double f = (L + 16.0) / 116.0;
        return L > 8.0 ? f * f * f : L * 27.0 / 24389.0;
    };
    const auto relY = [&](double L) { return cieY(L) / cieY(paper[0]); };
    // (x, y) of each curve's points.
    using Points = std::vector<std::pair<double, double>>;
    const std::pair<int, Points> curves[] = {
        {0, {{paper[1], paper[2]}, {cyan50[1], cyan50[2]}, {-37.0, -50.0}}},
        {6, {{0, 1}, {63.75, relY(74.0)}, {127.5, relY(gray50[0])}, {191.25, relY(38.0)}}},
        {7, {{0, 1}, {127.5, relY(59.0)}, {255, relY(16.0)}}},
        {8, {{0, paper[1]}, {63.75, 1.2}, {127.5, gray50[1]}, {191.25, 1.0}}},
        {9, {{0, paper[2]}, {63.75, -0.8}, {127.5, gray50[2]}, {191.25, 0.8}}},
    };

    std::vector<Reading> reversed(readings.rbegin(), readings.rend());
    std::vector<Reading> rotated = readings;
    std::rotate(rotated.begin(), rotated.begin() + 6, rotated.end());
    const std::pair<const char*, const std::vector<Reading>*> orders[] = {
        {"as written", &readings}, {"reversed", &reversed}, {"rotated", &rotated}};
    for (const auto& [order, rows] : orders) {
        auto list = std::make_shared<QVcolorList>();
        list->myCDR->sourceSpace = QStringLiteral("CMYK");
        for (const Reading& r : *rows) {
            const auto p = list->newColor();
            for (int ch = 0; ch < 4; ++ch)
                p->setC(0, ch + 1, r.device[static_cast<std::size_t>(ch)]);
            p->defineAsLab(r.L, r.a, r.b);
        }
        ASSERT_FALSE(list->isP2P());
        for (const auto& [index, points] : curves) {
            SCOPED_TRACE(std::string(order) + ", curve " + std::to_string(index));
            cCurve& curve = *list->grayBalcurves(index);
            EXPECT_EQ(curve.controlCurve2DpointNum0() + 1, static_cast<int>(points.size()));
            if (curve.controlCurve2DpointNum0() + 1 != static_cast<int>(points.size()))
                continue;
            // A mean's Y is the mean of its readings' Y where they carry one
            // (as read from a file), else that of its mean L*: here within
            // 5e-4 of each other, while a single reading lies 0.01 or more away.
            const double yTolerance = index == 6 || index == 7 ? 1e-3 : 1e-9;
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_NEAR(curve.controlCurveArray2D(0, static_cast<int>(i)), points[i].first, 1e-9) << i;
                EXPECT_NEAR(curve.controlCurveArray2D(1, static_cast<int>(i)), points[i].second, yTolerance)
                    << i;
            }
        }
        // The gray ramp's first patch is the paper the G7 aims start from.
        ASSERT_TRUE(list->grayBalcurves(6)->controlCurveColorN0(0));
        EXPECT_NEAR(list->grayBalcurves(6)->controlCurveColorN0(0)->L(), paper[0], 1e-9) << order;
    }
}

// A chart without a P2P layout builds its two-colour ramps from the
// overprints of their two inks: red from magenta = yellow, blue from
// cyan = magenta. A magenta tint alone has cyan and yellow equal too, at 0,
// and is no overprint: it belongs to the magenta ramp only (as a cyan tint
// to the cyan ramp, and a yellow tint to the yellow ramp).
TEST(P2PTargets, rampsOfAnotherListLeaveSingleInksOutOfTheOverprintRamps)
{
    struct Reading
    {
        std::array<double, 4> device;
        double L, a, b;
    };
    const Reading readings[] = {
        {{0, 0, 0, 0}, 95.0, 0.5, -2.0},     {{0, 25, 0, 0}, 80.0, 20.0, -5.0},
        {{0, 50, 0, 0}, 65.0, 40.0, -8.0},   {{0, 100, 0, 0}, 48.0, 74.0, -4.0},
        {{0, 50, 50, 0}, 60.0, 40.0, 30.0},  {{50, 50, 0, 0}, 50.0, 15.0, -40.0},
        {{50, 0, 0, 0}, 70.0, -20.0, -25.0}, {{0, 0, 50, 0}, 88.0, -3.0, 45.0},
    };
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    for (const Reading& r : readings) {
        const auto p = list->newColor();
        for (int ch = 0; ch < 4; ++ch)
            p->setC(0, ch + 1, r.device[static_cast<std::size_t>(ch)]);
        p->defineAsLab(r.L, r.a, r.b);
    }
    ASSERT_FALSE(list->isP2P());
    // (a*, b*) of each ramp's points: the paper, then its patches.
    using Points = std::vector<std::pair<double, double>>;
    const std::pair<int, Points> ramps[] = {
        {0, {{0.5, -2.0}, {-20.0, -25.0}}},                           // cyan
        {1, {{0.5, -2.0}, {20.0, -5.0}, {40.0, -8.0}, {74.0, -4.0}}}, // magenta
        {2, {{0.5, -2.0}, {-3.0, 45.0}}},                             // yellow
        {3, {{0.5, -2.0}, {40.0, 30.0}}},                             // red
        {4, {}},                                                      // green: no C+Y
        {5, {{0.5, -2.0}, {15.0, -40.0}}},                            // blue
    };
    for (const auto& [index, points] : ramps) {
        SCOPED_TRACE("ramp " + std::to_string(index));
        cCurve& ramp = *list->grayBalcurves(index);
        ASSERT_EQ(ramp.controlCurve2DpointNum0() + 1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(ramp.controlCurveArray2D(0, static_cast<int>(i)), points[i].first, 1e-9) << i;
            EXPECT_NEAR(ramp.controlCurveArray2D(1, static_cast<int>(i)), points[i].second, 1e-9) << i;
        }
    }
}

TEST(P2PTargets, graySlices)
{
    struct Case
    {
        const char* definition;
        bool byColumns;
        const char* slice;
        int first, step; // list indexes first + step * column
        double cyan;
    };
    const Case cases[] = {
        {"targ_P2P25", false, "G1", 225, 1, 6},  {"targ_P2P25", true, "G1", 9, 12, 6},
        {"targ_P2P25", false, "g4", 125, 1, 40}, {"targ_P2P25", true, "G7", 11, 12, 90},
        {"targ_P2P23", true, "G1", 9, 11, 6},    {"targ_P2P23", false, "G6", 250, 1, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " " + c.slice + (c.byColumns ? " by columns" : ""));
        const auto list = p2pFixture(c.definition, c.byColumns);
        ASSERT_TRUE(list && list->setupP2P());
        const auto slice = list->selectSurface<FakeSurface>(QString::fromLatin1(c.slice));
        ASSERT_TRUE(slice);
        ASSERT_EQ(slice->points.size(), 25u);
        for (int col = 0; col < 25; ++col) {
            const auto p = list->colorN(c.first + c.step * col);
            const auto& point = slice->points[static_cast<std::size_t>(col)];
            EXPECT_EQ(point, (std::array<double, 6>{p->a(), p->b(), 2.55 * p->c(0, 1), 2.55 * p->c(0, 2),
                                                    2.55 * p->c(0, 3), p->Y()}));
        }
        EXPECT_DOUBLE_EQ(slice->cyan, 2.55 * c.cyan);
        EXPECT_EQ(slice->averagedLvalue, slice->avgLvalue());
    }
    // No row 11 on 275 patches, no rows without a layout.
    const auto small = p2pFixture("targ_P2P23", false);
    ASSERT_TRUE(small && small->setupP2P());
    EXPECT_FALSE(small->slicePoints(u"G7"));
    EXPECT_EQ(small->selectSurface<FakeSurface>(u"G7"), nullptr);
    const auto unplaced = p2pFixture("targ_P2P25", false);
    ASSERT_TRUE(unplaced);
    EXPECT_FALSE(unplaced->slicePoints(u"G1"));
}

TEST(P2PTargets, combinedDataSets)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const auto definition = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    ASSERT_TRUE(definition);
    // The third profiling target has no definition; nothing depends on it.
    EXPECT_FALSE(cSinglaneExtraction::targetDefinition(QStringLiteral("targ_VL2052Fv")));

    // P2P and IT8.7/4: the chooser is asked; Cancel gives false.
    {
        const auto data = combined({"targ_IT874", "targ_P2P25"});
        Chooser cancel(iSinglaneExtractChooser::Choice::Cancel);
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_FALSE(data->processSinglaneForP2P(p2p, &cancel));
        EXPECT_EQ(cancel.calls, 1);
        EXPECT_EQ(cancel.profilingTarget, QStringLiteral("IT8.7/4"));
        EXPECT_EQ(p2p, nullptr);

        Chooser go(iSinglaneExtractChooser::Choice::ContinueWithP2P);
        EXPECT_TRUE(data->processSinglaneForP2P(p2p, &go));
        EXPECT_EQ(go.calls, 1);
        ASSERT_TRUE(p2p);
        ASSERT_EQ(p2p->colorCount0(), 299);
        EXPECT_EQ(p2p->myCDR, data->myCDR);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(p2p->colorN(i)->asUPC(0), definition->colorN(i)->asUPC(0)) << i;
        // Repeated codes (paper at three cells) take distinct patches.
        EXPECT_NE(p2p->colorN(25), p2p->colorN(75));
        EXPECT_NE(p2p->colorN(75), p2p->colorN(100));
        // Each place holds the P2P patch of its device values, not an IT8.7/4
        // patch of the same 8-bit code: 10/10/10 is no patch of the slice at
        // 10/10.2/10.2, nor 10/6/6 of the one at 10/5.7/5.7.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(cell(*p2p, 0, i), cell(*definition, 0, i)) << i;
        EXPECT_TRUE(p2p->setupP2P()) << p2p->p2pProblem().toStdString();
        EXPECT_FALSE(p2p->targetRowsHorizontal);
    }
    // Only the P2P part, in another order: no question, definition order.
    {
        const auto data = combined({"targ_P2P25"}, true);
        EXPECT_FALSE(data->isP2P());
        Chooser never(iSinglaneExtractChooser::Choice::Cancel);
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_TRUE(data->processSinglaneForP2P(p2p, &never));
        EXPECT_EQ(never.calls, 0);
        ASSERT_TRUE(p2p);
        EXPECT_TRUE(p2p->setupP2P());
        EXPECT_EQ(p2p->colorN(1)->name, QStringLiteral("targ_P2P25/A2"));
    }
    // The public P2P51 layout in another order: no question, its order.
    {
        const auto data = combined({"targ_P2P51"}, true);
        EXPECT_FALSE(data->isP2P());
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_TRUE(data->processSinglaneForP2P(p2p, nullptr));
        ASSERT_TRUE(p2p);
        EXPECT_EQ(p2p->colorN(1)->name, QStringLiteral("targ_P2P51/B12"));
        EXPECT_EQ(cSinglaneExtraction(*data).p2pName, QStringLiteral("P2P51"));
        EXPECT_TRUE(p2p->setupP2P());

        // And measured with an IT8.7/4 as one data set.
        const auto both = combined({"targ_IT874", "targ_P2P51"});
        Chooser go(iSinglaneExtractChooser::Choice::ContinueWithP2P);
        EXPECT_TRUE(both->processSinglaneForP2P(p2p, &go));
        EXPECT_EQ(go.calls, 1);
        ASSERT_TRUE(p2p);
        EXPECT_EQ(p2p->colorCount0(), 299);
        EXPECT_EQ(p2p->colorN(299)->name, QStringLiteral("targ_P2P51/Y1"));
        EXPECT_TRUE(p2p->setupP2P());
    }
    // No P2P part: true and nothing found, no question; without a chooser
    // the P2P part of a combined set is taken.
    {
        const auto it8 = combined({"targ_IT874"});
        Chooser never(iSinglaneExtractChooser::Choice::Cancel);
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_TRUE(it8->processSinglaneForP2P(p2p, &never));
        EXPECT_EQ(p2p, nullptr);
        EXPECT_EQ(never.calls, 0);

        const auto small = combined({"targ_P2P23", "targ_IT874"});
        EXPECT_TRUE(small->processSinglaneForP2P(p2p, nullptr));
        ASSERT_TRUE(p2p);
        EXPECT_EQ(p2p->colorCount0(), 274);
        EXPECT_TRUE(p2p->setupP2P());
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

// A sheet in another row order is placed by its sample ids when they number
// the target, else by its device values; either way every reading of a
// device value counts once, as their mean, at each of its places: ids tell
// places apart, not the readings of one patch.
TEST(P2PTargets, aSheetInAnotherOrderIsPlacedByItsSampleIdsElseEveryReadingOfADeviceValueCountsOnce)
{
    const auto definition = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    ASSERT_TRUE(definition);
    // The layout's places of paper, and of the 50/40/40 gray (a ramp step
    // and the centre of slice G5).
    const auto placesOf = [&definition](std::array<double, 4> cmyk) {
        std::vector<int> places;
        for (int i = 0; i <= definition->colorCount0(); ++i)
            if (cell(*definition, 0, i) == cmyk)
                places.push_back(i);
        return places;
    };
    const std::vector<int> papers = placesOf({0, 0, 0, 0});
    const std::vector<int> grays = placesOf({50, 40, 40, 0});
    ASSERT_EQ(papers.size(), 3u);
    ASSERT_EQ(grays.size(), 2u);
    // The sheet with the layout's ids, each repeated patch read a little
    // differently at each of its places (Y 2 % apart), and the gray step
    // (id 114) read twice more, 4 % and 6 % lower.
    const auto sheet = p2pFixture("targ_P2P25", false);
    ASSERT_TRUE(sheet);
    std::map<int, std::vector<double>> readings; // by place
    for (const std::vector<int>* repeated : {&papers, &grays})
        for (std::size_t n = 0; n < repeated->size(); ++n) {
            const int place = (*repeated)[n];
            const auto p = sheet->colorN(place);
            p->dest->setY(p->Y() * (1.0 - 0.02 * static_cast<double>(n)));
            p->setupLabRef();
            readings[place].push_back(p->Y());
        }
    std::vector<std::shared_ptr<QVcolor>> rows;
    for (int i = 0; i <= sheet->colorCount0(); ++i) {
        sheet->colorN(i)->sampleID = definition->colorN(i)->sampleID;
        rows.push_back(sheet->colorN(i));
    }
    const int step = grays.front();
    for (double lower : {0.04, 0.06}) {
        auto again = rows[static_cast<std::size_t>(step)]->clone();
        again->name = rows[static_cast<std::size_t>(step)]->name;
        again->sampleID = rows[static_cast<std::size_t>(step)]->sampleID;
        again->dest->setY(readings[step].front() * (1.0 - lower));
        again->setupLabRef();
        readings[step].push_back(again->Y());
        rows.push_back(again);
    }
    // Reversed, the layout's ids kept or renumbered.
    const auto reversedSheet = [&](bool renumbered) {
        auto list = std::make_shared<QVcolorList>();
        list->myCDR = sheet->myCDR;
        int id = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            auto p = (*it)->clone();
            p->name = (*it)->name;
            p->sampleID = renumbered ? QString::number(++id) : (*it)->sampleID;
            list->append(p);
        }
        return list;
    };

    for (bool renumbered : {false, true}) {
        SCOPED_TRACE(renumbered ? "ids renumbered" : "the layout's ids");
        const auto list = reversedSheet(renumbered);
        std::shared_ptr<QVcolorList> placed;
        ASSERT_TRUE(list->processSinglaneForP2P(placed, nullptr));
        ASSERT_TRUE(placed);
        ASSERT_EQ(placed->colorCount0(), definition->colorCount0());
        for (const std::vector<int>* repeated : {&papers, &grays}) {
            // The mean of every reading of the device value, whatever its id:
            // the paper's three, the gray's four (three of them under the
            // step's id; a mean of each id's mean would weigh the slice
            // centre's one reading as much as those three).
            double sum = 0.0;
            int count = 0;
            for (int place : *repeated)
                for (double Y : readings[place]) {
                    sum += Y;
                    ++count;
                }
            for (int place : *repeated)
                EXPECT_NEAR(placed->colorN(place)->Y(), sum / count, 1e-12) << place;
        }
        for (int i = 0; i <= definition->colorCount0(); ++i) {
            // Every other place holds the patch of its device values, and by
            // ids the name of its own.
            ASSERT_EQ(cell(*placed, 0, i), cell(*definition, 0, i)) << i;
            if (!renumbered) {
                EXPECT_EQ(placed->colorN(i)->name, definition->colorN(i)->name) << i;
            }
        }
    }
}

// The program ships no VL2052F definition; one the user puts in a "Target
// Definitions" folder is looked for last, and its part replaces an IT8.7/4
// part. The definition here is a stand-in made for the tests
// (tests/data/measurement/target-definitions).
TEST(P2PTargets, aUsersVL2052FDefinition)
{
    QTemporaryDir empty;
    AppServices services = AppServices::current();
    services.targetDefinitionFolders =
        QStringList{empty.path(), TestPaths::testData(QStringLiteral("measurement/target-definitions"))};
    ScopedAppServices installed(services);
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);

    const auto definition = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_VL2052Fv"));
    ASSERT_TRUE(definition);
    ASSERT_EQ(definition->colorCount0(), 7);

    // Every patch of both profiling targets but for one VL2052F patch: the
    // VL2052F is not complete, and the IT8.7/4 part stays.
    const auto everything = combined({"targ_IT874", "targ_P2P25", "targ_VL2052Fv"});
    auto shortOfOne = std::make_shared<QVcolorList>();
    shortOfOne->myCDR = everything->myCDR;
    for (int i = 0; i <= everything->colorCount0(); ++i)
        if (everything->colorN(i)->name != u"targ_VL2052Fv/T5")
            shortOfOne->append(everything->colorN(i));

    struct Case
    {
        const char* what;
        std::shared_ptr<QVcolorList> data;
        bool it8, vl;
        const char* offered;
        int patches;
        const char* firstPatch;
    };
    const Case cases[] = {
        {"P2P25 and VL2052F", combined({"targ_VL2052Fv", "targ_P2P25"}), false, true, "VL2052F", 8,
         "targ_VL2052Fv/T1"},
        {"P2P25 and VL2052F in reverse", combined({"targ_P2P25", "targ_VL2052Fv"}, true), false, true,
         "VL2052F", 8, "targ_VL2052Fv/T1"},
        {"every patch of both profiling targets", everything, true, true, "VL2052F", 8, "targ_VL2052Fv/T1"},
        {"a VL2052F short of one patch", shortOfOne, true, false, "IT8.7/4", 1617, "targ_IT874/A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cSinglaneExtraction found(*c.data);
        EXPECT_EQ(found.profTargIT8, c.it8);
        EXPECT_EQ(found.profTargVL2052, c.vl);
        EXPECT_EQ(found.profTargName, QString::fromLatin1(c.offered));
        ASSERT_TRUE(found.extractedProfTarg);
        EXPECT_EQ(found.extractedProfTarg->colorCount0() + 1, c.patches);
        EXPECT_EQ(found.extractedProfTarg->colorN(0)->name, QString::fromLatin1(c.firstPatch));
        // The part holds the data set's own patches, in the definition's order.
        for (int i = 0; c.vl && i < 8; ++i)
            EXPECT_EQ(found.extractedProfTarg->colorN(i)->asUPC(0), definition->colorN(i)->asUPC(0)) << i;
        EXPECT_EQ(found.extractedProfTarg->myCDR, c.data->myCDR);
        ASSERT_TRUE(found.extractedP2P);
        EXPECT_EQ(found.extractedP2P->colorCount0(), 299);

        // The user is asked, about the target found, and goes on with the
        // P2P part.
        Chooser go(iSinglaneExtractChooser::Choice::ContinueWithP2P);
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_TRUE(c.data->processSinglaneForP2P(p2p, &go));
        EXPECT_EQ(go.calls, 1);
        EXPECT_EQ(go.profilingTarget, QString::fromLatin1(c.offered));
        ASSERT_TRUE(p2p);
        EXPECT_TRUE(p2p->setupP2P());
    }

    // Without a definition the same data set is a P2P25 with extra patches,
    // as it always was: no profiling target, no question.
    {
        AppServices without = AppServices::current();
        without.targetDefinitionFolders = QStringList{empty.path()};
        ScopedAppServices none(without);
        EXPECT_FALSE(cSinglaneExtraction::targetDefinition(QStringLiteral("targ_VL2052Fv")));
        const cSinglaneExtraction found(*cases[0].data);
        EXPECT_FALSE(found.extractedProfTarg);
        EXPECT_FALSE(found.profTargIT8 || found.profTargVL2052);
        Chooser never(iSinglaneExtractChooser::Choice::Cancel);
        std::shared_ptr<QVcolorList> p2p;
        EXPECT_TRUE(cases[0].data->processSinglaneForP2P(p2p, &never));
        EXPECT_EQ(never.calls, 0);
        ASSERT_TRUE(p2p);
        EXPECT_EQ(p2p->colorCount0(), 299);
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

// A definition of the user's that cannot serve finds nothing and gives its
// reason, naming its file, for the caller to tell; the first folder that
// holds a definition is the one used.
TEST(P2PTargets, aUsersDefinitionThatCannotServe)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("targ_VL2052Fv.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Measured values but no device values: every patch would carry the
        // code of paper.
        f.write("CGATS.17\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\n"
                "END_DATA_FORMAT\nNUMBER_OF_SETS\t2\nBEGIN_DATA\n1\t95\t0\t-2\n2\t50\t10\t10\nEND_DATA\n");
    }
    AppServices services = AppServices::current();
    services.targetDefinitionFolders =
        QStringList{folder.path(), TestPaths::testData(QStringLiteral("measurement/target-definitions"))};
    ScopedAppServices installed(services);
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);

    const auto data = combined({"targ_P2P25", "targ_IT874"});
    const cSinglaneExtraction found(*data);
    EXPECT_TRUE(found.extractedP2P);
    EXPECT_TRUE(found.profTargIT8);
    EXPECT_FALSE(found.profTargVL2052);
    EXPECT_EQ(found.profTargName, QStringLiteral("IT8.7/4"));
    EXPECT_TRUE(found.definitionProblem.contains(u'"' + path + u'"'))
        << found.definitionProblem.toStdString();
    EXPECT_TRUE(found.definitionProblem.contains(QStringLiteral("no CMYK device values")));
    QString problem;
    Chooser go(iSinglaneExtractChooser::Choice::ContinueWithP2P);
    std::shared_ptr<QVcolorList> p2p;
    EXPECT_TRUE(data->processSinglaneForP2P(p2p, &go, &problem));
    EXPECT_EQ(problem, found.definitionProblem);
    EXPECT_EQ(go.profilingTarget, QStringLiteral("IT8.7/4"));

    // An empty file, and one that is no measurement file at all.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a measurement file\n")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString why;
        EXPECT_FALSE(cSinglaneExtraction::targetDefinition(QStringLiteral("targ_VL2052Fv"), &why));
        EXPECT_TRUE(why.contains(path)) << why.toStdString();
    }
    // The measurement layer itself says nothing.
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Device values written at 8-bit levels find their place in a layout within
// one level (100/255 %). That stays unambiguous while no two patches of a P2P
// layout lie within two levels of each other in every channel, and no
// IT8.7/4 patch, written up to half a level off, within one level of a P2P
// patch (1.5 levels apart), as a combined data set holds both.
TEST(P2PTargets, layoutPatchesLieFarEnoughApartToBeMatchedWithinOneLevel)
{
    const auto levelsApart = [](const QVcolor& a, const QVcolor& b) {
        double d = 0.0;
        for (int ch = 1; ch <= 4; ++ch)
            d = std::max(d, std::abs(a.c(0, ch) - b.c(0, ch)) * 255.0 / 100.0);
        return d;
    };
    const auto it8 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_IT874"));
    ASSERT_TRUE(it8);
    for (const QString& name : cSinglaneExtraction::p2pDefinitions()) {
        SCOPED_TRACE(name.toStdString());
        const auto p2p = cSinglaneExtraction::targetDefinition(name);
        ASSERT_TRUE(p2p);
        double within = 1000.0, toIt8 = 1000.0;
        for (int i = 0; i <= p2p->colorCount0(); ++i) {
            const QVcolor& a = *p2p->colorN(i);
            for (int j = i + 1; j <= p2p->colorCount0(); ++j)
                if (a.asUPC(0) != p2p->colorN(j)->asUPC(0))
                    within = std::min(within, levelsApart(a, *p2p->colorN(j)));
            for (int j = 0; j <= it8->colorCount0(); ++j)
                if (a.asUPC(0) != it8->colorN(j)->asUPC(0))
                    toIt8 = std::min(toIt8, levelsApart(a, *it8->colorN(j)));
        }
        EXPECT_GT(within, 2.0);
        EXPECT_GT(toIt8, 1.5);
    }
}

// A device value as written stands for the chart's value within the
// precision it is written at: an 8-bit level (v = n / 2.55 to two decimals)
// within half a level, anything else within a tenth. By hand: 30 % is level
// 76.5, written as level 77 (30.196, "30.20") or 76 (29.804, "29.80"); 7.2 %
// is level 18.36, written 7.06 (18.003); 50 % is level 127.5, written 50.20
// (128.01) or 49.80 (126.99); 90 % is 229.5, written 90.20 (230.01).
TEST(P2PTargets, aWrittenDeviceValueStandsForTheChartsValueAtItsPrecision)
{
    struct Case
    {
        double written;
        double value;
        bool rgb;
        bool same;
    };
    const Case cases[] = {
        {30.20, 30.0, false, true},
        {29.80, 30.0, false, true},
        {7.06, 7.2, false, true},
        {50.20, 50.0, false, true},
        {49.80, 50.0, false, true},
        {90.20, 90.0, false, true},
        {50.02, 50.0, false, true},
        {50.08, 50.0, false, true},
        {49.98, 50.0, false, true},
        {50.0, 50.0, false, true},
        {3.1, 3.137, false, true},
        {10.20, 10.0, false, true},
        // Off a level, no further than a tenth: 10 % is no written 10.2 %.
        {10.0, 10.2, false, false},
        {50.15, 50.0, false, false},
        {30.30, 30.0, false, false},
        // A level, but more than half a level off.
        {30.59, 30.0, false, false},
        {50.59, 50.0, false, false},
        // RGB values are levels themselves: half a level either way.
        {128.0, 127.5, true, true},
        {127.0, 127.5, true, true},
        {126.0, 127.5, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVcolorList::sameWrittenValue(c.written, c.value, c.rgb), c.same)
            << c.written << " for " << c.value << (c.rgb ? " (RGB)" : "");
}

// The spread of a place's readings that disagree is printed with the fewest
// decimals, one at least, at which it reads as a number above the line it
// passed: never as the line itself ("3.5" for 3.51), at any precision, and
// rounded as every number the program prints.
TEST(P2PTargets, aSpreadAboveTheLineNeverReadsAsTheLine)
{
    const double line = QVcolorList::kDisagreeingColours;
    ASSERT_EQ(line, 3.5);
    const std::pair<double, const char*> byHand[] = {
        {76.3, "76.3"}, {3.6, "3.6"},   {3.96, "4.0"},  {3.51, "3.51"},
        {3.549, "3.55"}, {3.5004, "3.5004"}, {std::nextafter(3.5, 4.0), "3.5000000000000004"}};
    for (const auto& [spread, text] : byHand)
        EXPECT_EQ(cSinglaneExtraction::spreadText(spread), QString::fromLatin1(text)) << spread;
    // Values just above the line at every precision: a step of 1 to 9 in
    // the last place, a hair off it either way, and the halfway points
    // that round either way.
    int checked = 0;
    for (int precision = 1; precision <= 16; ++precision) {
        const double unit = std::pow(10.0, -precision);
        for (int k = 1; k <= 9; ++k)
            for (const double v : {line + k * unit, line + (k - 0.5) * unit, line + (k + 0.5) * unit})
                for (const double spread : {std::nextafter(v, 0.0), v, std::nextafter(v, 10.0)}) {
                    if (!(spread > line))
                        continue;
                    const QString text = cSinglaneExtraction::spreadText(spread);
                    bool ok = false;
                    const double read = text.toDouble(&ok);
                    ASSERT_TRUE(ok) << text.toStdString();
                    EXPECT_GT(read, line) << text.toStdString() << " for " << spread;
                    const qsizetype decimals = text.size() - text.indexOf(u'.') - 1;
                    ASSERT_GE(text.indexOf(u'.'), 0) << text.toStdString();
                    EXPECT_GE(decimals, 1);
                    // Rounded to its decimals (from the shortest text of the
                    // double, as every number is): within half a unit of the
                    // last, and the rounding of that text.
                    const double ulp = std::nextafter(spread, 10.0) - spread;
                    EXPECT_LE(std::abs(read - spread), 0.5 * std::pow(10.0, -double(decimals)) + 2 * ulp)
                        << text.toStdString() << " for " << spread;
                    // And none fewer would do: one decimal less reads as the line.
                    if (decimals > 1) {
                        const QString mask = QStringLiteral("0.") + QString(decimals - 1, u'0');
                        EXPECT_LE(NumberText::format(spread, mask).toDouble(), line)
                            << text.toStdString() << " for " << spread;
                    }
                    ++checked;
                }
    }
    EXPECT_GT(checked, 300);
}
