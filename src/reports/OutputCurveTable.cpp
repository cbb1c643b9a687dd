// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/OutputCurveTable.h"

#include "session/ControlPointTable.h"
#include "session/cSessionDocCurve.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace OutputCurveTable {

namespace {

struct Channel
{
    const char16_t* cellOpening;
    const char16_t* rowOpening;
    const char16_t* labelEnd;
};

constexpr std::array<Channel, 4> kChannels{{
    {u"<td class=\"backCyan20 textCenter", u"<tr><td class=\"backCyan20 textCenter", u"\">Cyan</td>"},
    {u"<td class=\"backMagenta20 textCenter", u"<tr><td class=\"backMagenta20 textCenter", u"\">Magenta</td>"},
    {u"<td class=\"backYellow20 textCenter", u"<tr><td class=\"backYellow20 textCenter", u"\">Yellow</td>"},
    {u"<td class=\"backBlack20 textCenter", u"<tr><td class=\"backBlack20 textCenter", u"\">Black</td>"},
}};

QString codeTable(const cSessionDocCurve& run)
{
    QString out;
    for (std::size_t ch = 0; ch < kChannels.size(); ++ch) {
        const Channel& c = kChannels[ch];
        const QString opening = QString::fromUtf16(c.cellOpening);
        const QString spacer = QString::fromUtf16(c.rowOpening) + u"\">&nbsp;</td>"_s + opening + u"\"></td>"_s +
                               opening + u"\"></td></tr>"_s;
        out += spacer;
        // Codes come from the session file: escaped like any other text.
        out += QString::fromUtf16(c.rowOpening) + QString::fromUtf16(c.labelEnd) + opening + u"\">"_s +
               run.marovelCodes[0][ch].toHtmlEscaped() + u"</td>"_s + opening + u"\">"_s +
               run.marovelCodes[1][ch].toHtmlEscaped() + u"</td>"_s + u"</tr>"_s;
        out += spacer;
    }
    return out;
}

QString pointTable(const cSessionDocCurve& run)
{
    // The header row is the table's head, so that a table running over
    // several pages shows it again on each.
    QString out = QStringLiteral(
        "<thead><tr><td class=\"clearCell\" style=\"width:20%\">Entry</td>"
        "<td class=\"clearCell textCenter\" style=\"width:20%\">C</td>"
        "<td class=\"clearCell textCenter\" style=\"width:20%\">M</td>"
        "<td class=\"clearCell textCenter\" style=\"width:20%\">Y</td>"
        "<td class=\"clearCell textCenter\" style=\"width:20%\">K</td></tr></thead>");
    // The cells are the run pane's table's own, so that the printed table
    // shows what the pane shows: without gray balance C, M and Y print the
    // cyan curve, and that is what all three show, in the delta view too.
    const std::vector<ControlPointRow> rows = ControlPointTable::rows(run);
    const qsizetype count = static_cast<qsizetype>(rows.size());
    const bool descending = run.options().outputColumnSort < 0;
    QString suffix;
    for (qsizetype n = 0; n < count; ++n) {
        const ControlPointRow& row = rows[static_cast<std::size_t>(descending ? count - 1 - n : n)];
        out += u"<tr><td class=\"backPoint"_s + suffix + u"\">"_s + row.texts[0] + u"</td>"_s;
        for (std::size_t ch = 0; ch < 4; ++ch)
            out += QString::fromUtf16(kChannels[ch].cellOpening) + suffix + u"\">"_s + row.texts[ch + 1] +
                   u"</td>"_s;
        out += u"</tr>"_s;
        suffix = suffix.isEmpty() ? QStringLiteral(" trans50") : QString();
    }
    return out;
}

} // namespace

QString reportOutputCurveSet(const cSessionDocCurve& run)
{
    if (!run.CgrayCurvePts || !run.agListAvailable)
        return QString();
    return run.marovelOutputActive ? codeTable(run) : pointTable(run);
}

} // namespace OutputCurveTable
