// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen gray-balance and tone ramp curves of a list, and its 5 x 5
// gray-balance slices.
#include "measurement/QVcolorList.h"

#include "color/Curve.h"
#include "color/CurveGlobals.h"
#include "color/QVcolor.h"
#include "color/UPCcodes.h"
#include "measurement/ColorChannelComparator.h"
#include "measurement/LayoutPlaceIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// clang-format off
enum Ramp {
    kCyan, kMagenta, kYellow, kRed, kGreen, kBlue, kCMY, kBlack,
    kCMYa, kCMYb, kCyanDG, kMagentaDG, kYellowDG, kBlackDG, kGrayKBalA, kGrayKBalB, kRampCount
};
// clang-format on

const char16_t* const kRampNames[kRampCount] = {u"kCyan",     u"kMagenta", u"kYellow",    u"kRed",
                                                u"kGreen",    u"kBlue",    u"kCMY",       u"kBlack",
                                                u"CMY a*",    u"CMY b*",   u"kCyanDG",    u"kMagentaDG",
                                                u"kYellowDG", u"kBlackDG", u"kGrayKBalA", u"kGrayKBalB"};

constexpr double k255 = 2.55;

// Gray-balance slices and the target rows that hold them.
int sliceRow(QStringView name)
{
    static const std::pair<const char16_t*, int> rows[] = {{u"G1", 9}, {u"G2", 6},  {u"G3", 8}, {u"G4", 5},
                                                           {u"G5", 7}, {u"G6", 10}, {u"G7", 11}};
    for (const auto& [slice, row] : rows)
        if (name.compare(QStringView(slice), Qt::CaseInsensitive) == 0)
            return row;
    return 0;
}

// The G7 gray balance as published: cyan and the equal magenta and yellow
// of the gray ramp of the IDEAlliance P2P51 target (data/P2P51_layout.txt,
// column 8; the centres of its gray-balance slices lie on it too).
constexpr std::pair<double, double> kPublishedG7Grays[] = {
    {0, 0},       {2, 1.493},   {4, 2.983},   {6, 4.474},   {8, 5.965},   {10, 7.458},  {15, 11.212},
    {20, 15.011}, {25, 18.878}, {30, 22.835}, {35, 26.903}, {40, 31.106}, {45, 35.464}, {50, 40},
    {55, 44.736}, {60, 49.694}, {65, 54.897}, {70, 60.365}, {75, 66.122}, {80, 72.189}, {85, 78.588},
    {90, 85.342}, {95, 92.472}, {98, 96.939}, {100, 100}};

// The published G7 cyan for equal magenta and yellow (percent), between
// its steps in a straight line.
double publishedG7Cyan(double my)
{
    const auto* const first = std::begin(kPublishedG7Grays);
    const auto* const last = std::end(kPublishedG7Grays) - 1;
    if (my <= first->second)
        return first->first;
    if (my >= last->second)
        return last->first;
    const auto* above =
        std::upper_bound(first, last + 1, my, [](double v, const auto& p) { return v < p.second; });
    const auto* below = above - 1;
    return below->first +
           (above->first - below->first) * (my - below->second) / (above->second - below->second);
}

