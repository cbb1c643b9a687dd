// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class cCompTest_G7;
class cSessionDocCurve;

// The graph pictures a report can ask for, with the canvas each one draws.
enum class ReportGraph {
    NpdcCmy,   // the run's CMY neutral print density curves
    NpdcK,     // the run's black neutral print density curves
    Iso,       // the analysis tool's ISO graph
    GrayBal,   // the analysis tool's gray balance graph
    DeltaL,    // the analysis tool's delta-L graph
    Tvi,       // the analysis tool's TVI graph
};

// The pictures shipped with the program that a report can show.
enum class ReportPicture {
    Logo,       // "Tonvale2_text.pct"
    HalfVeil,   // "trans50.png", a half-transparent white
};

// What the report field commands read: the run of one run pane, its
// session (through the run), the pane's G7 comparison test and graphs, the
// report style sheet, the preparer's name and the clock. The window side
// implements it for a run pane; tests give a fixture run.
//
// The picture operations draw a picture, write it as a file into the
// report's own temporary folder and answer the file's URL ("" when nothing
// could be drawn or written). Sizes arrive checked: 1 to kMaxPictureSize
// points; the picture is drawn at kPictureResolution times that size.
class iReportContext
{
public:
    static constexpr int kMaxPictureSize = 1000;
    static constexpr double kPictureResolution = 4.0;

    virtual ~iReportContext();

    virtual std::shared_ptr<cSessionDocCurve> run() const = 0;
    // The pane's G7 comparison test, brought up to date; nullptr where the
    // pane has none (TVI sessions).
    virtual std::shared_ptr<cCompTest_G7> g7Test() const = 0;
    // The whole text of the report style sheet.
    virtual QString styleSheet() = 0;
    // The preference "reportPreparer" ("" when unset).
    virtual QString reportPreparer() const;
    virtual QDateTime now() const;

    virtual QString graphPicture(ReportGraph graph, int width, int height, bool legend) = 0;
    // The output curve graph's four channels side by side.
    virtual QString outputCurveChannelsPicture(int width, int height) = 0;
    virtual QString resourcePicture(ReportPicture picture) = 0;
};
