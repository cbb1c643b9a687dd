// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestMain.h"

#include <QString>

// Where sample pictures of the charts go: the build folder.
QString graphsSampleFolder();
