// SPDX-License-Identifier: GPL-3.0-or-later
// A second start of the program hands its files to the one already running
// (two real processes on the offscreen platform), and the receiver takes the
// message as outside input.
#include "ShellTestSupport.h"

#include "app/SingleInstance.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::string_view_literals;

namespace {

// A later start on a thread of its own, as another process would be: it
// hands `files` over and waits for the program to take them.
class LaterStart
{
public:
    explicit LaterStart(QStringList files)
        : m_thread([this, files = std::move(files)] {
              m_handedOver = SingleInstance::sendToRunning(files);
          })
    {
    }
    ~LaterStart()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool handedOver()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_handedOver;
    }

private:
    bool m_handedOver = false;
    TestWait::Thread m_thread;
};

// A later start that writes `first`, half-closes its end, tries to write
// `second` and waits until the program closes the connection.
class RawLaterStart
{
public:
    RawLaterStart(QByteArray first, QByteArray second)
        : m_thread([this, first = std::move(first), second = std::move(second)] {
              QLocalSocket socket;
              socket.connectToServer(SingleInstance::socketPlace(false).path);
              if (!socket.waitForConnected(TestWait::kHungMs))
                  return;
              const int fd = int(socket.socketDescriptor());
              if (::send(fd, first.constData(), std::size_t(first.size()), MSG_NOSIGNAL) != first.size())
                  return;
              ::shutdown(fd, SHUT_WR);
              (void)::send(fd, second.constData(), std::size_t(second.size()), MSG_NOSIGNAL);
              pollfd closed{fd, POLLIN, 0};
              char c = 0;
              m_ended = ::poll(&closed, 1, TestWait::kHungMs) == 1 && ::recv(fd, &c, 1, 0) == 0;
              m_finished.store(true);
          })
    {
    }
    ~RawLaterStart()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ended()
    {
        m_thread.join();
        return m_ended;
    }
    // The program has closed the connection (or the start gave up).
    bool finished() const { return m_finished.load(); }

private:
    bool m_ended = false;
    std::atomic<bool> m_finished{false};
    TestWait::Thread m_thread;
};

// The socket an earlier version of the program listens on, for the user and
// the configuration folder `config`, in the folder of this version's socket
// (the temporary folder, unless its path leaves no room there). Its message
// was the names, each ended by a line break.
QString olderServerName(const QString& config)
{
    const QByteArray key = QString::number(getuid()).toUtf8() + '\n' + config.toUtf8();
    return QFileInfo(SingleInstance::socketPlace(true).path)
        .dir()
        .filePath(
            QStringLiteral("tonvale2-") +
            QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16)));
}

// The rows about the socket's place make folders of a given length: in a
// private folder with a short path of their own, not in the tests' temporary
// folder, whose depth is that of the build folder (a clone's path can be long).
// Removed as it goes out of scope.
QString shortFolderTemplate()
{
    return QStringLiteral("/tmp/tv2test-XXXXXX");
}

// A folder in `in` whose path is `bytes` long, made.
QString deepFolder(const QString& in, int bytes)
{
    QString path = in;
    while (path.size() < bytes)
        path += QStringLiteral("/deeper");
    path.truncate(bytes);
    // A path cut after a "/" would lose it to the system's cleaning, and be
    // one byte short of what the row asks for.
    if (path.endsWith(u'/'))
        path.back() = u'x';
    return QDir().mkpath(path) ? path : QString();
}

// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A copy of that earlier version, running: it records every start that
// reaches it and what each sent.
class OlderCopy
{
public:
    explicit OlderCopy(const QString& name)
    {
        QLocalServer::removeServer(name);
        m_listening = m_server.listen(name);
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [this, socket] { m_received += socket->readAll(); });
            }
        });
    }
    bool listening() const { return m_listening; }
    int connections() const { return m_connections; }
    const QByteArray& received() const { return m_received; }

private:
    QLocalServer m_server;
    bool m_listening = false;
    int m_connections = 0;
    QByteArray m_received;
};

} // namespace

class SecondStartTest : public QObject
{
    Q_OBJECT
private:
    static QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tonvale2.debug=true"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

private slots:
    void initTestCase() { useOwnHome(); }

