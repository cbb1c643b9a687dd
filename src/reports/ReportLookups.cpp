// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportLookups.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocRoot.h"

#include <cmath>

namespace ReportLookups {

namespace {

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Keyword
{
    // A keyword has up to three spellings. Unused slots are null and patchCode skips them.
    const char16_t* words[3];
    const char16_t* code;
};

// Each spelling appears in only one entry, even ignoring case, so the order of entries does not
// change the result. Codes are passed unchanged to selectByUPChex.
constexpr Keyword kKeywords[] = {
    {{u"C", u"cyan", nullptr}, u"FF"},
    {{u"M", u"magenta", nullptr}, u"00FF"},
    {{u"Y", u"yellow", nullptr}, u"0000FF"},
    {{u"K", u"black", nullptr}, u"000000FF"},
    {{u"R", u"red", nullptr}, u"00FFFF"},
    {{u"G", u"green", nullptr}, u"FF00FF"},
    {{u"B", u"blue", nullptr}, u"FFFF00"},
    {{u"CMY", u"300%", nullptr}, u"FFFFFF00"},
    {{u"ppr", u"paper", u"substrate"}, u"00"},
    {{u"HC_cmy", nullptr, nullptr}, u"403030"},
    {{u"HR_cmy", nullptr, nullptr}, u"7F6666"},
    {{u"SR_cmy", nullptr, nullptr}, u"BFA8A8"},
    {{u"HC_k", nullptr, nullptr}, u"00000040"},
    {{u"HR_k", nullptr, nullptr}, u"0000007F"},
    {{u"SC_k", nullptr, nullptr}, u"000000BF"},
};

constexpr double kMissing = ColorGlobals::kMissingValue;

bool isPaperName(QStringView name)
{
    return same(name, u"ppr") || same(name, u"paper") || same(name, u"substrate");
}

// Tone value (percent) of an aim name; negative for a name outside the table.
double aimTone(QStringView name)
{
    // The three paper spellings give tone 0. For example, "HR_k" gives 50, which becomes 127.5 on
    // the 0–255 scale used by lookupReportVal_Aim.
    if (isPaperName(name))
        return 0.0;
    if (same(name, u"HC_cmy") || same(name, u"HC_k"))
        return 25.0;
    if (same(name, u"HR_cmy") || same(name, u"HR_k"))
        return 50.0;
    if (same(name, u"SR_cmy") || same(name, u"SC_k"))
        return 75.0;
    return -1.0;
}

// The Status T density of a patch through one filter: the one its run
// averaged from its sets' spectra, else its spectrum's; kMissing when it has
// neither (a density from Y would be no Status T density).
double statusT(const QVcolor& patch, int channel)
{
    // A stored density is used only when the channel indexes into the run's averaged densities. A
    // negative or out-of-range channel falls through to the spectrum.
    if (channel >= 0 && static_cast<std::size_t>(channel) < patch.densities.size())
        return patch.densities[static_cast<std::size_t>(channel)];
    if (patch.hasSpectral())
        return patch.asDensityFromSpectral(channel);
    return kMissing;
}

double labDistance(double dL, double da, double db)
{
    return std::sqrt(dL * dL + da * da + db * db);
}

} // namespace

QString patchCode(QStringView keyword)
{
    for (const Keyword& k : kKeywords)
        for (const char16_t* word : k.words)
            if (word && same(keyword, QStringView(word)))
                return QString::fromUtf16(k.code);
    return QString();
}

QString reportNumber(double value)
{
    // Both the missing mark and NaN or infinity become "n/a", so no garbage number is printed.
    if (value == kMissing || !std::isfinite(value))
        return QString::fromUtf16(kNotAvailable);
    return NumberText::format(value, u"-#.00");
}

QString lookupReportVal(QStringView name, QStringView kind, const QVcolorList* list,
                        const QVcolorList* referenceList)
{
    // A missing list or an empty name or kind answers "", while a bad keyword or absent patch
    // answers "n/a". Templates can tell "not asked" from "not available".
    if (!list || name.isEmpty() || kind.isEmpty())
        return QString();
    const QString code = patchCode(name);
    if (code.isEmpty())
        return QString::fromUtf16(kNotAvailable);
    const std::shared_ptr<QVcolor> patch = list->selectByUPChex(0, code);
    if (!patch)
        return QString::fromUtf16(kNotAvailable);

    // Kinds not handled below, and "dL", "dE" or "dF" without a reference list, leave value at 0
    // and are written as a number.
    double value = 0.0;
    if (same(kind, u"L")) {
        value = patch->L();
    } else if (same(kind, u"a")) {
        value = patch->a();
    } else if (same(kind, u"b")) {
        value = patch->b();
    } else if (same(kind, u"dens") || same(kind, u"densRel")) {
        const std::shared_ptr<QVcolor> paper = list->selectByUPChex(0, u"0");
        if (!paper)
            return QString::fromUtf16(kNotAvailable);
        // Status T through the patch's own filter, the paper read through the
        // same filter (a magenta patch against the paper's green density);
        // lists without spectra give densities from Y.
        const int channel = patch->automaticDensityChannel();
        // The patch and the paper are read through the same channel, so the difference compares
        // like with like.
        const double density = statusT(*patch, channel);
        const double paperDensity = statusT(*paper, channel);
        // If either Status T value is missing, both sides fall back to Y, so the two never come
        // from different sources.
        if (density != kMissing && paperDensity != kMissing)
            value = density - paperDensity;
        else
            value = Numerics::YasDensity(patch->Y()) - Numerics::YasDensity(paper->Y());
    } else if (same(kind, u"densAbs")) {
        // Unlike densAbs_statusOnly, this kind never answers "n/a" once the patch exists.
        value = patch->hasSpectral() ? patch->asDensityFromSpectral(-1) : Numerics::YasDensity(patch->Y());
    } else if (same(kind, u"densAbs_statusOnly")) {
        value = statusT(*patch, patch->automaticDensityChannel());
        if (value == kMissing)
            return QString::fromUtf16(kNotAvailable);
    }

    // Example with reference L 50, a 2, b 2 and patch L 48, a 0, b 0: dL is 2, dF is sqrt(8),
    // about 2.83, and dE is sqrt(12), about 3.46.
    const bool difference = same(kind, u"dL") || same(kind, u"dE") || same(kind, u"dF");
    if (difference && referenceList) {
        const std::shared_ptr<QVcolor> reference = referenceList->selectByUPChex(0, code);
        // The reference list must hold the same code. Otherwise the answer is "n/a", not a
        // difference against nothing.
        if (!reference)
            return QString::fromUtf16(kNotAvailable);
        if (same(kind, u"dL"))
            value = reference->L() - patch->L();
        else
            value = labDistance(same(kind, u"dE") ? reference->L() - patch->L() : 0.0,
                                reference->a() - patch->a(), reference->b() - patch->b());
    }
    return reportNumber(value);
}

QString lookupReportVal_Aim(const cSessionDocRoot& run, QStringView name, QStringView kind)
{
    if (name.isEmpty() || kind.isEmpty())
        return QString();
    const double tone = aimTone(name);
    // Names outside the gray and paper set, such as the solid "C", answer "" and not "n/a".
    if (tone < 0.0)
        return QString();
    // All three curves are required even when only a* or b* is asked for.
    if (!run.grayAimCurve || !run.referenceCurveCMY || !run.referenceCurveK)
        return QString();
    // The tone in percent is mapped to 0–255: 25 gives 63.75, 50 gives 127.5, 75 gives 191.25.
    const double x = tone * 2.55;

    double value = 0.0;
    if (same(kind, u"L")) {
        // Names ending in "k" (HC_k, HR_k, SC_k) read the black curves. Paper and the _cmy names
        // read the CMY curves.
        const bool black = !isPaperName(name) && name.endsWith(u"k", Qt::CaseInsensitive);
        cCurve& reference = black ? *run.referenceCurveK : *run.referenceCurveCMY;
        const std::shared_ptr<cCurve>& aggregate = black ? run.agCurveK : run.agCurveCMY;
        // Without the measured paper the paper-relative aim has no absolute
        // lightness.
        if (!aggregate || !(aggregate->scaleFactor > 0.0) || !std::isfinite(aggregate->scaleFactor))
            return QString::fromUtf16(kNotAvailable);
        // The reference curve value is divided by the aggregate's scale factor before the Y to L*
        // conversion. The check above keeps that divisor positive and finite.
        value = Numerics::YasLstar(reference.lookup(x) / aggregate->scaleFactor);
    } else if (same(kind, u"a") || same(kind, u"b")) {
        // A kind other than L, a or b leaves value at 0, which is written "0.00".
        value = same(kind, u"a") ? run.grayAimCurve->aValueForC255(x) : run.grayAimCurve->bValueForC255(x);
        if (value == cGrayAimCurve::kMissing)
            return QString::fromUtf16(kNotAvailable);
    }
    return reportNumber(value);
}

double lookupNPDCcompare(const cSessionDocRoot& run, QStringView channelSet, QStringView point,
                         QStringView kind)
{
    // The element indexes both G7aims and the code table below: CMY takes 0–2 and K takes 3–5. For
    // example, ("K", "SC") gives 5.
    int element = -1;
    if (same(channelSet, u"CMY"))
        element = 0;
    else if (same(channelSet, u"K"))
        element = 3;
    if (element < 0)
        return kMissing;
    if (same(point, u"HC"))
        element += 0;
    else if (same(point, u"HR"))
        element += 1;
    else if (same(point, u"SC"))
        element += 2;
    else
        return kMissing;
    // These codes are in the same order as the aim elements, so one index selects both the aim and
    // its measured patch.
    static const char16_t* const codes[] = {u"403030", u"7F6666", u"BFA8A8", u"00000040", u"0000007F",
                                            u"000000BF"};

    // Aims exist only once the G7 calculation has set them; a run of a TVI
    // session keeps the seven zero aims it was made with.
    if (run.curveCalcMethod != 1 || static_cast<std::size_t>(element) >= run.G7aims.size() || !run.agList)
        return kMissing;
    // The aims are stored as L*, a*, b* in the three channels.
    const nColor3& aim = run.G7aims[static_cast<std::size_t>(element)];
    const double aimL = aim.c1, aimA = aim.c2, aimB = aim.c3;
    // An aim that is zero in all three channels counts as never set and answers the missing mark.
    if (aimL == 0.0 && aimA == 0.0 && aimB == 0.0)
        return kMissing;
    const std::shared_ptr<QVcolor> patch = run.agList->selectByUPChex(0, QStringView(codes[element]));
    if (!patch)
        return kMissing;

    // These differences are measured minus aim, the opposite order to lookupReportVal's reference
    // minus patch.
    const double dL = patch->L() - aimL;
    const double da = patch->a() - aimA;
    const double db = patch->b() - aimB;
    if (same(kind, u"dE"))
        return labDistance(dL, da, db);
    if (same(kind, u"dL"))
        return dL;
    if (same(kind, u"dF"))
        return labDistance(0.0, da, db);
    // An unrecognised kind returns 0.0, which reportNumber writes as "0.00" rather than "n/a".
    return 0.0;
}

} // namespace ReportLookups
