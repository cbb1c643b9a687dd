// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "GraphsTests.h"

#include <QDir>

std::vector<std::function<std::unique_ptr<QObject>()>>& graphsTestObjects()
{
    static std::vector<std::function<std::unique_ptr<QObject>()>> objects;
    return objects;
}

QString graphsSampleFolder()
{
    const QString folder = QStringLiteral(TONVALE_SAMPLE_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}