    void aSecondStartHandsItsFileToTheFirst()
    {
        const QString sample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
        QProcess first;
        first.setProcessEnvironment(environment());
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(TONVALE_PROGRAM), {});
        QVERIFY(first.waitForStarted(TestWait::kHungMs));
        QByteArray log;
        auto readLog = [&] {
            log += first.readAll();
            return log;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("listening for later starts"), TestWait::kHungMs);

        QProcess second;
        second.setProcessEnvironment(environment());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(TONVALE_PROGRAM), {sample});
        QVERIFY(second.waitForFinished(TestWait::kHungMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!second.readAll().contains("listening"), "the second start ran a program of its own");

        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("opening " + sample.toUtf8()), TestWait::kHungMs);

        // A name with a line break, relative to the second start's folder,
        // is opened whole, and not the file its first line names.
        QTemporaryDir folder;
        const QString name = QStringLiteral("victim.txt\nevil.txt");
        QVERIFY(QFile::copy(sample, folder.filePath(name)));
        QVERIFY(QFile::copy(sample, folder.filePath(QStringLiteral("victim.txt"))));
        QProcess third;
        third.setProcessEnvironment(environment());
        third.setWorkingDirectory(folder.path());
        third.start(QStringLiteral(TONVALE_PROGRAM), {name});
        QVERIFY(third.waitForFinished(TestWait::kHungMs));
        QCOMPARE(third.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("opening " + folder.filePath(name).toUtf8()), TestWait::kHungMs);
        QCOMPARE(readLog().count("opening " + folder.filePath(QStringLiteral("victim.txt")).toUtf8()), 1);
        first.terminate();
        if (!first.waitForFinished(TestWait::kHungMs)) {
            first.kill();
            first.waitForFinished(TestWait::kHungMs);
        }
    }

    // A program ended by a signal that ends it by default (SIGTERM as the
    // desktop session ends, SIGHUP as its terminal closes, Ctrl+C) removes
    // its socket as it ends, and still ends by that signal. One killed
    // (SIGKILL) leaves its socket: the next start takes its place, and later
    // starts hand their files to that one.
    void aProgramEndedBySignalLeavesNoSocket_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void aProgramEndedBySignalLeavesNoSocket()
    {
        QFETCH(int, signalNumber);
        const QByteArray listening("listening for later starts on ");
        // Starts the program with `files`; the path of its socket once it listens.
        const auto start = [&](QProcess& program, QByteArray& log, const QStringList& files) {
            program.setProcessEnvironment(environment());
            program.setProcessChannelMode(QProcess::MergedChannels);
            // Whatever the test run ignores, the program starts with each
            // signal's default, as from a desktop or a terminal.
            program.setChildProcessModifier([] {
                ::signal(SIGHUP, SIG_DFL);
                ::signal(SIGINT, SIG_DFL);
                ::signal(SIGTERM, SIG_DFL);
            });
            program.start(QStringLiteral(TONVALE_PROGRAM), files);
            if (!QTest::qWaitFor(
                    [&] {
                        log += program.readAll();
                        return log.contains(listening) && log.indexOf('\n', log.indexOf(listening)) > 0;
                    },
                    TestWait::kHungMs))
                return QString();
            const qsizetype from = log.indexOf(listening) + listening.size();
            return QString::fromLocal8Bit(log.mid(from, log.indexOf('\n', from) - from)).trimmed();
        };

        QProcess first;
        QByteArray firstLog;
        const QString socket = start(first, firstLog, {});
        QVERIFY2(!socket.isEmpty(), firstLog.constData());
        QVERIFY2(QFileInfo::exists(socket), qPrintable(socket));
        QCOMPARE(::kill(pid_t(first.processId()), signalNumber), 0);
        QVERIFY(first.waitForFinished(TestWait::kHungMs));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit); // ended by the signal
        if (signalNumber != SIGKILL) {
            QVERIFY2(!QFileInfo::exists(socket), "the program ended by the signal left its socket");
            return;
        }

        QVERIFY(QFileInfo::exists(socket));
        QProcess next;
        QByteArray nextLog;
        QCOMPARE(start(next, nextLog, {}), socket);
        const QString sample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
        QProcess later;
        later.setProcessEnvironment(environment());
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(QStringLiteral(TONVALE_PROGRAM), {sample});
        QVERIFY(later.waitForFinished(TestWait::kHungMs));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!later.readAll().contains(listening), "the later start ran a program of its own");
        QTRY_VERIFY_WITH_TIMEOUT((nextLog += next.readAll()).contains("opening " + sample.toUtf8()),
                                 TestWait::kHungMs);
        next.terminate();
        QVERIFY(next.waitForFinished(TestWait::kHungMs));
        QVERIFY2(!QFileInfo::exists(socket), "the program ended by SIGTERM left its socket");
    }

    // The message carries any name the file system allows, ended by a zero,
    // after the header of its format, and the receiver keeps only whole
    // absolute paths. A message without the header (an earlier version's,
    // another program's) is none.
    void messagesAreReadAsOutsideInput_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("files");
        const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
        const auto framed = [&bytes](std::string_view text) {
            return SingleInstance::messageHeader() + bytes(text);
        };
        QTest::newRow("line break in a name")
            << framed("/jobs/victim.sess2\nevil.sess2\0"sv) << true
            << QStringList{QStringLiteral("/jobs/victim.sess2\nevil.sess2")};
        QTest::newRow("carriage returns kept")
            << framed("/a/b.txt\r\0/c\r\n.txt\0"sv) << true
            << QStringList{QStringLiteral("/a/b.txt\r"), QStringLiteral("/c\r\n.txt")};
        QTest::newRow("dots kept as written")
            << framed("/x/../y.txt\0/./a//b/\0"sv) << true
            << QStringList{QStringLiteral("/x/../y.txt"), QStringLiteral("/./a//b/")};
        // A name of the program's built-in resources is no path of the file system.
        QTest::newRow("resource names") << framed(":x/..\0:/ui/credits.txt\0:..\0/ok.txt\0"sv) << true
                                        << QStringList{QStringLiteral("/ok.txt")};
        QTest::newRow("relative and empty names") << framed("relative.txt\0\0~/y.txt\0/ok.txt\0"sv) << true
                                                  << QStringList{QStringLiteral("/ok.txt")};
        QTest::newRow("last name cut short")
            << framed("/a.txt\0/b.t"sv) << true << QStringList{QStringLiteral("/a.txt")};
        QTest::newRow("no names") << framed(""sv) << true << QStringList();
        QTest::newRow("names in UTF-8") << framed("/j\xc3\xb6rg/\xc3\x9c.txt\0"sv) << true
                                        << QStringList{QStringLiteral("/j\u00f6rg/\u00dc.txt")};
        QTest::newRow("oversized") << framed(""sv) + QByteArray(SingleInstance::kMaxMessageBytes, '/') + '\0'
                                   << false << QStringList();
        // What no start of this version sends.
        QTest::newRow("earlier format: lines") << bytes("/a/b.txt\n/c.txt\n"sv) << false << QStringList();
        QTest::newRow("earlier format: nothing") << QByteArray() << false << QStringList();
        QTest::newRow("names without the header") << bytes("/a/b.txt\0/c.txt\0"sv) << false << QStringList();
        QTest::newRow("header cut short")
            << SingleInstance::messageHeader().chopped(1) << false << QStringList();
        QTest::newRow("header of another version")
            << bytes("tonvale2 files 3\0/a.txt\0"sv) + SingleInstance::messageHeader() + bytes("/b.txt\0"sv)
            << false << QStringList();
    }
    void messagesAreReadAsOutsideInput()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, accepted);
        QFETCH(QStringList, files);
        const std::optional<QStringList> read = SingleInstance::parseMessage(message);
        QCOMPARE(read.has_value(), accepted);
        QCOMPARE(read.value_or(QStringList()), files);
    }

    void aMessageNamesAtMostTheFileLimit()
    {
        QByteArray many = SingleInstance::messageHeader();
        for (int i = 0; i < SingleInstance::kMaxFiles + 50; ++i)
            many += "/f" + QByteArray::number(i) + '\0';
        const QStringList files = SingleInstance::parseMessage(many).value_or(QStringList());
        QCOMPARE(files.size(), SingleInstance::kMaxFiles);
        QCOMPARE(files.back(), QStringLiteral("/f%1").arg(SingleInstance::kMaxFiles - 1));
    }

    // A later start started in a folder of its own hands over exactly the
    // files it was given: a relative name is taken in that folder, whatever
    // it holds (a line break, a leading colon), and nothing is cleaned up.
    void aLaterStartHandsOverExactlyTheFilesItWasGiven_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("opened"); // "@" stands for the later start's folder
        QTest::newRow("line break, relative") << QStringList{QStringLiteral("victim.sess2\nevil.sess2")}
                                              << QStringList{QStringLiteral("@/victim.sess2\nevil.sess2")};
        QTest::newRow("line break, absolute") << QStringList{QStringLiteral("/jobs/a\nb.txt")}
                                              << QStringList{QStringLiteral("/jobs/a\nb.txt")};
        QTest::newRow("carriage return at the end") << QStringList{QStringLiteral("/jobs/b.txt\r")}
                                                    << QStringList{QStringLiteral("/jobs/b.txt\r")};
        QTest::newRow("leading colon") << QStringList{QStringLiteral(":x/.."), QStringLiteral(":/ui/credits.txt")}
                                       << QStringList{QStringLiteral("@/:x/.."), QStringLiteral("@/:/ui/credits.txt")};
        QTest::newRow("dots") << QStringList{QStringLiteral("link/../job.sess2")}
                              << QStringList{QStringLiteral("@/link/../job.sess2")};
        QTest::newRow("several, in order")
            << QStringList{QStringLiteral("/b.txt"), QStringLiteral("a.txt"), QStringLiteral("/c d/e.sess2")}
            << QStringList{QStringLiteral("/b.txt"), QStringLiteral("@/a.txt"), QStringLiteral("/c d/e.sess2")};
    }
    void aLaterStartHandsOverExactlyTheFilesItWasGiven()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, opened);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        opened.replaceInStrings(QStringLiteral("@"), folder.path());
        SingleInstance instance;
        QStringList received;
        int messages = 0;
        connect(&instance, &SingleInstance::messageReceived, this, [&messages] { ++messages; });
        QVERIFY(instance.listen([&received](const QString& file) { received.append(file); }));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        LaterStart later(given);
        QTRY_COMPARE_WITH_TIMEOUT(messages, 1, TestWait::kHungMs);
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(later.handedOver());
        QCOMPARE(received, opened);
    }

    // Opening the handed-over files lets the event loop run; the socket may
    // still report then (here it reports again, read and end alike). Its
    // message is taken once, and nothing it held is used after it went.
    void aLaterStartsMessageIsTakenOnce()
    {
        SingleInstance instance;
        QStringList received;
        int messages = 0;
        connect(&instance, &SingleInstance::messageReceived, this, [&messages] { ++messages; });
        QVERIFY(instance.listen([&](const QString& file) {
            received.append(file);
            for (QLocalSocket* socket : instance.findChildren<QLocalSocket*>()) {
                emit socket->readyRead();
                emit socket->disconnected();
            }
            QEventLoop opening;
            QTimer::singleShot(0, &opening, &QEventLoop::quit);
            opening.exec();
        }));
        {
            LaterStart later({QStringLiteral("/jobs/a.txt"), QStringLiteral("/jobs/b.txt")});
            QTRY_COMPARE_WITH_TIMEOUT(messages, 1, TestWait::kHungMs);
            QVERIFY(later.handedOver());
        }
        // A start that writes, half-closes its end and writes again: what
        // came before the half-close is the message.
        {
            RawLaterStart later(SingleInstance::messageHeader() + QByteArray("/jobs/c.txt\0", 12),
                                QByteArray("/jobs/d.txt\0", 12));
            QTRY_COMPARE_WITH_TIMEOUT(messages, 2, TestWait::kHungMs);
            QVERIFY(later.ended());
        }
        QCoreApplication::processEvents();
        QCOMPARE(messages, 2);
        QCOMPARE(received, QStringList({QStringLiteral("/jobs/a.txt"), QStringLiteral("/jobs/b.txt"),
                                        QStringLiteral("/jobs/c.txt")}));
    }

    // Bursts of later starts while the program is busy opening what an
    // earlier one handed over: each start's files are opened once, in order.
    void burstsOfLaterStartsWhileTheFirstIsBusyOpening()
    {
        constexpr int kBursts = 3;
        constexpr int kStarts = 6;
        SingleInstance instance;
        QStringList received;
        int messages = 0;
        connect(&instance, &SingleInstance::messageReceived, this, [&messages] { ++messages; });
        std::vector<std::unique_ptr<LaterStart>> starts;
        int burst = 0;
        QVERIFY(instance.listen([&](const QString& file) {
            received.append(file);
            if (!file.endsWith(u"/first"))
                return;
            // Busy opening the first start's file: the burst arrives meanwhile.
            const int before = messages;
            for (int i = 0; i < kStarts; ++i)
                starts.push_back(std::make_unique<LaterStart>(
                    QStringList{QStringLiteral("/b%1/s%2/one").arg(burst).arg(i),
                                QStringLiteral("/b%1/s%2/two").arg(burst).arg(i)}));
            QEventLoop opening;
            QTimer poll;
            connect(&poll, &QTimer::timeout, &opening, [&] {
                if (messages == before + kStarts)
                    opening.quit();
            });
            poll.start(1);
            QTimer::singleShot(TestWait::kHungMs, &opening, &QEventLoop::quit);
            opening.exec();
        }));
        for (burst = 0; burst < kBursts; ++burst) {
            const int before = messages;
            starts.push_back(std::make_unique<LaterStart>(QStringList{QStringLiteral("/b%1/first").arg(burst)}));
            QTRY_COMPARE_WITH_TIMEOUT(messages, before + kStarts + 1, TestWait::kHungMs);
            for (const auto& start : starts)
                QVERIFY(start->handedOver());
            starts.clear();
        }
        QCOMPARE(received.size(), kBursts * (2 * kStarts + 1));
        for (burst = 0; burst < kBursts; ++burst)
            for (int i = 0; i < kStarts; ++i) {
                const QString one = QStringLiteral("/b%1/s%2/one").arg(burst).arg(i);
                QCOMPARE(received.count(one), 1);
                QCOMPARE(received.indexOf(QStringLiteral("/b%1/s%2/two").arg(burst).arg(i)),
                         received.indexOf(one) + 1);
                QVERIFY(received.indexOf(one) > received.indexOf(QStringLiteral("/b%1/first").arg(burst)));
            }
    }

    // An earlier version running and this one started, each on its own
    // message: the later start finds no copy of its own version, opens its
    // file itself, and the older copy is sent nothing it could misread.
    void aLaterStartNeverHandsItsFilesToAnOlderCopy()
    {
        {
            OlderCopy older(
                olderServerName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
            QVERIFY(older.listening());
            QVERIFY(!SingleInstance::sendToRunning({QStringLiteral("/jobs/a.txt")}));
            QCoreApplication::processEvents();
            QCOMPARE(older.connections(), 0);
        }

        // The program itself, with the older copy running for the same
        // user and configuration folder.
        const QString sample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
        OlderCopy older(olderServerName(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QVERIFY(older.listening());
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TONVALE_PROGRAM), {sample});
        QVERIFY(program.waitForStarted(TestWait::kHungMs));
        QByteArray log;
        const auto readLog = [&] {
            log += program.readAll();
            return log;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("opening " + sample.toUtf8()) ||
                                     program.state() == QProcess::NotRunning,
                                 TestWait::kHungMs);
        QVERIFY2(readLog().contains("listening for later starts"), log.constData());
        QVERIFY2(log.contains("opening " + sample.toUtf8()), log.constData());
        QCOMPARE(older.connections(), 0);
        QVERIFY(older.received().isEmpty());
        program.terminate();
        if (!program.waitForFinished(TestWait::kHungMs)) {
            program.kill();
            program.waitForFinished(TestWait::kHungMs);
        }
    }

    // This version running and an earlier one started: the earlier start
    // finds nothing on its own socket (and runs a program of its own), and
    // its message sent to this version's socket is no message of this
    // version: nothing opens and nothing answers.
    void anOlderStartIsNeverTakenForALaterStart()
    {
        SingleInstance instance;
        QStringList received;
        int messages = 0;
        connect(&instance, &SingleInstance::messageReceived, this, [&messages] { ++messages; });
        QVERIFY(instance.listen([&received](const QString& file) { received.append(file); }));

        QLocalSocket olderStart;
        olderStart.connectToServer(
            olderServerName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
        QVERIFY(!olderStart.waitForConnected(TestWait::kHungMs));

        for (const QByteArray& older :
             {QByteArray("/jobs/a.txt\n/jobs/b.txt\n"), QByteArray("/jobs/a.txt\n"), QByteArray()}) {
            RawLaterStart start(older, QByteArray());
            QTRY_VERIFY_WITH_TIMEOUT(start.finished(), TestWait::kHungMs);
            QVERIFY(start.ended());
            QCoreApplication::processEvents();
            QCOMPARE(messages, 0);
            QCOMPARE(received, QStringList());
        }

        LaterStart later({QStringLiteral("/jobs/c.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(messages, 1, TestWait::kHungMs);
        QVERIFY(later.handedOver());
        QCOMPARE(received, QStringList{QStringLiteral("/jobs/c.txt")});
    }

    // Qt takes a socket's path of at most 106 bytes. A temporary folder and
    // a run-time folder whose paths leave no room for the socket's name (a
    // deep build folder, a user's long TMPDIR) still leave the program one
    // running copy: later starts, of the program itself too, hand their
    // files to it, and it removes its socket as it ends.
    void laterStartsReachTheFirstWhateverTheFoldersPaths_data()
    {
        QTest::addColumn<int>("temporaryBytes");
        QTest::addColumn<int>("runtimeBytes");
        QTest::addColumn<QString>("placedIn");
        // The socket's name, "tonvale2-files2-" and 16 digits, after a "/":
        // a folder of 73 bytes leaves a path of 106.
        const QString shared = QStringLiteral("/tmp/tonvale2-%1").arg(::getuid());
        QTest::newRow("both too deep") << 220 << 230 << shared;
        QTest::newRow("temporary folder too deep, run-time folder fits")
            << 220 << 73 << QStringLiteral("runtime");
        QTest::newRow("temporary folder one byte too deep") << 74 << 230 << shared;
        QTest::newRow("temporary folder at the limit") << 73 << 230 << QStringLiteral("temporary");
    }
    void laterStartsReachTheFirstWhateverTheFoldersPaths()
    {
        QFETCH(int, temporaryBytes);
        QFETCH(int, runtimeBytes);
        QFETCH(QString, placedIn);
        QTemporaryDir base(shortFolderTemplate());
        QVERIFY(base.isValid());
        QVERIFY2(base.path().size() + 4 < std::min(temporaryBytes, runtimeBytes), qPrintable(base.path()));
        const QString temporary = deepFolder(base.path() + QStringLiteral("/tmp"), temporaryBytes);
        QVERIFY(!temporary.isEmpty());
        ScopedEnvironment tmpdir("TMPDIR", temporary);
        const QString runtime = deepFolder(base.path() + QStringLiteral("/run"), runtimeBytes);
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime);
        if (placedIn == u"temporary")
            placedIn = temporary;
        else if (placedIn == u"runtime")
            placedIn = runtime;

        QString socket;
        {
            SingleInstance instance;
            QStringList received;
            int messages = 0;
            connect(&instance, &SingleInstance::messageReceived, this, [&messages] { ++messages; });
            QVERIFY2(instance.listen([&received](const QString& file) { received.append(file); }),
                     qPrintable(instance.problem()));
            LaterStart later({QStringLiteral("/jobs/a.txt")});
            QTRY_COMPARE_WITH_TIMEOUT(messages, 1, TestWait::kHungMs);
            QVERIFY(later.handedOver());
            QCOMPARE(received, QStringList{QStringLiteral("/jobs/a.txt")});
            socket = SingleInstance::socketPlace(false).path;
            QVERIFY2(QFileInfo::exists(socket), qPrintable(socket));
            QCOMPARE(QFileInfo(socket).path(), placedIn);
            QVERIFY(QFile::encodeName(socket).size() <= SingleInstance::kMaxSocketPathBytes);
        }
        QVERIFY2(!QFileInfo::exists(socket), qPrintable(socket));

        // The program itself, with these folders.
        const QByteArray listening("listening for later starts on ");
        QProcess first;
        first.setProcessEnvironment(environment());
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(TONVALE_PROGRAM), {});
        QByteArray log;
        const auto readLog = [&] {
            log += first.readAll();
            return log;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(listening) || first.state() == QProcess::NotRunning,
                                 TestWait::kHungMs);
        QVERIFY2(log.contains(listening), log.constData());
        const QString sample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(TONVALE_PROGRAM), {sample});
        QVERIFY(second.waitForFinished(TestWait::kHungMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!second.readAll().contains(listening), "the second start ran a program of its own");
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("opening " + sample.toUtf8()), TestWait::kHungMs);
        first.terminate();
        QVERIFY(first.waitForFinished(TestWait::kHungMs));
        QVERIFY2(!QFileInfo::exists(socket), "the program ended by SIGTERM left its socket");
    }

    // Where no folder can hold the socket, there is no place, and the
    // reason says why in words: a later start then opens a window of its own.
    void aSocketWithoutAPlaceSaysWhy_data()
    {
        QTest::addColumn<QString>("sharedState");
        QTest::addColumn<QString>("said");
        QTest::newRow("made private") << QStringLiteral("missing") << QStringLiteral("");
        QTest::newRow("private already") << QStringLiteral("private") << QStringLiteral("");
        QTest::newRow("open to others") << QStringLiteral("open") << QStringLiteral("is open to other users");
        QTest::newRow("a link to a private folder")
            << QStringLiteral("link") << QStringLiteral("is not a folder");
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("is not a folder");
        QTest::newRow("too deep") << QStringLiteral("deep")
                                  << QStringLiteral("no folder leaves room for the path of its socket");
    }
    void aSocketWithoutAPlaceSaysWhy()
    {
        QFETCH(QString, sharedState);
        QFETCH(QString, said);
        QTemporaryDir base(shortFolderTemplate());
        QVERIFY(base.isValid());
        ScopedEnvironment tmpdir("TMPDIR", deepFolder(base.path() + QStringLiteral("/tmp"), 220));
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", deepFolder(base.path() + QStringLiteral("/run"), 220));
        // "/tonvale2-<uid>/" and the socket's name take 47 bytes or more.
        QVERIFY2(QFile::encodeName(base.path()).size() <= 55, qPrintable(base.path()));
        QString shared = base.path();
        const QString own = QDir(shared).filePath(QStringLiteral("tonvale2-%1").arg(::getuid()));
        if (sharedState == u"private" || sharedState == u"open") {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(QFile::setPermissions(own, sharedState == u"private"
                                                   ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther));
        } else if (sharedState == u"link") {
            const QString target = base.filePath(QStringLiteral("target"));
            QVERIFY(QDir().mkdir(target));
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(target, own));
        } else if (sharedState == u"file") {
            writeFile(own, "not a folder");
        } else if (sharedState == u"deep") {
            shared = deepFolder(base.path() + QStringLiteral("/shared"), 100);
        }
        const SingleInstance::SocketPlace place = SingleInstance::socketPlace(true, shared);
        if (said.isEmpty()) {
            QCOMPARE(place.problem, QString());
            QCOMPARE(place.path, QDir(own).filePath(SingleInstance::serverName()));
            QVERIFY(place.inSharedTemporary);
            QVERIFY(QFile::encodeName(place.path).size() <= SingleInstance::kMaxSocketPathBytes);
            QFileInfo folder(own);
            QVERIFY(folder.isDir() && !folder.isSymLink());
            QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                             QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                     QFile::Permissions());
        } else {
            QCOMPARE(place.path, QString());
            QVERIFY2(
                place.problem.startsWith(QStringLiteral("Later starts of Tonvale2 cannot hand their files")),
                qPrintable(place.problem));
            QVERIFY2(place.problem.contains(said), qPrintable(place.problem));
        }
    }

    void nothingRunningMeansNoHandOver()
    {
        QVERIFY(!SingleInstance::sendToRunning({QStringLiteral("/tmp/x.txt")}));
    }
};

TONVALE_QTEST(SecondStartTest);
#include "SecondStart_test.moc"
