// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/VerificationSamples.h"

#include "color/ColorDefRecord.h"
#include "compare/EvaluationSets.h"
#include "foundation/HeldUserMessages.h"
#include "foundation/UserMessages.h"
#include "measurement/ChartRecognition.h"
#include "measurement/ColorListReader.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The patches the aggregate of a sample needs before it can give aims, and
// their names in a message.
struct ReferencePatch
{
    const char16_t* code;
    const char16_t* name;
};
constexpr ReferencePatch kReferencePatches[] = {
    {u"00000000", u"paper white"}, {u"000000FF", u"100% K"}, {u"FFFFFF00", u"300% CMY"}};

bool hasReferencePatches(const QVcolorList& set)
{
    for (const ReferencePatch& patch : kReferencePatches)
        if (!set.selectByUPChex(0, QStringView(patch.code)))
            return false;
    return true;
}

} // namespace

cVerificationSamples::cVerificationSamples(std::shared_ptr<cSuperSessionDoc> session)
    : mySuperDoc(session), m_tests(*this)
{
    m_tests.setup(QStringLiteral("postQual"));
}

cVerificationSamples::~cVerificationSamples() = default;

QString cVerificationSamples::referenceMessage(const QString& fileName, const QVcolorList* set,
                                               const QString& writtenSpace, const QString& placement)
{
    QString text =
        QStringLiteral("Error determining reference from \"%1\". Measurement list must contain paper "
                       "white, 100% K and 300% CMY patches minimum")
            .arg(fileName);
    if (!set)
        return text;
    QStringList lacking;
    bool noBlack = false;
    for (const ReferencePatch& patch : kReferencePatches)
        if (!set->selectByUPChex(0, QStringView(patch.code))) {
            lacking.append(QStringLiteral("no ") + QString::fromUtf16(patch.name));
            noBlack = noBlack || QStringView(patch.code) == u"000000FF";
        }
    if (lacking.isEmpty())
        return text;
    const QString last = lacking.takeLast();
    text += QStringLiteral(": it has ") +
            (lacking.isEmpty() ? last : lacking.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    text += QStringLiteral(" patch");
    const QString space = !writtenSpace.isEmpty() ? writtenSpace
                          : set->myCDR            ? set->myCDR->sourceSpace
                                                  : QString();
    if (noBlack && space.compare(u"CMY ", Qt::CaseInsensitive) == 0)
        text += QStringLiteral(" (its device values are CMY, without black)");
    else if (noBlack && space.compare(u"RGB ", Qt::CaseInsensitive) == 0)
        text += QStringLiteral(
            " (its device values are RGB, which stand for cyan, magenta and yellow without black)");
    if (!placement.isEmpty())
        text += QStringLiteral(", as ") + placement;
    return text + u'.';
}

std::shared_ptr<cSessionDocCurve> cVerificationSamples::addSampleFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QString error;
    std::shared_ptr<QVcolorList> set = iColorListReader::current()->readMeasurementFile(path, &error);
    return addSampleSet(std::move(set), path, error);
}

