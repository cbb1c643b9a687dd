// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "compare/CompToolDatum.h"

#include "color/ColorListReader.h"

std::shared_ptr<QVcolorList> cCompToolDatum::asColorList(QString* error) const
{
    if (colorList)
        return colorList;
    if (const std::shared_ptr<iAggregateListSource> run = sessDoc.lock())
        return run->aggregateList();
    if (fileSpec.isEmpty())
        return nullptr;
    iColorListReader* reader = iColorListReader::current();
    if (!reader) {
        if (error)
            *error = QStringLiteral("No measurement-file reader is available to open \"%1\"").arg(fileSpec);
        return nullptr;
    }
    return reader->readMeasurementFile(fileSpec, error);
}
