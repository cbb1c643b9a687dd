// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>
#include <QString>

// Diagnostic lines of the program. They go to stderr through the logging
// category "tonvale2": on in debug builds, and wherever QT_LOGGING_RULES
// enables "tonvale2.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTonvale)

namespace App {
// Writes one diagnostic line, prefixed "Tonvale2: ".
void debugLog(const QString& text);
}
