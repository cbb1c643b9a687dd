// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the fuzz targets share.
#pragma once

#include "foundation/SessionContainer.h"

// Stops the run where the fuzzer (or the replay under the sanitizers) shows
// the input that broke the condition.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Session containers of at most a megabyte: larger inputs only slow the
// fuzzer down without reaching other code.
inline SessionContainer::Limits fuzzContainerLimits()
{
    SessionContainer::Limits limits;
    limits.maxFileBytes = 1 << 20;
    limits.maxItemBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxEntries = 2000;
    return limits;
}
