// SPDX-License-Identifier: GPL-3.0-or-later
// The version check over real https on the loopback address: what each kind
// of reply, refusal and silence leaves in the preferences, that a failure
// never resets the daily rule, that the peer's identity is checked, and the
// update window that a newer version opens.
#include "foundation/REALEasyPrefs.h"
#include "support/TestMain.h"
#include "support/LoopbackHttps.h"
#include "support/TestWait.h"
#include "ui/prefs/wPreferences.h"
#include "ui/web/VersionCheckService.h"
#include "ui/web/VersionChecker.h"
#include "ui/web/wUpdateWindow.h"
#include "web/ServiceConfig.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace VersionCheck;
using LoopbackHttps::Server;

namespace {

const QByteArray kDescription = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_DIZ_INFO><Program_Info>"
                                "<Program_Version>2.1B2</Program_Version>"
                                "<Program_Release_Status>Beta</Program_Release_Status>"
                                "</Program_Info><Program_Descriptions>"
                                "<Program_Change_Info>&lt;b&gt;Bold?&lt;/b&gt; Faster &amp; safer</Program_Change_Info>"
                                "</Program_Descriptions><Web_Info><Application_URLs>"
                                "<Application_Info_URL>%INFO%</Application_Info_URL>"
                                "</Application_URLs><Download_URLs>"
                                "<Primary_Download_URL>%DOWNLOAD%</Primary_Download_URL>"
                                "</Download_URLs></Web_Info></XML_DIZ_INFO>";

// Bounds no loaded machine comes near, but for the one row about silence:
// a second of it, against a server that never answers.
constexpr int kEndByMs = TestWait::kHungMs;
constexpr int kSilenceMs = 1000;

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QDateTime kEarlier = kNow.addSecs(-100'000);

// "Check Now..." of the preferences window runs a real check.
class CheckingHost final : public PreferencesHost
{
public:
    explicit CheckingHost(VersionCheckService& service) : m_service(service) {}
    bool versionCheckingDisabled() const override { return false; }
    void setVersionCheckingDisabled(bool) override {}
    void checkVersion(std::function<void()> recorded) override
    {
        QObject::connect(&m_service, &VersionCheckService::checkFinished, &m_service,
                         [recorded](int) { recorded(); }, Qt::SingleShotConnection);
        m_service.checkVersion(true);
    }
    void refreshDEprefs() override {}

private:
    VersionCheckService& m_service;
};

wUpdateWindow* openUpdateWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* u = qobject_cast<wUpdateWindow*>(w); u && u->isVisible())
            return u;
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase once, then init before each private slot; all slots share one
// preferences file, so each test's writes to the service address and the check keys stay in place
// until init or the test itself resets them.
class VersionCheckNetworkTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefsDir;
    // Made once in initTestCase; its good, untrusted and wrongHost identities give the loopback
    // servers their certificates, and its CA is the only root the service is told to trust.
    std::unique_ptr<LoopbackHttps::TestCertificates> m_certs;
    // Stands in for a browser: configure's opener appends each URL the service asks to open, so a
    // test can see which links were followed and which were refused.
    QList<QUrl> m_opened;

    // Runs one forced or unforced check against `base` and waits for its end.
    int runCheck(VersionCheckService& service, bool force, bool* started = nullptr)
    {
        // The spy exists before checkVersion is called, so a checkFinished emitted during that
        // call is still caught.
        QSignalSpy done(&service, &VersionCheckService::checkFinished);
        // A null result means no request was started; started reports this to the caller.
        cVersionChecker* c = service.checkVersion(force);
        if (started)
            *started = c != nullptr;
        // If the signal already arrived there is nothing to wait for; -1 marks a check that did
        // not finish within kEndByMs.
        if (done.isEmpty() && !done.wait(kEndByMs))
            return -1;
        // The outcome is the first argument of the first emission.
        return done.first().first().toInt();
    }

    void configure(VersionCheckService& service, const QString& base)
    {
        // This preference is global, so the address stays set for later tests until one overwrites
        // it.
        REALEasyPrefs::SetPrefString(QString::fromLatin1(ServiceConfig::kKeyServiceURL), base);
        // A fixed clock makes the recorded time of a successful check exactly kNow.
        service.setClock([] { return kNow; });
        service.setCurrentVersion(QStringLiteral("2.0"));
        // Only the test CA is trusted, so the certificates of the untrusted and wrongHost servers
        // fail the handshake.
        service.setSslConfiguration(serviceSslConfiguration({m_certs->ca.certificate()}));
        // The second limit is the stall time-out: the silence row swaps it for kSilenceMs and
        // expects "1 s" in the status.
        service.setLimits(ServiceReply::Limits{ServiceReply::kVersionCheck.maxReplyBytes, 30'000, 60'000});
        service.setUrlOpener([this](const QUrl& u) {
            m_opened.append(u);
            return true;
        });
    }

