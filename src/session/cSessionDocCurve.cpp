// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cSessionDocCurve.h"

#include "color/Curve.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"

#include <algorithm>
#include <cmath>

cSessionDocCurve::cSessionDocCurve() = default;

cSessionDocCurve::~cSessionDocCurve() = default;

void cSessionDocCurve::display()
{
    const std::shared_ptr<cSuperSessionDoc> session = superDoc();
    if (!session)
        return;
    myWindow = session->myWindow;
    const std::shared_ptr<iSessionWindow> window = session->sessionWindow();
    mySessionWindow = window;
    const auto self = std::static_pointer_cast<cSessionDocCurve>(weak_from_this().lock());
    if (window && self)
        myContainerControl = window->displayRun(self);
}

void cSessionDocCurve::closeDocument()
{
    mySuperDoc.reset();
    myContainerControl.reset();
    myWindow = nullptr;
    mySessionWindow.reset();
}

void cSessionDocCurve::refreshMeasLists()
{
    // Only a shown run is recalculated here; runs without a pane are
    // recalculated by whoever made them.
    const std::shared_ptr<iRunPane> shownIn = pane();
    if (!shownIn)
        return;
    calcAggregateCurve();
}

void cSessionDocCurve::plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& name,
                                     const QString& xName, const QString& yName)
{
    iCurveView* view = SessionViews::current().curveView();
    if (!view || !curve)
        return;
    // The calculation's curves are shared with the run (its reference and
    // measured curves among them): the view gets a labelled copy, so that
    // plotting renames nothing the run keeps.
    const std::shared_ptr<cCurve> shown = curve->clone2D();
    shown->name = name;
    shown->XaxisName = xName;
    shown->YaxisName = yName;
    view->addCurve(shown);
}

void cSessionDocCurve::plot_clearAllCurves()
{
    if (iCurveView* view = SessionViews::current().curveView())
        view->clearAllCurves();
}

void cSessionDocCurve::sourceCurvesUpdated(const cSessionDocRoot* changed)
{
    if (!changed || (changed != mySourceCurveDoc.get() && changed != this))
        return;
    // Once per change: the gray calculation ends in the final curves when it
    // runs; only when it does not are the final curves recomposed here.
    if (!calculateGrayCurves())
        calculateFinalCurves();
}

void cSessionDocCurve::myCurvesUpdated()
{
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->curvesUpdated(this);
}

double cSessionDocCurve::outputCurveSetStep(int row)
{
    switch (row) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 5;
    case 3:
        return 10;
    case 4:
        return 25;
    case 5:
        return 50;
    case 7:
    case 11:
        return 0; // separators
    case 8:
        return -2;
    case 9:
        return -3;
    case 10:
        return -4;
    default:
        return -1;
    }
}

void cSessionDocCurve::selectOutputCurveSet(int row)
{
    if (row < 0 || row > 12)
        return;
    m_options.outputCurveSet = row;
    applyOutputCurveSet();
    setDirty(true);
    emit optionsChanged();
}

void cSessionDocCurve::applyOutputCurveSet()
{
    const int row = m_options.outputCurveSet;
    marovelOutputActive = row == 12;
    if (row == 12) {
        outputCurvePoints.clear();
        calcMarovelOutMatch();
        calculateFinalCurves();
    } else if (row != 6) {
        setupOutputCurvePoints(outputCurveSetStep(row));
        calculateFinalCurves();
    }
}

bool cSessionDocCurve::setOutputCurvePoints(std::vector<double> points)
{
    if (std::any_of(points.begin(), points.end(),
                    [](double x) { return !std::isfinite(x) || x < 0.0 || x > 255.0; }))
        return false;
    m_options.outputCurveSet = 6;
    marovelOutputActive = false;
    outputCurvePoints = std::move(points);
    calculateFinalCurves();
    setDirty(true);
    emit optionsChanged();
    return true;
}

void cSessionDocCurve::optionsMatchMethodChanged()
{
    if (!marovelOutputActive)
        return;
    calcMarovelOutMatch();
    calculateFinalCurves();
}
