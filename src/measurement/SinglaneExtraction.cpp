// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/SinglaneExtraction.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/ResourceTexts.h"
#include "foundation/AppServices.h"
#include "foundation/NumberText.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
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
            *problem =
                QStringLiteral("The target definition \"%1\" cannot be used, so that target is not looked "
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

// `others`: the readings of the profiling targets measured with the sheet
// (QVcolorList::placedOn), for a P2P layout.
LayoutFit fitOf(QVcolorList& source, const QString& name, QString* problem = nullptr,
                const std::vector<bool>* others = nullptr)
{
    LayoutFit fit;
    fit.places = placesOfDefinition(name, problem);
    if (fit.placed())
        source.placedOn(*fit.places, nullptr, &fit.placement, false, others);
    return fit;
}

// Two complete targets of a combined data set, the P2P sheet and its
// profiling target: a reading of one near a place of the other belongs to
// the nearer. Placed so, a target that loses a place keeps its own
// placement.
void separateTargets(QVcolorList& source, LayoutFit& p2p, LayoutFit& profiling,
                     const std::vector<bool>& others)
{
    QVcolorList::Placement placement;
    std::shared_ptr<QVcolorList> a =
        source.placedOn(*p2p.places, profiling.places.get(), &placement, true, &others);
    if (placement.emptyPlaces.empty())
        p2p.part = std::move(a);
    std::shared_ptr<QVcolorList> b = source.placedOn(*profiling.places, p2p.places.get(), &placement);
    if (placement.emptyPlaces.empty())
        profiling.part = std::move(b);
}

// A sheet fills a layout's places when at least half of its groups of
// places have readings: then it is a sheet of that layout, placed by its
// places and nothing else, however many places its readings leave empty
// (mistyped values, a tint of its own). A list that fills fewer (a control
// strip, a list of G7 grays, a chart of another kind) is no sheet of it.
bool fillsLayout(const LayoutFit& fit)
{
    if (!fit.placed())
        return false;
    std::vector<bool> empty(static_cast<std::size_t>(fit.places->groupCount()), false);
    for (int p : fit.placement.emptyPlaces)
        empty[static_cast<std::size_t>(fit.places->groupOf(p))] = true;
    const auto emptyGroups = std::count(empty.begin(), empty.end(), true);
    return 2 * emptyGroups <= static_cast<std::ptrdiff_t>(empty.size());
}

// The device values of a P2P layout's target rows 0 to 4 (the tints and
// overprints, the black ramp and the gray ramp), 25 a row, row by row: the
// places setupP2P reads them from in a sheet in the layout's own order
// (its definition's). Nothing for a layout not of rows of 25.
std::vector<std::array<double, 6>> rampStepsOf(const LayoutPlaceIndex& places)
{
    const int count = places.placeCount();
    if (count < QVcolorList::kLayoutRampSteps || count % 25 != 0)
        return {};
    const int rows = count / 25;
    // The rows run across the list when its second patch is paper.
    const bool horizontal = places.groupValues(places.groupOf(1)) == LayoutPlaceIndex::Values{};
    std::vector<std::array<double, 6>> steps;
    steps.reserve(static_cast<std::size_t>(QVcolorList::kLayoutRampSteps));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 25; ++c)
            steps.push_back(places.groupValues(places.groupOf(horizontal ? r + c * rows : r * 25 + c)));
    return steps;
}

QString joinedWithAnd(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.back();
}

// At most this many readings are named one by one in a message.
constexpr int kNamedReadings = 40;

// How a reading is named: its values, id and row.
QString namedReading(const QVcolorList& source, int r)
{
    const std::shared_ptr<QVcolor> reading = source.colorN(r);
    const QString id = reading->sampleID.trimmed();
    const QString where = id.isEmpty() ? QStringLiteral("row %1").arg(r + 1)
                                       : QStringLiteral("ID %1, row %2").arg(id, QString::number(r + 1));
    return QStringLiteral("%1 (%2)").arg(LayoutPlaceIndex::describe(LayoutPlaceIndex::valuesOf(*reading)),
                                         where);
}

// Names readings of a sheet that belong to no place of the layout: their
// values, id and row, and the empty place each is likely for
// (LayoutPlaceIndex::likelyGroups).
QStringList namedReadings(const QVcolorList& source, const LayoutFit& fit)
{
    const std::vector<int>& unplaced = fit.placement.unplaced;
    const std::vector<int>& likely = fit.placement.likelyOfUnplaced;
    QStringList named;
    for (std::size_t i = 0; i < unplaced.size(); ++i) {
        if (named.size() == kNamedReadings) {
            named << QStringLiteral("%1 more").arg(unplaced.size() - i);
            break;
        }
        QString reading = namedReading(source, unplaced[i]);
        if (i < likely.size() && likely[i] >= 0)
            reading.insert(reading.size() - 1,
                           QStringLiteral("; likely the %1 place")
                               .arg(LayoutPlaceIndex::describe(fit.places->groupValues(likely[i]))));
        named << reading;
    }
    return named;
}

