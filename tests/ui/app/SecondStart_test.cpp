// SPDX-License-Identifier: GPL-3.0-or-later
// A second start of the program hands its files to the one already running
// (two real processes on the offscreen platform), and the receiver takes the
// message as outside input.
#include "ShellTestSupport.h"

#include "app/SingleInstance.h"

#include <QProcess>
#include <QProcessEnvironment>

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
        QVERIFY(first.waitForStarted(10000));
        QByteArray log;
        auto readLog = [&] {
            log += first.readAll();
            return log;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("listening for later starts"), 20000);

        QProcess second;
        second.setProcessEnvironment(environment());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(TONVALE_PROGRAM), {sample});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!second.readAll().contains("listening"), "the second start ran a program of its own");

        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("opening " + sample.toUtf8()), 20000);
        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    void messagesAreReadAsOutsideInput()
    {
        QCOMPARE(SingleInstance::parseMessage("/a/b.txt\r\nrelative.txt\n\n/c d/e.sess2\n/x/../y.txt\n"),
                 QStringList({QStringLiteral("/a/b.txt"), QStringLiteral("/c d/e.sess2"), QStringLiteral("/y.txt")}));
        QVERIFY(SingleInstance::parseMessage(QByteArray(SingleInstance::kMaxMessageBytes + 1, '/')).isEmpty());
        // Only paths of the file system: a name of the program's built-in
        // resources is none, and one that cleans up to "." would open the
        // running program's own working folder.
        QCOMPARE(SingleInstance::parseMessage(":x/..\n:/ui/credits.txt\n:..\n/ok.txt\n"),
                 QStringList({QStringLiteral("/ok.txt")}));
        QByteArray many;
        for (int i = 0; i < SingleInstance::kMaxFiles + 50; ++i)
            many += "/f" + QByteArray::number(i) + '\n';
        QCOMPARE(SingleInstance::parseMessage(many).size(), SingleInstance::kMaxFiles);
    }

    void nothingRunningMeansNoHandOver()
    {
        QVERIFY(!SingleInstance::sendToRunning({QStringLiteral("/tmp/x.txt")}));
    }
};

TONVALE_QTEST(SecondStartTest);
#include "SecondStart_test.moc"
