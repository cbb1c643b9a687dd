// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "color/ColorListReader.h"

#include <atomic>

namespace {
// An atomic, non-owning pointer.
std::atomic<iColorListReader*> g_reader{nullptr};
}

iColorListReader* iColorListReader::current()
{
    return g_reader.load();
}

iColorListReader* iColorListReader::install(iColorListReader* reader)
{
    // exchange swaps atomically and returns the previous reader.
    return g_reader.exchange(reader);
}
