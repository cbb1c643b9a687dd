// SPDX-License-Identifier: GPL-3.0-or-later
// The release server's program description on arbitrary bytes, read as the
// version check reads the body of a successful reply. Besides surviving the
// input: the check ends in one of the outcomes a read description can have,
// a version it finds is never empty and decides the outcome, and the version
// comparison is an order on what the server may send: no version is newer
// than itself, none is newer both ways, and newer follows through a third
// (the first three lines of the input compared with one another).
#include "FuzzSupport.h"

#include "web/VersionCheck.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace {

// The version the replies are compared with, as a released copy reports it.
const QString& runningVersion()
{
    static const QString version = QStringLiteral("2.0.0");
    return version;
}

void checkVersionOrder(const QString& a, const QString& b, const QString& c)
{
    using VersionCheck::compareVersion;
    for (const QString* v : {&a, &b, &c}) {
        check(!compareVersion(*v, *v));
        // The tokens are the whole version, cut and nothing dropped.
        check(VersionCheck::splitVersion(*v).join(QString()) == *v);
    }
    check(!(compareVersion(a, b) && compareVersion(b, a)));
    check(!(compareVersion(b, c) && compareVersion(c, b)));
    if (compareVersion(a, b) && compareVersion(b, c))
        check(compareVersion(a, c));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using VersionCheck::Outcome;
    const VersionCheck::CheckResult result = VersionCheck::evaluateReply(200, body, runningVersion());
    switch (result.outcome) {
    case Outcome::BadDescription:
    case Outcome::NoVersion: check(!result.finished()); break;
    case Outcome::Current:
    case Outcome::NewVersion: {
        const QString& found = result.fields.programVersion;
        check(!found.isEmpty());
        check((result.outcome == Outcome::NewVersion) == VersionCheck::compareVersion(found, runningVersion()));
        check(!VersionCheck::statusText(result).isEmpty());
        // The pages the update window may offer: only on the description's host.
        const QString description = VersionCheck::descriptionURL(QStringLiteral("https://updates.example.test"));
        for (const QString* page : {&result.fields.primaryDownloadURL, &result.fields.applicationInfoURL,
                                    &result.fields.applicationOrderURL, &result.fields.applicationScreenshotURL})
            (void)VersionCheck::isAllowedPageAddress(*page, description);
        break;
    }
    default: check(false); // a reply that was read never ends as a failed request
    }

    const QStringList lines = body.split(u'\n');
    const auto line = [&lines](qsizetype i) { return i < lines.size() ? lines[i].toLower() : QString(); };
    checkVersionOrder(line(0), line(1), line(2));
    return 0;
}
