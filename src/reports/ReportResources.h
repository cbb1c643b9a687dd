// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The report files shipped with the program: the templates
// "reportRunHTML.html", "reportRunTVIHTML.html" and
// "reportPressRmDetailHTML.html", the style sheet
// "curveReportStyles.css" and the pictures "Tonvale2_text.png" and
// "trans50.png". They are compiled in under ":/reports/"; a folder set with
// setFolder (tests, or a user's own templates) is read instead.
//
// Texts are read as UTF-8. A file is kept in memory once it has been read;
// a failed read is never kept, so a file that appears later is found, and
// the failure comes back with its reason for the caller to show.
namespace ReportResources {

inline constexpr char16_t kRunReport[] = u"reportRunHTML.html";
// The run report of a run calibrated by the TVI method.
inline constexpr char16_t kRunReportTVI[] = u"reportRunTVIHTML.html";
inline constexpr char16_t kPrintingGuide[] = u"reportPressRmDetailHTML.html";
inline constexpr char16_t kStyleSheet[] = u"curveReportStyles.css";
inline constexpr char16_t kLogo[] = u"Tonvale2_text.png";
inline constexpr char16_t kHalfVeil[] = u"trans50.png";

// The file's text; nullopt, with the reason in *error, when it could not be
// read (missing, unreadable, not a file, larger than 4 MB, not UTF-8).
std::optional<QString> text(const QString& name, QString* error = nullptr);
// The file's bytes, the same way.
std::optional<QByteArray> bytes(const QString& name, QString* error = nullptr);

// Reads from `folder` instead of the compiled-in files ("" restores them)
// and forgets everything read so far.
void setFolder(const QString& folder);
QString folder();
// How many times a file was actually read (not served from memory).
int readCount(const QString& name);

} // namespace ReportResources
