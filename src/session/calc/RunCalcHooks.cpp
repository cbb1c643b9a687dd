// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/RunCalcHooks.h"

// Defined out of line, unlike the other members.
iRunCalcHooks::~iRunCalcHooks() = default;

// Without a curve view, each curve is simply dropped.
void iRunCalcHooks::plot_addCurve(const std::shared_ptr<cCurve>&, const QString&, const QString&,
                                  const QString&)
{
}
