// SPDX-License-Identifier: GPL-3.0-or-later
// The densities the reports print are the ones the Analyze tab shows: Status
// T of the run's averaged sets, never a density from Y under a Status T
// label; a print measured without spectra shows "n/a".
#include "CompareFixtures.h"
#include "ReportTestRun.h"

#include "compare/CompTestStds.h"
#include "compare/CompToolDatum.h"
#include "reports/ReportFields.h"
#include "reports/ReportLookups.h"
#include "reports/ReportResources.h"
#include "session/cSessionDocCurve.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace CompareFixtures;

namespace {

struct DensityField
{
    QString command; // as the template writes it, without "$crv:"
    QString patch;   // its first argument
};

// Every field of the shipped templates that prints a density.
std::vector<DensityField> densityFields()
{
    std::vector<DensityField> fields;
    const QRegularExpression command(QStringLiteral("\\$crv:(\\w+)\\(([^,)]*),\\s*(dens\\w*)\\)"),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const char16_t* name : {ReportResources::kRunReport, ReportResources::kPrintingGuide}) {
        const std::optional<QString> text = ReportResources::text(QString::fromUtf16(name));
        EXPECT_TRUE(text);
        if (!text)
            continue;
        for (auto it = command.globalMatch(*text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            fields.push_back({m.captured(0).mid(5), m.captured(2)});
        }
    }
    return fields;
}

// The solid densities as the Analyze tab's ink test reads them for the run.
std::map<QString, double> analyzeTabDensities(const std::shared_ptr<cSessionDocCurve>& run)
{
    FakeHost host;
    host.run = run;
    cCompTest_Stds stds(&host);
    stds.setReference(std::make_shared<cCompToolDatum>(inkList()));
    stds.setSample(std::make_shared<cCompToolDatum>(run));
    stds.recalc();
    return {{QStringLiteral("C"), stds.densCyan},
            {QStringLiteral("M"), stds.densMagenta},
            {QStringLiteral("Y"), stds.densYellow},
            {QStringLiteral("K"), stds.densBlack}};
}

TEST(ReportDensities, everyPrintedDensityIsTheAnalyzeTabsStatusTDensity)
{
    const std::vector<DensityField> fields = densityFields();
    ASSERT_GE(fields.size(), 4u);

    const auto run = ReportTestRun::sampleRun(QStringLiteral("P2P23_nominal_columns_spectral.txt"));
    ASSERT_TRUE(run);
    FakeReportContext context;
    context.theRun = run;
    ReportFields reportFields(context);
    const std::map<QString, double> analyze = analyzeTabDensities(run);
    for (const auto& [patch, value] : analyze)
        ASSERT_NE(value, cCompTest_Stds::kMissing) << patch.toStdString();
    // The solids' Status T densities of a nominal press (ISO 12647-2 coated:
    // about 1.4, 1.5, 1.0 and 1.7 over paper; never the 0.07 of a yellow
    // read through Y).
    EXPECT_GT(analyze.at(QStringLiteral("Y")), 0.7);
    EXPECT_GT(analyze.at(QStringLiteral("C")), 1.1);

    for (const DensityField& field : fields) {
        SCOPED_TRACE(field.command.toStdString());
        const auto expected = analyze.find(field.patch.toUpper());
        ASSERT_NE(expected, analyze.end()) << "a density of a patch the Analyze tab does not show";
        EXPECT_EQ(reportFields.processReportFields(field.command), ReportLookups::reportNumber(expected->second));
    }
}

TEST(ReportDensities, aPrintMeasuredWithoutSpectraPrintsNoDensity)
{
    const auto run = ReportTestRun::sampleRun(QStringLiteral("P2P25_highTVI_warmgray.txt"));
    ASSERT_TRUE(run);
    FakeReportContext context;
    context.theRun = run;
    ReportFields reportFields(context);
    for (const DensityField& field : densityFields())
        EXPECT_EQ(reportFields.processReportFields(field.command), QStringLiteral("n/a"))
            << field.command.toStdString();
}

} // namespace
