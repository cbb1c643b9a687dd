// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/EvaluationSets.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "measurement/ChartRecognition.h"
#include "measurement/QVcolorList.h"

namespace EvaluationSets {

namespace {

QString noDeviceValuesText()
{
    return QStringLiteral(
        "Error: Evaluation files must contain CMYK device values in addition to color measurements.");
}

QString noColourValuesPhrase()
{
    return QStringLiteral("has no colour values (no L*a*b*, XYZ or spectral data), only device values");
}

} // namespace

std::shared_ptr<QVcolorList> laidOutPrint(std::shared_ptr<QVcolorList> print)
{
    if (!print || !print->isP2P() || print->setupP2P())
        return print;
    std::shared_ptr<QVcolorList> ordered;
    if (print->processSinglaneForP2P(ordered, nullptr) && ordered && ordered->setupP2P())
        return ordered;
    print->takeRampsByDeviceValues();
    return print;
}

Lack lackOf(const QVcolorList& list)
{
    if (!list.myCDR || list.myCDR->sourceSpace.trimmed().isEmpty())
        return Lack::DeviceValues;
    if (!ChartRecognition::hasCMYKdeviceValues(list))
        return Lack::CMYKvalues;
    if (!ChartRecognition::hasColourValues(list))
        return Lack::ColourValues;
    return Lack::Nothing;
}

QString noDeviceValuesMessage(const QString& fileName)
{
    return noDeviceValuesText() + QStringLiteral("\n\"%1\" holds no device values.").arg(fileName);
}

QString unreadFileMessage(const QString& fileName)
{
    return noDeviceValuesText() +
           QStringLiteral("\n\"%1\" could not be read, so no device values were taken from it.")
               .arg(fileName);
}

QString sampleProblem(const QVcolorList& list, const QString& fileName)
{
    const Lack lack = lackOf(list);
    if (lack == Lack::Nothing || lack == Lack::DeviceValues)
        return QString();
    if (!ChartRecognition::hasInkDeviceValues(list)) {
        // RGB device values, also in the layout of a P2P target.
        if (list.myCDR->sourceSpace.compare(u"RGB ", Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is %2.").arg(fileName, ChartRecognition::rgbChartDescription());
        const QString space = list.myCDR->sourceSpace.trimmed();
        const int channels = ColorGlobals::channelNum(list.myCDR->sourceSpace);
        return QStringLiteral("\"%1\" has the device values of %2 (%3), not of cyan, magenta and yellow: Ink "
                              "Test and verification need those at least (CMY or CMYK).")
            .arg(fileName,
                 channels == 1 ? QStringLiteral("1 colour") : QStringLiteral("%1 colours").arg(channels),
                 space);
    }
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
        while (reason.endsWith(u'.'))
            reason.chop(1);
        why = reason.isEmpty() ? QStringLiteral("could not be read") : QStringLiteral("could not be read: ") + reason;
    } else {
        switch (lackOf(*list)) {
        case Lack::Nothing:
            return QString();
        case Lack::DeviceValues:
            why = QStringLiteral("has no CMYK device values (no field names, or colour values only), so its "
                                 "solids, overprints and paper cannot be found");
            break;
        case Lack::CMYKvalues:
            why = QStringLiteral("has %1 device values, not CMYK: its patches cannot stand for the inks of a "
                                 "CMYK print")
                      .arg(list->myCDR->sourceSpace.trimmed());
            break;
        case Lack::ColourValues:
            why = noColourValuesPhrase();
            break;
        }
    }
    return QStringLiteral("The colour standard \"%1\" cannot serve: its file \"%2\" %3. No aims or figures are "
                          "shown for it.")
        .arg(standardName, fileName, why);
}

} // namespace EvaluationSets
