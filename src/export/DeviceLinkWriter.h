// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// ICC CMYK-to-CMYK linearisation device link, profile version 2.4. Little CMS
// builds the base profile from the four tone tables and writes the copyright
// tag (which program made the link, and the year); the program then sets four header fields ("APPL" at 4 and 40,
// "Qvex" at 48 and 80), clears the profile ID that the edits would make
// stale, writes the description, device-model and sequence texts itself, and
// replaces the library's "A2B0" with its own lut16 ("mft2") through the
// profile container, as the last tag.
//
// The tables always hold output values (the corrected ink amount at each
// input level), whatever the Delta option says: a device link of differences
// would map every input to the wrong ink amount. Entries are
// trunc(L(i) / 2.55 / 100 * 65535), with L clamped to 0..255 so every entry
// lies in 0..65535.
namespace DeviceLinkWriter {

using ToneTable = std::array<std::uint16_t, 256>;
using ToneTables = std::array<ToneTable, 4>; // C, M, Y, K

inline constexpr std::size_t kLut16Size = 2244;

// The four tone tables; nullopt, with a message, when the curves cannot be used.
std::optional<ToneTables> toneTables(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.createMFT2LUT: the 2244-byte lut16 that applies the four
// tables: identity matrix, 256-entry input tables, an identity grid of two
// points per input and identity output tables of two entries.
QByteArray createMFT2LUT(const ToneTables& tables);

// The whole profile; `description` is the text of "desc" (the file's name).
// Empty, with a message, when the curves cannot be used or the library
// cannot build the base profile.
// `libraryPlugin` is a Little CMS plug-in the export's own library context
// starts with (nullptr: none); tests use it to make the library refuse a tag.
QByteArray build(const cCurveExportInput& input, const QString& description, QString* error,
                 void* libraryPlugin = nullptr);

// cSessionDocRoot.exportOutputCurvesAsDevLink: writes the profile at `path`
// (an empty path writes nothing and succeeds).
ExportResult exportOutputCurvesAsDevLink(const cCurveExportInput& input, const QString& path);

} // namespace DeviceLinkWriter
