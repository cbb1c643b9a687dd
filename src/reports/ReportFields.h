// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class iReportContext;
struct ReportCommand;

// The vocabulary of the run report and printing guide templates: answers
// one command ("crv:company", "crv:solids(K,dL)", "crv:NPDCcmyGraph(300,200)"
// ...) from a report context. Names outside the vocabulary answer "unknown
// command".
//
// Every answer that carries text of the session, the run, the preferences or
// a measurement file is HTML-escaped, so a note reading "<b>&" prints as
// written and cannot change the page. Only the answers that are meant to be
// markup (the style sheet, the output curve rows, picture URLs in escaped
// form) are not text.
class ReportFields
{
public:
    explicit ReportFields(iReportContext& context) : m_context(context) {}

    QString processReportFields(const QString& commandText);

    static QString unknownCommand();

private:
    QString answer(const ReportCommand& command);
    std::optional<QString> picture(const ReportCommand& command);
    QString testGseven(const ReportCommand& command) const;

    iReportContext& m_context;
};
