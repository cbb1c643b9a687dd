// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "export/CurveExportInput.h"

#include "foundation/REALEasyPrefs.h"

int cCurveExportInput::savingPrecisionPreference()
{
    return REALEasyPrefs::GetPrefNumber(u"savingPrecision", 2);
}
