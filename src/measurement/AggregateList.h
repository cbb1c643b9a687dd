// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/QVcolorList.h"

// A run's aggregate list: the run refills it with the average of the
// measurement sets the user includes. It is a plain list; the class marks the
// role.
class cAggregateList final : public QVcolorList
{
public:
    using QVcolorList::QVcolorList;
};
