// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// Expansion of report templates: HTML text with embedded commands of the
// form "$crv:name(args).member(args)". The expander knows only the syntax;
// the callback gives each command its meaning.
//
// Commands are replaced from left to right in one pass. After each
// replacement the search resumes behind the answer, so the text of an answer
// is never searched for commands: a job note that reads "$crv:docName", a run
// named after a command or a foreign session file cannot make the report run
// commands of their choosing, and an answer that names its own command
// cannot make the expansion go on for ever.
namespace mLDMLprocessor {

// Command text in (without the leading "$"), replacement text out.
using dProcessingCallback = std::function<QString(const QString&)>;

// Raised when a template holds a command but no callback was given.
class MissingCallbackError : public std::logic_error
{
public:
    MissingCallbackError() : std::logic_error("report template expanded without a callback") {}
};

// The regular expression that finds commands (matched ignoring case).
QString commandPattern();

// The template with every command replaced by the callback's answer.
// Exceptions of the callback pass to the caller unchanged.
QString processLdML(const QString& text, const dProcessingCallback& callback);

// The answer for one matched command: one leading "$" is dropped and the
// rest is handed to the callback.
QString processLdMLCommand(const QString& command, const dProcessingCallback& callback);

} // namespace mLDMLprocessor
