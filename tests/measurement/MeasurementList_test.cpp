// SPDX-License-Identifier: GPL-3.0-or-later
// The list's storage and its selections by device-value code.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/AggregateList.h"
#include "measurement/ColorChannelComparator.h"
#include "measurement/QVcolorList.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<QVcolorList> cmykList()
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    return list;
}

// A patch whose device channels are the given bytes (0..255) of a code.
std::shared_ptr<QVcolor> addBytes(QVcolorList& list, std::array<int, 4> bytes, const char* name = "")
{
    const std::shared_ptr<QVcolor> p = list.newColor();
    p->name = QString::fromLatin1(name);
    for (int ch = 0; ch < 4; ++ch)
        p->setC(0, ch + 1, bytes[static_cast<std::size_t>(ch)] / 2.55);
    return p;
}

// The patch's name; a search that finds no patch fails its case, not the
// test program.
QString nameOf(const std::shared_ptr<QVcolor>& patch)
{
    return patch ? patch->name : QStringLiteral("<no patch>");
}

QStringList namesOf(const std::vector<std::shared_ptr<QVcolor>>& patches)
{
    QStringList out;
    for (const auto& p : patches)
        out += p->name;
    return out;
}

} // namespace

TEST(MeasurementList, storageGrowsByHundredSlots)
{
    QVcolorList list;
    EXPECT_EQ(list.colorCount0(), -1);
    EXPECT_EQ(list.name, QStringLiteral("<untitled list>"));
    EXPECT_TRUE(list.selected);
    EXPECT_EQ(list.savingPrecision, 2);
    EXPECT_EQ(list.colorN(0), nullptr);
    EXPECT_EQ(list.myCDR->myList, &list);

    list.append(nullptr);
    EXPECT_EQ(list.colorCount0(), -1);
    EXPECT_EQ(list.slotCount(), 0);
    for (int i = 0; i < 100; ++i)
        list.newColor();
    EXPECT_EQ(list.colorCount0(), 99);
    EXPECT_EQ(list.slotCount(), 100);
    list.newColor();
    EXPECT_EQ(list.colorCount0(), 100);
    EXPECT_EQ(list.slotCount(), 200);
    // Spare slots are never handed out.
    EXPECT_EQ(list.colorN(101), nullptr);
    EXPECT_EQ(list.colorN(-1), nullptr);
    EXPECT_NE(list.colorN(100), nullptr);

    list.headerLines = {QStringLiteral("# kept")};
    list.name = QStringLiteral("set");
    list.grayBalcurves(0)->appendControlPoint(1, 1);
    const auto record = list.myCDR;
    list.emptyList();
    EXPECT_EQ(list.colorCount0(), -1);
    EXPECT_EQ(list.name, QStringLiteral("set"));
    EXPECT_EQ(list.myCDR, record);
    EXPECT_EQ(list.headerLines, QStringList{QStringLiteral("# kept")});
    // The ramp curves are built again from the new patches.
    EXPECT_TRUE(list.grayBalcurves(0)->empty());
    list.newColor();
    EXPECT_EQ(list.colorCount0(), 0);
    EXPECT_EQ(list.slotCount(), 100);
}

TEST(MeasurementList, aggregateListSharesTheSetsRecord)
{
    const auto set = cmykList();
    cAggregateList aggregate;
    aggregate.myCDR = set->myCDR;
    aggregate.defineAsTarget(false, 25);
    const auto patch = aggregate.newColor();
    EXPECT_EQ(patch->myCDR, set->myCDR);
    EXPECT_EQ(aggregate.colorCount0(), 0);
    EXPECT_EQ(aggregate.targetRowLength, 25);
    EXPECT_FALSE(aggregate.targetRowsHorizontal);
}

TEST(MeasurementList, selectionByCodeText)
{
    const auto list = cmykList();
    addBytes(*list, {0x80, 0, 0, 0}, "cyan 50");
    addBytes(*list, {0xFF, 0, 0, 0}, "cyan");
    addBytes(*list, {0, 0, 0, 0}, "paper");
    addBytes(*list, {0xFF, 0, 0, 0}, "cyan again");
    for (QStringView code : {u"FF", u"ff", u"FF 00 00", u"FF0000000000"})
        EXPECT_EQ(nameOf(list->selectByUPChex(0, code)), QStringLiteral("cyan"))
            << code.toString().toStdString();
    EXPECT_EQ(nameOf(list->selectByUPChex(0, u"0")), QStringLiteral("paper"));
    EXPECT_EQ(nameOf(list->selectByUPChex(0, u"")), QStringLiteral("paper"));
    EXPECT_EQ(list->selectByUPChex(0, u"FF00000000000"), nullptr); // 13 digits
    EXPECT_EQ(list->selectByUPChex(0, u"00FF"), nullptr);
    EXPECT_EQ(nameOf(list->selectByUPC(0, 0xFF0000000000ULL)), QStringLiteral("cyan"));
    EXPECT_EQ(list->selectByUPC(0, 0x0000FF000000ULL), nullptr);
}

