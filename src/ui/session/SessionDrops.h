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

// What a drop gives a run: a file dropped by itself whatever its name; a
// folder the measurement files in it and in the folders inside it, walked
// as a folder given at start is (FolderWalk: in name order, bounded in depth,
// in the items looked at and in the names read), hidden items left alone.
struct RunDrop
{
    QStringList files;     // to read, in the order found
    QStringList leftAlone; // names of the other files the folders hold
    QStringList refused;   // a line for each item that gives nothing, with the reason
};
RunDrop sortRunDrop(const QStringList& dropped);
// What a drop that gave no file to read says.
QString nothingToReadMessage(const RunDrop& drop);

// What the Ink Test and verification panes do with dropped items: they read
// files, never folders, and never open a pipe or device. The items to read
// go to `files`; each other one is named in `leftOut` with its reason.
// `takes` (optional) tells the files a pane reads by their names; a file it
// does not take is named with `refusal` as its reason.
void sortSampleDrop(const QStringList& dropped, QStringList& files, QStringList& leftOut,
                    bool (*takes)(const QString& path) = nullptr, const QString& refusal = QString());

} // namespace SessionDrops