// Whether C/M/M (percent, black 0) is a G7 gray as a chart writes one.
// There are two curves of G7 grays: the published one, and the program's
// gray-balance curve, which runs through the control strip's published
// triplets (as the program's P2P layouts do) and strays from the published
// curve by up to half a percent of cyan between them. A layout writes its
// grays to a tenth of a percent (P2P25 takes 7.2 % magenta for cyan 10 %,
// where its curve has 7.25 %), or to three decimals (P2P51): half a tenth
// off. A sheet writes them again as it writes every value, and a patch is
// a gray as far as that writing explains, no further:
// - at decimals, or at 8-bit levels (the coarsest precision short of whole
//   percent, half a level, 0.5 / 2.55 %, off in each channel: 10/7.2
//   becomes 10.20/7.06): within half a level of the curves;
// - at whole percent (a reading whose cyan and magenta are whole numbers,
//   in a list whose device values are not a layout's own): a gray ramp's
//   steps are whole percentages of cyan, so cyan is as written, and
//   magenta rounded (the true value within half a percent) or truncated
//   (within a percent above): 45/35/35 for 45/35.46/35.46, 2/1/1 for
//   2/1.49/1.49, 88/82/82 for 88/82.64/82.64, 5/3/3 for 5/3.73/3.73;
//   never 50/41/41 or 3/3/3.
// Each reading is judged by its own writing (a list may mix them: rows at
// 8-bit levels beside rows at whole percent). Each with half a tenth
// besides. Both curves rise, so a box of cyan and
// magenta holds a point between them when the lower one at the box's least
// magenta is at most its greatest cyan, and the upper one at its greatest
// magenta at least its least cyan. Every gray of the P2P25, P2P23 and P2P51
// layouts and of the control strip lies within it at any of those
// writings; the near-neutrals of the profiling charts (40/30/30, 60/45/45,
// 80/65/65, 5/3/3: their values a layout's own, so never a whole-percent
// writing) and of the slices at decimals lie a further 0.04 % off at least.
bool isG7Gray(double c, double m, cCurve& my2c, bool wholePercentWriting)
{
    constexpr double tenth = 0.05;
    const auto curveCyan = [&my2c](double my) { return my2c.lookup(k255 * my) / k255; };
    const auto holds = [&](double cLow, double cHigh, double mLow, double mHigh) {
        const double lower = std::min(curveCyan(mLow - tenth), publishedG7Cyan(mLow - tenth));
        const double upper = std::max(curveCyan(mHigh + tenth), publishedG7Cyan(mHigh + tenth));
        return lower <= cHigh + tenth && upper >= cLow - tenth;
    };
    constexpr double level = 0.5 / k255;
    if (holds(c - level, c + level, m - level, m + level))
        return true;
    if (!wholePercentWriting || c != std::floor(c) || m != std::floor(m))
        return false;
    return holds(c, c, m - 0.5, m + 0.5) || holds(c, c, m, m + 1.0);
}

// The patches of a selection sorted by their device values (channel by
// channel), each device value once. In a list whose repeats stand for the
// mean of their readings (withRepeatsAveraged), which of them is kept makes
// no difference. Values, not 8-bit codes: K 10 and K 10.2 share a code but
// are two patches of a list without a layout, and the order of the rows
// must not choose which one stays.
std::vector<std::shared_ptr<QVcolor>> oncePerDeviceValue(std::vector<std::shared_ptr<QVcolor>> patches)
{
    const auto values = [](const std::shared_ptr<QVcolor>& p) { return LayoutPlaceIndex::valuesOf(*p); };
    std::stable_sort(patches.begin(), patches.end(),
                     [&values](const auto& a, const auto& b) { return values(a) < values(b); });
    patches.erase(std::unique(patches.begin(), patches.end(),
                              [&values](const auto& a, const auto& b) { return values(a) == values(b); }),
                  patches.end());
    return patches;
}

} // namespace

std::shared_ptr<cCurve> QVcolorList::grayBalcurves(int index)
{
    if (m_curveSets.empty()) {
        m_curveSets.reserve(kRampCount);
        for (int i = 0; i < kRampCount; ++i) {
            auto curve = std::make_shared<cCurve>();
            curve->name = QString::fromUtf16(kRampNames[i]);
            m_curveSets.push_back(std::move(curve));
        }
        if (!m_layoutRampSteps.empty() || (isP2P() && !m_rampsByDeviceValues))
            selectGraybalCurves();
        else
            selectGraybalCurvesAdHock();
    }
    if (index < 0 || index >= kRampCount)
        return nullptr;
    return m_curveSets[static_cast<std::size_t>(index)];
}

void QVcolorList::takeDeviceValuesAsALayouts()
{
    m_layoutDeviceValues = true;
    m_curveSets.clear();
    m_rampProblem.clear();
}

void QVcolorList::takeRampsByDeviceValues(bool byDeviceValues)
{
    m_rampsByDeviceValues = byDeviceValues;
    m_curveSets.clear();
    m_rampProblem.clear();
}

void QVcolorList::takeRampsOfLayout(std::vector<std::array<double, 6>> steps)
{
    if (!steps.empty() && steps.size() != static_cast<std::size_t>(kLayoutRampSteps))
        steps.clear();
    m_layoutRampSteps = std::move(steps);
    m_curveSets.clear();
    m_rampProblem.clear();
}

QString QVcolorList::rampProblem()
{
    grayBalcurves(0);
    return m_rampProblem;
}

