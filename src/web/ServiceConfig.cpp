// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ServiceConfig.h"

#include "foundation/REALEasyPrefs.h"

#include <QUrl>

#ifndef TONVALE_SERVICE_URL
#define TONVALE_SERVICE_URL ""
#endif

namespace ServiceConfig {

QString acceptedBaseURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_qs || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    QString s = url.toString(QUrl::FullyEncoded);
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

QString serviceBaseURL()
{
    const QString configured = REALEasyPrefs::GetPrefString(QString::fromLatin1(kKeyServiceURL), QString());
    if (!configured.trimmed().isEmpty())
        return acceptedBaseURL(configured);
    return acceptedBaseURL(QString::fromUtf8(TONVALE_SERVICE_URL));
}

} // namespace ServiceConfig
