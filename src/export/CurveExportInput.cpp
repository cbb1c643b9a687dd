// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CurveExportInput.h"

#include "foundation/REALEasyPrefs.h"

// Read each time it is called, with no caching.
int cCurveExportInput::savingPrecisionPreference()
{
    // A missing preference gives 2.
    return REALEasyPrefs::GetPrefNumber(u"savingPrecision", 2);
}