// Codes are compared as numbers: a text that is not hex digits must still
// name no patch, not the paper whose code is 0.
TEST(MeasurementList, codeTextsThatAreNotHexNameNoPatch)
{
    const auto list = cmykList();
    addBytes(*list, {0, 0, 0, 0}, "paper");
    addBytes(*list, {0xFF, 0, 0, 0}, "cyan");
    for (QStringView code : {u"GG", u"0x00", u"FF-0", u"\u00BD"})
        EXPECT_EQ(list->selectByUPChex(0, code), nullptr) << code.toString().toStdString();
    EXPECT_EQ(nameOf(list->selectByUPChex(0, u"ff 00 00 00 00 00")), QStringLiteral("cyan"));
}

TEST(MeasurementList, maskSelectionAndTheOverprintRule)
{
    const auto list = cmykList();
    addBytes(*list, {0xFF, 0, 0, 0}, "cyan");
    addBytes(*list, {0x80, 0, 0, 0}, "cyan 50");
    addBytes(*list, {0x80, 0, 0, 0x10}, "cyan with black");
    addBytes(*list, {0x80, 0x80, 0, 0}, "blue 50");
    addBytes(*list, {0xFF, 0xFF, 0xFF, 0}, "three colour");
    addBytes(*list, {0x80, 0x40, 0, 0}, "unequal");
    addBytes(*list, {0, 3, 4, 0}, "both 1 %");
    addBytes(*list, {0, 0, 0, 0}, "paper");

    // Channel 1 above 0 and channels 2 to 6 at 0, by rising channel 1.
    EXPECT_EQ(namesOf(list->selectByUPChex(0, u"FF000000", u"00FFFFFFFFFF", u"")),
              (QStringList{QStringLiteral("cyan 50"), QStringLiteral("cyan")}));
    // Two of channels 1 to 3 with the same non-zero whole percent; bytes 3
    // and 4 are both 1 %. Single-channel patches never qualify.
    const QStringList overprints{QStringLiteral("both 1 %"), QStringLiteral("blue 50"),
                                 QStringLiteral("three colour")};
    EXPECT_EQ(namesOf(list->selectByUPChex(0, u"FFFFFF", u"", u"overprint")), overprints);
    EXPECT_EQ(namesOf(list->selectByUPChex(0, u"FFFFFF", u"", u"OverPrint")), overprints);
    EXPECT_TRUE(list->selectByUPChex(0, u"FFFFFF", u"", u"solids").empty());
    EXPECT_TRUE(list->selectByUPChex(0, u"", u"", u"").empty());
    EXPECT_TRUE(list->selectByUPChex(0, u"000000", u"", u"").empty());
}

// The overprint rule over every mix of channels 1 to 3: a patch is an
// overprint when two of its first three channels carry the same whole
// percentage (the fraction dropped) and that percentage is not 0. The
// levels, with their whole percentages worked out by hand (level / 2.55):
// 0 and 2 are 0 % (2 is 0.78 %), 3 and 5 are 1 % (1.18 and 1.96 %), 127 is
// 49 % (49.80), 128 and 129 are 50 % (50.20 and 50.59), 255 is 100 %. So a
// single ink at a tint (one channel only), or a tint with a trace of
// another ink under 1 %, is never an overprint, whichever channel it is in.
TEST(MeasurementList, theOverprintRuleOverEveryMixOfThreeChannels)
{
    const std::pair<int, int> levels[] = {{0, 0},    {2, 0},    {3, 1},    {5, 1},
                                          {127, 49}, {128, 50}, {129, 50}, {255, 100}};
    const auto list = cmykList();
    QStringList expected;
    for (const auto& [c, cPercent] : levels)
        for (const auto& [m, mPercent] : levels)
            for (const auto& [y, yPercent] : levels) {
                const QString name = QStringLiteral("%1/%2/%3").arg(c).arg(m).arg(y);
                addBytes(*list, {c, m, y, 0}, name.toLatin1().constData());
                const bool overprint = (cPercent == mPercent && cPercent > 0) ||
                                       (cPercent == yPercent && cPercent > 0) ||
                                       (mPercent == yPercent && mPercent > 0);
                if (overprint)
                    expected.append(name);
            }
    // The selection comes sorted by code: channel 1, then 2, then 3 - the
    // order the loops above made the patches in.
    EXPECT_EQ(namesOf(list->selectByUPChex(0, u"FFFFFF", u"", u"overprint")), expected);
    // The cases the rule turns on, by name.
    for (const char* single : {"0/128/0", "128/0/0", "0/0/128", "0/255/0", "2/128/0", "0/128/2"})
        EXPECT_FALSE(expected.contains(QLatin1String(single))) << single;
    for (const char* pair : {"128/128/0", "128/0/129", "0/127/127", "3/5/0", "255/255/255"})
        EXPECT_TRUE(expected.contains(QLatin1String(pair))) << pair;
}

