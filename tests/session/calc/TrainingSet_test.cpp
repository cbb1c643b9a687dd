// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/TrainingSet.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

#include <gtest/gtest.h>

namespace {

// Each array holds C, M, Y and K percentages, written to channels 1 to 4, followed by a number
// used as the patch name. The list is marked CMYK to XYZ.
std::shared_ptr<QVcolorList> listOf(std::initializer_list<std::array<double, 5>> patches)
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    for (const auto& p : patches) {
        const auto patch = list->newColor();
        for (int ch = 0; ch < 4; ++ch)
            patch->setC(0, ch + 1, p[static_cast<std::size_t>(ch)]);
        patch->name = QString::number(p[4]);
    }
    return list;
}

// colorCount0 is the last index and is -1 for an empty list, so the loop bound is inclusive.
QStringList namesOf(const QVcolorList& list)
{
    QStringList out;
    for (int i = 0; i <= list.colorCount0(); ++i)
        out << list.colorN(i)->name;
    return out;
}

} // namespace

TEST(TrainingSet, copiesThePatchesPrintedWithoutBlack)
{
    // Only patches with K at zero are kept. Patch 2 is dropped for its 1 % black, and patch 4 for
    // its solid black.
    const auto list = listOf({{10, 0, 0, 0, 1}, {0, 0, 0, 1, 2}, {50, 40, 40, 0, 3}, {0, 0, 0, 100, 4}});
    const auto training = RunCalc::setupTranspostTrainingSet(list.get(), nullptr);
    EXPECT_EQ(namesOf(*training), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(training->myCDR->destSpace, QStringLiteral("Lab "));
    EXPECT_EQ(training->myCDR->sourceSpace, QStringLiteral("CMYK"));
    // The training set gets Lab as its destination space while keeping CMYK as its source.
    EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("XYZ ")); // the source's record is its own

    // Copies: changing the training set leaves the measurements alone.
    training->colorN(0)->setC(0, 1, 99);
    // Writing to the copy leaves the measured patch at 10.
    EXPECT_EQ(list->colorN(0)->c(0, 1), 10.0);
    EXPECT_NE(training->colorN(1).get(), list->colorN(2).get());

    // Without a list: copies of the run's CMY patches.
    const auto cmy = RunCalc::cmyPatchesOf(*list);
    EXPECT_EQ(namesOf(*cmy), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // When the list is null, the CMY patches are copied instead, again as new objects marked Lab.
    const auto fromRun = RunCalc::setupTranspostTrainingSet(nullptr, cmy.get());
    EXPECT_EQ(namesOf(*fromRun), namesOf(*cmy));
    EXPECT_NE(fromRun->colorN(0).get(), cmy->colorN(0).get());
    EXPECT_EQ(fromRun->myCDR->destSpace, QStringLiteral("Lab "));

    // When both inputs are null, the result is an empty list rather than null. The same holds for
    // a list whose only patch has black in it.
    const auto none = RunCalc::setupTranspostTrainingSet(nullptr, nullptr);
    EXPECT_EQ(none->colorCount0(), -1);
    EXPECT_EQ(RunCalc::setupTranspostTrainingSet(listOf({{0, 0, 0, 5, 1}}).get(), nullptr)->colorCount0(),
              -1);
}
