// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class cCurve;

// What the curve calculations of a run ask of the world around them: the
// diagnostic curve view and the file for the raw-slice dump. The run
// implements it (its plot_addCurve / plot_clearAllCurves, the application's
// wish for the curve view and a save dialog, all through SessionViews); tests
// record the calls. Every member has a do-nothing default, so a caller
// without a view passes nullptr or a plain iRunCalcHooks.
class iRunCalcHooks
{
public:
    virtual ~iRunCalcHooks();

    // Asked once at the start of a G7 calculation: true sends the
    // intermediate curves to plot_addCurve.
    virtual bool showCurveView() { return false; }
    virtual void plot_clearAllCurves() {}
    virtual void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& label,
                               const QString& xName, const QString& yName);

    // The file for the raw-slice dump (run option saveRawSlices), asked after
    // every build of the slice set: `answered` gets the path, at once or once
    // the calculation has returned (the builder keeps a copy of the slices),
    // or never (nothing is written); an empty text (cancelled) writes
    // nothing. The default answers rawSlicesFile() at once.
    using Answered = std::function<void(const QString& path)>;
    virtual void rawSlicesFileInTurn(Answered answered) { answered(rawSlicesFile()); }
    virtual QString rawSlicesFile() { return {}; }
};