void QVcolorList::selectGraybalCurves()
{
    // The places take the sheet as the calculation takes it (as a run's
    // average does): a device value the layout holds more than once (the
    // papers, a gray that is both a ramp step and a slice centre) counts with
    // the mean of its readings at each of its places. Otherwise the ramp
    // would show one of them and the run's figures for the same sheet the
    // mean, and which one depended on how the sheet was placed.
    // The ramps lie in target rows 0 to 4 of rows of 25.
    std::vector<std::shared_ptr<QVcolor>> cells;
    cells.reserve(5 * 25);
    std::shared_ptr<QVcolorList> means;
    if (!m_layoutRampSteps.empty()) {
        // A sheet placed on its layout that misses places: each step is the
        // patch of its values (the layout's, which a placed patch carries),
        // or none. Values as the list holds them: an average of sets of the
        // same values may differ from them in the last digit.
        means = withRepeatsAveraged();
        std::vector<std::pair<LayoutPlaceIndex::Values, const std::shared_ptr<QVcolor>*>> byValues;
        byValues.reserve(static_cast<std::size_t>(means->m_count0 + 1));
        for (int i = 0; i <= means->m_count0; ++i)
            byValues.emplace_back(LayoutPlaceIndex::valuesOf(*means->m_slots[static_cast<std::size_t>(i)]),
                                  &means->m_slots[static_cast<std::size_t>(i)]);
        for (const std::array<double, 6>& step : m_layoutRampSteps) {
            const auto found = std::find_if(byValues.begin(), byValues.end(), [&step](const auto& v) {
                return LayoutPlaceIndex::distance(v.first, step) <= 1e-9;
            });
            cells.push_back(found == byValues.end() ? nullptr : *found->second);
        }
    } else {
        // Without that layout (setupP2P not run or failed) the positions
        // would not address them, and the curves stay empty; so does a
        // missing cell.
        if (targetRowLength != 25)
            return;
        means = withRepeatsAveraged();
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 25; ++c) {
                cells.push_back(means->colorN(means->indexFromTarget(r, c)));
                if (!cells.back())
                    return;
            }
    }
    const auto at = [&cells](int row, int column) -> const std::shared_ptr<QVcolor>& {
        return cells[static_cast<std::size_t>(row * 25 + column)];
    };
    const auto curve = [this](int i) -> cCurve& { return *m_curveSets[static_cast<std::size_t>(i)]; };
    const std::shared_ptr<QVcolor> paper = means->selectByUPChex(0, u"0");
    const double paperA = paper ? paper->a() : 0.0;
    const double paperB = paper ? paper->b() : 0.0;

    for (int i : {kCyan, kMagenta, kYellow, kRed, kGreen, kBlue})
        curve(i).appendControlPoint(paperA, paperB);
    for (int i : {kCyanDG, kMagentaDG, kYellowDG})
        curve(i).appendControlPoint(0.0, 0.0);

    // Rows 0 to 2: cyan, magenta and yellow tints in columns 1 to 12 (the
    // solid in column 12), two-colour overprints in columns 13 to 24. A
    // step the sheet misses is left out; so are the dot gains of an ink
    // without paper or solid.
    for (int i = 1; i <= 12; ++i) {
        for (int ink = 0; ink < 3; ++ink) {
            if (const std::shared_ptr<QVcolor>& p = at(ink, i)) {
                curve(kCyan + ink).appendControlPoint(p->a(), p->b(), p);
                if (paper && at(ink, 12)) {
                    const double tvi = p->asDotGain(0, ink + 1, paper.get(), at(ink, 12).get());
                    curve(kCyanDG + ink).appendControlPoint(k255 * p->c(0, ink + 1), k255 * tvi);
                }
            }
            if (const std::shared_ptr<QVcolor>& overprint = at(ink, i + 12))
                curve(kRed + ink).appendControlPoint(overprint->a(), overprint->b(), overprint);
        }
    }
    // Row 3: the black ramp (solid in column 24); row 4: the CMY gray ramp.
    // Each starts at its paper, column 0: without it a ramp has no start.
    for (int i = 0; i < 25; ++i) {
        if (const std::shared_ptr<QVcolor>& k = at(3, i); k && at(3, 0)) {
            const double black = k255 * k->c(0, 4);
            curve(kBlack).appendControlPoint(black, k->Y(), k);
            if (paper && at(3, 24))
                curve(kBlackDG).appendControlPoint(black,
                                                   k255 * k->asDotGain(0, 4, paper.get(), at(3, 24).get()));
            curve(kGrayKBalA).appendControlPoint(black, k->a());
            curve(kGrayKBalB).appendControlPoint(black, k->b());
        }
        if (const std::shared_ptr<QVcolor>& g = at(4, i); g && at(4, 0)) {
            const double cyan = k255 * g->c(0, 1);
            curve(kCMYa).appendControlPoint(cyan, g->a());
            curve(kCMYb).appendControlPoint(cyan, g->b());
            curve(kCMY).appendControlPoint(cyan, g->Y(), g);
        }
    }
    for (int i : {kCMY, kBlack})
        if (curve(i).controlCurve2DpointNum0() >= 0)
            curve(i).scaleControlToPaper(1);
    for (int i : {kCMY, kBlack}) {
        QString why;
        if (!curve(i).checkForReversals(&why) && m_rampProblem.isEmpty())
            m_rampProblem = why;
    }
}

