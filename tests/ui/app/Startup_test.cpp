// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on a clock the test moves: the preferences file, the splash that
// stays at least 3 s and until the set-up is done, clicks that cannot cut
// the set-up short, and the files handed over meanwhile.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "app/ProgramMain.h"
#include "app/SingleInstance.h"
#include "app/cRecentItemsList.h"
#include "foundation/SafeFileWriter.h"
#include "ui/session/wTonvale2.h"
#include "foundation/REALEasyPrefs.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"
#include "ui/prefs/wPreferences.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/shell/wAboutbox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A sample measurement file that the tests copy under new names whenever they need a file that
// opens as measurements; the tests only copy it and never change it.
const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

// The preferences file sits under the generic config location. After useOwnHome has set
// XDG_CONFIG_HOME, this points into the test program's own temporary home, so no real preferences
// file is read or written.
QString prefsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvex/Tonvale 2 Prefs");
}

} // namespace

// QtTest runs the private slots in the order they are declared, and all of them share one home.
// The first test therefore expects no preferences file, and later tests find the file it left
// behind.
class StartupTest : public QObject
{
    Q_OBJECT
private:
    // Starts on a saved session, opens Preferences and closes the session
    // window with its close box: Preferences is the one window left.
    QPointer<wPreferences> leavePreferencesAlone(Application& app, FakeShellPlatform& platform,
                                                 const QString& saved)
    {
        // The set-up reports itself done as soon as it runs. The splash then waits only for its
        // minimum time, which the test passes by moving the clock.
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        app.start({saved});
        // Each start in these tests moves the clock to 100 ms before it waits for the set-up.
        // clicksCannotCloseTheSplashBeforeSetupIsDone shows that the set-up has started by then.
        platform.advanceTo(100);
        if (!QTest::qWaitFor([&app] { return app.splash() && app.splash()->appSetupComplete(); },
                             TestWait::kHungMs))
            return nullptr;
        // 3000 ms is the splash's shortest stay. With the set-up already done, the splash closes
        // here and the handed-over session opens.
        platform.advanceTo(3000);
        if (!QTest::qWaitFor([&app] { return !app.opening(); }, TestWait::kHungMs))
            return nullptr;
        // value(0) gives a null pointer when no window exists, so the check below also covers a
        // start that opened none.
        QPointer<wTonvale2> window = app.sessionWindows().value(0);
        // A non-empty filespec shows that the saved session was opened, not an untitled one.
        if (!window || !window->isVisible() || window->session()->filespec.isEmpty())
            return nullptr;
        // Preferences is opened through the window's own menu action, the way a user's menu choice
        // reaches it.
        MenuBarCurve::of(window)->action(QStringLiteral("EditPreferences"))->trigger();
        QPointer<wPreferences> prefs = wPreferences::openInstance();
        if (!prefs || !prefs->isVisible())
            return nullptr;
        // The session window is closed as its close box would close it. The wait accepts the
        // window being deleted or only hidden.
        window->close();
        if (!QTest::qWaitFor([&window] { return !window || !window->isVisible(); }, TestWait::kHungMs))
            return nullptr;
        // Key clicks sent later by the callers must reach Preferences, so it is made the active
        // window.
        prefs->activateWindow();
        return prefs;
    }