std::shared_ptr<cSessionDocCurve> cVerificationSamples::addSampleSet(std::shared_ptr<QVcolorList> candidate,
                                                                     const QString& path,
                                                                     const QString& readError)
{
    if (!candidate) {
        UserMessages::show(EvaluationSets::unreadFileMessage(path, readError), UserMessages::Kind::Stop);
        return nullptr;
    }
    // An RGB print is judged as the inks its values stand for; what is said
    // of it speaks of the values written.
    const QString writtenSpace = candidate->myCDR ? candidate->myCDR->sourceSpace : QString();
    candidate = EvaluationSets::inkPrintOf(std::move(candidate));
    const QString fileName = QFileInfo(path).fileName();
    // What the run says of the sample's placement on its layout: said with
    // the sample when it is taken, and as the reason of the refusal when it
    // lacks a patch the reference needs (a place left empty), never both.
    QString placement;
    QString placementCaution;
    {
        const cSinglaneExtraction extraction(*candidate);
        placement = cSinglaneExtraction::placementReason(extraction.p2pMisfit, extraction.p2pDisagreement);
        placementCaution =
            cSessionDocRoot::namedAfterFile(path, cSinglaneExtraction::placementCaution(
                                                      candidate->name, extraction.p2pMisfit,
                                                      extraction.p2pStrays, extraction.p2pDisagreement));
    }
    // Everything said until the sample is taken or refused is held, and
    // said in its order then.
    auto held = std::make_unique<HeldUserMessages>();
    const auto say = [&held](const QString& text = QString(), UserMessages::Kind kind = UserMessages::Kind::Stop,
                             const QString& but = QString()) {
        const QList<HeldUserMessages::Entry> said = held->held();
        held.reset();
        for (const HeldUserMessages::Entry& e : said)
            if (but.isEmpty() || e.text != but)
                UserMessages::show(e.text, e.kind);
        if (!text.isEmpty())
            UserMessages::show(text, kind);
    };
    auto run = std::make_shared<cSessionDocCurve>();
    run->allowNonP2Ptarget = true;
    const std::shared_ptr<QVcolorList> set = run->addMeasurementSetOfFile(std::move(candidate), path);
    if (!set) {
        say();
        return nullptr; // refused (reported) or a cancelled extraction
    }
    // Without device values no patch can be found by its tint: say so
    // rather than blame missing patches.
    if (!set->myCDR || set->myCDR->sourceSpace.trimmed().isEmpty()) {
        say(EvaluationSets::noDeviceValuesMessage(fileName, ChartRecognition::hasColourValues(*set)));
        return nullptr;
    }
    // Fewer than three colours or nothing measured: nothing this pane can
    // judge.
    if (const QString problem = EvaluationSets::sampleProblem(*set, fileName); !problem.isEmpty()) {
        say(problem);
        return nullptr;
    }
    run->name = set->name;
    run->setupOutputCurvePoints(1.0);
    try {
        // Tone only; the change recalculates the run from its set.
        cRunOptions toneOnly = run->options();
        toneOnly.doGrayBalance = false;
        if (toneOnly == run->options())
            run->calcAggregateCurve();
        else
            run->setOptions(toneOnly);
    } catch (const std::exception& e) {
        // Only missing patches earn the patch message; any other failure
        // is passed on as it is.
        if (hasReferencePatches(*set))
            say(QStringLiteral("Error determining reference from \"%1\": %2")
                    .arg(fileName, QString::fromUtf8(e.what())));
        else
            say(referenceMessage(fileName, set.get(), writtenSpace, placement), UserMessages::Kind::Stop,
                placementCaution);
        return nullptr;
    }
    if (!hasReferencePatches(*set)) {
        say(referenceMessage(fileName, set.get(), writtenSpace, placement), UserMessages::Kind::Stop,
            placementCaution);
        return nullptr;
    }
    say();
    if (set->isP2P())
        set->setupP2P();
    samples.push_back(run);
    select(static_cast<int>(samples.size()) - 1);
    return run;
}

void cVerificationSamples::select(int row)
{
    if (row < 0 || row >= static_cast<int>(samples.size()))
        row = -1;
    m_selected = row;
    m_tests.dirtyTests();
    if (row < 0) {
        selectedList.reset();
        m_tests.clearSample();
        mySourceSess.reset();
        return;
    }
    mySourceSess = samples[static_cast<std::size_t>(row)];
    selectedList = mySourceSess->measLists.empty() ? nullptr : mySourceSess->measLists.front();
    m_tests.setG7Reference();
    if (selectedList)
        m_tests.addSampleFile(selectedList);
}

void cVerificationSamples::removeSampleFile()
{
    if (m_selected < 0)
        return;
    const std::shared_ptr<cSessionDocCurve> run = samples[static_cast<std::size_t>(m_selected)];
    select(-1);
    const auto it = std::find(samples.begin(), samples.end(), run);
    if (it != samples.end())
        samples.erase(it);
}

QStringList cVerificationSamples::rowNames() const
{
    QStringList names;
    for (const auto& run : samples)
        names << (run->measLists.empty() ? run->name : run->measLists.front()->name);
    return names;
}
