// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "support/TestMain.h"

#include <QString>

// Where sample pictures of the charts go: the build folder.
QString graphsSampleFolder();