// Names each place whose readings disagree in colour
// (QVcolorList::Placement::disagreements): the place, how far apart its
// readings lie, and each reading with its values, id, row and L*a*b*.
QString disagreementText(const QVcolorList& source, const LayoutFit& fit)
{
    QStringList named;
    int readings = 0;
    for (const QVcolorList::Placement::Disagreement& d : fit.placement.disagreements) {
        QStringList of;
        for (std::size_t i = 0; i < d.readings.size(); ++i, ++readings) {
            if (readings == kNamedReadings) {
                of << QStringLiteral("%1 more").arg(d.readings.size() - i);
                break;
            }
            const QVcolor& reading = *source.colorN(d.readings[i]);
            QString text = namedReading(source, d.readings[i]);
            text.insert(text.size() - 1, QStringLiteral("; L*a*b* %1 %2 %3")
                                             .arg(NumberText::format(reading.L(), u"-0.00"),
                                                  NumberText::format(reading.a(), u"-0.00"),
                                                  NumberText::format(reading.b(), u"-0.00")));
            of << text;
        }
        named << QStringLiteral("the readings of its %1 place differ in colour by up to %2 \u0394E*ab, far "
                                "more than readings of one patch do, so one of them may carry another "
                                "patch's device values: %3")
                     .arg(LayoutPlaceIndex::describe(fit.places->groupValues(d.group)),
                          cSinglaneExtraction::spreadText(d.spread), joinedWithAnd(of));
    }
    if (named.isEmpty())
        return QString();
    return named.join(QStringLiteral("; "));
}

// Names the readings of a sheet that match no place of the layout it
// fills, and the places left empty.
QString misfitText(const QVcolorList& source, const LayoutFit& fit, const QString& layout)
{
    const QStringList readings = namedReadings(source, fit);
    QStringList places;
    std::vector<int> groups;
    for (int p : fit.placement.emptyPlaces) {
        const int g = fit.places->groupOf(p);
        if (std::find(groups.begin(), groups.end(), g) == groups.end())
            groups.push_back(g);
    }
    for (const int g : groups) {
        if (places.size() == kNamedReadings) {
            places << QStringLiteral("%1 more").arg(groups.size() - static_cast<std::size_t>(kNamedReadings));
            break;
        }
        places << LayoutPlaceIndex::describe(fit.places->groupValues(g));
    }
    const bool onePlace = places.size() == 1;
    if (readings.isEmpty())
        return QStringLiteral("no reading matches the %1 place%2 of the %3 layout")
            .arg(joinedWithAnd(places), onePlace ? QString() : QStringLiteral("s"), layout);
    return QStringLiteral("%1 match%2 no patch of the %3 layout; its %4 place%5 %6 empty")
        .arg(joinedWithAnd(readings), fit.placement.unplaced.size() == 1 ? QStringLiteral("es") : QString(),
             layout, joinedWithAnd(places), onePlace ? QString() : QStringLiteral("s"),
             onePlace ? QStringLiteral("is") : QStringLiteral("are"));
}

