// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Handlers and methods of the run pane whose behaviour is still to come:
// each group leaves for a file of its own when its behaviour is built.
#include "ui/runpane/ccG7runs.h"

#include "measurement/QVcolorList.h"

// --- Reports (stubs) ---------------------------------------------------------------------

double ccG7runs::lookupNPDCcompare(const QString&, const QString&, const QString&)
{
    return -1000;
}
QString ccG7runs::lookupReportVal(const QString&, const QString&, const std::shared_ptr<QVcolorList>&,
                                  const std::shared_ptr<QVcolorList>&)
{
    return QStringLiteral("n/a");
}
QString ccG7runs::lookupReportVal_Aim(const QString&, const QString&)
{
    return QStringLiteral("n/a");
}
QString ccG7runs::processReportFields(const QString&)
{
    return QStringLiteral("unknown command");
}
QString ccG7runs::reportOutputCurveSet()
{
    return QString();
}
