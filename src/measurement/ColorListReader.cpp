// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ColorListReader.h"

#include "foundation/AppServices.h"
#include "measurement/MeasurementReaders.h"

iColorListReader* iColorListReader::current()
{
    // A function-local static is built once, on the first call, and thread-safely; it is the
    // fallback whenever no reader is installed.
    static cMeasurementListReader measurementReaders;
    iColorListReader* installed = AppServices::part(&AppServices::colorListReader);
    return installed ? installed : &measurementReaders;
}

iColorListReader* iColorListReader::install(iColorListReader* reader)
{
    // Per the header, this returns the reader that was replaced.
    return AppServices::change([reader](AppServices& s) { s.colorListReader = reader; }).colorListReader;
}
