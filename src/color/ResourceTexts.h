// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The data files built into the program (Qt resources under ":/"), read whole
// on first use and kept for the run (the small ones; a large one is read
// again when asked). A resource that is missing, or that a
// loader finds malformed, is reported once (log line and problems()) and is
// never silently replaced by zeros: its users get no data and carry on
// without it. Safe to use from any thread.
namespace ResourceTexts {

// The bytes of the resource `name` (e.g. "ISO_A.txt"), or nothing when it is
// missing or was found malformed.
std::optional<QByteArray> bytes(const QString& name);
// Registers the data compiled into the model library under ":/" (tables and
// report files); done by the first bytes() too. Readers of ":/" paths that
// do not go through bytes() call it first.
void registerBuiltIn();
// A loader found the resource unusable: reported once, and bytes() gives
// nothing for it from now on.
void reportMalformed(const QString& name, const QString& detail);
// Reports a problem of a resource that is not read as a file of its own
// (e.g. a built-in that is not shipped), once per name.
void reportProblem(const QString& name, const QString& text);
// Every problem reported so far, one readable line each.
QStringList problems();

// Tests read their fixtures from a folder in place of the built-in resources;
// an empty root restores ":/". Forgets every kept text and problem.
void setRoot(const QString& root);

} // namespace ResourceTexts
