// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run computed from a sample measurement file through the session model,
// and a report context over it that records the pictures asked for.

#include "reports/iReportContext.h"

#include <QString>

#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class cSessionDocCurve;
class cSuperSessionDoc;

namespace ReportTestRun {

// The session's first run, calculated from samples/<sampleName> with the
// session's curve method (1 G7, 2 TVI).
std::shared_ptr<cSessionDocCurve> sampleRun(const QString& sampleName, int curveMethod = 1);
QString samplePath(const QString& sampleName);

} // namespace ReportTestRun

class FakeReportContext final : public iReportContext
{
public:
    struct PictureCall
    {
        int kind; // ReportGraph as int, 100 for the channel picture, 200 + ReportPicture
        int width;
        int height;
        bool legend;
    };

    std::shared_ptr<cSessionDocCurve> theRun;
    std::shared_ptr<cCompTest_G7> test;
    QString css = QStringLiteral("body { }");
    QString preparer;
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
    std::vector<PictureCall> pictures;
    QString url = QStringLiteral("file:///tmp/a&b.png");

    std::shared_ptr<cSessionDocCurve> run() const override { return theRun; }
    std::shared_ptr<cCompTest_G7> g7Test() const override { return test; }
    QString styleSheet() override { return css; }
    QString reportPreparer() const override { return preparer; }
    QDateTime now() const override { return clock; }
    QString graphPicture(ReportGraph graph, int width, int height, bool legend) override
    {
        pictures.push_back({static_cast<int>(graph), width, height, legend});
        return url;
    }
    QString outputCurveChannelsPicture(int width, int height) override
    {
        pictures.push_back({100, width, height, false});
        return url;
    }
    QString resourcePicture(ReportPicture picture) override
    {
        pictures.push_back({200 + static_cast<int>(picture), 0, 0, false});
        return url;
    }
};
