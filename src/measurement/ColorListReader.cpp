// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "measurement/ColorListReader.h"

#include "measurement/MeasurementReaders.h"

#include <atomic>

namespace {
std::atomic<iColorListReader*> g_reader{nullptr};
}

iColorListReader* iColorListReader::current()
{
    static cMeasurementListReader measurementReaders;
    iColorListReader* installed = g_reader.load();
    return installed ? installed : &measurementReaders;
}

iColorListReader* iColorListReader::install(iColorListReader* reader)
{
    return g_reader.exchange(reader);
}
