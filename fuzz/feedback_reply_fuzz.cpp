// SPDX-License-Identifier: GPL-3.0-or-later
// The feedback service's replies on arbitrary bytes: one line of fields split
// at every "%", whose second and third fields (a session id, an item's
// identifiers) go into later requests. Besides surviving the input: the
// fields are the whole reply, cut at its separators; a value goes into a
// request only when it is safe; and a value let in stays one query value of
// that request, with every character it holds, never another key or the
// start of a fragment.
#include "FuzzSupport.h"

#include "web/FeedbackProtocol.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <cstdint>

namespace {

const QString& serviceBase()
{
    static const QString base = QStringLiteral("https://feedback.example.test");
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace FeedbackProtocol;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const int fields = static_cast<int>(reply.count(u'%')) + 1;
    QStringList read;
    for (int n = 1; n <= fields; ++n)
        read.append(replyField(reply, n));
    check(read.join(u'%') == reply);
    check(replyField(reply, 0).isEmpty() && replyField(reply, fields + 1).isEmpty());

    // The connect reply's session id, as it is appended to every later request.
    const QString id = replyField(reply, 2);
    if (isSafeServiceValue(id)) {
        const QUrl request(serviceBase() + QString::fromLatin1(kCreateItemPage) + u'?' + sessionString(id));
        check(request.isValid());
        const QUrlQuery query(request);
        check(query.queryItems(QUrl::FullyDecoded).size() == 1);
        check(query.queryItemValue(QStringLiteral("-session"), QUrl::FullyDecoded) == QStringLiteral("DMC:") + id);
        check(request.fragment().isNull());
    }

    // The created item's reply: its identifiers make the upload address.
    const QString owner = replyField(reply, 3);
    const std::optional<QUrl> upload = uploadURL(serviceBase(), owner, id);
    check(upload.has_value() == (isSafeServiceValue(owner) && isSafeServiceValue(id)));
    if (upload) {
        check(upload->host() == u"feedback.example.test");
        check(upload->path() == QString::fromLatin1(kUploadPage));
        check(upload->fragment().isNull());
        const QUrlQuery query(*upload);
        check(query.queryItems(QUrl::FullyDecoded).size() == 2);
        check(query.queryItemValue(QStringLiteral("ownerPID"), QUrl::FullyDecoded) == owner);
        check(query.queryItemValue(QStringLiteral("FBI_ID"), QUrl::FullyDecoded) == id);
    }
    return 0;
}
