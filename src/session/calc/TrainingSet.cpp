// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/TrainingSet.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"

namespace {

// Copies of the patches that pass `keep`, under a copy of the source's record.
template <class Keep>
std::shared_ptr<QVcolorList> copiesOf(const QVcolorList& source, Keep keep, bool labDestination)
{
    auto out = std::make_shared<QVcolorList>();
    if (source.myCDR)
        out->myCDR = source.myCDR->clone();
    if (labDestination)
        out->myCDR->destSpace = QStringLiteral("Lab ");
    for (int i = 0; i <= source.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = source.colorN(i);
        if (patch && keep(*patch))
            out->append(patch->clone());
    }
    return out;
}

bool withoutBlack(const QVcolor& patch)
{
    return patch.c(0, 4) == 0.0;
}

} // namespace

std::shared_ptr<QVcolorList> RunCalc::cmyPatchesOf(const QVcolorList& list)
{
    return copiesOf(list, withoutBlack, false);
}

std::shared_ptr<QVcolorList> RunCalc::setupTranspostTrainingSet(const QVcolorList* list,
                                                                const QVcolorList* agListCMY)
{
    if (list)
        return copiesOf(*list, withoutBlack, true);
    if (agListCMY)
        return copiesOf(
            *agListCMY, [](const QVcolor&) { return true; }, true);
    auto empty = std::make_shared<QVcolorList>();
    empty->myCDR->destSpace = QStringLiteral("Lab ");
    return empty;
}
