// SPDX-License-Identifier: GPL-3.0-or-later
// The feedback system against a loopback https service: the whole exchange
// (session, form, one upload per file in order), the renewal of a refused
// session, every way the service can fail, and the window's form rules,
// remembered contact data, file list and closing mid-upload.
#include "app/Application.h"
#include "foundation/LongTask.h"
#include "foundation/REALEasyPrefs.h"
#include "support/HeapInUse.h"
#include "support/LoopbackHttps.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/LongTaskProgressDialog.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/web/VersionChecker.h"
#include "ui/web/WebConnection.h"
#include "ui/web/wFeedbackSystem.h"
#include "web/FeedbackProtocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using LoopbackHttps::Request;
using LoopbackHttps::Server;
using namespace FeedbackProtocol;

namespace {

// Takes the request target from the head's first line, the word after the method, so "GET /a?b
// HTTP/1.1" gives "/a?b"; a first line with no blank gives an empty array.
QByteArray pathOf(const Request& r)
{
    const QList<QByteArray> words = r.head.split('\n').first().split(' ');
    return words.size() > 1 ? words[1] : QByteArray();
}

// A service that hands out sessions S1, S2, … and knows which it still accepts,
// and answers the lookup queries.
struct FeedbackService
{
    // Counts connect requests and numbers each new session from it, so the first connect hands out
    // S1 and the second S2.
    int connects = 0;
    QByteArray accepted;       // the session the form page accepts
    // When set, the first session handed out is never the accepted one, so the form post made with
    // it fails and the client has to open another.
    bool refuseFirstSession = false;
    // Modes 1 to 5 spoil the form page's answer, 6 turns the client-info page into an error page,
    // and 7 gives no session at all.
    int mode = 0;              // 0 normal; see failures
    // When set, uploads are read but never answered, so the client waits on them until its own
    // limits or a close end the request.
    bool stallUploads = false;

    // Chooses the answer by the path's prefix; a branch that returns without calling Server::reply
    // leaves the request open, which is how stalls are made.
    void respond(const Request& r, QSslSocket* s)
    {
        const QByteArray path = pathOf(r);
        if (path.startsWith(kConnectPage)) {
            ++connects;
            // Mode 7 answers the connect page with an empty session field, which the lookup test
            // expects to end in a single kCannotConnect message.
            if (mode == 7) {
                Server::reply(s, 200, "no session%%");
                return;
            }
            const QByteArray id = "S" + QByteArray::number(connects);
            // With refuseFirstSession the accepted value matches no session handed out, so a post
            // with S1 gets empty fields and only the renewed S2 is accepted.
            accepted = (refuseFirstSession && connects == 1) ? QByteArray("none") : id;
            // The answer has the form "ok%<id>%", so the third connect answers "ok%S3%".
            Server::reply(s, 200, "ok%" + id + "%");
        } else if (path.startsWith(kCreateItemPage)) {
            // These modes answer the form post badly whatever session it carries; each one is a
            // row of the failure table below.
            switch (mode) {
            case 1: Server::reply(s, 500, "ok%123%456"); return;
            case 2: Server::reply(s, 200, "no separator"); return;
            case 3: Server::reply(s, 200, "ok%%456"); return;
            case 4: return; // stalls
            case 5: Server::reply(s, 200, "ok%12\r\n3%456"); return; // a line break injected
            default: break;
            }
            // The session rides at the end of the path as "-session=DMC:<id>"; a stale one gets
            // "ok%%", whose empty fields the client treats as a refused session and renews.
            const bool ok = path.endsWith("-session=DMC:" + accepted);
            Server::reply(s, 200, ok ? QByteArray("ok%123%456") : QByteArray("ok%%"));
        } else if (path.startsWith(cQVWebConnection::kClientInfoPage)) {
            // Mode 6 keeps the body but sends status 500, so the client has to judge the answer by
            // its status and not by its text.
            Server::reply(s, mode == 6 ? 500 : 200, "x%Ann%Acme");
        } else if (path.startsWith(cQVWebConnection::kNewJobPage)) {
            Server::reply(s, 200, "x%J42%");
        } else if (path.startsWith(cQVWebConnection::kTargetInfoPage)) {
            Server::reply(s, 200, "x%P1%O2%D3%M4");
        } else if (path.startsWith(kUploadPage)) {
            // The answer states how many body bytes arrived.
            if (!stallUploads)
                Server::reply(s, 200, "Received " + QByteArray::number(r.body.size()) + " bytes");
        } else {
            Server::reply(s, 404, "");
        }
    }
};

} // namespace

