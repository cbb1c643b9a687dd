// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompInkRows.h"

#include "color/ColorGlobals.h"
#include "foundation/Averager.h"
#include "foundation/NumberText.h"
#include "measurement/QVcolorList.h"

namespace CompInkRows {

// Device codes in Patch order, two hex digits per channel C, M, Y, K: "00FFFF00" is M+Y (Red),
// "FFFF0000" is C+M (Blue), "00000000" is paper.
const std::array<const char16_t*, PatchCount> kCodes{u"FF000000", u"00FF0000", u"0000FF00",
                                                     u"000000FF", u"00FFFF00", u"FF00FF00",
                                                     u"FFFF0000", u"FFFFFF00", u"00000000"};

// Each patch is found by its device code in both averaged lists and compared as dE76; the result
// is indexed by Patch.
Differences differences(const QVcolorList& reference, const QVcolorList& sample)
{
    // A sheet that measures its paper (or a solid) more than once is
    // compared with the mean of its readings, not with whichever comes first.
    const std::shared_ptr<QVcolorList> referenceMeans = reference.withRepeatsAveraged();
    const std::shared_ptr<QVcolorList> sampleMeans = sample.withRepeatsAveraged();
    Differences d{};
    for (int i = 0; i < PatchCount; ++i) {
        const double e = QVcolorList::compColorByUPC(
            *referenceMeans, *sampleMeans, QStringView(kCodes[static_cast<std::size_t>(i)]), u"dE76");
        // Any value at or below kMissing is folded into exactly kMissing, so summarise and text
        // can test for it with ==.
        d[static_cast<std::size_t>(i)] = e <= kMissing ? kMissing : e;
    }
    return d;
}

// Missing values, and the CMY patch when countCMY is false, are left out of both figures. Example:
// every patch 1.0 except CMY 5.0 gives average 1.0 and maximum 1.0 without CMY, and about 1.44 and
// 5.0 with it.
Summary summarise(const Differences& d, bool countCMY)
{
    cAverager all;
    for (int i = 0; i < PatchCount; ++i) {
        const double e = d[static_cast<std::size_t>(i)];
        if (e == kMissing || (i == CMY && !countCMY))
            continue;
        all.add(e);
    }
    // Nothing counted: the default Summary, kMissing for both.
    if (all.binCount == 0)
        return {};
    return {all.getAverage(), all.maxVal};
}

// Relies on differences() having folded every failed value into exactly kMissing.
QString text(double value, const char16_t* mask)
{
    if (value == kMissing)
        return QStringLiteral("n/a");
    return NumberText::format(value, QStringView(mask));
}

// Eighteen rows: header, four inks, separator; header, four overprints, separator; header, paper,
// separator; header, overall, separator. Only the ink rows fill the density column, from
// densityTexts in C, M, Y, K order.
void addRows(cCompResults& list, const QString& densityHeading, const std::array<QString, 4>& densityTexts,
             const Differences& d, const Summary& summary)
{
    const auto dE = [&](Patch p) { return text(d[static_cast<std::size_t>(p)], u"#0.00"); };
    const QString indent = QStringLiteral("   ");
    const QString deltaE = QStringLiteral("delta E");
    const auto header = [&](const QStringList& cells) {
        cCompResults::setHeaderBorders(list.addRow(cells, CompColors::header));
    };
    const auto separator = [&] { list.addRow({QString()}, CompColors::separator); };

    header({QStringLiteral("Inks"), densityHeading, deltaE});
    list.addRow({indent + u'C', densityTexts[0], dE(Cyan)}, CompColors::cyan);
    list.addRow({indent + u'M', densityTexts[1], dE(Magenta)}, CompColors::magenta);
    list.addRow({indent + u'Y', densityTexts[2], dE(Yellow)}, CompColors::yellow);
    list.addRow({indent + u'K', densityTexts[3], dE(Black)}, CompColors::neutral);
    separator();
    header({QStringLiteral("OverPrints"), QString(), deltaE});
    list.addRow({indent + u'R', QString(), dE(Red)}, CompColors::red);
    list.addRow({indent + u'G', QString(), dE(Green)}, CompColors::green);
    list.addRow({indent + u'B', QString(), dE(Blue)}, CompColors::blue);
    list.addRow({indent + QStringLiteral("CMY"), QString(), dE(CMY)}, CompColors::neutral);
    separator();
    header({QStringLiteral("Paper"), QStringLiteral(" "), deltaE});
    list.addRow({indent, QString(), dE(Paper)}, CompColors::paper);
    separator();
    header({QStringLiteral("Overall"), QStringLiteral("Avg \u2206E"), QStringLiteral("Max \u2206E")});
    list.addRow({indent, text(summary.average, u"#0.00"), text(summary.maximum, u"#0.00")},
                CompColors::neutral);
    separator();
}

// Fields are filled from the array by Patch index; the summary is computed here, so avgDE and
// maxDE always match the stored differences.
void NamedDifferences::store(const Differences& d, bool countCMY)
{
    dEcyan = d[Cyan];
    dEmagenta = d[Magenta];
    dEyellow = d[Yellow];
    dEblack = d[Black];
    dEred = d[Red];
    dEgreen = d[Green];
    dEblue = d[Blue];
    dECMY = d[CMY];
    dEpaper = d[Paper];
    const Summary s = summarise(d, countCMY);
    avgDE = s.average;
    maxDE = s.maximum;
}

// Rebuilds the array in Patch order; avgDE and maxDE are not part of it.
Differences NamedDifferences::differences() const
{
    return {dEcyan, dEmagenta, dEyellow, dEblack, dEred, dEgreen, dEblue, dECMY, dEpaper};
}

} // namespace CompInkRows