TEST(MeasurementList, codeIndexFollowsTheListAndTheSide)
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("CMYK");
    const auto a = list->newColor();
    a->setC(0, 1, 100);
    a->setC(1, 2, 100);
    EXPECT_EQ(list->selectByUPC(0, 0xFF0000000000ULL), a);
    // The other side has its own index.
    EXPECT_EQ(list->selectByUPC(1, 0x00FF00000000ULL), a);
    EXPECT_EQ(list->selectByUPC(1, 0xFF0000000000ULL), nullptr);
    // A patch appended after the first lookup is found.
    const auto b = list->newColor();
    b->setC(0, 3, 100);
    EXPECT_EQ(list->selectByUPC(0, 0x0000FF000000ULL), b);
    // An emptied and refilled list forgets the old patches.
    list->emptyList();
    const auto c = list->newColor();
    c->setC(0, 1, 100);
    EXPECT_EQ(list->selectByUPC(0, 0xFF0000000000ULL), c);
    EXPECT_EQ(list->selectByUPC(0, 0x0000FF000000ULL), nullptr);
}

TEST(MeasurementList, extractionInTemplateOrder)
{
    const auto source = cmykList();
    source->name = QStringLiteral("combined.txt");
    addBytes(*source, {0, 0, 0, 0}, "paper 1");
    addBytes(*source, {0xFF, 0, 0, 0}, "cyan");
    addBytes(*source, {0, 0, 0, 0}, "paper 2");
    addBytes(*source, {0, 0xFF, 0, 0}, "magenta");

    const auto definition = cmykList();
    addBytes(*definition, {0, 0xFF, 0, 0});
    addBytes(*definition, {0, 0, 0, 0});
    addBytes(*definition, {0xFF, 0, 0, 0});
    addBytes(*definition, {0, 0, 0, 0});
    addBytes(*definition, {0, 0, 0, 0});

    const auto part = source->extractUsingUPC(definition.get());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->myCDR, source->myCDR);
    EXPECT_EQ(part->name, QStringLiteral("combined.txt"));
    QStringList names;
    for (int i = 0; i <= part->colorCount0(); ++i)
        names += part->colorN(i)->name;
    // The n-th paper of the template takes the n-th paper of the source (the
    // last one when the source has fewer).
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("magenta"), QStringLiteral("paper 1"), QStringLiteral("cyan"),
                           QStringLiteral("paper 2"), QStringLiteral("paper 2")}));
    // The patches are the source's own objects.
    EXPECT_EQ(part->colorN(2), source->colorN(1));

    const auto none = cmykList();
    addBytes(*none, {0, 0, 0x40, 0});
    const auto empty = source->extractUsingUPC(none.get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->colorCount0(), -1);
    EXPECT_EQ(empty->name, QStringLiteral("combined.txt"));
    EXPECT_EQ(source->extractUsingUPC(nullptr), nullptr);
}

TEST(MeasurementList, primariesAndSecondaries)
{
    const auto list = cmykList();
    addBytes(*list, {0, 0, 0xFF, 0}, "yellow");
    addBytes(*list, {0xFF, 0, 0, 0}, "cyan");
    addBytes(*list, {0xFF, 0, 0xFF, 0}, "green");
    addBytes(*list, {0, 0xFF, 0, 0}, "magenta");
    const auto picked = list->primariesSecondaries();
    QStringList names;
    for (int i = 0; i <= picked->colorCount0(); ++i)
        names += picked->colorN(i)->name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("cyan"), QStringLiteral("magenta"), QStringLiteral("yellow"),
                                  QStringLiteral("green")}));
    EXPECT_NE(picked->myCDR, list->myCDR);
    EXPECT_EQ(picked->myCDR->sourceSpace, QStringLiteral("CMYK"));
}

TEST(MeasurementList, channelComparator)
{
    const auto list = cmykList();
    const auto light = addBytes(*list, {10, 0, 0, 0});
    const auto dark = addBytes(*list, {200, 0, 0, 0});
    cColorChannelComparator byCyan(1, 0);
    EXPECT_EQ(byCyan.Compare(dark, light), 1);
    EXPECT_EQ(byCyan.Compare(light, dark), -1);
    EXPECT_EQ(byCyan.Compare(light, light), 0);
    EXPECT_EQ(byCyan.Compare(light, std::shared_ptr<QVcolor>()), 0);
    std::vector<std::shared_ptr<QVcolor>> patches{dark, light, dark, light};
    SortLibrary::Sort(patches, byCyan);
    EXPECT_EQ(patches, (std::vector<std::shared_ptr<QVcolor>>{light, light, dark, dark}));
}
