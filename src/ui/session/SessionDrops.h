// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a drop of files and folders gives a run: a folder gives its own files
// whose names are those of measurement files.
namespace SessionDrops {

// Whether a file name has one of the measurement files' extensions (".txt",
// ".cgats", ".it8", in any case).
bool isMeasurementName(const QString& name);

} // namespace SessionDrops