    // Both read back empty values when the key is missing, which makes a status left unset by a
    // check visible.
    QString status() { return REALEasyPrefs::GetPrefString(QString::fromLatin1(kKeyStatus), QString()); }
    QDateTime last() { return REALEasyPrefs::GetPrefDate(QString::fromLatin1(kKeyLast), QDateTime()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefsDir.isValid());
        // Preferences live in a temporary directory, so the test never touches the user's own
        // file.
        QVERIFY(REALEasyPrefs::InitPrefFileIn(m_prefsDir.path(), QStringLiteral("Tonvale 2 Prefs")));
        m_certs = std::make_unique<LoopbackHttps::TestCertificates>();
        QVERIFY2(m_certs->ok(), "openssl could not make the test certificates");
    }

    void init()
    {
        m_opened.clear();
        // Every test starts with no status and a last check at kEarlier, so a test can tell
        // whether its check moved the date.
        REALEasyPrefs::DeletePref(QString::fromLatin1(kKeyStatus));
        REALEasyPrefs::SetPrefDate(QString::fromLatin1(kKeyLast), kEarlier);
    }

    void newerVersionIsRecordedAndShown()
    {
        Server server(m_certs->good, [](const LoopbackHttps::Request&, QSslSocket* s) {
            QByteArray body = kDescription;
            const QByteArray port = QByteArray::number(s->localPort());
            // The placeholders get this server's own port: an https information page and a plain
            // http download page on the same host.
            body.replace("%INFO%", "https://127.0.0.1:" + port + "/info")
                .replace("%DOWNLOAD%", "http://127.0.0.1:" + port + "/get");
            Server::reply(s, 200, body);
        });
        VersionCheckService service;
        configure(service, server.base());
        // 2.1B2 is newer than the 2.0 set in configure, so the outcome is NewVersion, and the
        // status shows the version as 2.1b2.
        QCOMPARE(runCheck(service, true), int(Outcome::NewVersion));
        QCOMPARE(status(), QStringLiteral("Version 2.1b2 available"));
        QCOMPARE(last(), kNow);
        QCOMPARE(server.requests().size(), 1);
        // Exactly one GET, for the description path under the configured base address.
        QVERIFY(server.requests().first().head.startsWith("GET /Tonvale2/PADfiles/Tonvale2mac.xml HTTP/1.1"));

        wUpdateWindow* window = openUpdateWindow();
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(503, 297));
        QCOMPARE(window->windowTitle(), QStringLiteral("Software Update Available"));
        // Release notes from the network are text, never markup.
        QCOMPARE(window->textReleaseNotes()->textFormat(), Qt::PlainText);
        // The entities in kDescription decode to literal tags, and these must show as characters
        // rather than as bold text.
        QCOMPARE(window->textReleaseNotes()->text(), QStringLiteral("<b>Bold?</b> Faster & safer"));
        // The information page is https on the server's host: opened. The
        // download page is plain http: refused, with the address shown.
        QVERIFY(window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/update_window.png")));
        window->buttonMoreInfo()->click();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(server.base() + QStringLiteral("/info"))});
        window->buttonDownload()->click();
        // The count stays at one: the http download address was not opened, and the window stays
        // up.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(window->isVisible());
        window->closeButton()->click();
        // Closing hides the window, so the helper finds no visible update window once it has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!openUpdateWindow(), TestWait::kHungMs);
    }

    void failuresKeepTheirStatusAndLeaveTheTimerAlone_data()
    {
        // mode picks the server's behaviour in the handler of the test below; outcome and
        // statusText are what the service must report for it.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("404") << 0 << int(Outcome::Refused)
                             << u"The update server answered with an error (HTTP status 404)."_qs;
        QTest::newRow("500 with a description") << 1 << int(Outcome::Refused)
                                                << u"The update server answered with an error (HTTP status 500)."_qs;
        QTest::newRow("no description") << 2 << int(Outcome::BadDescription)
                                        << u"The update server sent no valid program description."_qs;
        QTest::newRow("no version") << 3 << int(Outcome::NoVersion) << u"The program description names no version."_qs;
        QTest::newRow("stalls past the time-out")
            << 4 << int(Outcome::NoReply) << u"The update server stopped answering for 1 s: the request was stopped."_qs;
        QTest::newRow("closes early")
            << 5 << int(Outcome::NoReply)
            << u"The connection to the update server was made but broke off before an answer arrived."_qs;
    }

    void failuresKeepTheirStatusAndLeaveTheTimerAlone()
    {
        QFETCH(int, mode);
        QFETCH(int, outcome);
        QFETCH(QString, statusText);
        Server server(m_certs->good, [mode](const LoopbackHttps::Request&, QSslSocket* s) {
            QByteArray pad = kDescription;
            // Empty link placeholders: these rows never open the update window, so the links are
            // not needed.
            pad.replace("%INFO%", "").replace("%DOWNLOAD%", "");
            switch (mode) {
            case 0: Server::reply(s, 404, pad); break;
            case 1: Server::reply(s, 500, pad); break;
            // A 200 reply whose body is not a program description.
            case 2: Server::reply(s, 200, "<html>captive portal</html>"); break;
            case 3: Server::reply(s, 200, "<?xml version=\"1.0\"?><Program_Version></Program_Version>"); break;
            case 4: break; // never answers
            // Aborting after the request has arrived leaves a connection that closes with no
            // answer.
            case 5: s->abort(); break;
            }
        });
        VersionCheckService service;
        configure(service, server.base());
        if (mode == 4)
            service.setLimits(ServiceReply::Limits{ServiceReply::kVersionCheck.maxReplyBytes, kSilenceMs, 60'000});
        QCOMPARE(runCheck(service, true), outcome);
        QCOMPARE(status(), statusText);
        QCOMPARE(last(), kEarlier); // a failed check does not count as one
        QVERIFY(!openUpdateWindow());
    }

    void refusedConnectionAndUnverifiedServersAreRefused()
    {
        // A port nobody listens on any more.
        quint16 closedPort = 0;
        {
            // The server lives only inside this block, so once it is gone its port no longer has a
            // listener.
            Server gone(m_certs->good, [](const LoopbackHttps::Request&, QSslSocket*) {});
            closedPort = gone.port();
        }
        VersionCheckService service;
        configure(service, QStringLiteral("https://127.0.0.1:%1").arg(closedPort));
        QCOMPARE(runCheck(service, true), int(Outcome::NoReply));
        QCOMPARE(status(), u"No connection to the update server could be made. Check your Internet connection."_qs);
        QCOMPARE(last(), kEarlier);

        // One certificate is signed by an unknown CA and one names another host; both must end the
        // check at the handshake.
        for (const LoopbackHttps::Identity* id : {&m_certs->untrusted, &m_certs->wrongHost}) {
            Server server(*id, [](const LoopbackHttps::Request&, QSslSocket* s) { Server::reply(s, 200, kDescription); });
            VersionCheckService checker;
            configure(checker, server.base());
            QCOMPARE(runCheck(checker, true), int(Outcome::Refused));
            // The handshake fails before any request is written, so the handler never sees one.
            QVERIFY(server.requests().isEmpty()); // nothing was sent, nothing parsed
            QCOMPARE(last(), kEarlier);
        }
    }

    void lastCheckPerformedIsTheLastSuccessAndSurvivesARestart()
    {
        // Captured by reference, so the one server answers 503 first and a current 2.0 after fail
        // is cleared.
        bool fail = true;
        Server server(m_certs->good, [&fail](const LoopbackHttps::Request&, QSslSocket* s) {
            if (fail)
                Server::reply(s, 503, "busy");
            else
                Server::reply(s, 200, "<?xml version=\"1.0\"?><Program_Version>2.0</Program_Version>");
        });
        VersionCheckService service;
        configure(service, server.base());
        // Writing the file now puts kEarlier on disk, so a restart that reloads it shows what a
        // failed check left stored.
        REALEasyPrefs::WritePrefsFile();
        // Reloading the file from the same directory stands in for a relaunch.
        const auto restart = [this] {
            QVERIFY(REALEasyPrefs::InitPrefFileIn(m_prefsDir.path(), QStringLiteral("Tonvale 2 Prefs")));
        };
        // Only the local long-format time is matched, with contains, so the date and the
        // surrounding wording of the label are left free.
        const QString earlierText = QLocale().toString(kEarlier.toLocalTime().time(), QLocale::LongFormat);
        const QString nowText = QLocale().toString(kNow.toLocalTime().time(), QLocale::LongFormat);

        // "Check Now..." against a failing server: the status says so, the
        // last check performed stays the earlier success, also on disk.
        CheckingHost host(service);
        wPreferences* prefs = wPreferences::instance(host);
        prefs->display();
        QVERIFY(prefs->textVerLastChecked()->text().contains(earlierText));
        // One spy serves both clicks: each wait returns on a new emission after the earlier ones.
        QSignalSpy done(&service, &VersionCheckService::checkFinished);
        prefs->checkNowButton()->click();
        QVERIFY(done.wait(kEndByMs));
        QCOMPARE(prefs->textVersionStatus()->text(), u"The update server answered with an error (HTTP status 503)."_qs);
        QVERIFY(prefs->textVerLastChecked()->text().contains(earlierText));
        prefs->fileClose();
        // The window must be gone before the restart reloads the preferences.
        QTRY_VERIFY(!wPreferences::openInstance());
        restart();
        QCOMPARE(last(), kEarlier);

        // A successful check: its time, on screen and after a restart.
        fail = false;
        prefs = wPreferences::instance(host);
        prefs->display();
        prefs->checkNowButton()->click();
        QVERIFY(done.wait(kEndByMs));
        // The server now names 2.0, equal to the current version, so the status reads Version
        // Current.
        QCOMPARE(prefs->textVersionStatus()->text(), u"Version Current"_qs);
        QVERIFY(prefs->textVerLastChecked()->text().contains(nowText));
        prefs->fileClose();
        QTRY_VERIFY(!wPreferences::openInstance());
        restart();
        QCOMPARE(last(), kNow);
        QCOMPARE(status(), u"Version Current"_qs);
        prefs = wPreferences::instance(host);
        prefs->display();
        QVERIFY(prefs->textVerLastChecked()->text().contains(nowText));
        prefs->fileClose();
        QTRY_VERIFY(!wPreferences::openInstance());
    }

    void dailyRuleSwitchAndConfiguration()
    {
        int requests = 0;
        Server server(m_certs->good, [&requests](const LoopbackHttps::Request&, QSslSocket* s) {
            ++requests;
            Server::reply(s, 200, "<?xml version=\"1.0\"?><Program_Version>2.0</Program_Version>");
        });
        VersionCheckService service;
        configure(service, server.base());

        // Exactly 86400 s ago is not yet due, so no checker starts; one more second (86401) makes
        // the unforced check run.
        REALEasyPrefs::SetPrefDate(QString::fromLatin1(kKeyLast), kNow.addSecs(-86400));
        QVERIFY(!service.checkVersion(false));
        REALEasyPrefs::SetPrefDate(QString::fromLatin1(kKeyLast), kNow.addSecs(-86401));
        bool started = false;
        QCOMPARE(runCheck(service, false, &started), int(Outcome::Current));
        QVERIFY(started);
        QCOMPARE(status(), QStringLiteral("Version Current"));
        QCOMPARE(last(), kNow);

        REALEasyPrefs::DeletePref(QString::fromLatin1(kKeyLast));
        service.setVersionCheckingDisabled(true);
        QVERIFY(!service.checkVersion(false));
        // The switch stops only unforced checks; this forced one is the second request the server
        // sees.
        QCOMPARE(runCheck(service, true), int(Outcome::Current)); // a forced check ignores the switch
        QCOMPARE(requests, 2);

        // No server configured: nothing is sent and the status says so.
        REALEasyPrefs::SetPrefString(QString::fromLatin1(ServiceConfig::kKeyServiceURL), QString());
        // With no address no checker is returned, yet checkFinished still carries NotConfigured
        // for runCheck.
        QCOMPARE(runCheck(service, true, &started), int(Outcome::NotConfigured));
        QVERIFY(!started);
        QCOMPARE(status(), QStringLiteral("Checking for updates is not configured."));
        // Plain http is not a configuration we accept.
        REALEasyPrefs::SetPrefString(QString::fromLatin1(ServiceConfig::kKeyServiceURL),
                                     QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        // An http address counts as unconfigured too: the request count stays at 2, so nothing
        // reached the server.
        QCOMPARE(runCheck(service, true), int(Outcome::NotConfigured));
        QCOMPARE(requests, 2);
    }
};

TONVALE_QTEST(VersionCheckNetworkTest);
#include "VersionCheck_window_test.moc"
