// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QString>
#include <QStringList>

#include <span>

class cSessionDocRoot;

// The seven forms in which a run pane exports a run's final output curves:
// five text and XML forms chosen in the pane's format pop-up, the Photoshop
// curves file and the ICC device link. For each: the kind of file its save
// dialog asks for, the name it proposes and the run's writer. The pane keeps
// no export state: it takes a form from its controls, asks for a file and
// hands both to write().
namespace RunCurveExport {

enum class Format { CGATS, TED, SingleChannel, Apogee, KonicaMinolta, Photoshop, DeviceLink };

struct FormatInfo
{
    Format format;
    // The row of the format pop-up, -1 for the two forms chosen by their own
    // radio button.
    int popupIndex;
    QString popupText;   // "" for the radio-button forms
    QString kindName;    // the file kind of the save dialog ("TEXT", "folder" ...)
    QString extension;   // ".txt"; "" for a folder
    QString defaultName; // what the save dialog proposes
    bool folder;         // the chosen name is a folder the writer fills
};

// The forms, pop-up forms first in pop-up order.
std::span<const FormatInfo> formats();
const FormatInfo& info(Format format);
// The form of a pop-up row, nullptr for "<select format>", the separator
// and rows that do not exist.
const FormatInfo* formatForPopupIndex(int index);
// The pop-up's items by row: "<select format>", "CGATS", "TED", "Single
// channel file set", "-" (a separator), "AGFA apogee RIP", "Konica
// Minolta XML".
const QStringList& popupItems();
// The pop-up row of the separator.
constexpr int kSeparatorRow = 4;

// Writes the run's final output curves in the form to `path` (a folder for
// the per-channel tables) through the run's writer. An empty path writes
// nothing and succeeds. A failure carries the writer's message and leaves
// no file of this export behind (an existing file keeps its contents).
ExportResult write(const cSessionDocRoot& run, Format format, const QString& path, bool optionKey = false);

// What the pane tells the user after a successful export.
QString successMessage(Format format, const QString& path);

} // namespace RunCurveExport
