// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Log.h"

#ifdef NDEBUG
// In NDEBUG builds the category starts at info level, so debug lines are off unless logging rules
// enable them.
Q_LOGGING_CATEGORY(lcTonvale, "tonvale2", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcTonvale, "tonvale2", QtDebugMsg)
#endif

void App::debugLog(const QString& text)
{
    qCDebug(lcTonvale).noquote() << QStringLiteral("Tonvale2: ") + text;
}
