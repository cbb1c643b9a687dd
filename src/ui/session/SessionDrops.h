// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What a drop of files and folders gives, on every road that takes drops (a
// run's measurement list, the session window, Ink Test, G7 Verify): the files
// to read, and each item that gives none named with the reason.
namespace SessionDrops {

// Whether a file name has one of the measurement files' extensions (".txt",
// ".cgats", ".it8", in any case).
bool isMeasurementName(const QString& name);

// A drop, sorted. A file dropped by itself is to be read, unless it is of a
// kind that is never measurement data (a picture or PDF file, an ICC profile,
// told as File > Open tells them) or no file at all (gone, a pipe …); a
// folder gives the files the road takes from it.
struct Drop
{
    QStringList files;     // to read, in the order found
    QStringList leftAlone; // names of the other files the folders hold
    // A line for each item that gives nothing, with the reason, and a line
    // for each bound a folder's walk was cut at; in the order found.
    QStringList refused;
    // The items of the drop that give no file to read (each named in
    // `refused`): a path gone, a pipe, a picture, a folder that gave none.
    int givingNothing = 0;

    // How many items the drop counts, the M of "N of M measurement files
    // were added.": every file it gives to read and every item dropped that
    // gives none.
    int items() const { return int(files.size()) + givingNothing; }
};

// What the message of a drop of several items begins with.
QString addedLine(int added, int items);

// What a drop gives a run: a file dropped by itself whatever its name; a
// folder the measurement files in it and in the folders inside it, walked
// as a folder given at start is (FolderWalk: in name order, bounded in depth,
// in the items looked at and in the names read), hidden items left alone. A
// folder that gives no measurement file is named.
Drop sortRunDrop(const QStringList& dropped);
// What a drop that gave no file to read says.
QString nothingToReadMessage(const Drop& drop);

// What the Ink Test and verification panes take of dropped items: files,
// never folders. `takes` (optional) tells the files a pane reads by their
// names; a file it does not take is named with `refusal` as its reason.
Drop sortSampleDrop(const QStringList& dropped, bool (*takes)(const QString& path) = nullptr,
                    const QString& refusal = QString());

} // namespace SessionDrops
