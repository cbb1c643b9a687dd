// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/EvaluationSets.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/QVcolor.h"
#include "measurement/ChartRecognition.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <QFileInfo>

#include <algorithm>

namespace EvaluationSets {

namespace {

// Shared by sampleProblem and standardProblem so both describe the lack in the same words.
QString noColourValuesPhrase()
{
    return QStringLiteral("has no colour values (no L*a*b*, XYZ or spectral data), only device values");
}

} // namespace

// E.g. 0 gives 100, 255 gives 0, 127.5 gives 50; out-of-range input is clamped first, so 300 gives
// 0 and -5 gives 100.
double inkAmountOfRGB(double value)
{
    // (255 - v) / 2.55 as 100 (255 - v) / 255: for a whole level one
    // rounding of an exact quotient, the nearest double to the amount.
    return (255.0 - std::clamp(value, 0.0, 255.0)) * 100.0 / 255.0;
}

std::shared_ptr<QVcolorList> inkPrintOf(std::shared_ptr<QVcolorList> print)
{
    // Only a record whose source space is "RGB " (any case, trailing space included) is converted;
    // a null or other list is returned as it came.
    if (!print || !print->myCDR || print->myCDR->sourceSpace.compare(u"RGB ", Qt::CaseInsensitive) != 0)
        return print;
    // A separate list, so the caller's RGB list is never changed.
    auto inks = std::make_shared<QVcolorList>();
    // A record of the new list's own: the patches of the RGB list keep
    // theirs.
    const cColorDefRecord& from = *print->myCDR;
    from.clone(*inks->myCDR);
    inks->myCDR->sourceSpace = QStringLiteral("CMY ");
    inks->myCDR->colorType = from.colorType;
    inks->myCDR->devDisplaySpace = from.devDisplaySpace;
    inks->myCDR->showTAC = from.showTAC;
    inks->name = print->name;
    inks->selected = print->selected;
    inks->rowLength = print->rowLength;
    inks->LGOROWLENGTH = print->LGOROWLENGTH;
    inks->monacoSource = print->monacoSource;
    inks->headerLines = print->headerLines;
    inks->instrumentModel = print->instrumentModel;
    inks->instrumentSerialNum = print->instrumentSerialNum;
    inks->savingPrecision = print->savingPrecision;
    inks->targetRowLength = print->targetRowLength;
    inks->targetRowsHorizontal = print->targetRowsHorizontal;
    // The same readings: a spread worked out for one is the other's.
    inks->shareColourSpreadsOf(*print);
    // colorCount0 is the last index, so there are colorCount0 + 1 patches and the loop bound is
    // inclusive.
    inks->reserveSlots(print->colorCount0() + 1);
    for (int i = 0; i <= print->colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = print->colorN(i);
        std::shared_ptr<QVcolor> ink = patch->clone();
        // Each ink points at the new list's record, so it reads as CMY rather than RGB.
        ink->myCDR = inks->myCDR;
        ink->sampleID = patch->sampleID;
        ink->densities = patch->densities;
        for (int channel = 1; channel <= 3; ++channel)
            ink->setC(0, channel, inkAmountOfRGB(patch->c(0, channel)));
        inks->append(std::move(ink));
    }
    return inks;
}

void prepareColourSpreads(const std::shared_ptr<QVcolorList>& print)
{
    // For an RGB print the spreads are worked out on the ink list, which shares its spreads with
    // the print; a null print does nothing.
    if (const std::shared_ptr<QVcolorList> inks = inkPrintOf(print))
        inks->prepareColourSpreads();
}

std::shared_ptr<QVcolorList> laidOutPrint(std::shared_ptr<QVcolorList> print, QString* caution)
{
    // The RGB conversion comes first, so the device-value check below sees the CMY list.
    print = inkPrintOf(std::move(print));
    // Cleared up front so an early return never carries a caution from an earlier call.
    if (caution)
        caution->clear();
    // Neither CMYK device values nor a P2P layout: nothing to place, so the converted print is
    // returned.
    if (!print || (!ChartRecognition::hasCMYKdeviceValues(*print) && !print->isP2P()))
        return print;
    // Placed on its layout as a calibration run places it: in any row order,
    // read more than once or at any precision, one set of readings is one
    // print.
    std::shared_ptr<QVcolorList> ordered;
    QString misfit;
    QString strays;
    QString disagreement;
    print->processSinglaneForP2P(ordered, nullptr, nullptr, &misfit, &strays, &disagreement);
    if (caution)
        *caution = cSinglaneExtraction::placementCaution(print->name, misfit, strays, disagreement);
    // A print that fills a layout but misses some of its places: its
    // readings at the places they fill, judged by its layout's ramps, in
    // every row order, its own included.
    if (!misfit.isEmpty() && ordered)
        return ordered;
    if (ordered && ordered->setupP2P())
        return ordered;
    // Last resort: a P2P print whose setup fails takes its ramps from device values; a non-P2P
    // print comes back as converted.
    if (print->isP2P() && !print->setupP2P())
        print->takeRampsByDeviceValues();
    return print;
}

Lack lackOf(const QVcolorList& list)
{
    // Checks run in order and report only the first lack, so a list missing both CMYK and colour
    // values gives CMYKvalues.
    if (!list.myCDR || list.myCDR->sourceSpace.trimmed().isEmpty())
        return Lack::DeviceValues;
    if (!ChartRecognition::hasCMYKdeviceValues(list))
        return Lack::CMYKvalues;
    if (!ChartRecognition::hasColourValues(list))
        return Lack::ColourValues;
    return Lack::Nothing;
}

QString noDeviceValuesMessage(const QString& fileName, bool colourValues)
{
    // Not "CMYK": prints of CMY and RGB values are compared too.
    return QStringLiteral(
               "Error: \"%1\" holds %2 (no CMYK, CMY or RGB fields). Evaluation files must contain "
               "device values in addition to color measurements.")
        .arg(fileName, colourValues ? QStringLiteral("color measurements but no device values")
                                    : QStringLiteral("neither device values nor color measurements"));
}

QString unreadFileMessage(const QString& path, const QString& readError)
{
    // What the reader found wrong says what the file lacks: said once.
    const QString name = QFileInfo(path).fileName();
    const QString reason =
        readError.trimmed().isEmpty() ? QStringLiteral("The file could not be read.") : readError;
    // A reason that already quotes the file name is used as is; otherwise it is prefixed, e.g.
    // "/x/a.txt" with "bad header" gives "a.txt: bad header".
    return reason.contains(u'"' + name + u'"') ? reason : name + QStringLiteral(": ") + reason;
}

QString sampleProblem(const QVcolorList& list, const QString& fileName)
{
    const Lack lack = lackOf(list);
    // A list with no device values at all gets an empty string here.
    if (lack == Lack::Nothing || lack == Lack::DeviceValues)
        return QString();
    // Reached for lists lacking CMYK values or colour values; CMY or RGB device values pass on to
    // the colour check.
    if (!ChartRecognition::hasInkDeviceValues(list)) {
        const QString space = list.myCDR->sourceSpace.trimmed();
        const int channels = ColorGlobals::channelNum(list.myCDR->sourceSpace);
        return QStringLiteral(
                   "\"%1\" has the device values of %2 (%3), not of cyan, magenta and yellow: Ink "
                   "Test and verification need those at least (CMY or CMYK), or red, green and blue "
                   "(RGB), which stand for them.")
            .arg(fileName,
                 channels == 1 ? QStringLiteral("1 colour") : QStringLiteral("%1 colours").arg(channels),
                 space);
    }
    // Repeated because a list lacking CMYK values but holding CMY or RGB values reaches this point
    // without a colour check.
    if (!ChartRecognition::hasColourValues(list))
        return QStringLiteral("\"%1\" %2%3: there is nothing measured to compare. Add the measurement file "
                              "of the printed target.")
            .arg(fileName, noColourValuesPhrase(),
                 list.isP2P() ? QStringLiteral(" \u2014 a P2P target layout without measurements")
                              : QString());
    return QString();
}

QString standardProblem(const QString& standardName, const QString& fileName, const QVcolorList* list,
                        const QString& readError)
{
    QString why;
    if (!list) {
        QString reason = readError.trimmed();
        // Trailing periods are dropped so the reason sits inside the sentence, e.g. "Bad file."
        // gives "could not be read: Bad file".
        while (reason.endsWith(u'.'))
            reason.chop(1);
        why = reason.isEmpty() ? QStringLiteral("could not be read")
                               : QStringLiteral("could not be read: ") + reason;
    } else {
        // A list lacking nothing returns an empty string, which fileList reads as no problem.
        switch (lackOf(*list)) {
        case Lack::Nothing:
            return QString();
        case Lack::DeviceValues:
            why = QStringLiteral("has no CMYK device values (no field names, or colour values only), so its "
                                 "solids, overprints and paper cannot be found");
            break;
        case Lack::CMYKvalues:
            // The space is trimmed, so "RGB " shows as "RGB".
            why = QStringLiteral("has %1 device values, not CMYK: its patches cannot stand for the inks of a "
                                 "CMYK print")
                      .arg(list->myCDR->sourceSpace.trimmed());
            break;
        case Lack::ColourValues:
            why = noColourValuesPhrase();
            break;
        }
    }
    return QStringLiteral(
               "The colour standard \"%1\" cannot serve: its file \"%2\" %3. No aims or figures are "
               "shown for it.")
        .arg(standardName, fileName, why);
}

} // namespace EvaluationSets