    // Starts with a set-up that the test finishes by hand at `setupDoneAt`,
    // and returns the time at which the splash closed.
    qint64 splashCloseTime(qint64 setupDoneAt)
    {
        // Each call makes its own platform and application, so every row of the data starts its
        // clock at 0.
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        // The set-up work does nothing by itself. Only the loop below marks it complete, at the
        // time the row asks for.
        app.setSetupWork([](wAboutbox&) {});
        app.start({});
        QPointer<wAboutbox> splash = app.splash();
        if (!splash)
            return -1;
        // The result tells three cases apart. It is -1 when no splash was shown, -2 when
        // startupFinished was not sent exactly once, and otherwise the close time.
        QSignalSpy finished(&app, &Application::startupFinished);
        qint64 closedAt = -1;
        // The clock steps 50 ms at a time, up to 10 s. closedAt is the first step after which the
        // splash is deleted or hidden. The set-up is marked complete before the clock moves, so
        // timers due at that same step already see it. For example, with the set-up done at 7050,
        // the splash is still up at 7450 and gone at 7500.
        for (qint64 t = 0; t <= 10000 && closedAt < 0; t += 50) {
            // setupDoneAt is only reached when it is a multiple of 50. Any other value never marks
            // the set-up complete within the 10 s.
            if (t == setupDoneAt)
                splash->markSetupComplete();
            platform.advanceTo(t);
            if (!splash || !splash->isVisible())
                closedAt = t;
        }
        return finished.count() == 1 ? closedAt : -2;
    }

private slots:
    // This must run before anything reads a setting, so that every test below uses the temporary
    // home.
    void initTestCase() { useOwnHome(); }

