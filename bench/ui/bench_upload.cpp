// SPDX-License-Identifier: GPL-3.0-or-later
// The memory a 20 MB file upload adds: a feedback item with the file sent
// from the feedback window to a loopback https service (which counts the
// bytes and keeps none), measured in a child process as the peak resident
// memory above what the process held just before Submit.
//
// Side by side, the way uploads were sent before the body was streamed: with
// `--compare-with <program>`, this benchmark built from that older code runs
// the same window upload; without it, that code's path is reproduced below
// (the whole file read into memory, the multipart body built around it and
// posted as one buffer through QNetworkAccessManager).
#include "Summary.h"
#include "ProcessMemory.h"
#include "QuietMessages.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "support/LoopbackHttps.h"
#include "ui/web/ServiceRequest.h"
#include "ui/web/WebConnection.h"
#include "ui/web/wFeedbackSystem.h"
#include "web/FeedbackProtocol.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kFileBytes = qint64(20) << 20;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The feedback service on the loopback address: a session, an item, and
// every upload answered once its body has arrived; bodies are counted, not
// kept.
class CountingService
{
public:
    explicit CountingService(const LoopbackHttps::Identity& identity)
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(identity.certificate);
        c.setPrivateKey(identity.key);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(c);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(static_cast<QSslSocket*>(s));
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    qint64 largestBody() const { return m_largestBody; }

private:
    void serve(QSslSocket* s)
    {
        s->setParent(&m_server);
        // The service reads in bounded steps: the upload runs on a thread of
        // its own and could otherwise fill this process with the service's
        // buffers, which are no part of what the program adds.
        s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 256 * 1024);
        auto head = std::make_shared<QByteArray>();
        auto left = std::make_shared<qint64>(-1);
        auto size = std::make_shared<qint64>(0);
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s, head, left, size] {
            while (s->bytesAvailable() > 0) {
                if (*left < 0) {
                    head->append(s->read(64 * 1024));
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    *left = 0;
                    for (const QByteArray& line : head->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            *left = line.mid(15).trimmed().toLongLong();
                    *size = *left;
                    const qint64 already = std::min<qint64>(*left, head->size() - end - 4);
                    *left -= already;
                    head->truncate(end);
                } else {
                    *left -= s->read(std::min<qint64>(*left, 64 * 1024)).size();
                }
                if (*left == 0) {
                    m_largestBody = std::max(m_largestBody, *size);
                    const QByteArray path = head->split(' ').value(1);
                    const QByteArray body = path.startsWith(FeedbackProtocol::kConnectPage)      ? "ok%S1%"
                                            : path.startsWith(FeedbackProtocol::kCreateItemPage) ? "ok%123%456"
                                                                                                : "Received";
                    LoopbackHttps::Server::reply(s, 200, body);
                    *left = -1;
                    return;
                }
            }
        });
    }

    QSslServer m_server;
    qint64 m_largestBody = 0;
};

// The upload as it was sent before: the file read whole, the body built
// around it, the one buffer posted; the data stays in scope until the post
// has ended.
bool uploadAsBefore(const QString& base, const QSslConfiguration& ssl, const QString& path)
{
    QFile file(path);
    const qint64 size = QFileInfo(path).size();
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
    if (data.size() != size)
        return false;
    const QString name = FeedbackProtocol::encodeFileName(QFileInfo(path).fileName());
    const QByteArray boundary = FeedbackProtocol::newBoundary(data, name);
    QByteArray body = FeedbackProtocol::uploadBody(name, data, boundary);
    QNetworkAccessManager network;
    QNetworkRequest r(*FeedbackProtocol::uploadURL(base, QStringLiteral("456"), QStringLiteral("123")));
    r.setSslConfiguration(ssl);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setTransferTimeout(0);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(FeedbackProtocol::uploadContentType(boundary)));
    QNetworkReply* reply = network.post(r, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->isFinished() && reply->error() == QNetworkReply::NoError;
}

