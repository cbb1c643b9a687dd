// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The kinds of files the program knows, and how it tells them apart. Linux
// has no type and creator codes, so a file's kind text comes from its name
// ending and, for measurement text without the ".txt" ending, from its
// content.
namespace FileTypes {

struct Kind
{
    QString name;      // "sess2Doc", "TEXT" ...
    QString extension; // ".sess2", or "" for none
};

// The registered kinds in their order.
const QList<Kind>& kinds();
const Kind& Sess2Doc();
const Kind& TEXT();
const Kind& Profile();
const Kind& ACV();
const Kind& TED();
const Kind& Folder();
const Kind& Any();
const Kind& XML();

// A name filter for file dialogs ("Tonvale2 session (*.sess2)").
QString dialogFilter(const Kind& kind);

// The kind text of a path: the name of the registered kind its name ending
// (or, for a folder, its nature) matches; "TEXT" for a file whose first
// bytes are measurement text; "" for anything else. No case in endings.
QString kindText(const QString& path);

// What a file is: "sess2Doc", "TEXT", "sessDoc", "profile", "image", "PREF",
// or "unknown" (nothing recognised, unreadable, missing, or a folder).
QString whatisit(const QString& path);

// Why a file of `kind` (whatisit) is never read as a session or measurement
// file, in the words File > Open and the drops name it with: "is a picture or
// PDF file, not a session or measurement file" ("image"), "is an ICC
// profile, not a session or measurement file" ("profile"); "" for every
// other kind, which may be read.
QString neverReadBecause(QStringView kind);

// Why a file handed over by itself (dropped, given) is not read as
// measurement data: neverReadBecause of what whatisit says it is; "" for a
// file that may be read (or that cannot be told, left to the reader).
QString notMeasurementDataBecause(const QString& path);

// True when the first bytes of a file are measurement text (CGATS and its
// dialects): text without NUL bytes that holds a data block.
bool looksLikeMeasurementText(const QString& path);

// The four bytes at offset 36 of the file are "acsp" (an ICC profile header).
// False for a file that cannot be read or is shorter than 40 bytes.
bool hasProfileSignature(const QString& path);

} // namespace FileTypes
