// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/PrintSizing.h"

QVrect printing::calcPrintSizing(const QRect& control, const QSize& window, const QSize& page)
{
    const double L = control.x();
    const double T = control.y();
    // The far edges are integer sums, taken wide so extreme bounds cannot wrap.
    const double right = static_cast<double>(static_cast<long long>(control.x()) + control.width());
    const double bottom = static_cast<double>(static_cast<long long>(control.y()) + control.height());
    const double WW = window.width();
    const double WH = window.height();
    const double GW = page.width();
    const double GH = page.height();
    return QVrect((L / WW) * GW, (T / WH) * GH, (right / WW) * GW, (bottom / WH) * GH);
}