// The upload as the feedback window sends it now: the window is made and
// filled in first; what is measured starts with Submit.
class WindowUpload
{
public:
    WindowUpload(const QString& base, const QSslConfiguration& ssl, const QString& path)
    {
        m_connection.setBaseURL(base);
        m_connection.setSslConfiguration(ssl);
        m_window = wFeedbackSystem::showWindow(m_connection);
        if (!m_window)
            return;
        m_window->popupFBItype()->setCurrentIndex(2);
        m_window->fieldSubject()->setText(QStringLiteral("A large file"));
        m_window->fieldDescription()->setPlainText(QStringLiteral("Attached."));
        m_window->fieldEmail()->setText(QStringLiteral("ann@example.test"));
        m_window->fieldName()->setText(QStringLiteral("Ann"));
        m_window->enableSubmitButtonCheck();
        m_window->addFile(QFileInfo(path));
    }

    bool run()
    {
        if (!m_window)
            return false;
        bool ok = false;
        QEventLoop loop;
        QObject::connect(m_window, &wFeedbackSystem::uploadEnded, &loop, [&](bool success) {
            ok = success;
            loop.quit();
        });
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, m_window->buttonSubmit(), &QPushButton::click);
        loop.exec();
        return ok;
    }

private:
    cQVWebConnection m_connection;
    QPointer<wFeedbackSystem> m_window;
};

// One upload in this process: "UPLOADED|<peak MB added>|<ms>".
int uploadOnce(bool before, const QString& path)
{
    QTemporaryDir prefs;
    REALEasyPrefs::InitPrefFileIn(prefs.path(), QStringLiteral("Tonvale 2 Prefs"));
    LoopbackHttps::TestCertificates certs;
    if (!certs.ok()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 2;
    }
    CountingService service(certs.good);
    const QSslConfiguration ssl = serviceSslConfiguration({certs.ca.certificate()});
    std::unique_ptr<WindowUpload> window;
    if (!before)
        window = std::make_unique<WindowUpload>(service.base(), ssl, path);
    // Everything but the upload itself is in place.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const double rss = statusMB("VmRSS");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    const bool ok = before ? uploadAsBefore(service.base(), ssl, path) : window->run();
    const double ms = double(clock.elapsed());
    const double peak = statusMB("VmHWM") - rss;
    if (!ok || service.largestBody() < kFileBytes) {
        std::fprintf(stderr, "the upload did not arrive whole\n");
        return 3;
    }
    std::printf("UPLOADED|%.1f|%.0f\n", peak, ms);
    std::fflush(stdout);
    return 0;
}

struct Figures
{
    double peakMB = -1;
    double ms = 0;
};

Figures runChild(const QString& program, const QString& mode, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--upload"), mode, path});
    child.waitForFinished(300'000);
    Figures f;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('|');
        if (fields.size() == 3 && fields[0] == "UPLOADED")
            f = {fields[1].toDouble(), fields[2].toDouble()};
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tonvale2.debug=false"));
    QuietMessages quiet;
    ScopedUserMessages scopeMessages(quiet);
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--upload")); at > 0 && at + 2 < args.size())
        return uploadOnce(args[at + 1] == u"before"_qs, args[at + 2]);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        for (qint64 i = 0; i < kFileBytes; i += block.size()) {
            for (qsizetype j = 0; j < block.size(); j += 4096)
                block[j] = char(i / block.size() + j / 4096);
            f.write(block);
        }
    }
    const QString self = QCoreApplication::applicationFilePath();
    const qsizetype other = args.indexOf(QStringLiteral("--compare-with"));
    const QString older = other > 0 && other + 1 < args.size() ? args[other + 1] : QString();
    std::vector<double> now, before, nowMs, beforeMs;
    for (int i = 0; i < 3; ++i) {
        const Figures a = runChild(self, QStringLiteral("after"), path);
        const Figures b = older.isEmpty() ? runChild(self, QStringLiteral("before"), path)
                                          : runChild(older, QStringLiteral("after"), path);
        if (a.peakMB < 0 || b.peakMB < 0) {
            std::fprintf(stderr, "an upload failed\n");
            return 1;
        }
        now.push_back(a.peakMB);
        before.push_back(b.peakMB);
        nowMs.push_back(a.ms);
        beforeMs.push_back(b.ms);
    }
    std::printf("20 MB upload, memory added: %.1f MB streamed from the file (%.0f ms), %.1f MB with the file "
                "held in memory as before (%.0f ms, %s); medians of 3\n",
                median(now), median(nowMs), median(before), median(beforeMs),
                older.isEmpty() ? "that code's path reproduced here" : qPrintable(older));
    benchSummary("20 MB upload, memory added", median(now), "MB");
    return 0;
}