// Names the readings of a sheet that fills every place of its layout but
// match none of them.
QString strayText(const QVcolorList& source, const LayoutFit& fit, const QString& layout)
{
    const bool one = fit.placement.unplaced.size() == 1;
    return QStringLiteral(
               "%1 match%2 no patch of the %3 layout, whose every place has its readings: %4 left out")
        .arg(joinedWithAnd(namedReadings(source, fit)), one ? QStringLiteral("es") : QString(), layout,
             one ? QStringLiteral("it is") : QStringLiteral("they are"));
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

QString cSinglaneExtraction::placementCaution(const QString& listName, const QString& misfit,
                                              const QString& strays, const QString& disagreement)
{
    QStringList sentences;
    if (!misfit.isEmpty())
        sentences << misfit + QStringLiteral(". Its readings are judged at the places they fill; the empty "
                                             "places are left out.");
    else if (!strays.isEmpty())
        sentences << strays + u'.';
    if (!disagreement.isEmpty()) {
        // Taken, the sheet's readings of such a place are averaged all the
        // same.
        QString text = disagreement + QStringLiteral("; they are averaged as written.");
        if (!sentences.isEmpty())
            text[0] = text[0].toUpper();
        sentences << text;
    }
    if (sentences.isEmpty())
        return QString();
    return QStringLiteral("\"%1\": %2").arg(listName, sentences.join(u' '));
}

QString cSinglaneExtraction::placementReason(const QString& misfit, const QString& disagreement)
{
    QStringList why;
    for (const QString* text : {&misfit, &disagreement})
        if (!text->isEmpty())
            why << *text;
    // Refused, the sheet has nothing averaged.
    if (!disagreement.isEmpty())
        why << QStringLiteral("the sheet is not taken, so nothing is averaged");
    return why.join(QStringLiteral("; "));
}

QString cSinglaneExtraction::spreadText(double spread)
{
    // A double's shortest text has at most 17 significant digits: at
    // enough decimals the text reads as the spread itself.
    QString text;
    for (int decimals = 1; decimals <= 24; ++decimals) {
        text = NumberText::format(spread, QString(QStringLiteral("0.") + QString(decimals, u'0')));
        bool ok = false;
        if (const double read = text.toDouble(&ok); !ok || read > QVcolorList::kDisagreeingColours)
            break;
    }
    return text;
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
    // The profiling targets measured with the sheet, whole: their readings
    // are none of the sheet's strays, whichever of them is taken.
    std::vector<std::shared_ptr<const LayoutPlaceIndex>> measuredWith;
    if (profiling.complete()) {
        profTargName = QStringLiteral("IT8.7/4");
        profTargIT8 = true;
        measuredWith.push_back(profiling.places);
    }
    // VL2052F last, so that it wins when both profiling targets are complete.
    if (LayoutFit vl = fitOf(source, kVL2052Definition, &definitionProblem); vl.complete()) {
        measuredWith.push_back(vl.places);
        profiling = std::move(vl);
        profTargName = QStringLiteral("VL2052F");
        profTargVL2052 = true;
    }
    // The readings of the profiling targets measured with the sheet: those
    // each places, as the writings of the file as a whole give them. They
    // are none of the sheet's strays and do not decide the sheet's
    // writings (QVcolorList::placedOn), whichever target is taken.
    std::vector<bool> theirs(static_cast<std::size_t>(std::max(source.colorCount0() + 1, 0)), false);
    if (!measuredWith.empty()) {
        std::vector<LayoutPlaceIndex::Values> values;
        values.reserve(theirs.size());
        for (int r = 0; r <= source.colorCount0(); ++r)
            values.push_back(LayoutPlaceIndex::valuesOf(*source.colorN(r)));
        for (const auto& places : measuredWith) {
            const LayoutPlaceIndex::WritingRank rank = places->rankOf(values);
            for (std::size_t r = 0; r < values.size(); ++r)
                theirs[r] = theirs[r] || places->find(values[r], rank).group >= 0;
        }
    }
    // The P2P layout of a sheet is the one that places most of its readings
    // (of two placing as many, the one with fewer empty places, then the
    // first looked for): a P2P25 sheet with one slice patch mistyped is a
    // P2P25 sheet, not the P2P23 that lacks that slice.
    LayoutFit p2p;
    for (const QString& name : p2pDefinitions()) {
        LayoutFit fit = fitOf(source, name, nullptr, &theirs);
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
    // A sheet that fills the layout is placed by its places whatever it
    // misses: every reading that lands on no place (nor on a place of a
    // profiling target measured with it) is named, and so is every place
    // whose readings disagree in colour.
    // (A sheet without a channel the layout inks, CMY values alone, fills
    // no CMYK layout: its black places cannot be filled.)
    const int sourceChannels = source.myCDR ? source.myCDR->sourceChannelNum() : 0;
    if (fillsLayout(p2p) && sourceChannels >= p2p.places->channels()) {
        if (!p2p.complete()) {
            p2pMisfit = misfitText(source, p2p, p2pName);
            // Judged by its layout's ramps: an empty place leaves its step
            // out, and no other reading takes it.
            misfitPart = source.placedOn(*p2p.places, nullptr, nullptr, true, &theirs);
            misfitPart->takeRampsOfLayout(rampStepsOf(*p2p.places));
        } else if (!p2p.placement.unplaced.empty())
            p2pStrays = strayText(source, p2p, p2pName);
        p2pDisagreement = disagreementText(source, p2p);
    }
    if (!p2p.complete())
        p2pName.clear();
    if (profiling.complete() && p2p.complete())
        separateTargets(source, p2p, profiling, theirs);
    if (profiling.complete())
        extractedProfTarg = profiling.part ? std::move(profiling.part) : source.placedOn(*profiling.places);
    if (p2p.complete())
        extractedP2P =
            p2p.part ? std::move(p2p.part) : source.placedOn(*p2p.places, nullptr, nullptr, true, &theirs);
}

namespace {
thread_local SinglaneChoiceInTurn* t_choiceInTurn = nullptr;
} // namespace

SinglaneChoiceInTurn::SinglaneChoiceInTurn() : m_previous(t_choiceInTurn)
{
    t_choiceInTurn = this;
}

SinglaneChoiceInTurn::SinglaneChoiceInTurn(Choice given) : m_given(given), m_previous(t_choiceInTurn)
{
    t_choiceInTurn = this;
}

SinglaneChoiceInTurn::~SinglaneChoiceInTurn()
{
    t_choiceInTurn = m_previous;
}

SinglaneChoiceInTurn::Choice SinglaneChoiceInTurn::choose(iSinglaneExtractChooser& chooser,
                                                          const cSinglaneExtraction& extraction)
{
    SinglaneChoiceInTurn* inTurn = t_choiceInTurn;
    if (!inTurn)
        return chooser.chooseSinglane(extraction);
    if (inTurn->m_given)
        return *inTurn->m_given;
    if (chooser.refusedUnasked(extraction))
        return Choice::Cancel;
    inTurn->m_asked = extraction;
    return Choice::Cancel;
}