// Holds, for the whole run, a temporary directory, the test certificates and a message recorder
// through which each test sees what the user would have been told.
class FeedbackSystemTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Made once in initTestCase: a good identity, an untrusted one, one for another host, and the
    // CA that connections trust.
    std::unique_ptr<LoopbackHttps::TestCertificates> m_certs;
    RecordingUserMessages m_messages;
    // Keeps the recorder installed from initTestCase until cleanupTestCase resets it.
    std::unique_ptr<ScopedUserMessages> m_scope;

    // A connection whose requests end after `idleMs` of silence, with a
    // deadline that no loaded machine comes near.
    std::unique_ptr<cQVWebConnection> connection(const QString& base, int idleMs = TestWait::kHungMs)
    {
        // Each test builds its own connection, so no session or limit carries over from one test
        // to the next.
        auto c = std::make_unique<cQVWebConnection>();
        c->setBaseURL(base);
        // Only the test CA is trusted, so a server using the untrusted identity fails the TLS
        // check before any request is read.
        c->setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
        // The same limits go to both arguments of setLimits; the overall deadline is four times
        // the hang bound, so in these tests a stalled request is ended by idleMs of silence.
        const ServiceReply::Limits limits{64 * 1024, idleMs, 4 * TestWait::kHungMs};
        c->setLimits(limits, limits);
        return c;
    }

    // Fills the form so that Submit is enabled.
    void fill(wFeedbackSystem* w)
    {
        // Index 2 of the type popup goes out as FBItype=20, as the whole-exchange test checks;
        // index 0 leaves Submit disabled.
        w->popupFBItype()->setCurrentIndex(2);
        QTest::keyClicks(w->fieldSubject(), QStringLiteral("Curves & more"));
        // Windows line breaks here reach the service as a single encoded line feed.
        w->fieldDescription()->setPlainText(QStringLiteral("Line one\r\nline two"));
        // Submit also needs an e-mail address besides type, subject and description, as the
        // form-rules test shows.
        QTest::keyClicks(w->fieldEmail(), QStringLiteral("ann@example.test"));
        QTest::keyClicks(w->fieldName(), QStringLiteral("Ann"));
    }

    // Writes the bytes into the temporary directory and returns the full path, or an empty string
    // when the file cannot be opened.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return f.fileName();
    }

    // Closing finishes through the event loop, so this waits until no instance is left; cleanup
    // calls it so every test starts without a window.
    void closeWindow()
    {
        if (wFeedbackSystem* w = wFeedbackSystem::openInstance())
            w->close();
        QTRY_VERIFY(!wFeedbackSystem::openInstance());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Preferences live in a file in the temporary directory, so the contact data the tests
        // remember stays inside the run.
        QVERIFY(REALEasyPrefs::InitPrefFileIn(m_dir.path(), QStringLiteral("Tonvale 2 Prefs")));
        m_certs = std::make_unique<LoopbackHttps::TestCertificates>();
        // Without the certificates no test can reach a server, so the run stops here.
        QVERIFY2(m_certs->ok(), "openssl could not make the test certificates");
        m_scope = std::make_unique<ScopedUserMessages>(m_messages);
    }

    void cleanupTestCase() { m_scope.reset(); }

    // Each test checks only the messages recorded while it ran.
    void init() { m_messages.clear(); }
    void cleanup() { closeWindow(); }

    void wholeExchangeSendsTheFormAndEachFileInOrder()
    {
        FeedbackService service;
        // service is declared before server, so it outlives the handler that refers to it.
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());
        // showWindow gives null when the connection has no usable address and the same window
        // again while one is open.
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        QVERIFY(w);
        fill(w);
        QVERIFY(w->buttonSubmit()->isEnabled());
        w->addFile(QFileInfo(writeFile(QStringLiteral("first file.txt"), QByteArray("hello"))));
        // An empty file still gets an upload of its own, with Content-Length 0.
        w->addFile(QFileInfo(writeFile(QStringLiteral("empty.bin"), QByteArray())));
        QCOMPARE(w->textFileNum()->text(), QStringLiteral("2"));

        QSignalSpy ended(w, &wFeedbackSystem::uploadEnded);
        // Submit switches to page 1 at once, before the service has answered anything.
        w->buttonSubmit()->click();
        QCOMPARE(w->pagePanel()->currentIndex(), 1);
        QVERIFY(ended.wait(TestWait::kHungMs));
        // The first argument of uploadEnded tells whether the exchange succeeded.
        QCOMPARE(ended.first().first().toBool(), true);
        QVERIFY(w->textComplete()->isVisible());
        QVERIFY(w->pushButtonClose()->isVisible());
        QVERIFY(m_messages.messages().isEmpty());
        // Both ids come from the form answer "ok%123%456": the second field is FBI_ID and the
        // third ownerPID.
        QCOMPARE(w->FBI_ID(), QStringLiteral("123"));
        QCOMPARE(w->ownerPID(), QStringLiteral("456"));

        const QList<Request>& rq = server.requests();
        // Four requests: connect, the form post, then one upload per file in the order the files
        // were added.
        QCOMPARE(rq.size(), 4);
        QVERIFY(rq[0].head.startsWith("GET /durmoss/dms/connect.qvsa HTTP/1.1"));
        QVERIFY(rq[0].head.contains("User-Agent: DMS/1.0"));
        QVERIFY(pathOf(rq[1]) == "/feedback/FBS/createFBI.qvsa?-session=DMC:S1");
        QVERIFY(rq[1].body.contains("FBItype=20"));
        // Form encoding turns blanks into "+" and "&" into "%26".
        QVERIFY(rq[1].body.contains("FBIsubject=Curves+%26+more"));
        // The CRLF pair typed in fill() reaches the service as one %0A.
        QVERIFY(rq[1].body.contains("FBIdescription=Line+one%0Aline+two"));
        QVERIFY(rq[1].body.contains("ccReport=yes"));
        // With the type at index 2 and the behavior popup untouched, the post carries no behavior
        // field.
        QVERIFY(!rq[1].body.contains("behavior="));
        for (int i = 2; i < 4; ++i)
            QCOMPARE(pathOf(rq[i]), QByteArray("/fileManager/processupload.qvsa?ownerPID=456&FBI_ID=123"));
        // The file name is percent-encoded in the part header, and the text file is labelled
        // image/jpeg.
        QVERIFY(rq[2].body.contains("filename=\"first%20file.txt\"\r\nContent-Type: image/jpeg\r\nContent-Length: 5"));
        QVERIFY(rq[2].body.contains("\r\n\r\nhello\r\n"));
        // The boundary is announced in the head and begins with eight dashes.
        QVERIFY(rq[2].head.contains("multipart/form-data, boundary=--------"));
        // For the empty file the part headers are followed straight by the empty content and the
        // closing CRLF.
        QVERIFY(rq[3].body.contains("Content-Length: 0\r\nContent-Transfer-Encoding: binary\r\n\r\n\r\n"));
        // Keeps a picture of the complete page beside the test binary.
        QVERIFY(w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/feedback_complete.png")));
    }

    void refusedSessionIsRenewedOnce()
    {
        FeedbackService service;
        service.refuseFirstSession = true;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());
        QString reply = QStringLiteral("pending");
        // Posts through the connection alone, without a window: the post made with S1 is refused,
        // and the connection opens a session and posts again.
        c->submitForm({{QStringLiteral("a"), QStringLiteral("b")}}, QString::fromLatin1(kCreateItemPage),
                      this, [&reply](const QString& r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply != QStringLiteral("pending"), TestWait::kHungMs);
        QCOMPARE(reply, QStringLiteral("ok%123%456"));
        // Two connects: the session is renewed once and not retried further.
        QCOMPARE(service.connects, 2);
        // The connection keeps the renewed session for later requests.
        QCOMPARE(c->sessionID(), QStringLiteral("S2"));
        QVERIFY(m_messages.messages().isEmpty());
    }

    void serviceFailuresEndWithAMessageAndNoSuccessPage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("firstMessage");
        QTest::addColumn<QString>("statusLine");
        const QString failed = QString::fromLatin1(kSubmissionFailed);
        const QString untrusted = u"The feedback service's certificate is not trusted: the connection was refused "
                                  "and nothing was sent."_qs;
        const QString wrongHost = u"The feedback service's certificate belongs to another host: the connection was "
                                  "refused and nothing was sent."_qs;
        const QString refused = u"The feedback service did not accept the item."_qs;
        // Kinds 10 and 11 are no service mode and the service answers normally; they choose the
        // server's identity in the test, and their certificate text is both the first message and
        // the status line.
        QTest::newRow("untrusted certificate") << 10 << untrusted << untrusted;
        QTest::newRow("wrong host name") << 11 << wrongHost << wrongHost;
        QTest::newRow("HTTP 500") << 1 << failed << u"The feedback service answered with an error (HTTP status 500)."_qs;
        QTest::newRow("reply without %") << 2 << failed << refused;
        QTest::newRow("empty field 2") << 3 << failed << refused;
        // The status names 1 s because the test gives the connection 1000 ms of idle time.
        QTest::newRow("stall past the time-out")
            << 4 << failed << u"The feedback service stopped answering for 1 s: the request was stopped."_qs;
        // The answer "ok%12\r\n3%456" puts a line break inside the first id, and such ids are
        // refused as unusable.
        QTest::newRow("control character in an id")
            << 5 << failed << u"The feedback service gave no usable item identifiers."_qs;
    }

    void serviceFailuresEndWithAMessageAndNoSuccessPage()
    {
        QFETCH(int, kind);
        QFETCH(QString, firstMessage);
        QFETCH(QString, statusLine);
        FeedbackService service;
        service.mode = kind;
        // Kinds 10 and 11 pick the untrusted and wrong-host identities; every other kind uses the
        // good one.
        const LoopbackHttps::Identity& id = kind == 10 ? m_certs->untrusted : kind == 11 ? m_certs->wrongHost : m_certs->good;
        Server server(id, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        // A second of silence ends the stalled post; the service never
        // answers it.
        auto c = connection(server.base(), 1000);
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        fill(w);
        w->buttonSubmit()->click();
        // The first message is waited for, then the last one must become kSubmissionFailed; each
        // row ends with that message.
        QTRY_VERIFY_WITH_TIMEOUT(!m_messages.messages().isEmpty(), TestWait::kHungMs);
        QCOMPARE(m_messages.messageTexts().first(), firstMessage);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.messageTexts().last(), QString::fromLatin1(kSubmissionFailed),
                                  TestWait::kHungMs);
        QVERIFY(!w->textComplete()->isVisible());
        // A failure leaves no upload task running.
        QVERIFY(!w->uploadTask()->isRunning());
        // The page says what happened, not that an upload is under way.
        QCOMPARE(w->textUploading()->text(), QStringLiteral("The feedback item was not created."));
        QCOMPARE(w->textStatus()->text(), statusLine);
        // A refused certificate ends the connection before the server has read any request.
        if (kind >= 10)
            QVERIFY(server.requests().isEmpty());
        // No failure reaches the upload stage.
        for (const Request& r : server.requests())
            QVERIFY(!pathOf(r).startsWith(kUploadPage));
    }

    void formRulesCodesAndRememberedContact()
    {
        // The name is remembered as Bob and the e-mail cleared, so the new window starts with the
        // name filled and Submit disabled.
        REALEasyPrefs::SetPrefString(QStringLiteral("feedbackUserName"), QStringLiteral("Bob"));
        REALEasyPrefs::SetPrefString(QStringLiteral("feedbackUserEmail"), QString());
        // This test never submits, so the address only has to be a well-formed https one.
        auto c = connection(QStringLiteral("https://127.0.0.1:9"));
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        // The content keeps a fixed size and sits fully below the menu bar.
        QCOMPARE(w->content()->size(), QSize(573, 649));
        QVERIFY(w->content()->geometry().top() >= MenuBarCurve::of(w)->menuBar()->geometry().bottom());
        QVERIFY(!w->content()->geometry().intersects(MenuBarCurve::of(w)->menuBar()->geometry()));
        QCOMPARE(w->fieldName()->text(), QStringLiteral("Bob"));
        QVERIFY(!w->buttonSubmit()->isEnabled());
        // The copy-of-report field starts as "yes".
        QCOMPARE(fieldValue(w->parameterSet(), QStringLiteral("ccReport")), QStringLiteral("yes"));

        w->popupFBItype()->setCurrentIndex(1);
        QTest::keyClicks(w->fieldSubject(), QStringLiteral("S"));
        w->fieldDescription()->setPlainText(QStringLiteral("D"));
        QVERIFY(!w->buttonSubmit()->isEnabled()); // no e-mail yet
        QTest::keyClicks(w->fieldEmail(), QStringLiteral("b@x"));
        QVERIFY(w->buttonSubmit()->isEnabled());
        // The e-mail is remembered as it is typed, before any submit.
        QCOMPARE(REALEasyPrefs::GetPrefString(u"feedbackUserEmail", QString()), QStringLiteral("b@x"));
        // Index 0 of the type popup disables Submit again.
        w->popupFBItype()->setCurrentIndex(0);
        QVERIFY(!w->buttonSubmit()->isEnabled());

        // Behavior index 6 is chosen first; after type index 3 the post carries FBItype 30 and
        // behavior 1, and the behavior popup is disabled.
        w->popupBehavior()->setCurrentIndex(6);
        w->popupFBItype()->setCurrentIndex(3);
        QCOMPARE(fieldValue(w->parameterSet(), QStringLiteral("FBItype")), QStringLiteral("30"));
        QCOMPARE(fieldValue(w->parameterSet(), QStringLiteral("behavior")), QStringLiteral("1"));
        QVERIFY(!w->popupBehavior()->isEnabled());
        // Unchecking the box sends ccReport=no.
        w->checkboxCCreport()->setChecked(false);
        QCOMPARE(fieldValue(w->parameterSet(), QStringLiteral("ccReport")), QStringLiteral("no"));

        // Files: Backspace removes the selected one and the count follows.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            w->addFile(QFileInfo(writeFile(QString::fromLatin1(name), "x")));
        // The count label follows the list of three files.
        QCOMPARE(w->textFileNum()->text(), QStringLiteral("3"));
        QCOMPARE(w->listFiles()->headerItem()->text(0), QStringLiteral("Filename"));
        QVERIFY(!w->listFiles()->isHeaderHidden());
        // Selects b.txt, the second of the three.
        w->listFiles()->setCurrentItem(w->listFiles()->topLevelItem(1));
        // Backspace removes the selected file; c.txt then moves up to the second place.
        QTest::keyClick(w->listFiles(), Qt::Key_Backspace);
        QCOMPARE(w->files().size(), 2);
        QCOMPARE(w->files()[1].fileName(), QStringLiteral("c.txt"));
        QCOMPARE(w->textFileNum()->text(), QStringLiteral("2"));
        // After a removal no item is current, so this Backspace leaves both files.
        QTest::keyClick(w->listFiles(), Qt::Key_Backspace); // nothing selected now
        QCOMPARE(w->files().size(), 2);
        // Delete, with nothing selected, leaves the list as it is.
        QTest::keyClick(w->listFiles(), Qt::Key_Delete);
        QCOMPARE(w->files().size(), 2);
        // Removes the two remaining files one by one, each selected first.
        w->listFiles()->setCurrentItem(w->listFiles()->topLevelItem(0));
        QTest::keyClick(w->listFiles(), Qt::Key_Backspace);
        w->listFiles()->setCurrentItem(w->listFiles()->topLevelItem(0));
        QTest::keyClick(w->listFiles(), Qt::Key_Backspace);
        QCOMPARE(w->textFileNum()->text(), QString()); // never "0"
        QVERIFY(w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/feedback_form.png")));
        // The same window comes back while it is open.
        QCOMPARE(wFeedbackSystem::showWindow(*c), w);
    }

    void closingDuringAnUploadStopsIt()
    {
        FeedbackService service;
        // Uploads are never answered, so the upload is still running when the window closes.
        service.stallUploads = true;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        fill(w);
        w->addFile(QFileInfo(writeFile(QStringLiteral("big.bin"), QByteArray(200000, 'z'))));
        w->buttonSubmit()->click();
        // Three requests means the upload has begun: connect, the form post, then the file.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() == 3, TestWait::kHungMs);
        QVERIFY(w->uploadTask()->isRunning());
        // Closing mid-upload must remove the window without showing any message.
        w->close();
        QTRY_VERIFY(!wFeedbackSystem::openInstance());
        QVERIFY(m_messages.messages().isEmpty());
    }

    // A 20 MB file goes out without the program holding it: the heap never
    // grows by more than a small part of the file while it is sent.
    void anUploadDoesNotHoldTheFileInMemory()
    {
        FeedbackService service;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        // The server counts the body (bodySize) without storing it, so what it receives does not
        // add to the heap being measured.
        server.keepBodies(false);
        auto c = connection(server.base());
        // 20 << 20 bytes is 20,971,520, written below as twenty blocks of 1 MiB.
        const qint64 fileBytes = qint64(20) << 20;
        QString path;
        {
            QFile f(m_dir.filePath(QStringLiteral("large.bin")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'q');
            for (qint64 i = 0; i < fileBytes; i += block.size())
                QCOMPARE(f.write(block), block.size());
            path = f.fileName();
        }
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        fill(w);
        w->addFile(QFileInfo(path));
        QSignalSpy ended(w, &wFeedbackSystem::uploadEnded);
        // The heap before Submit; a timer firing every millisecond keeps the largest size seen
        // while the upload runs.
        const qint64 before = heapInUse();
        qint64 most = before;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&most] { most = std::max(most, heapInUse()); });
        sampler.start(1);
        w->buttonSubmit()->click();
        QVERIFY(ended.wait(TestWait::kHungMs));
        sampler.stop();
        QCOMPARE(ended.first().first().toBool(), true);
        // Growth must stay below half the file, 10 MiB; a failure reports the growth in MB.
        QVERIFY2(most - before < fileBytes / 2, qPrintable(QString::number((most - before) >> 20) + u" MB"_qs));
        // The file and its framing (of a boundary of 23 characters, the
        // file's length in 8 digits) arrived.
        QCOMPARE(server.requests().last().bodySize,
                 fileBytes + uploadBody(QStringLiteral("large.bin"), QByteArray(), QByteArray(23, 'b')).size() + 7);
    }

    // File > Quit while a file is being sent: the upload ends without a word
    // and so does the program (its event loop returns, before the bound of
    // a hang, while the stalled upload would end by itself only after twice
    // that of silence), with every window closed.
    void quitDuringAnUploadEndsItAndTheProgram()
    {
        FeedbackService service;
        service.stallUploads = true;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        // With an idle limit of twice the hang bound, the stalled upload cannot end on its own
        // before giveUp fires.
        auto c = connection(server.base(), 2 * TestWait::kHungMs);
        // A full application with a document, so File > Quit runs the program's own quit path.
        Application app;
        ScopedUserMessages recording(m_messages); // over the program's own
        app.newDocument();
        QPointer<wFeedbackSystem> w = wFeedbackSystem::showWindow(*c);
        fill(w);
        w->addFile(QFileInfo(writeFile(QStringLiteral("big.bin"), QByteArray(200000, 'z'))));
        w->buttonSubmit()->click();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() == 3, TestWait::kHungMs);
        QVERIFY(w->uploadTask()->isRunning());
        // The upload's progress dialog must be shown before the quit is sent.
        QTRY_VERIFY(!w->findChildren<LongTaskProgressDialog*>().isEmpty()
                    && w->findChildren<LongTaskProgressDialog*>().first()->isVisible());

        // A zero-delay timer fires only once the loop below is running, so the quit happens inside
        // QCoreApplication::exec().
        QTimer::singleShot(0, w, [w] { MenuBarCurve::of(w)->action(QStringLiteral("FileQuit"))->trigger(); });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // If the quit never ends the loop, exit code 7 ends it after the hang bound and fails the
        // check on the code.
        connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
        giveUp.start(TestWait::kHungMs);
        // The program's own loop, for the quit to end; the windows the tests
        // leave must not quit anything later by closing.
        const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        const int code = QCoreApplication::exec();
        // A Quit still posted to the application is dropped, so it cannot end a later test's loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
        giveUp.stop();
        QCOMPARE(code, 0); // quit, not given up on
        // The application recorded that it is quitting.
        QVERIFY(app.quitting);
        // The QPointer becomes null once the window has been deleted.
        QTRY_VERIFY(!w);
        QCOMPARE(m_messages.messageTexts(), QStringList());
        // Every top-level widget left must be hidden; a failure names its class.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), top->metaObject()->className());
    }

    // A connection let go while a request of its own is under way (the
    // service does not answer the post) ends the request quietly: no
    // answer, and nothing reported to the network it was sent on, which is
    // gone with it.
    void aConnectionLetGoWithARequestUnderWayEndsIt()
    {
        FeedbackService service;
        // Mode 4 never answers the form post, so the request stays under way.
        service.mode = 4;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());
        bool answered = false;
        c->submitForm({{QStringLiteral("a"), QStringLiteral("b")}}, QString::fromLatin1(kCreateItemPage),
                      this, [&answered](const QString&) { answered = true; });
        // Two requests mean the connect is done and the post is waiting.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() == 2, TestWait::kHungMs);
        // The connection is destroyed while its post is still waiting.
        c.reset();
        // Whatever the connection's going left queued is delivered now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The callback never ran once the connection was gone.
        QVERIFY(!answered);
        QVERIFY(m_messages.messages().isEmpty());
    }

    void menuBarReturnAndClosingInEveryState()
    {
        // The application's handler, as far as this window is concerned.
        struct Quitter final : iMenuHandler
        {
            QStringList seen;
            bool menuAction(const QString& item, QAction*) override
            {
                seen.append(item);
                return item == u"FileQuit";
            }
        } app;
        // Installed as the application's handler for this test and removed at its end.
        MenuBarCurve::setApplicationHandler(&app);
        // Raises and activates the window and waits until it is active, since key shortcuts only
        // reach the active window.
        const auto activate = [](QWidget* w) {
            w->raise();
            w->activateWindow();
            return QTest::qWaitForWindowActive(w);
        };
        FeedbackService service;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());

        // The form: the program's menu bar; Ctrl+Q goes to the application,
        // Ctrl+W closes the window.
        wFeedbackSystem* w = wFeedbackSystem::showWindow(*c);
        MenuBarCurve* bar = MenuBarCurve::of(w);
        QVERIFY(bar);
        // The window carries the program's menu bar with four menus.
        QCOMPARE(bar->menuBar()->actions().size(), 4);
        QVERIFY(activate(w));
        w->fieldSubject()->setFocus();
        // Ctrl+Q reaches the handler as FileQuit, and the window stays open because this handler
        // quits nothing.
        QTest::keyClick(w->fieldSubject(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(app.seen, QStringList{QStringLiteral("FileQuit")});
        QVERIFY(wFeedbackSystem::openInstance());
        QTest::keyClick(w->fieldSubject(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!wFeedbackSystem::openInstance());

        // Sending (the form post hangs): Return on the form is Submit; Ctrl+W
        // still closes.
        service.mode = 4;
        // The form post will hang, so the window stays on the sending page.
        w = wFeedbackSystem::showWindow(*c);
        fill(w);
        QVERIFY(activate(w));
        w->fieldName()->setFocus();
        // Return in the name field acts as Submit and turns to page 1.
        QTest::keyClick(w->fieldName(), Qt::Key_Return);
        QCOMPARE(w->pagePanel()->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() == 2, TestWait::kHungMs);
        QVERIFY(activate(w));
        // Ctrl+W sent to the window closes it even while the post waits.
        QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!wFeedbackSystem::openInstance());

        // Failed: File > Close closes.
        service.mode = 1;
        w = wFeedbackSystem::showWindow(*c);
        fill(w);
        // Mode 1 answers with status 500, so the exchange fails.
        w->buttonSubmit()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_messages.messages().isEmpty(), TestWait::kHungMs);
        // After a failure no Close button is shown, so File > Close from the menu bar closes the
        // window.
        QVERIFY(!w->pushButtonClose()->isVisible());
        MenuBarCurve::of(w)->action(QStringLiteral("FileClose"))->trigger();
        QTRY_VERIFY(!wFeedbackSystem::openInstance());

        // Complete: Return is Close.
        service.mode = 0;
        w = wFeedbackSystem::showWindow(*c);
        fill(w);
        QSignalSpy ended(w, &wFeedbackSystem::uploadEnded);
        w->buttonSubmit()->click();
        // Mode 0 lets the exchange finish with the Close button shown.
        QVERIFY(ended.wait(TestWait::kHungMs));
        QVERIFY(w->pushButtonClose()->isVisible());
        QVERIFY(activate(w));
        // On the complete page Return acts as Close.
        QTest::keyClick(w->pagePanel()->currentWidget(), Qt::Key_Return);
        QTRY_VERIFY(!wFeedbackSystem::openInstance());
        // Unregistering the handler leaves no pointer to the local Quitter once the test returns.
        MenuBarCurve::setApplicationHandler(nullptr);
    }

    void theUploadProgressLineLiesInsideItsDialog()
    {
        // A bare task and dialog suffice to check the layout of the progress line.
        LongTask task;
        LongTaskProgressDialog dialog(&task);
        // The info line is filled with a progress text, so its size reflects real content.
        dialog.info()->setText(FeedbackProtocol::progressText(250000, 100000));
        dialog.show();
        // Every control must lie at least 4 pixels inside the dialog on each side.
        const QRect inside = dialog.rect().adjusted(4, 4, -4, -4);
        const QList<QWidget*> controls{dialog.message(), dialog.progressBar(), dialog.cancelButton(), dialog.info()};
        for (QWidget* control : controls)
            QVERIFY2(inside.contains(control->geometry()), control->objectName().toLatin1());
        // The info line sits below the bar, is tall enough for one line of text, and stays clear
        // of the cancel button.
        QVERIFY(dialog.info()->geometry().top() > dialog.progressBar()->geometry().bottom());
        QVERIFY(dialog.info()->height() >= dialog.info()->fontMetrics().height());
        QVERIFY(!dialog.info()->geometry().intersects(dialog.cancelButton()->geometry()));
    }

    void lookupQueriesRunInTheSession()
    {
        FeedbackService service;
        Server server(m_certs->good, [&service](const Request& r, QSslSocket* s) { service.respond(r, s); });
        auto c = connection(server.base());
        // client starts as an engaged empty value, so the check that it is set after the call
        // shows the answer came back as fields.
        std::optional<cQVWebConnection::Fields> client{cQVWebConnection::Fields{}};
        bool clientDone = false;
        // The PID holds a blank, "&" and "=", to check that it travels as a single value.
        c->getClientInfo(QStringLiteral("P 1&x=2"), this, [&](std::optional<cQVWebConnection::Fields> f) {
            client = std::move(f);
            clientDone = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(clientDone, TestWait::kHungMs);
        QVERIFY(client);
        // The answer "x%Ann%Acme" gives name Ann and company Acme from the fields after the first.
        QCOMPARE(client->value(QStringLiteral("name")), QStringLiteral("Ann"));
        QCOMPARE(client->value(QStringLiteral("company")), QStringLiteral("Acme"));
        // The first query opened the one session.
        QCOMPARE(service.connects, 1);
        // The argument stays one value: its blank, "&" and "=" travel encoded.
        QCOMPARE(pathOf(server.requests().last()),
                 QByteArray("/durmoss/dms/clientinfo.qvsa?-session=DMC:S1&PID=P%201%26x%3D2"));

        QString job = QStringLiteral("pending");
        c->getNewJobID(QStringLiteral("P1"), QStringLiteral("C2"), QStringLiteral("O3"), this,
                       [&](const QString& id) { job = id; });
        // The answer "x%J42%" gives J42 as the new job id.
        QTRY_COMPARE_WITH_TIMEOUT(job, QStringLiteral("J42"), TestWait::kHungMs);
        QCOMPARE(pathOf(server.requests().last()),
                 QByteArray("/durmoss/dms/createNewJob.qvsa?-session=DMC:S1&PID=P1&clientPID=C2&orderID=O3"));

        std::optional<cQVWebConnection::Fields> target;
        c->getTargetInfo(QStringLiteral("T9"), this,
                         [&](std::optional<cQVWebConnection::Fields> f) { target = f; });
        QTRY_VERIFY_WITH_TIMEOUT(target.has_value(), TestWait::kHungMs);
        // "x%P1%O2%D3%M4" gives the four fields in this order, one value each.
        QCOMPARE(*target, (cQVWebConnection::Fields{{QStringLiteral("PID"), QStringLiteral("P1")},
                                                    {QStringLiteral("orderID"), QStringLiteral("O2")},
                                                    {QStringLiteral("deviceID"), QStringLiteral("D3")},
                                                    {QStringLiteral("mediaID"), QStringLiteral("M4")}}));
        QCOMPARE(service.connects, 1); // one session for all

        // An error page is no answer.
        service.mode = 6;
        // Mode 6 makes the client-info page answer with status 500.
        clientDone = false;
        c->getClientInfo(QStringLiteral("P1"), this, [&](std::optional<cQVWebConnection::Fields> f) {
            client = std::move(f);
            clientDone = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(clientDone, TestWait::kHungMs);
        // The 500 answer gives no fields and reports nothing to the user.
        QVERIFY(!client);
        QVERIFY(m_messages.messages().isEmpty());

        // No session to be had: the first query tries once and says so; the
        // next sends nothing and says nothing.
        service.mode = 7;
        // A new connection has no session yet, so its first query must connect first.
        auto fresh = connection(server.base());
        const qsizetype before = server.requests().size();
        for (int i = 0; i < 2; ++i) {
            clientDone = false;
            fresh->getClientInfo(QStringLiteral("P1"), this, [&](std::optional<cQVWebConnection::Fields> f) {
                client = std::move(f);
                clientDone = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(clientDone, TestWait::kHungMs);
            QVERIFY(!client);
        }
        // Only one request went out for both queries: the first query's connect.
        QCOMPARE(server.requests().size(), before + 1);
        // A single message, from the first query; the second says nothing.
        QCOMPARE(m_messages.messageTexts(), QStringList{QString::fromLatin1(kCannotConnect)});
    }

    void withoutAServiceNothingIsSent()
    {
        cQVWebConnection c;
        // With an empty base URL no window opens and the user is told the service is not
        // configured.
        c.setBaseURL(QString());
        QVERIFY(!wFeedbackSystem::showWindow(c));
        QCOMPARE(m_messages.messageTexts(), QStringList{QString::fromLatin1(kNotConfigured)});
        // A plain http address is refused with a message of its own and opens no window.
        c.setBaseURL(QStringLiteral("http://127.0.0.1:80"));
        QVERIFY(!wFeedbackSystem::showWindow(c));
        QCOMPARE(m_messages.messageTexts().last(),
                 u"The address of the feedback service is a plain http address, which is refused: only https is "
                 "used. Nothing was sent."_qs);
    }
};

TONVALE_QTEST(FeedbackSystemTest);
#include "Feedback_window_test.moc"
