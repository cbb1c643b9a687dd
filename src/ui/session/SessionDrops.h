// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// What a drop of files and folders on a session window gives a run: the
// files as dropped, then the measurement files found in each folder (its
// subfolders too, a few levels deep), in name order. Hidden items and links
// that lead out of a folder already walked are skipped.
namespace SessionDrops {

// `emptyFolders`, when given, receives the folders as dropped that gave no
// file.
QStringList measurementFiles(const QStringList& dropped, QStringList* emptyFolders = nullptr);

// Whether a file name has one of the measurement files' extensions (".txt",
// ".cgats", ".it8", in any case).
bool isMeasurementName(const QString& name);

} // namespace SessionDrops