void QVcolorList::selectGraybalCurvesAdHock()
{
    // The curves take the list as the calculation takes it: every reading of
    // a device value counts, through their mean, as one point, and the paper
    // is the mean of its readings. A patch read twice would otherwise weigh
    // twice in the G7 figures and the paper read first would set every
    // aim, so the same sheet would give other figures in another row order.
    const std::shared_ptr<QVcolorList> means = withRepeatsAveraged();
    const auto curve = [this](int i) -> cCurve& { return *m_curveSets[static_cast<std::size_t>(i)]; };
    const std::shared_ptr<QVcolor> paper = means->selectByUPChex(0, u"0");
    const double paperA = paper ? paper->a() : 0.0;
    const double paperB = paper ? paper->b() : 0.0;

    struct InkRamp
    {
        int curve;
        const char16_t* include;
        const char16_t* exclude;
        const char16_t* mode;
    };
    static const InkRamp ramps[] = {{kCyan, u"FF000000", u"00FFFFFFFFFF", u""},
                                    {kMagenta, u"00FF0000", u"FF00FFFFFFFF", u""},
                                    {kYellow, u"0000FF00", u"FFFF00FFFFFF", u""},
                                    {kRed, u"00FFFF00", u"FF0000FFFFFF", u"overprint"},
                                    {kGreen, u"FF00FF00", u"00FF00FFFFFF", u"overprint"},
                                    {kBlue, u"FFFF0000", u"0000FFFFFFFF", u"overprint"}};
    for (const InkRamp& ramp : ramps) {
        const std::vector<std::shared_ptr<QVcolor>> patches = oncePerDeviceValue(means->selectByUPChex(
            0, QStringView(ramp.include), QStringView(ramp.exclude), QStringView(ramp.mode)));
        if (patches.empty())
            continue;
        curve(ramp.curve).appendControlPoint(paperA, paperB, paper);
        for (const std::shared_ptr<QVcolor>& p : patches)
            curve(ramp.curve).appendControlPoint(p->a(), p->b(), p);
    }

    blackToneRamp(*means, paper);

    // Neutral patches: the G7 grays, at the precision the chart writes them.
    const std::shared_ptr<cCurve> my2c = curveGlobals::gMY2Ccurve();
    std::vector<std::shared_ptr<QVcolor>> neutral;
    const bool wholePercent = !m_layoutDeviceValues;
    for (int i = 0; i <= means->m_count0; ++i) {
        const std::shared_ptr<QVcolor>& p = means->m_slots[static_cast<std::size_t>(i)];
        const double c = p->c(0, 1), m = p->c(0, 2), y = p->c(0, 3), k = p->c(0, 4);
        if (k > 0 || m != y || c < m || c == 0 || m == 0 || y == 0)
            continue;
        if (isG7Gray(c, m, *my2c, wholePercent))
            neutral.push_back(p);
    }
    // The gray ramp starts at the paper; without a paper patch there is no
    // start, and the three gray curves stay empty.
    if (neutral.empty() || !paper)
        return;
    // Sorted by cyan, then magenta: the same ramp whatever the order of
    // the sheet's rows.
    neutral = oncePerDeviceValue(std::move(neutral));
    curve(kCMYa).appendControlPoint(0.0, paperA, paper);
    curve(kCMYb).appendControlPoint(0.0, paperB, paper);
    curve(kCMY).appendControlPoint(k255 * paper->c(0, 1), paper->Y(), paper);
    for (const std::shared_ptr<QVcolor>& p : neutral) {
        const double cyan = k255 * p->c(0, 1);
        curve(kCMYa).appendControlPoint(cyan, p->a());
        curve(kCMYb).appendControlPoint(cyan, p->b());
        curve(kCMY).appendControlPoint(cyan, p->Y(), p);
    }
    curve(kCMY).scaleControlToPaper(1);
}

