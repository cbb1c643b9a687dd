// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/ColorListReader.h"

// The colour-list reader of the standards registry: measurement text and
// JSON colour sets read by QVcolorList. Lists with no patch count as failures.
class cMeasurementListReader final : public iColorListReader
{
public:
    std::shared_ptr<QVcolorList> readMeasurementText(const QByteArray& text, const QString& name,
                                                     QString* error) override;
    std::shared_ptr<QVcolorList> readMeasurementFile(const QString& path, QString* error) override;
    std::shared_ptr<QVcolorList> readJSON(const QByteArray& text, QString* error) override;
};
