// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/CurveGlobals.h"

#include "color/Curve.h"

#include <atomic>
#include <mutex>

namespace {

// Loads the named resource curve and builds its working curve immediately, so that readers of the
// shared object only look it up. A failed load still yields a curve, with no points.
std::shared_ptr<cCurve> loaded(QStringView kind)
{
    auto curve = std::make_shared<cCurve>();
    curve->load(kind);
    curve->prepare();
    return curve;
}

std::atomic<bool> g_showCurveView{false};

} // namespace

std::shared_ptr<cCurve> curveGlobals::gC2MYcurve()
{
    static std::once_flag once;
    static std::shared_ptr<cCurve> curve;
    // std::call_once runs the load once, even when several threads call at the same time. Every
    // later call returns the same pointer.
    std::call_once(once, [] { curve = loaded(u"C2MY"); });
    return curve;
}

std::shared_ptr<cCurve> curveGlobals::gMY2Ccurve()
{
    static std::once_flag once;
    static std::shared_ptr<cCurve> curve;
    std::call_once(once, [] { curve = loaded(u"MY2C"); });
    return curve;
}

bool curveGlobals::showCurveView()
{
    return g_showCurveView.load();
}

void curveGlobals::setShowCurveView(bool show)
{
    g_showCurveView.store(show);
}
