// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/Curve.h"

#include "foundation/Log.h"
#include "foundation/Numerics.h"

#include <algorithm>
#include <cmath>

// Swapping the axes inverts a monotonic curve. A working point (100, 80) becomes the control point
// (80, 100).
std::shared_ptr<cCurve> cCurve::createReverseCurve()
{
    auto reversed = std::make_shared<cCurve>();
    const int n = curve2DpointNum0();
    reversed->reserveControlPoints(m_wx.size());
    for (int i = 0; i <= n; ++i)
        reversed->appendControlPoint(m_wy[static_cast<std::size_t>(i)], m_wx[static_cast<std::size_t>(i)]);
    return reversed;
}

std::shared_ptr<cCurve> cCurve::operator_add(cCurve& other)
{
    auto sum = std::make_shared<cCurve>();
    const int n = curve2DpointNum0();
    sum->reserveControlPoints(m_wx.size());
    for (int i = 0; i <= n; ++i) {
        const double x = m_wx[static_cast<std::size_t>(i)];
        const double y = m_wy[static_cast<std::size_t>(i)];
        // Each point of this curve is passed through `other`. Example: working point (50, 40),
        // with other.lookup(40) = 35, gives the control point (50, 35).
        sum->appendControlPoint(x, other.lookup(y));
    }
    return sum;
}

std::shared_ptr<cCurve> cCurve::applyBumpCurve(cCurve& bump)
{
    auto bumped = std::make_shared<cCurve>();
    bumped->name = QStringLiteral("bumped ") + bump.name;
    const int n = curve2DpointNum0();
    bumped->reserveControlPoints(m_wx.size());
    for (int i = 0; i <= n; ++i) {
        const double x = m_wx[static_cast<std::size_t>(i)];
        const double y = m_wy[static_cast<std::size_t>(i)];
        // The bump is looked up at x, not at y, so it adds to the output at the same input
        // position.
        bumped->appendControlPoint(x, y + bump.lookup(x));
    }
    return bumped;
}

void cCurve::dotGain2absolute()
{
    // Example: the control point (50, 12) becomes (50, 62). calcCurve rebuilds the working curve
    // at once rather than waiting for the next read.
    for (std::size_t i = 0; i < m_cx.size(); ++i)
        m_cy[i] = m_cy[i] + m_cx[i];
    calcCurve();
}

bool cCurve::scaleControlToPaper(int axis)
{
    const double m = maxValControl(axis);
    if (!(m > 0.0) || !std::isfinite(m)) {
        App::debugLog(
            QStringLiteral("scaleControlToPaper: curve \"%1\" has no positive maximum; left unscaled")
                .arg(name));
        return false;
    }
    const double f = 1.0 / m;
    // Example: a largest value of 0.8 gives f = 1.25, so 0.4 becomes 0.5. scaleFactor keeps f for
    // later use.
    scaleFactor = f;
    scaledMinimum = 0.0;
    for (int i = 0; i <= controlCurve2DpointNum0(); ++i)
        setControlCurveArray2D(axis, i, f * controlCurveArray2D(axis, i));
    return true;
}

bool cCurve::checkForReversals(QString* error)
{
    const int n = controlCurve2DpointNum0();
    if (n < 0)
        return true;
    // The first y is forced to 1 before the search, so every stretch measures against a fixed top.
    if (m_cy[0] != 1.0)
        setControlCurveArray2D(1, 0, 1.0);
    if (n < 2)
        return true; // two points cannot hold a reversal that a straight line could fix
    // Each pass straightens at most one stretch, and the limit stops curves whose fixes keep
    // creating new reversals. Example: n = 25 allows 240 passes.
    const int passLimit = 10 * (n - 1);
    for (int pass = 1;; ++pass) {
        const double yLast = m_cy[static_cast<std::size_t>(n)];
        bool open = false, closed = false, found = false;
        int start = 0, end = n;
        double yStart = 0.0, yEnd = yLast;
        for (int k = 0; k < n; ++k) {
            const double a = m_cy[static_cast<std::size_t>(k)];
            const double b = m_cy[static_cast<std::size_t>(k + 1)];
            // This case takes priority over the others. Example: ys 1, 0.6, 0.2, 0.3 (yLast 0.3).
            // At k = 1, 0.2 <= 0.3, so the points from 1 to 3 are redrawn as 0.6, 0.45, 0.3.
            if (b <= yLast && k + 1 != n) {
                // Reaches the solid's value before the end: straight to the end.
                open = true;
                closed = true;
                start = k;
                yStart = a;
                end = n;
                yEnd = yLast;
                found = true;
                break;
            }
            // A flat or rising step opens a stretch at its first point. A later rise inside the
            // same stretch does not move the start.
            if (b >= a && !open) {
                open = true;
                start = k;
                yStart = a;
                found = true;
            }
            // The stretch closes at the first later point below its start value, and the line is
            // drawn to that point.
            if (open && b < yStart) {
                end = k + 1;
                yEnd = b;
                closed = true;
                break;
            }
        }
        if (open) {
            if (!closed) {
                // Never falls back below its start: draw the line to the last point.
                end = n;
                yEnd = yLast;
            }
            // When only the last step rises, a line from n - 1 to n would just reproduce both
            // points and the pass would repeat. Instead the last point is set just below its
            // neighbour, for example 0.2 becomes 0.1999.
            if (start == n - 1) {
                setControlCurveArray2D(1, n, m_cy[static_cast<std::size_t>(n - 1)] - 0.0001);
            } else {
                for (int k = start; k <= end; ++k)
                    setControlCurveArray2D(1, k, yStart + (yEnd - yStart) * (k - start) / (end - start));
            }
        }
        // A pass that finds no stretch ends with success. A pass that found one has already
        // applied its fix before the limit is checked.
        if (!found)
            return true;
        if (pass > passLimit) {
            if (error)
                *error = QStringLiteral("Error in input curve. Unable to fix curve reversals");
            return false;
        }
    }
}

