// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What a drop of files and folders gives a run: a folder gives the files in
// it and in the folders inside it whose names are those of measurement files.
namespace SessionDrops {

// Whether a file name has one of the measurement files' extensions (".txt",
// ".cgats", ".it8", in any case).
bool isMeasurementName(const QString& name);

// What the Ink Test and verification panes do with dropped items: they read
// files, never folders, and never open a pipe or device. The items to read
// go to `files`; each other one is named in `leftOut` with its reason.
// `takes` (optional) tells the files a pane reads by their names; a file it
// does not take is named with `refusal` as its reason.
void sortSampleDrop(const QStringList& dropped, QStringList& files, QStringList& leftOut,
                    bool (*takes)(const QString& path) = nullptr, const QString& refusal = QString());

} // namespace SessionDrops
