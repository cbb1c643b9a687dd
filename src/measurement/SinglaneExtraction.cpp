// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/SinglaneExtraction.h"

#include "color/ColorDefRecord.h"
#include "color/ResourceTexts.h"
#include "foundation/AppServices.h"
#include "color/QVcolor.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

const QString kVL2052Definition = QStringLiteral("targ_VL2052Fv");

// Definitions the program does not ship (no public data exists for them):
// taken from the build when it carries one, else from the user's folders.
bool optionalDefinition(const QString& name)
{
    return name == kVL2052Definition;
}

// The first file of that name in the user's definition folders. One that
// cannot serve gives nothing, and the reason (naming the file) in *problem.
std::shared_ptr<QVcolorList> userDefinition(const QString& file, QString* problem)
{
    for (const QString& folder : cSinglaneExtraction::userDefinitionFolders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        auto list = std::make_shared<QVcolorList>();
        QString why;
        if (list->readFile(path, &why)) {
            // Without device values every patch would carry the code of
            // paper, and any data set with a paper patch would pass for the
            // target.
            if (list->colorCount0() < 0)
                why = QStringLiteral("it lists no patches.");
            else if (list->myCDR->sourceSpace.compare(u"CMYK", Qt::CaseInsensitive) != 0)
                why = QStringLiteral(
                    "it gives no CMYK device values (CMYK_C, CMYK_M, CMYK_Y, CMYK_K) for its patches.");
            else
                return list;
        }
        if (problem)
            *problem = QStringLiteral("The target definition \"%1\" cannot be used, so that target is not looked "
                                      "for in measurement files: %2")
                           .arg(QDir::toNativeSeparators(path), why);
        return nullptr;
    }
    return nullptr;
}

// A layout's places, indexed. The built-in definitions never change, so
// their indexes are made once and shared by every thread; a user's
// definition is read anew each time.
std::shared_ptr<const LayoutPlaceIndex> placesOfDefinition(const QString& name, QString* problem)
{
    if (optionalDefinition(name) && !QFile::exists(QStringLiteral(":/") + name + QStringLiteral(".txt"))) {
        const std::shared_ptr<QVcolorList> definition = cSinglaneExtraction::targetDefinition(name, problem);
        if (!definition || definition->colorCount0() < 0)
            return nullptr;
        return std::make_shared<const LayoutPlaceIndex>(*definition);
    }
    static std::mutex lock;
    static std::map<QString, std::shared_ptr<const LayoutPlaceIndex>> made;
    const std::lock_guard<std::mutex> hold(lock);
    const auto known = made.find(name);
    if (known != made.end())
        return known->second;
    std::shared_ptr<const LayoutPlaceIndex> places;
    if (const std::shared_ptr<QVcolorList> definition = cSinglaneExtraction::targetDefinition(name, problem);
        definition && definition->colorCount0() >= 0)
        places = std::make_shared<const LayoutPlaceIndex>(*definition);
    made.emplace(name, places);
    return places;
}

// A source placed on one layout; its part is made only for a complete
// placement that is kept.
struct LayoutFit
{
    std::shared_ptr<const LayoutPlaceIndex> places;
    std::shared_ptr<QVcolorList> part;
    QVcolorList::Placement placement;

    bool placed() const { return places && places->placeCount() > 0; }
    bool complete() const { return placed() && placement.emptyPlaces.empty(); }
};

LayoutFit fitOf(QVcolorList& source, const QString& name, QString* problem = nullptr)
{
    LayoutFit fit;
    fit.places = placesOfDefinition(name, problem);
    if (fit.placed())
        source.placedOn(*fit.places, nullptr, &fit.placement, false);
    return fit;
}

// Two complete targets of a combined data set: a reading of one near a
// place of the other belongs to the nearer. Placed so, a target that loses
// a place keeps its own placement.
void separateTargets(QVcolorList& source, LayoutFit& first, LayoutFit& second)
{
    QVcolorList::Placement placement;
    std::shared_ptr<QVcolorList> a = source.placedOn(*first.places, second.places.get(), &placement);
    if (placement.emptyPlaces.empty())
        first.part = std::move(a);
    std::shared_ptr<QVcolorList> b = source.placedOn(*second.places, first.places.get(), &placement);
    if (placement.emptyPlaces.empty())
        second.part = std::move(b);
}

// More empty places than this and a sheet is no misread sheet of the
// layout but a target of its own levels.
constexpr int kFewEmptyPlaces = 5;

