// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportFields.h"

#include "color/QVcolor.h"
#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/StringWorks.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "reports/OutputCurveTable.h"
#include "reports/ReportCommand.h"
#include "reports/ReportLookups.h"
#include "reports/iReportContext.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QLocale>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;
#include <cmath>

iReportContext::~iReportContext() = default;

QString iReportContext::reportPreparer() const
{
    // The preference is read on every call, with an empty default, so an unset preparer gives "".
    return REALEasyPrefs::GetPrefString(u"reportPreparer", QString());
}

QDateTime iReportContext::now() const
{
    return QDateTime::currentDateTime();
}

namespace {

QString text(const QString& value)
{
    // QString::toHtmlEscaped replaces &, <, > and the double quote with entities.
    return value.toHtmlEscaped();
}

// Notes keep their line breaks: escaped first, then the breaks become <br>.
QString notes(const QString& value)
{
    return StringWorks::asSmartHTML(value.toHtmlEscaped());
}

QString pair(double a, double b)
{
    // Both numbers use the pattern "-#.00" and are joined by " / ".
    return NumberText::format(a, u"-#.00") + u" / "_s + NumberText::format(b, u"-#.00");
}

// A picture size: the number the argument begins with, rounded to a whole
// point; 0 when it is missing, not positive or not a number, and at most
// kMaxPictureSize so that a template (or a damaged one) cannot ask for a
// picture that exhausts memory.
int pictureSize(const QString& argument)
{
    // Worked values: "12.6" gives 13, "0.49" and "-5" give 0, and a huge number is clamped before
    // lround, so the int cast cannot overflow.
    const double v = NumberText::val(argument);
    if (!std::isfinite(v) || v < 0.5)
        return 0;
    return static_cast<int>(std::lround(std::min(v, double(iReportContext::kMaxPictureSize))));
}

std::shared_ptr<QVcolorList> standardList(const cSuperSessionDoc* session)
{
    // Without a session or a selected colour standard the list is null, and lookupReportVal then
    // answers "".
    if (!session || !session->selectedColorStd)
        return nullptr;
    return session->selectedColorStd->asColorList();
}

} // namespace

QString ReportFields::unknownCommand()
{
    return QStringLiteral("unknown command");
}

QString ReportFields::processReportFields(const QString& commandText)
{
    // parse drops the optional "crv:" prefix and splits out up to five arguments. answer then
    // picks the reply by name.
    return answer(ReportCommand::parse(commandText));
}