    // First: the document counter of this process starts here.
    void withNoFileAnUntitledSessionOpensAndPrefsAreWritten()
    {
        // While the scope lives, user messages are recorded rather than shown. The test ends by
        // expecting that none were given.
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        Application app;
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        // The file is absent only because this test runs first in a fresh home. The start is what
        // creates it.
        QVERIFY(!QFile::exists(prefsPath()));
        app.start({});
        QVERIFY(app.curveMode);
        QCOMPARE(app.appName, QStringLiteral("Tonvale2"));

        QFile prefs(prefsPath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The file is checked right after start(), with no clock moved. So start() writes the
        // program name and version before it returns.
        QCOMPARE(prefs.readAll(), QByteArray("Tonvale 2\n2.0\n"));

        QVERIFY(app.splash()->isVisible());
        // No session exists while the splash is up. Sessions open only once start-up finishes.
        QVERIFY(app.sessions().empty());
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        platform.advanceTo(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
        QVERIFY(app.OKtoOpen);
        QCOMPARE(app.sessions().size(), std::size_t(1));
        // The name ends in 1 because this is the first document made in this process.
        QCOMPARE(app.sessions().front()->name, QStringLiteral("untitled session 1"));
        auto* window = app.sessionWindows().value(0);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tonvale2 Session: untitled session 1"));
        // The window must actually reach the screen, not just be marked visible.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(messages.messages().isEmpty());
    }

    // Each row gives when the set-up finishes and when the splash is expected to close. The splash
    // never closes before 3 s. A set-up done later gives a close at the next half second, so 3200
    // closes at 3500 and 7050 at 7500.
    void splashClosesAtTheFirstCheckAfterSetup_data()
    {
        QTest::addColumn<qint64>("setupDone");
        QTest::addColumn<qint64>("closes");
        QTest::newRow("set-up done at 1 s") << qint64(1000) << qint64(3000);
        QTest::newRow("set-up done at 3.2 s") << qint64(3200) << qint64(3500);
        QTest::newRow("set-up done at 3 s") << qint64(3000) << qint64(3000);
        QTest::newRow("set-up done at 7.05 s") << qint64(7050) << qint64(7500);
    }
    void splashClosesAtTheFirstCheckAfterSetup()
    {
        QFETCH(qint64, setupDone);
        QFETCH(qint64, closes);
        QCOMPARE(splashCloseTime(setupDone), closes);
    }

    // Clicks and close() are both refused while the set-up is unfinished. Start-up's own work ends
    // anyway, but the splash stays and no session opens.
    void clicksCannotCloseTheSplashBeforeSetupIsDone()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        app.setSetupWork([](wAboutbox&) {});
        app.start({});
        wAboutbox* splash = app.splash();
        // This click comes before the clock reaches 100 ms, that is, before the set-up has
        // started.
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(20, 20)); // before the set-up starts
        platform.advanceTo(100);
        QVERIFY(splash->setupStarted());
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(20, 20));
        // A close request is refused just as a click is.
        splash->close();
        platform.advanceTo(5000);
        // opening() turns false even though the splash is still up. The wait covers start-up's own
        // work, not the splash.
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
        QVERIFY(splash->isVisible());
        QVERIFY(!app.OKtoOpen);
        // Once the set-up is done a click may close it early.
        splash->markSetupComplete();
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(20, 20));
        // No clock moves between the click and these checks. Once the set-up is done, the click
        // closes the splash and opens the session at once.
        QVERIFY(app.OKtoOpen);
        QCOMPARE(app.sessions().size(), std::size_t(1));
    }

    void filesHandedOverDuringTheSplashOpenInOrder()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        QStringList files;
        // Three copies under distinct names let the order in which they are reported be checked
        // path by path.
        for (const char* name : {"first.txt", "second.txt", "third.txt"}) {
            files.append(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(QFile::copy(kSample, files.back()));
        }
        Application app;
        QStringList opened;
        // A failed open is recorded as "failed" in its place, so any failure makes the ordered
        // comparison below fail.
        connect(&app, &Application::measurementFileOpened, this,
                [&opened](const QString& path, bool ok) { opened.append(ok ? path : QStringLiteral("failed")); });
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        // Two files come from the command line, and the third comes afterwards while the splash is
        // up.
        app.start(files.mid(0, 2));
        app.openDocumentEvent(files[2]); // a later start, during the splash
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        // One millisecond before the splash's minimum, nothing has opened yet, and filepeg holds
        // all three files in arrival order.
        platform.advanceTo(2999);
        QVERIFY(opened.isEmpty());
        QCOMPARE(app.filepeg.size(), 3);
        platform.advanceTo(3000);
        // Read on a worker, the files open one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);

        // The files open in the order they came: the command line's first, then the handed-over
        // one.
        QCOMPARE(opened, files);
        QVERIFY(app.filepeg.isEmpty());
        // There is one session per file, and no untitled session is added beside them.
        QCOMPARE(app.sessions().size(), std::size_t(3)); // and no empty session
        const auto& run = app.sessions().front()->mySessRunDocs.front();
        // Both curve points exist, so the file's measurements were read into the session's first
        // run.
        QVERIFY(run->CgrayCurvePts && run->KgrayCurvePts);
        QVERIFY(messages.messages().isEmpty());
        wTonvale2* window = app.sessionWindows().front();
        // The session holds the file's measurements unsaved: the title says so.
        QVERIFY(app.sessions().front()->dirty());
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tonvale2 Session: ") + app.sessions().front()->name + QStringLiteral(" *"));
        // A picture of the window is saved into the build folder. The test fails if the picture
        // cannot be written.
        QVERIFY(window->grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session-window.png")));

        // After start-up a handed-over file opens at once.
        app.openDocumentEvent(files[0]);
        // Once start-up is over, the file opens straight away as a fourth session, with no splash
        // or queue.
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
        QCOMPARE(app.sessions().size(), std::size_t(4));
    }

    // The command line names files of the file system: a relative name is
    // taken in the start's folder, whatever it holds (a leading colon, a line
    // break), and never names one of the program's built-in resources.
    void aStartsArgumentsNameFilesOfTheFileSystem_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("exists"); // a copy of a sample under that name in the start's folder
        QTest::newRow("colon and dots, nothing there") << QStringLiteral(":x/..") << false;
        QTest::newRow("resource folder, nothing there") << QStringLiteral(":/ui") << false;
        QTest::newRow("leading colon") << QStringLiteral(":sample.txt") << true;
        QTest::newRow("leading colon and a folder") << QStringLiteral(":x/sample.txt") << true;
        QTest::newRow("line break") << QStringLiteral("job\nsample.txt") << true;
    }
    void aStartsArgumentsNameFilesOfTheFileSystem()
    {
        QFETCH(QString, argument);
        QFETCH(bool, exists);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir folder;
        // Joining the argument to the folder gives the path that a relative argument means once
        // the folder is the current one.
        const QString file = folder.path() + u'/' + argument;
        if (exists) {
            // The folder part of an argument such as ":x/sample.txt" has to exist before the copy
            // can be made.
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(QFile::copy(kSample, file));
        }
        Application app;
        // After the application's own message boxes, so that these answer.
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QStringList opened;
        connect(&app, &Application::measurementFileOpened, this,
                [&opened](const QString& path, bool ok) { opened.append(ok ? path : QStringLiteral("failed")); });
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        const QString before = QDir::currentPath();
        // The current folder is changed only around start() and is put back right after. So
        // start() must resolve relative names itself, before the clock moves on.
        QVERIFY(QDir::setCurrent(folder.path()));
        app.start({argument});
        QVERIFY(QDir::setCurrent(before));
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        platform.advanceTo(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);

        // An argument that names a file is reported by its canonical path. When nothing exists
        // under that name, nothing is reported at all, not even "failed".
        QCOMPARE(opened, exists ? QStringList{QFileInfo(file).canonicalFilePath()} : QStringList());
        // On failure, the recorded message texts are printed so that the unexpected message can be
        // seen.
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(app.sessions().size(), std::size_t(1));
        // Either way there is a single session, and its first run holds one measurement list only
        // when the file existed.
        QCOMPARE(app.sessions().front()->mySessRunDocs.front()->measLists.size(), std::size_t(exists ? 1 : 0));
    }

    void aStartWhoseFilesAreAllRefusedLeavesAnEmptySession()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("damaged.sess2"));
        // These bytes do not make a session, although the name ends in .sess2.
        writeFile(damaged, "PK\x03\x04 not a session");
        const QString unknown = dir.filePath(QStringLiteral("letter.odt"));
        writeFile(unknown, "not a measurement");
        Application app;
        // After the application's own message boxes, so that these answer.
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        app.start({damaged, unknown});
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        platform.advanceTo(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);

        const QStringList said = messages.messageTexts();
        // One message is given per refused file, in the order the files were given.
        QCOMPARE(said.size(), 2);
        // Each names the file it is about: the user gave several.
        QVERIFY(said[0].startsWith(QStringLiteral("Error opening session file. File may be busy or damaged\n"
                                                  "\"damaged.sess2\" (in ")));
        // A file of a type that is not known is named by its file name alone.
        QCOMPARE(said[1], QStringLiteral("This is an unknown filetype: letter.odt"));
        // Not a program without a window: the empty session of a plain start.
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessionWindows().size(), 1);
        QVERIFY(app.sessionWindows().front()->isVisible());
        // No filespec and not dirty: this is the same empty session that a start with no files
        // gives.
        QVERIFY(app.sessions().front()->filespec.isEmpty());
        QVERIFY(!app.sessions().front()->dirty());
    }

    void theProgramEndsWhenItsLastWindowCloses()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        app.start({});
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        platform.advanceTo(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
        QPointer<wTonvale2> window = app.sessionWindows().value(0);
        QVERIFY(window);
        // The close is queued with a 0 ms timer so that it runs inside the event loop started
        // below.
        QTimer::singleShot(0, this, [] { QApplication::closeAllWindows(); });
        // If the program has not ended within the time limit, this timer ends the loop with 7. A 0
        // from exec() therefore means the program ended by itself.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
        giveUp.start(TestWait::kHungMs);
        QCOMPARE(QApplication::exec(), 0); // ended, not given up on
        giveUp.stop();
        // The QPointer turns null once the window has been deleted, not merely hidden.
        QTRY_VERIFY(!window);
        QTRY_VERIFY(app.sessions().empty());
    }

    // The last window closed by any of its ways ends the program: here
    // Preferences, left alone after the session window was closed.
    void theLastWindowClosedByAnyPathEndsTheProgram_data()
    {
        // There is one row per way of closing Preferences: its close box, the Return key, the
        // Escape key, or its Close button.
        QTest::addColumn<QString>("path");
        for (const char* path : {"close box", "Return", "Escape", "Close button"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void theLastWindowClosedByAnyPathEndsTheProgram()
    {
        QFETCH(QString, path);
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.sess2"));
        QVERIFY(writeSessionFile(saved));
        Application app;
        const QPointer<wPreferences> prefs = leavePreferencesAlone(app, platform, saved);
        QVERIFY(prefs);
        // The close is queued with Preferences as the context. It runs inside exec(), and Qt drops
        // it if Preferences is already gone.
        QTimer::singleShot(0, prefs, [prefs, path] {
            if (path == u"close box")
                prefs->close();
            else if (path == u"Return")
                QTest::keyClick(prefs, Qt::Key_Return);
            else if (path == u"Escape")
                QTest::keyClick(prefs, Qt::Key_Escape);
            else
                QTest::mouseClick(prefs->closeButton(), Qt::LeftButton);
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
        giveUp.start(TestWait::kHungMs);
        const int code = QApplication::exec();
        giveUp.stop();
        QCOMPARE(code, 0); // ended, not given up on
        // Ending the program must also have deleted Preferences.
        QTRY_VERIFY(!prefs);
    }

    // A later start handed to a program that shows no window (as the one
    // above, had it not ended) shows one.
    void aStartHandedToAProgramWithoutAWindowShowsOne()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.sess2"));
        QVERIFY(writeSessionFile(saved));
        Application app;
        const QPointer<wPreferences> prefs = leavePreferencesAlone(app, platform, saved);
        QVERIFY(prefs);
        // Return closes Preferences. No event loop is running here, so the program goes on living
        // without any visible window.
        QTest::keyClick(prefs, Qt::Key_Return);
        QTRY_VERIFY(!prefs);
        // Every top-level widget is hidden, so this program now has no window on screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), w->metaObject()->className());

        SingleInstance instance;
        QVERIFY(ProgramMain::listenForLaterStarts(app, instance));
        // A later start that names no files must still make the running program show a window, and
        // exactly one.
        QVERIFY(SingleInstance::sendToRunning({}));
        QTRY_VERIFY_WITH_TIMEOUT(!app.sessionWindows().isEmpty() && app.sessionWindows().front()->isVisible(),
                                 TestWait::kHungMs);
        QCOMPARE(app.sessionWindows().size(), 1);
    }

    void anExistingPreferencesFileKeepsItsSettings()
    {
        // This is an existing file with a setting and an older version number.
        writeFile(prefsPath(), "MeasurementWarning\n3\nTonvale 2\n1.0\n");
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
        app.start({});
        QFile prefs(prefsPath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The start rewrites only the version line and keeps the setting lines as they were.
        QCOMPARE(prefs.readAll(), QByteArray("MeasurementWarning\n3\nTonvale 2\n2.0\n"));
        platform.advanceTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
        platform.advanceTo(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
    }

    // What a killed earlier run left: its unfinished save beside a session
    // of the recent-items list, its unfinished preferences write, a first
    // save into a folder that only its record of writes in progress names,
    // and a report's picture folder in the temporary folder. The start
    // removes them all, and nothing else.
    void theStartRemovesWhatKilledRunsLeftBehind()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        // A process that has already ended gives a process id that no running program holds.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForFinished(TestWait::kHungMs));
        // The tag uses the first '-'-separated field of this program's owner tag and the ended
        // process's id. It therefore names files left by a writer that no longer runs.
        const QString tag =
            SafeFileWriter::ownerTag().section(u'-', 0, 0) + u'-' + QString::number(ended.processId());
        QTemporaryDir jobs;
        QTemporaryDir temp;
        const QString job = jobs.filePath(QStringLiteral("Job.sess2"));
        writeFile(job, "PK");
        // This is an unfinished save beside the recent session, named after it with the dead
        // owner's tag.
        const QString unfinished = job + QStringLiteral(".tonvale2-%1-Ab12Cd").arg(tag);
        writeFile(unfinished, "half a session");
        const QString pictures = temp.filePath(QStringLiteral("tonvale2-report-%1-Zz9Yy8").arg(tag));
        QVERIFY(QDir().mkpath(pictures));
        // The preferences file must exist for the recent list to be stored. Its survival is
        // checked at the end.
        QVERIFY(REALEasyPrefs::InitPrefFile(QStringLiteral("Tonvale 2 Prefs")));
        // The recent list is the only thing that names the jobs folder.
        cRecentItemsList().addItem(job);
        const QString unfinishedPrefs = prefsPath() + QStringLiteral(".tonvale2-%1-Pp3Rr4").arg(tag);
        writeFile(unfinishedPrefs, "half the preferences");
        QTemporaryDir elsewhere;
        // This is a first save in a folder that is named only by the record written below.
        const QString firstSave = elsewhere.filePath(QStringLiteral("x.sess2.tonvale2-%1-Qq1Ww2").arg(tag));
        writeFile(firstSave, "half a first save");
        // The record of writes in progress sits beside the preferences file, one file per owner
        // tag. It holds the path of the folder that the owner was writing into.
        const QString records = QFileInfo(prefsPath()).absolutePath() + QStringLiteral("/Writes in progress");
        QVERIFY(QDir().mkpath(records));
        const QString record = records + QStringLiteral("/writes-") + tag;
        writeFile(record, QFile::encodeName(elsewhere.path()) + '\n');

        // TMPDIR is pointed at temp so that the start looks for report picture folders there.
        // isNull tells an unset variable from an empty one when it is restored.
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        {
            Application app;
            app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
            app.start({});
            // The picture folder is already gone when start() returns. The other files may be
            // removed later, so the test waits for each of them.
            QVERIFY(!QFileInfo::exists(pictures));
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(unfinished), TestWait::kHungMs);
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(unfinishedPrefs), TestWait::kHungMs);
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(firstSave), TestWait::kHungMs);
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(record), TestWait::kHungMs);
        }
        // What must survive is the live preferences file and the session itself; "nothing else"
        // means these stay.
        QVERIFY(QFileInfo::exists(prefsPath()));
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QVERIFY(QFileInfo::exists(job));
    }

    // Quit while the start removes what killed runs left: held before it
    // looks, or let go just before the quit. The application ends only after
    // the removal did.
    void quitWhileAbandonedWritesAreRemovedEndsTheRemovalFirst()
    {
        // Eight rounds alternate between the removal held until the quit (even rounds) and let go
        // at once (odd rounds).
        for (int round = 0; round < 8; ++round) {
            {
                FakeShellPlatform platform;
                ScopedShellPlatform scope(platform);
                Application app;
                app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
                // The hook runs on the thread that does the removal. The flag is shared and
                // atomic, so the test thread can see that the hook was reached.
                auto reached = std::make_shared<std::atomic<bool>>(false);
                app.beforeRemovingAbandonedWrites = [reached, held = round % 2 == 0](const std::atomic<bool>& ending) {
                    reached->store(true);
                    const auto deadline =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWait::kHungMs);
                    // A held round spins until the application says it is ending. The deadline
                    // keeps a lost signal from hanging the test.
                    while (held && !ending.load() && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::yield();
                };
                app.start({});
                // The quit comes only after the removal has begun, so it always meets either a
                // held removal or one that was just let go.
                QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
                platform.advanceTo(100);
                QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
                platform.advanceTo(3000);
                QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);
                // The Quit menu action is queued so that it runs inside exec().
                QTimer::singleShot(0, &app, [&app] { app.menuAction(QStringLiteral("FileQuit"), nullptr); });
                QTimer giveUp;
                giveUp.setSingleShot(true);
                connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
                giveUp.start(TestWait::kHungMs);
                QCOMPARE(QApplication::exec(), 0); // ended, not given up on
                giveUp.stop();
            }
            // After the application is destroyed, no thread of its own may still be running.
            QCOMPARE(Application::threadsRunning(), 0);
        }
    }

    // While an Application lives it puts its own user messages in place of the current ones, and
    // it puts the earlier ones back when it is destroyed.
    void givesBackTheMessagesItReplaced()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        {
            Application app;
            QVERIFY(&UserMessages::current() != &messages);
        }
        QCOMPARE(&UserMessages::current(), static_cast<UserMessages*>(&messages));
    }
};

TONVALE_QTEST(StartupTest);
#include "Startup_test.moc"
