// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ServiceConfig.h"

#include "foundation/REALEasyPrefs.h"

#include <QUrl>

#ifndef TONVALE_SERVICE_URL
// An empty build value leaves configured() with only the preference, so an unset preference yields
// "" and the address checks report Empty.
#define TONVALE_SERVICE_URL ""
#endif
#ifndef TONVALE_SUPPORT_EMAIL
#define TONVALE_SUPPORT_EMAIL ""
#endif

namespace ServiceConfig {

namespace {

// The preference when it is set, else the build's value.
QString configured(const char* key, const char* built)
{
    const QString pref = REALEasyPrefs::GetPrefString(QString::fromLatin1(key), QString());
    // A preference of only blanks counts as unset and gives way to the build value; a set
    // preference is returned untrimmed, because every check below trims for itself.
    return !pref.trimmed().isEmpty() ? pref : QString::fromUtf8(built);
}

} // namespace

AddressProblem addressProblem(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return AddressProblem::Empty;
    // StrictMode makes a malformed percent-escape or an invalid character give an invalid URL
    // instead of a repaired one.
    const QUrl url(trimmed, QUrl::StrictMode);
    // A well-formed http address is reported as PlainHttp before the stricter checks, so the user
    // learns it was refused for its scheme rather than as invalid.
    if (url.isValid() && url.scheme() == u"http"_qs)
        return AddressProblem::PlainHttp;
    // Besides https, a host is required, and a query, fragment or user info is refused, since
    // pages and query values are appended to this base.
    if (!url.isValid() || url.scheme() != u"https"_qs || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return AddressProblem::Invalid;
    return AddressProblem::None;
}

QString acceptedBaseURL(const QString& text)
{
    if (addressProblem(text) != AddressProblem::None)
        return {};
    QString s = QUrl(text.trimmed(), QUrl::StrictMode).toString(QUrl::FullyEncoded);
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

QString serviceBaseURL()
{
    return acceptedBaseURL(configured(kKeyServiceURL, TONVALE_SERVICE_URL));
}

AddressProblem serviceAddressProblem()
{
    return addressProblem(configured(kKeyServiceURL, TONVALE_SERVICE_URL));
}

QString acceptedEmail(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() > 254)
        return {};
    const qsizetype at = t.indexOf(u'@');
    if (at <= 0 || at != t.lastIndexOf(u'@') || at == t.size() - 1 || !t.mid(at + 1).contains(u'.'))
        return {};
    for (QChar c : t)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'<' || c == u'>' || c == u'"')
            return {};
    return t;
}

QString supportEmail()
{
    return acceptedEmail(configured(kKeySupportEmail, TONVALE_SUPPORT_EMAIL));
}

} // namespace ServiceConfig
