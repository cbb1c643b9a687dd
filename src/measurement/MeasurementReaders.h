// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "color/ColorListReader.h"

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

// Installs the measurement readers for the standards registry (once; later
// calls do nothing). The application calls it at start-up, before the
// registry is first used; so do tests that read built-in data.
void installMeasurementReaders();
