// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "GraphsTests.h"

#include <QDir>

QString graphsSampleFolder()
{
    const QString folder = QStringLiteral(TONVALE_SAMPLE_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}
