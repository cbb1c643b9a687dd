// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "compare/CompToolDatum.h"

#include "measurement/MeasurementReaders.h"

std::shared_ptr<QVcolorList> cCompToolDatum::asColorList(QString* error) const
{
    if (colorList)
        return colorList;
    if (const std::shared_ptr<iAggregateListSource> run = sessDoc.lock())
        return run->aggregateList();
    if (fileSpec.isEmpty())
        return nullptr;
    return cMeasurementListReader().readMeasurementFile(fileSpec, error);
}
