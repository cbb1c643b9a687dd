// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/TrainingSet.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"

#include <algorithm>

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

std::shared_ptr<QVcolorList> RunCalc::readTrainingFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    auto list = std::make_shared<QVcolorList>();
    QString why;
    if (!list->readFile(path, &why))
        return fail(why);
    if (!list->myCDR || !list->myCDR->sourceSpace.startsWith(u"CMY", Qt::CaseInsensitive))
        return fail(QStringLiteral("it holds no cyan, magenta and yellow device values."));
    if (list->colorCount0() < 0)
        return fail(QStringLiteral("it holds no patches."));
    for (int i = 0; i <= list->colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = list->colorN(i);
        if (!patch->LabRef)
            return fail(QStringLiteral("it holds no measured colour values."));
        // The regression reads the destination's channels as L*, a*, b*;
        // a file of XYZ or spectra holds other numbers there.
        const double L = patch->L(), a = patch->a(), b = patch->b();
        if (!patch->dest)
            patch->setupDest();
        patch->dest->loadLab(L, a, b);
    }
    list->myCDR->destSpace = QStringLiteral("Lab ");
    return list;
}

bool RunCalc::saveSolvedAims(const QVcolorList& solved, const QString& path, QString* error)
{
    // A prediction a little beyond the ink limits (the regression
    // extrapolates at the paper and the solid) is written at the limit, where
    // the curves take it: a measurement file holds device values of 0 to
    // 100 %, and the program reads no other.
    QVcolorList out;
    if (solved.myCDR)
        out.myCDR = solved.myCDR->clone();
    out.name = solved.name;
    out.savingPrecision = solved.savingPrecision;
    for (int i = 0; i <= solved.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = solved.colorN(i)->clone();
        patch->setCDR(out.myCDR);
        const int channels = out.myCDR->sourceChannelNum();
        for (int ch = 1; ch <= channels; ++ch)
            patch->setC(0, ch, std::clamp(patch->c(0, ch), 0.0, 100.0));
        out.append(patch);
    }
    return out.saveToDisk(path, true, out.myCDR->sourceSpace, true, QStringLiteral("Lab "), false, error);
}
