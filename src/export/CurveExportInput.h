// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class cCurve;

// What the curve writers read of a calibration run, gathered by
// cSessionDocRoot::curveExportInput() before a writer is called. The writers
// change nothing here and keep nothing after the call.
//
// The point curves are tone curves on 0..255 (ink value in, corrected ink
// value out). Magenta and yellow are read only while doGrayBalance is on;
// otherwise they take the cyan curve's values. A curve value outside 0..255
// is clamped to that range before any format sees it, so no file carries an
// ink amount beyond solid or below paper.
struct cCurveExportInput
{
    // The run's final output curves (CgrayCurvePts ... KgrayCurvePts).
    std::shared_ptr<cCurve> cyan, magenta, yellow, black;
    // The display point curves (CgrayCurvePtsDisplay ...), read by the CGATS
    // and per-channel table writers. Left empty, the point curves stand in
    // (they are the same objects while the session shows wanted values).
    std::shared_ptr<cCurve> cyanDisplay, magentaDisplay, yellowDisplay, blackDisplay;

    // The output control points: input levels on 0..255, in list order.
    std::vector<double> outputCurvePoints;

    bool doGrayBalance = true;
    // Text formats write (value - input) / 2.55 instead of value / 2.55.
    bool outputCurvesAsDelta = false;

    // Run information for the CGATS comment block.
    QString runName;
    std::optional<QString> basedOnName; // the source run's name; nullopt: based on none
    bool displayAsMeasured = false;     // the session shows measured values
    double featherOffStart100 = 0.0;
    double featherOffStop100 = 0.0;
    bool grayAimCustom = false;
    double mediaAimA = 0.0; // gray-balance aim a* and b* at zero cyan
    double mediaAimB = 0.0;
    QStringList outputFileHeaderLines;

    // Decimals of the CGATS and per-channel values (preference "savingPrecision").
    int savingPrecision = 2;

    // The export time of the Konica Minolta table and the notice year of the
    // device link; the current local time when not set.
    std::optional<QDateTime> exportTime;

    // The preference "savingPrecision" of the current store, default 2.
    static int savingPrecisionPreference();
};

// What a writer reports back. A cancelled save dialog (no path) is a success
// that wrote nothing; every failure carries a message for the user, and a
// failed write leaves an existing file at the destination as it was.
struct ExportResult
{
    bool ok = true;
    QString message;

    static ExportResult success() { return {}; }
    static ExportResult failure(QString text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};