void cCurve::calcGRACoLrefCurve(cCurve* imCurve)
{
    if (!imCurve)
        return;
    // Without measured points the extremes are the searches' "none found"
    // values, which would stretch the reference to infinities.
    const bool measured = imCurve->curve2DpointNum0() >= 0;
    const double yMax = imCurve->maxVal(1);
    const double yMin = imCurve->minVal(1);
    const double lm = Numerics::YasLstar(yMin);
    // The target L* keeps 30% of the measured distance below 100. Example: a measured darkest L*
    // of 20 gives lt = 76, and t is that L* as Y on a 0..100 scale.
    const double lt = 100.0 + 30.0 * (lm - 100.0) / 100.0;
    const double t = 100.0 * Numerics::LstarAsY(lt);
    const double rm = 100.0 * yMax - 100.0 * yMin;
    const double c = t - (100.0 - rm);
    const double rr = 100.0 * maxValControl(1) - 100.0 * minValControl(1);
    const double h = t - (100.0 - rr);
    // The exponent grows with the measured range. Example: rm = 90 gives g = 0.45, so the blend
    // weight rises steeply just below t.
    const double g = 0.005 * rm;
    const bool canStretch = measured && h > 0.0 && std::isfinite(h) && std::isfinite(c);
    if (!canStretch)
        App::debugLog(QStringLiteral("calcGRACoLrefCurve: reference \"%1\" kept unadapted: %2")
                          .arg(name, measured ? QStringLiteral("no span below the turning point")
                                              : QStringLiteral("the measured curve has no points")));

    m_wx.assign(256, 0.0);
    m_wy.assign(256, 0.0);
    // At most 256 working points are written, and the working curve is then cut to the number of
    // control points.
    const int count = std::min(256, controlCurve2DpointNum0() + 1);
    for (int i = 0; i < count; ++i) {
        const double v = 100.0 * m_cy[static_cast<std::size_t>(i)];
        double y = v;
        if (canStretch) {
            // Values at or above t are kept. Below t, the value is mapped linearly so that t - h
            // lands on t - c. The weight w rises from 0 at t to 1 at t - h and below, so from t -
            // h downward the mapped value is used in full.
            const double a = v > t ? v : t + (c / h) * (v - t);
            const double w = std::pow(std::min(1.0, std::max(0.0, (t - v) / h)), g);
            y = v * (1.0 - w) + a * w;
        }
        m_wx[static_cast<std::size_t>(i)] = m_cx[static_cast<std::size_t>(i)];
        m_wy[static_cast<std::size_t>(i)] = y / 100.0;
    }
    m_wx.resize(static_cast<std::size_t>(count));
    m_wy.resize(static_cast<std::size_t>(count));
    // The working curve is indexed before it is marked current, so that later lookups only read
    // it.
    indexWorkingCurve();
    m_dirty = false;
}

std::shared_ptr<cCurve> cCurve::multiplyCurveWithReference(cCurve& sample, cCurve& reference)
{
    auto bump = std::make_shared<cCurve>();
    // This only logs the case. The loop below handles a cusp at or past 255 by setting those
    // corrections to 0.
    if (!smoothGray && !(cyanCusp < 255.0))
        App::debugLog(
            QStringLiteral("multiplyCurveWithReference: cusp %1 leaves no room to fade the correction")
                .arg(cyanCusp));
    const int n = curve2DpointNum0();
    // A curve without working points gives an empty bump, and the result of applyBumpCurve then
    // has no points either.
    if (n < 0)
        return applyBumpCurve(*bump);
    const double xFirst = m_wx.front();
    const double xLast = m_wx.back();
    bump->appendControlPoint(xFirst, 0.0);
    double d0 = 0.0, d1 = 0.0, d3 = 0.0, x1 = 0.0;
    for (int i = 0; i <= sample.controlCurve2DpointNum0(); ++i) {
        double x = sample.controlCurveArray2D(0, i);
        const double y = sample.controlCurveArray2D(1, i);
        if (x < xLast)
            x = xLast;
        const double j = lookup(x);
        const double k = reference.lookup(x);
        double d = y - j;
        // In smooth mode only sample points 0, 1 and 3 contribute. Each difference is divided by
        // its own constant, and one bump point is placed at the x of sample point 1.
        if (smoothGray) {
            if (i == 0)
                d0 = d / 95.013;
            else if (i == 1) {
                d1 = d / 126.99;
                x1 = x;
            } else if (i == 3)
                d3 = d / 159.987;
        } else {
            if (cyanCusp < k) {
                // Fade the correction to 0 at 255; a cusp at or past 255 leaves nothing to fade.
                d = cyanCusp < 255.0 ? d * (255.0 - k) / (255.0 - cyanCusp) : 0.0;
            }
            bump->appendControlPoint(x, d);
        }
    }
    if (smoothGray)
        bump->appendControlPoint(x1, 126.99 * (d0 + d1 + d3) / 3.0);
    // The bump is pinned to 0 at the first and last working x, so both ends of this curve stay
    // where they are.
    bump->appendControlPoint(xLast, 0.0);
    return applyBumpCurve(*bump);
}