QString ReportFields::answer(const ReportCommand& c)
{
    // The run is fetched once per command. The session comes only from the run, so without a run
    // every session command answers "".
    const std::shared_ptr<cSessionDocCurve> run = m_context.run();
    const std::shared_ptr<cSuperSessionDoc> session = run ? run->superDoc() : nullptr;
    // The lambda takes a pointer to a QString member of the session and escapes that field. It
    // answers "" when there is no session.
    const auto sessionText = [&](QString cSuperSessionDoc::*field) {
        return session ? text((*session).*field) : QString();
    };

    // --- page layout and document texts
    if (c.is(u"CSSstyles"))
        return m_context.styleSheet();
    if (c.is(u"controlPtStyle") || c.is(u"headerStyle")) {
        // 23 or more output curve points select the long and narrow classes. No run counts as a
        // short list.
        const bool longList = run && run->outputCurvePoints.size() >= 23;
        if (c.is(u"controlPtStyle"))
            return longList ? QStringLiteral("controlPtLong") : QStringLiteral("controlPtShort");
        return longList ? QStringLiteral("headerNarrow") : QStringLiteral("headerWide");
    }
    if (c.is(u"printDate") || c.is(u"printTime") || c.is(u"printDateTime")) {
        // The clock is read once, so printDateTime shows date and time of one instant. The system
        // locale's short formats make the text depend on the machine.
        const QDateTime now = m_context.now();
        const QLocale locale = QLocale::system();
        const QString date = locale.toString(now.date(), QLocale::ShortFormat);
        const QString time = locale.toString(now.time(), QLocale::ShortFormat);
        if (c.is(u"printDate"))
            return text(date);
        if (c.is(u"printTime"))
            return text(time);
        return text(date + u' ' + time);
    }
    if (c.is(u"reportPreparer")) {
        const QString preparer = m_context.reportPreparer();
        // An unset preparer gives "", not the bare prefix.
        return preparer.isEmpty() ? QString() : text(u"Report prepared by: "_s + preparer);
    }
    if (c.is(u"docName"))
        return session ? text(session->displayName()) : QString();
    if (c.is(u"curveMethod")) {
        // Method 1 gives "G7" and 2 gives "TVI". Any other value, and a missing session, give "".
        const int method = session ? session->curveCalcMethod() : 0;
        return method == 1 ? QStringLiteral("G7") : method == 2 ? QStringLiteral("TVI") : QString();
    }
    if (c.is(u"measWanted")) {
        // Active press-matching output takes precedence over both the measured/wanted choice and
        // the Delta option.
        if (run && run->marovelOutputActive)
            return QStringLiteral("Marovel Curves");
        const QString side = session && session->displayAsMeasured ? QStringLiteral("\"Measured\"")
                                                                    : QStringLiteral("\"Wanted\"");
        // With the Delta option the table holds output minus input.
        if (run && run->options().outputCurvesAsDelta)
            return text(side + QStringLiteral(" Differences (Output minus Input, Percentage Points)"));
        return text(side + QStringLiteral(" Percentages"));
    }

    // --- session job notes
    if (c.is(u"company"))
        return sessionText(&cSuperSessionDoc::noteCompany);
    if (c.is(u"operator"))
        return sessionText(&cSuperSessionDoc::noteOperator);
    if (c.is(u"pressName"))
        return sessionText(&cSuperSessionDoc::notePress);
    if (c.is(u"inkSet"))
        return sessionText(&cSuperSessionDoc::noteInkset);
    if (c.is(u"substrate"))
        return sessionText(&cSuperSessionDoc::notePaper);
    if (c.is(u"runDate"))
        return sessionText(&cSuperSessionDoc::noteRunDate);
    if (c.is(u"sessNotes"))
        return session ? notes(session->noteAdditionals) : QString();
    if (c.is(u"refName"))
        return session && session->selectedColorStd ? text(session->selectedColorStd->name) : QString();

    // --- run settings
    if (c.is(u"runName"))
        return run ? text(run->name) : QString();
    if (c.is(u"runNotes"))
        return run ? notes(run->noteAdditionals) : QString();
    if (c.is(u"basedOnName"))
        return run && run->mySourceCurveDoc ? text(run->mySourceCurveDoc->name) : text(QStringLiteral("<none>"));
    if (c.is(u"grayBalStatus")) {
        if (!run)
            return QString();
        if (!run->options().doGrayBalance)
            return QStringLiteral("Off");
        // The feather limits are numbers written by NumberText::toText, so they need no escaping.
        return u"On, reduced above "_s + NumberText::toText(run->options().featherOffStart100) + u"%, off above "_s +
               NumberText::toText(run->options().featherOffStop100) + u"%"_s;
    }
    if (c.is(u"mediaAim")) {
        if (!run)
            return QString();
        if (!run->options().doGrayBalance)
            return QStringLiteral("n/a");
        return run->options().grayAimCustom ? QStringLiteral("Supplied") : QStringLiteral("Measured");
    }
    if (c.is(u"mediaAimPoints")) {
        if (!run)
            return QString();
        if (!run->options().doGrayBalance)
            return QStringLiteral("n/a");
        if (run->options().grayAimCustom)
            return pair(run->options().paperWhiteA, run->options().paperWhiteB);
        // The paper is the patch with code "0" in the measured list. If the list or that patch is
        // missing, the answer is "".
        const std::shared_ptr<QVcolor> paper = run->agList ? run->agList->selectByUPChex(0, u"0") : nullptr;
        return paper ? pair(paper->a(), paper->b()) : QString();
    }
    if (c.is(u"outputCurveSet"))
        return run ? OutputCurveTable::reportOutputCurveSet(*run) : QString();
    // This command is known but always answers "".
    if (c.is(u"outputCurveSetName"))
        return QString();

    // --- measured, reference and aim values
    if (c.is(u"refCol") || c.is(u"PtoPCol") || c.is(u"solids")) {
        // refCol reads only the standard and PtoPCol only the measured list. solids passes the
        // measured list as the reference, so its "dL" is measured L minus standard L.
        const std::shared_ptr<QVcolorList> standard = standardList(session.get());
        const QVcolorList* measured = run ? run->agList.get() : nullptr;
        if (c.is(u"refCol"))
            return ReportLookups::lookupReportVal(c.argument(1), c.argument(2), standard.get(), nullptr);
        if (c.is(u"PtoPCol"))
            return ReportLookups::lookupReportVal(c.argument(1), c.argument(2), measured, nullptr);
        return ReportLookups::lookupReportVal(c.argument(1), c.argument(2), standard.get(), measured);
    }
    if (c.is(u"targCol"))
        return run ? ReportLookups::lookupReportVal_Aim(*run, c.argument(1), c.argument(2)) : QString();
    if (c.is(u"NPDCcompare")) {
        if (!run)
            return QString();
        // The missing-value mark from the lookup becomes "n/a" through reportNumber.
        return ReportLookups::reportNumber(
            ReportLookups::lookupNPDCcompare(*run, c.argument(1), c.argument(2), c.argument(3)));
    }
    if (c.is(u"testGseven"))
        return testGseven(c);

    // Picture names are tried last. A name that matches nothing here either answers "unknown
    // command".
    if (const std::optional<QString> pictureAnswer = picture(c))
        return *pictureAnswer;
    return unknownCommand();
}

