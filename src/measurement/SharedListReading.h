// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/ObjectArena.h"

#include <QString>

#include <vector>

// Lists read one after another that stay together, such as the measurement
// sets of a session: their patches are made in one arena, and a patch's name
// and sample id share the text of the same row of the list read before when
// they are equal (sheets of one target repeat them row for row), so that a
// session of many sheets holds each name once.
struct SharedListReading
{
    ObjectArena arena{0};
    // The names and sample ids of the last list read, by row.
    std::vector<QString> names;
    std::vector<QString> ids;
};
