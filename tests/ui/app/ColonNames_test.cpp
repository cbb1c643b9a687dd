// SPDX-License-Identifier: GPL-3.0-or-later
// Names that begin with ":" or hold one are names of the file system on
// every road by which files reach the program: the command line, a later
// start, File > Open, a folder walked, Open Recent, drops on the windows and
// panes, and the names a session file stores. Qt takes a path beginning with
// ":" for one of the program's built-in files; none of those may ever be
// opened or listed for such a name, and the real file of that name opens.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "app/ProgramMain.h"
#include "app/SingleInstance.h"
#include "app/cRecentItemsList.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/OpenInApp.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <thread>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

// Types `text` into the window as a keyboard does, whatever letters it holds
// (the folder typed is in the tests' temporary folder, whose path is the
// user's): each character one press and release of a key whose text it is.
// QTest's keys by char take one byte of Latin-1 each, and no letter beyond.
void typeInto(QWindow* window, const QString& text)
{
    for (const char32_t code : text.toUcs4()) {
        const QString letter = QString::fromUcs4(&code, 1);
        const Qt::Key key = code < 0x80 ? QTest::asciiToKey(char(code)) : Qt::Key(QChar::toUpper(code));
        QTest::sendKeyEvent(QTest::Click, window, key, letter, Qt::NoModifier);
    }
}

// A folder whose names begin with ":" or hold one, each a real file: the
// sample as ":x.txt" and "a:b.txt", in a folder named ":" as "inside.txt"
// and as "ui/credits.txt" (so that ":/ui/credits.txt", taken in this
// folder, is a measurement file, where the program's own credits are a
// built-in file of that name), and an empty session ":two.sess2".
class ColonFolder
{
public:
    ColonFolder()
    {
        m_made = QDir().mkpath(at(QStringLiteral(":/ui"))) &&
                 QFile::copy(kSample, at(QStringLiteral(":x.txt"))) &&
                 QFile::copy(kSample, at(QStringLiteral("a:b.txt"))) &&
                 QFile::copy(kSample, at(QStringLiteral(":/inside.txt"))) &&
                 QFile::copy(kSample, at(QStringLiteral(":/ui/credits.txt"))) &&
                 writeSessionFile(at(QStringLiteral(":two.sess2")));
    }
    bool made() const { return m_made && m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // `name` in the folder, joined as text.
    QString at(const QString& name) const { return m_dir.path() + u'/' + name; }
    QStringList at(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(at(name));
        return paths;
    }

private:
    QTemporaryDir m_dir;
    bool m_made = false;
};

// Runs `action` with `folder` as the program's current folder.
template <typename Action> void inFolder(const QString& folder, Action&& action)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    action();
    QDir::setCurrent(before);
}

// What the application opened: the measurement files it took and the
// session files shown, each sorted.
struct Opened
{
    QStringList measurements;
    QStringList sessions;
};

QStringList sessionFilesOf(const Application& app)
{
    QStringList files;
    for (const auto& session : app.sessions())
        if (!session->filespec.isEmpty())
            files.append(session->filespec);
    files.sort();
    return files;
}

} // namespace

class ColonNamesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // Each name given on each road opens the file of that name in the folder
    // it was given in, and nothing else; nothing is refused.
    void everyRoadOpensTheFileOfTheName_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name"); // in the folder of ColonFolder
        QTest::addColumn<QStringList>("measurements");
        QTest::addColumn<QStringList>("sessions");
        struct Name
        {
            const char* name;
            QStringList measurements;
            QStringList sessions;
        };
        const QStringList inColonFolder{QStringLiteral(":/inside.txt"), QStringLiteral(":/ui/credits.txt")};
        const Name names[] = {
            {":x.txt", {QStringLiteral(":x.txt")}, {}},
            {"a:b.txt", {QStringLiteral("a:b.txt")}, {}},
            {":two.sess2", {}, {QStringLiteral(":two.sess2")}},
            {":", inColonFolder, {}},
            {":/ui/credits.txt", {QStringLiteral(":/ui/credits.txt")}, {}},
            {".",
             inColonFolder + QStringList{QStringLiteral(":x.txt"), QStringLiteral("a:b.txt")},
             {QStringLiteral(":two.sess2")}},
            {":gone.txt", {}, {}},
        };
        for (const char* road : {"argument", "later start", "File > Open", "Open Recent"})
            for (const Name& n : names)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road), QLatin1String(n.name))))
                    << QString::fromLatin1(road) << QString::fromLatin1(n.name) << n.measurements
                    << n.sessions;
    }
    void everyRoadOpensTheFileOfTheName()
    {
        QFETCH(QString, road);
        QFETCH(QString, name);
        QFETCH(QStringList, measurements);
        QFETCH(QStringList, sessions);
        ColonFolder folder;
        QVERIFY(folder.made());
        QTemporaryDir prefsFolder;
        QVERIFY(REALEasyPrefs::InitPrefFileIn(prefsFolder.path(), QStringLiteral("Prefs")));
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        Application app;
        // After the application's own message boxes, so that these answer.
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QStringList opened;
        connect(&app, &Application::measurementFileOpened, this, [&opened](const QString& path, bool ok) {
            opened.append(ok ? path : QStringLiteral("refused"));
        });

        if (road == u"argument") {
            app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
            inFolder(folder.path(), [&] { app.start({name}); });
            platform.advanceTo(100);
            QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
            platform.advanceTo(3000);
            QVERIFY(app.OKtoOpen);
        } else if (road == u"later start") {
            app.OKtoOpen = true;
            SingleInstance instance;
            QVERIFY(ProgramMain::listenForLaterStarts(app, instance));
            int answered = 0;
            connect(&instance, &SingleInstance::messageReceived, this, [&answered] { ++answered; });
            bool handedOver = false;
            inFolder(folder.path(), [&] {
                TestWait::Thread later(
                    [&handedOver, name] { handedOver = SingleInstance::sendToRunning({name}); });
                QTRY_COMPARE_WITH_TIMEOUT(answered, 1, TestWait::kHungMs);
                later.join();
            });
            QVERIFY(handedOver);
        } else if (road == u"File > Open") {
            app.OKtoOpen = true;
            platform.fileToOpen = name;
            inFolder(folder.path(), [&] { QVERIFY(app.menuAction(QStringLiteral("FileOpen"), nullptr)); });
        } else {
            // Open Recent holds absolute paths; a name Qt takes for a built-in
            // file, stored by a hand or a damaged file, is no entry.
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItemsNum"), QStringLiteral("4"));
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItem1"), QStringLiteral(":/ui/credits.txt"));
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItem2"), folder.at(name));
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItem3"), QStringLiteral(":two.sess2"));
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItem4"), QStringLiteral(":"));
            app.OKtoOpen = true;
            app.recentItemsMenu = std::make_unique<cRecentItemsList>();
            const auto window = app.newDocument();
            MenuBarCurve* bar = MenuBarCurve::of(qobject_cast<QWidget*>(window->myWindow.data()));
            QVERIFY(bar);
            inFolder(folder.path(), [&] { bar->refresh(); });
            const QList<QAction*> entries = bar->recentMenu()->actions();
            const bool listed = name != u":gone.txt";
            QCOMPARE(entries.size(), listed ? 1 : 0);
            if (listed) {
                QCOMPARE(entries.front()->data().toString(), folder.at(name));
                inFolder(folder.path(), [&] { entries.front()->trigger(); });
            }
        }
        // Read on a worker, what the road gave opens from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!app.opening(), TestWait::kHungMs);

        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QStringList canonical;
        for (const QString& m : std::as_const(measurements))
            canonical.append(QFileInfo(folder.at(m)).canonicalFilePath());
        canonical.sort();
        opened.sort();
        QCOMPARE(opened, canonical);
        QStringList sessionFiles;
        for (const QString& s : std::as_const(sessions))
            sessionFiles.append(QFileInfo(folder.at(s)).canonicalFilePath());
        QCOMPARE(sessionFilesOf(app), sessionFiles);
        // Each measurement file opened in a session of its own.
        for (const auto& session : app.sessions())
            for (const auto& run : session->mySessRunDocs)
                for (const auto& set : run->measLists)
                    QVERIFY2(!set->name.contains(u"credits") || measurements.contains(u":/ui/credits.txt"),
                             qPrintable(set->name));
    }

    // Files dropped on the session window's panes and on the run's list are
    // files of the file system; a dropped address that names no absolute
    // path (a drop names no folder to take it in) is not taken at all.
    void dropsTakeTheFilesOfTheirNames_data()
    {
        QTest::addColumn<int>("pane");
        QTest::newRow("Setup pane") << 1;
        QTest::newRow("run list") << 3;
        QTest::newRow("Ink Test pane") << 2;
        QTest::newRow("verification pane") << 4;
    }
    void dropsTakeTheFilesOfTheirNames()
    {
        QFETCH(int, pane);
        ColonFolder folder;
        QVERIFY(folder.made());
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        const auto session = app.newDocument();
        auto* window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto run = window->currentSessDoc();
        QVERIFY(run);
        window->selectPane(pane == 3 ? 3 : pane);
        QWidget* target = window->paneWidget(pane);
        if (pane == 3)
            target = window->paneWidget(3)->findChild<QWidget*>(QStringLiteral("listMeasurements"));
        QVERIFY(target);
        const auto busy = [window] {
            return window->preQualPane()->isReading() || window->postQualPane()->isReading() ||
                   ccG7runs::readersRunning() > 0;
        };
        // What the drop added: the names of the run's sets or of the pane's samples.
        const auto added = [&]() {
            QStringList names;
            if (pane == 2)
                for (const auto& sample : window->preQualPane()->samples())
                    names.append(sample->name);
            else if (pane == 4)
                names = window->postQualPane()->samples().rowNames();
            else
                for (const auto& set : run->measLists)
                    names.append(set->name);
            names.sort();
            return names;
        };

        // Addresses without an absolute path, as a source that sends names
        // relative to a folder of its own would: in the program's current
        // folder they would name the real files, and Qt would take them for
        // built-in files.
        inFolder(folder.path(), [&] {
            dragOnto(target, {QUrl::fromLocalFile(QStringLiteral(":/ui/credits.txt")),
                              QUrl::fromLocalFile(QStringLiteral(":x.txt"))});
            QTRY_VERIFY_WITH_TIMEOUT(!busy(), TestWait::kHungMs);
            QCoreApplication::processEvents();
        });
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(added(), QStringList());

        // The files of such names, dropped as a file manager drops them.
        const QStringList names{QStringLiteral(":x.txt"), QStringLiteral("a:b.txt")};
        const DragOutcome outcome = dragOnto(target, localFileUrls(folder.at(names)));
        QVERIFY(outcome.dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(!busy() && added().size() == 2, TestWait::kHungMs);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(added(), names);
        session->setDirty(false);
    }

    // The names a session takes from files (its own name, its sets' names)
    // are proposed by the save dialogs as names in a folder of the file system:
    // the dialog shows that folder, never the program's built-in files, and
    // what the user saves goes there.
    void aSessionsStoredNamesAreProposedAsFileNames()
    {
        ColonFolder folder;
        QVERIFY(folder.made());
        QTemporaryDir saveIn;
        // The program's own desktop and dialogs.
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        // The session ":two.sess2", named after its file, with a set named
        // after the file ":x.txt".
        app.OKtoOpen = true;
        QVERIFY(openAndWait(app, folder.at(QStringLiteral(":two.sess2"))));
        wTonvale2* window = app.documentIsOpen(folder.at(QStringLiteral(":two.sess2")));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto run = window->currentSessDoc();
        QVERIFY(run->addMeasurementFile(folder.at(QStringLiteral(":x.txt"))));
        QCOMPARE(run->measLists.size(), std::size_t(1));
        QCOMPARE(run->measLists.front()->name, QStringLiteral(":x.txt"));

        // The dialog as the user sees it: its folder and its proposed name;
        // the user presses Return.
        struct Seen
        {
            QString folder;
            QString name;
        } seen;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            answer.stop();
            seen.folder = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.name = edit ? edit->text() : QString();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        });

        MenuBarCurve* bar = MenuBarCurve::of(window);
        window->selectPane(3);
        run->selectedMeas = run->measLists.front();
        bar->refresh();
        inFolder(saveIn.path(), [&] {
            answer.start(10);
            bar->action(QStringLiteral("FileExportMeasurementFile"))->trigger();
        });
        // The dialog comes in its turn, and the export goes on from its answer.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.name.isEmpty(), TestWait::kHungMs);
        QCOMPARE(seen.folder, saveIn.path());
        QCOMPARE(seen.name, QStringLiteral(":x.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.messageTexts().size(), 1, TestWait::kHungMs); // the export's note
        QVERIFY(QFileInfo::exists(saveIn.path() + QStringLiteral("/:x.txt")));
        QVERIFY2(messages.messageTexts().front().contains(saveIn.path() + QStringLiteral("/:x.txt")),
                 qPrintable(messages.messageTexts().front()));
        messages.clear();

        seen = {};
        inFolder(saveIn.path(), [&] {
            answer.start(10);
            bar->action(QStringLiteral("FileSaveAs"))->trigger();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!seen.name.isEmpty(), TestWait::kHungMs);
        QCOMPARE(seen.folder, saveIn.path());
        QCOMPARE(seen.name, QStringLiteral(":two.sess2"));
        // The save ends on a worker; the session takes its new file then.
        QTRY_COMPARE_WITH_TIMEOUT(window->session()->filespec, saveIn.path() + QStringLiteral("/:two.sess2"),
                                  TestWait::kHungMs);
        QVERIFY(QFileInfo::exists(saveIn.path() + QStringLiteral("/:two.sess2")));
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }

    // File > Open's dialog, answered by typing as a user does: the folder,
    // then the folder ":" in it (its own, not the built-in files), then a
    // file there. Each typed name is a name in the folder shown.
    void namesTypedInFileOpenAreNamesInTheFolderShown()
    {
        ColonFolder folder;
        QVERIFY(folder.made());
        // The program's own desktop and dialogs.
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        app.OKtoOpen = true;
        QStringList opened;
        connect(&app, &Application::measurementFileOpened, this, [&opened](const QString& path, bool ok) {
            opened.append(ok ? path : QStringLiteral("refused"));
        });

        struct Step
        {
            QString shown; // the folder the dialog must show first ("" for any)
            QString typed;
        };
        const QList<Step> steps{{QString(), folder.path()},
                                {folder.path(), QStringLiteral(":")},
                                {folder.at(QStringLiteral(":")), QStringLiteral("inside.txt")}};
        qsizetype next = 0;
        QStringList shown;
        QTimer typing;
        connect(&typing, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || next >= steps.size())
                return;
            const Step& step = steps[next];
            const QString now = dialog->directory().absolutePath();
            if (shown.isEmpty() || shown.back() != now)
                shown.append(now);
            if (!step.shown.isEmpty() && now != step.shown)
                return;
            // The user brings the dialog forward and clicks into its name.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            if (QApplication::activeWindow() != dialog) {
                dialog->activateWindow();
                return;
            }
            if (QApplication::focusWidget() != edit) {
                QTest::mouseClick(edit, Qt::LeftButton);
                return;
            }
            ++next;
            typeInto(dialog->windowHandle(), step.typed);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        });
        typing.start(10);
        // The dialog ends when the file is chosen; a step that never comes
        // (the dialog went elsewhere) ends it here.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        giveUp.start(TestWait::kHungMs);
        QVERIFY(app.menuAction(QStringLiteral("FileOpen"), nullptr));
        // The dialog comes in its turn; the open goes on from its answer.
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !giveUp.isActive(), TestWait::kHungMs);
        typing.stop();
        QVERIFY2(!shown.contains(QStringLiteral(":")), qPrintable(shown.join(u'\n')));
        QCOMPARE(next, steps.size());
        QCOMPARE(opened,
                 QStringList{QFileInfo(folder.at(QStringLiteral(":/inside.txt"))).canonicalFilePath()});
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }
};

TONVALE_QTEST(ColonNamesTest);
#include "ColonNames_test.moc"