QString ReportFields::testGseven(const ReportCommand& c) const
{
    const auto is = [](const QString& argument, QStringView word) {
        return argument.compare(word, Qt::CaseInsensitive) == 0;
    };
    const std::shared_ptr<cCompTest_G7> test = m_context.g7Test();
    const cAverager* averager = nullptr;
    bool maximum = false;
    // Accepted arguments are (DL, CMY or K, avg or max) and (DF, avg or max), compared ignoring
    // case.
    if (test && is(c.argument(1), u"DL") && (is(c.argument(2), u"CMY") || is(c.argument(2), u"K"))) {
        averager = is(c.argument(2), u"CMY") ? &test->CMYavgL : &test->KavgL;
        maximum = is(c.argument(3), u"max");
        // A third argument that is neither "max" nor "avg" clears the averager, and the answer
        // becomes a formatted zero rather than "n/a".
        if (!maximum && !is(c.argument(3), u"avg"))
            averager = nullptr;
    } else if (test && is(c.argument(1), u"DF")) {
        averager = &test->CMYavgF;
        maximum = is(c.argument(2), u"max");
        if (!maximum && !is(c.argument(2), u"avg"))
            averager = nullptr;
    }
    // A missing test answers "n/a" before the arguments are judged. An averager with zero bins
    // also answers "n/a", which keeps getAverage from being asked about an empty bin set.
    if (!test || (averager && averager->binCount == 0))
        return QStringLiteral("n/a"); // no G7 test, or it found nothing to average
    if (!averager)
        return NumberText::format(0.0, u"-#.0");
    return NumberText::format(maximum ? averager->maxVal : averager->getAverage(), u"-#.0");
}

std::optional<QString> ReportFields::picture(const ReportCommand& c)
{
    struct Graph
    {
        const char16_t* name;
        ReportGraph graph;
        bool legend;
    };
    // Only the gray balance and dL graphs are drawn with a legend.
    static constexpr Graph graphs[] = {
        {u"NPDCcmyGraph", ReportGraph::NpdcCmy, false}, {u"NPDCkGraph", ReportGraph::NpdcK, false},
        {u"ISOGraph", ReportGraph::Iso, false},         {u"grayBalGraph", ReportGraph::GrayBal, true},
        {u"dLGraph", ReportGraph::DeltaL, true},        {u"TVIGraph", ReportGraph::Tvi, false},
    };
    // Both sizes are computed before the name is known. Commands that take no size, such as
    // curveLogo, ignore them.
    const int width = pictureSize(c.argument(1));
    const int height = pictureSize(c.argument(2));
    for (const Graph& g : graphs) {
        if (c.is(QStringView(g.name))) {
            // A missing or zero size in either argument, as in "NPDCkGraph(300)", answers "" and
            // draws nothing.
            if (width == 0 || height == 0)
                return QString(); // nothing to draw
            // The picture reference is escaped, so an "&" in it stays valid when the template puts
            // it inside an attribute.
            return text(m_context.graphPicture(g.graph, width, height, g.legend));
        }
    }
    if (c.is(u"outputCurveGraphChannels")) {
        if (width == 0 || height == 0)
            return QString();
        return text(m_context.outputCurveChannelsPicture(width, height));
    }
    if (c.is(u"curveLogo"))
        return text(m_context.resourcePicture(ReportPicture::Logo));
    if (c.is(u"transHalf"))
        return text(m_context.resourcePicture(ReportPicture::HalfVeil));
    // std::nullopt, unlike an empty string that is a real answer, tells answer to reply "unknown
    // command".
    return std::nullopt;
}
