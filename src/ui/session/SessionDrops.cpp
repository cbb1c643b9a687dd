// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionDrops.h"

#include <QFileInfo>

namespace SessionDrops {

bool isMeasurementName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"cgats" || suffix == u"it8";
}

} // namespace SessionDrops
