// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphsTests.h"

#include <QDir>

QString graphsSampleFolder()
{
    const QString folder = QStringLiteral(TONVALE_SAMPLE_OUTPUT_DIR);
    // mkpath creates any missing parents and succeeds if the folder already exists.
    QDir().mkpath(folder);
    return folder;
}