void QVcolorList::blackToneRamp(const QVcolorList& means, const std::shared_ptr<QVcolor>& paper)
{
    // The black ramp is a tone curve, as on a P2P target: black x 2.55 ->
    // Y relative to the paper, from the paper to the solid. The run's black
    // aim is fitted to it (its paper and solid black), and the G7 test reads
    // its patches. Repeated points would also bend the ramp where the
    // reversal check meets equal neighbours, and a solid read twice must be
    // one solid.
    const std::vector<std::shared_ptr<QVcolor>> tints =
        oncePerDeviceValue(means.selectByUPChex(0, u"000000FF", u"FFFFFF00FFFF", u""));
    if (!paper || tints.empty())
        return;
    cCurve& ramp = *m_curveSets[static_cast<std::size_t>(kBlack)];
    ramp.appendControlPoint(0.0, paper->Y(), paper);
    for (const std::shared_ptr<QVcolor>& p : tints)
        ramp.appendControlPoint(k255 * p->c(0, 4), p->Y(), p);
    ramp.scaleControlToPaper(1);
    QString why;
    if (!ramp.checkForReversals(&why) && m_rampProblem.isEmpty())
        m_rampProblem = why;
}

std::optional<cSlicePoints> QVcolorList::slicePoints(QStringView sliceName) const
{
    if (targetRowLength < 25)
        return std::nullopt;
    const int row = sliceRow(sliceName);
    if (row >= (m_count0 + 1) / targetRowLength)
        return std::nullopt;
    cSlicePoints slice;
    for (int c = 0; c < 25; ++c) {
        const std::shared_ptr<QVcolor> p = colorN(indexFromTarget(row, c));
        if (!p)
            return std::nullopt;
        slice.points[static_cast<std::size_t>(c)] = {
            p->a(), p->b(), k255 * p->c(0, 1), k255 * p->c(0, 2), k255 * p->c(0, 3), p->Y()};
        if (c == 24)
            slice.cyan = k255 * p->c(0, 1);
    }
    return slice;
}

