// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/OutputCurveTable.h"

#include "color/Curve.h"
#include "foundation/NumberText.h"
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

QString value(double v)
{
    return NumberText::format(v, u"-##.00");
}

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
    const std::array<cCurve*, 4> curves{run.CgrayCurvePtsDisplay.get(), run.MgrayCurvePtsDisplay.get(),
                                        run.YgrayCurvePtsDisplay.get(), run.KgrayCurvePtsDisplay.get()};
    for (cCurve* curve : curves)
        if (!curve)
            return out;

    const std::vector<double>& points = run.outputCurvePoints;
    const qsizetype count = static_cast<qsizetype>(points.size());
    const bool descending = run.options().outputColumnSort < 0;
    QString suffix;
    for (qsizetype n = 0; n < count; ++n) {
        const double x = points[static_cast<std::size_t>(descending ? count - 1 - n : n)];
        std::array<double, 4> v{};
        for (std::size_t ch = 0; ch < 4; ++ch)
            v[ch] = curves[ch]->lookup(x);
        std::array<QString, 4> cells;
        if (!run.options().outputCurvesAsDelta) {
            for (std::size_t ch = 0; ch < 4; ++ch)
                cells[ch] = value(v[ch] / 2.55);
            if (!run.options().doGrayBalance)
                cells[1] = cells[2] = cells[0];
        } else if (run.options().doGrayBalance) {
            for (std::size_t ch = 0; ch < 4; ++ch)
                cells[ch] = value((v[ch] - x) / 2.55);
        } else {
            cells[0] = value((((v[1] - x) + (v[0] - x)) / 2) / 2.55);
            cells[1] = cells[2] = cells[0];
            cells[3] = value((v[3] - x) / 2.55);
        }
        out += u"<tr><td class=\"backPoint"_s + suffix + u"\">"_s + NumberText::format(x / 2.55, u"-##.0") +
               u"</td>"_s;
        for (std::size_t ch = 0; ch < 4; ++ch)
            out += QString::fromUtf16(kChannels[ch].cellOpening) + suffix + u"\">"_s + cells[ch] + u"</td>"_s;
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