// Names the readings of a sheet that match no place of the layout it
// misses by a few places, and those places.
QString misfitText(const QVcolorList& source, const LayoutFit& fit, const QString& layout)
{
    constexpr int shown = 3;
    QStringList readings;
    for (int r : fit.placement.unplaced) {
        if (readings.size() == shown) {
            readings << QStringLiteral("%1 more").arg(fit.placement.unplaced.size() - shown);
            break;
        }
        const std::shared_ptr<QVcolor> reading = source.colorN(r);
        const QString id = reading->sampleID.trimmed();
        readings << (id.isEmpty() ? QStringLiteral("%1 (row %2)").arg(
                                        LayoutPlaceIndex::describe(LayoutPlaceIndex::valuesOf(*reading)))
                                        .arg(r + 1)
                                  : QStringLiteral("%1 (ID %2, row %3)")
                                        .arg(LayoutPlaceIndex::describe(LayoutPlaceIndex::valuesOf(*reading)),
                                             id)
                                        .arg(r + 1));
    }
    QStringList places;
    std::vector<int> groups;
    for (int p : fit.placement.emptyPlaces) {
        const int g = fit.places->groupOf(p);
        if (std::find(groups.begin(), groups.end(), g) != groups.end())
            continue;
        groups.push_back(g);
        places << LayoutPlaceIndex::describe(fit.places->groupValues(g));
    }
    const auto joined = [](const QStringList& items) {
        if (items.size() < 2)
            return items.join(QString());
        return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) +
               QStringLiteral(" and ") + items.back();
    };
    const bool onePlace = places.size() == 1;
    if (readings.isEmpty())
        return QStringLiteral("no reading matches the %1 place%2 of the %3 layout")
            .arg(joined(places), onePlace ? QString() : QStringLiteral("s"), layout);
    return QStringLiteral("%1 match%2 no patch of the %3 layout; its %4 place%5 %6 empty")
        .arg(joined(readings), fit.placement.unplaced.size() == 1 ? QStringLiteral("es") : QString(), layout,
             joined(places), onePlace ? QString() : QStringLiteral("s"),
             onePlace ? QStringLiteral("is") : QStringLiteral("are"));
}

} // namespace

QStringList cSinglaneExtraction::userDefinitionFolders()
{
    if (std::optional<QStringList> set = AppServices::part(&AppServices::targetDefinitionFolders))
        return *set;
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        folders.append(data + QStringLiteral("/Target Definitions"));
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/Target Definitions"));
    return folders;
}

std::shared_ptr<QVcolorList> cSinglaneExtraction::targetDefinition(const QString& name, QString* problem)
{
    const QString file = name + QStringLiteral(".txt");
    if (optionalDefinition(name) && !QFile::exists(QStringLiteral(":/") + file))
        return userDefinition(file, problem);
    const std::optional<QByteArray> text = ResourceTexts::bytes(file);
    if (!text)
        return nullptr;
    auto list = std::make_shared<QVcolorList>();
    QString error;
    if (!list->readText(*text, file, &error)) {
        ResourceTexts::reportMalformed(file, error);
        return nullptr;
    }
    return list;
}

const QStringList& cSinglaneExtraction::p2pDefinitions()
{
    static const QStringList names{QStringLiteral("targ_P2P25"), QStringLiteral("targ_P2P23"),
                                   QStringLiteral("targ_P2P51")};
    return names;
}

QString cSinglaneExtraction::matchingP2PLayout(QVcolorList& list)
{
    return cSinglaneExtraction(list).p2pName;
}

cSinglaneExtraction::cSinglaneExtraction(QVcolorList& source)
{
    LayoutFit profiling = fitOf(source, QStringLiteral("targ_IT874"));
    if (profiling.complete()) {
        profTargName = QStringLiteral("IT8.7/4");
        profTargIT8 = true;
    }
    // The P2P layout of a sheet is the one that places most of its readings
    // (of two placing as many, the one with fewer empty places, then the
    // first looked for): a P2P25 sheet with one slice patch mistyped is a
    // P2P25 sheet, not the P2P23 that lacks that slice.
    LayoutFit p2p;
    for (const QString& name : p2pDefinitions()) {
        LayoutFit fit = fitOf(source, name);
        if (!fit.placed())
            continue;
        const bool better = !p2p.placed() || fit.placement.placedReadings > p2p.placement.placedReadings ||
                            (fit.placement.placedReadings == p2p.placement.placedReadings &&
                             fit.placement.emptyPlaces.size() < p2p.placement.emptyPlaces.size());
        if (better) {
            p2p = std::move(fit);
            p2pName = name.mid(5);
        }
    }
    if (!p2p.complete()) {
        if (p2p.placed() && static_cast<int>(p2p.placement.emptyPlaces.size()) <= kFewEmptyPlaces)
            p2pMisfit = misfitText(source, p2p, p2pName);
        p2pName.clear();
    }
    // VL2052F last, so that it wins when both profiling targets are complete.
    if (LayoutFit vl = fitOf(source, kVL2052Definition, &definitionProblem); vl.complete()) {
        profiling = std::move(vl);
        profTargName = QStringLiteral("VL2052F");
        profTargVL2052 = true;
    }
    if (profiling.complete() && p2p.complete())
        separateTargets(source, p2p, profiling);
    if (profiling.complete())
        extractedProfTarg = profiling.part ? std::move(profiling.part) : source.placedOn(*profiling.places);
    if (p2p.complete())
        extractedP2P = p2p.part ? std::move(p2p.part) : source.placedOn(*p2p.places);
}