QString QVcolorList::p2pLayoutProblem() const
{
    const int count = m_count0 + 1;
    if (targetRowLength != 25 || count % 25 != 0 || count < 5 * 25)
        return QStringLiteral("its %1 patches are not laid out in rows of 25").arg(count);
    const int rows = count / 25;
    // One value as charts write it, at any precision: 40 % written "40.00"
    // in one row and "40.20" (its 8-bit level) in the next is one magenta.
    const auto same = [](double a, double b) { return sameWrittenValue(a, b) || sameWrittenValue(b, a); };
    QString problem;
    // False, with the problem, when target row r, column c does not hold
    // what `expected` names.
    const auto check = [&](int r, int c, bool ok, const QString& expected) {
        if (ok || !problem.isEmpty())
            return ok;
        const int index = indexFromTarget(r, c);
        const std::shared_ptr<QVcolor> p = colorN(index);
        QStringList values;
        for (int ch = 1; ch <= 4; ++ch)
            values << QString::number(p->c(0, ch));
        problem = QStringLiteral("its patch %1 (\"%2\"), in row %3, column %4 of the target, has C/M/Y/K %5 "
                                 "where the calculation takes %6")
                      .arg(index + 1)
                      .arg(p->name)
                      .arg(r + 1)
                      .arg(c + 1)
                      .arg(values.join(u'/'), expected);
        return false;
    };
    const auto value = [this](int r, int c, int channel) {
        return colorN(indexFromTarget(r, c))->c(0, channel);
    };

    // The first patch: the C+M+Y solid a P2P target begins with (what
    // isP2P looks for, so a list read in another order may lack it there).
    if (!check(0, 0, colorN(indexFromTarget(0, 0))->asUPC(0) == UPCcodes::hexToUPC(u"FFFFFF00"),
               QStringLiteral("the C+M+Y solid (100/100/100, K 0) that begins a P2P target")))
        return problem;

    // Rows 0 to 2: the tints of one ink rising to its solid in columns 1 to
    // 12, the overprints of the other two (equal) rising in columns 13 to 24.
    static const char* const inks[] = {"cyan", "magenta", "yellow"};
    static const char* const overprints[] = {"red (M = Y)", "green (C = Y)", "blue (C = M)"};
    for (int ink = 0; ink < 3; ++ink) {
        const int channel = ink + 1;
        double before = 0.0;
        for (int c = 1; c <= 12; ++c) {
            const double v = value(ink, c, channel);
            bool alone = value(ink, c, 4) == 0.0;
            for (int other = 1; other <= 3; ++other)
                alone = alone && (other == channel || value(ink, c, other) == 0.0);
            const QString expected =
                c == 12 ? QStringLiteral("solid %1 alone (100 %)").arg(QLatin1String(inks[ink]))
                        : QStringLiteral("a %1 tint alone, above the one before it")
                              .arg(QLatin1String(inks[ink]));
            if (!check(ink, c, alone && v > before && (c < 12 || same(v, 100.0)), expected))
                return problem;
            before = v;
        }
        const int a = ink == 0 ? 2 : 1;
        const int b = ink == 2 ? 2 : 3;
        before = 0.0;
        for (int c = 13; c <= 24; ++c) {
            const double v = value(ink, c, a);
            const bool ok = value(ink, c, channel) == 0.0 && value(ink, c, 4) == 0.0 &&
                            same(v, value(ink, c, b)) && v > before;
            if (!check(ink, c, ok,
                       QStringLiteral("a %1 overprint, above the one before it")
                           .arg(QLatin1String(overprints[ink]))))
                return problem;
            before = v;
        }
    }
    // Row 3: the black ramp, rising to solid black.
    double before = -1.0;
    for (int c = 0; c < 25; ++c) {
        const double k = value(3, c, 4);
        const bool ok = value(3, c, 1) == 0.0 && value(3, c, 2) == 0.0 && value(3, c, 3) == 0.0 &&
                        k > before && (c < 24 || same(k, 100.0));
        if (!check(3, c, ok,
                   c < 24 ? QStringLiteral("a step of the black ramp (K alone), above the one before it")
                          : QStringLiteral("solid black alone (K 100 %), the end of the black ramp")))
            return problem;
        before = k;
    }
    // Row 4: the C+M+Y gray ramp, cyan rising, every step a G7 gray as a
    // chart writes one. A near-neutral there would be judged against the
    // gray aims as a step; and in any other row order the sheet is placed
    // by its device values, which give it no place.
    const std::shared_ptr<cCurve> my2c = curveGlobals::gMY2Ccurve();
    before = -1.0;
    for (int c = 0; c < 25; ++c) {
        const double cyan = value(4, c, 1);
        const double magenta = value(4, c, 2);
        const bool ok = value(4, c, 4) == 0.0 && same(magenta, value(4, c, 3)) && cyan > before &&
                        isG7Gray(cyan, magenta, *my2c, true);
        if (!check(4, c, ok,
                   QStringLiteral(
                       "a step of the C+M+Y gray ramp: a G7 gray (M = Y, K 0), above the one before it")))
            return problem;
        before = cyan;
    }
    // Rows 5 on: each a gray-balance slice at one cyan level, K 0, its
    // magenta and yellow a grid of 5 x 5, each rising: magenta along each
    // five columns and yellow from five to five, or the other way round. A
    // patch off the grid stands where the slice's patch of the layout
    // belongs, and another row order would give it no place either.
    const QString slicePatch = QStringLiteral("a patch of a gray-balance slice: the cyan of the row's first "
                                              "patch, K 0, magenta and yellow on the slice's grid of 5 x 5, "
                                              "rising");
    for (int r = 5; r < rows; ++r) {
        const double cyan = value(r, 0, 1);
        // The channel that changes along each five columns.
        const int along = same(value(r, 1, 2), value(r, 0, 2)) ? 3 : 2;
        const int across = along == 2 ? 3 : 2;
        for (int c = 0; c < 25; ++c) {
            bool ok = cyan > 0.0 && same(value(r, c, 1), cyan) && value(r, c, 4) == 0.0;
            if (c % 5 > 0)
                ok = ok && value(r, c, along) > value(r, c - 1, along) + 0.005 &&
                     same(value(r, c, across), value(r, c - 1, across));
            if (c >= 5)
                ok = ok && value(r, c, across) > value(r, c - 5, across) + 0.005 &&
                     same(value(r, c, along), value(r, c - 5, along));
            if (!check(r, c, ok, slicePatch))
                return problem;
        }
    }
    return QString();
}
