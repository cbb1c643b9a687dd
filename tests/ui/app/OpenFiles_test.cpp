// SPDX-License-Identifier: GPL-3.0-or-later
// Telling files apart and opening them: kinds by name and content, folders
// walked once each however their links are tangled, one message for what
// could not be opened, and paths that differ in letter case kept apart.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "app/Automation.h"
#include "app/ProgramMain.h"
#include "app/SingleInstance.h"
#include "app/cRecentItemsList.h"
#include "color/Curve.h"
#include "foundation/FileTypes.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/BindMount.h"
#include "support/DialogsUp.h"
#include "support/FolderOfManyItems.h"
#include "support/OpenInApp.h"
#include "support/PlatformClose.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/wDialogCloseSaving.h"
#include "ui/graphs/wSinglaneExtract.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

QString sheet(int n)
{
    return QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(n);
}

// A session of `runs` runs of two sheets each, every run based on the one
// before it, saved without any window.
bool writeChainedSession(const QString& file, int runs)
{
    SessionViews* installed = SessionViews::install(nullptr);
    const auto session = cSuperSessionDoc::create();
    session->display();
    for (int i = 1; i < runs; ++i)
        session->newSession();
    std::shared_ptr<cSessionDocCurve> previous;
    bool ok = true;
    for (const auto& run : session->mySessRunDocs) {
        ok = ok && run->addMeasurementFile(sheet(1)) && run->addMeasurementFile(sheet(2));
        run->calcAggregateCurve();
        if (previous)
            run->setSourceCurves(previous);
        previous = run;
    }
    session->filespec = file;
    ok = ok && session->saveSessionDocument();
    session->setDirty(false);
    session->close();
    SessionViews::install(installed);
    return ok;
}

QList<double> pointsOf(const std::shared_ptr<cCurve>& curve)
{
    QList<double> points;
    if (!curve)
        return points;
    for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i)
        points << curve->controlCurveArray2D(0, i) << curve->controlCurveArray2D(1, i);
    return points;
}

QList<QList<double>> curvesOf(const cSessionDocCurve& run)
{
    QList<QList<double>> curves;
    for (const auto& c : {run.CgrayCurve, run.MgrayCurve, run.YgrayCurve, run.KgrayCurve, run.CgrayCurvePts,
                          run.MgrayCurvePts, run.YgrayCurvePts, run.KgrayCurvePts, run.referenceCurveCMY,
                          run.referenceCurveK, run.agCurveCMY, run.agCurveK})
        curves.append(pointsOf(c));
    for (const auto& c : run.finalDeviceCurves)
        curves.append(pointsOf(c));
    return curves;
}

QList<wTonvale2*> shownSessionWindows()
{
    QList<wTonvale2*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<wTonvale2*>(w); window && window->isVisible())
            windows.append(window);
    return windows;
}

// The program's own desktop (windows really come forward), with an open-file
// dialog that answers at once.
class DesktopWithAnsweredDialog final : public ShellPlatform
{
public:
    explicit DesktopWithAnsweredDialog(ShellPlatform& desktop) : m_desktop(desktop) {}
    QString fileToOpen;

    qint64 elapsed() const override { return m_desktop.elapsed(); }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        m_desktop.singleShot(ms, context, std::move(action));
    }
    QString chooseFileToOpen(QWidget*) override { return fileToOpen; }
    QString chooseSessionSaveFile(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    void beep() override {}
    void bringToFront(QWidget* window) override { m_desktop.bringToFront(window); }

private:
    ShellPlatform& m_desktop;
};

QByteArray iccHeader()
{
    QByteArray bytes(128, '\0');
    bytes.replace(36, 4, "acsp");
    return bytes;
}

// What is no file to read, in `dir`: a pipe, a loop of links, links to a
// device, folders named like documents with nothing in them and a link to
// nothing ("broken.txt" to "gone"). False when one could not be made.
bool makeWhatIsNoFileToRead(const QTemporaryDir& dir)
{
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    return ::mkfifo(QFile::encodeName(at("fifo.txt")).constData(), 0600) == 0 &&
           QFile::link(at("loop.txt"), at("loop.txt")) && QFile::link(QStringLiteral("/dev/zero"), at("zero.txt")) &&
           QFile::link(QStringLiteral("/dev/zero"), at("zero.sess2")) && QDir().mkpath(at("x.sess2")) &&
           QDir().mkpath(at("x.txt")) && QFile::link(at("gone"), at("broken.txt"));
}

// Sample sheet 1 with more readings whose colours disagree, written to
// `file`: `manyOfOnePlace` more readings of its K 50 place, their colours
// spread ±3 about one colour; or, with none, a second reading 10 L* away
// for each of its first 100 places. Either is taken with a caution naming
// the places. False when it could not be written.
bool writeSheetOfDisagreeingReadings(const QString& file, int manyOfOnePlace)
{
    QFile in(sheet(1));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = in.readAll().split('\n');
    const qsizetype begin = lines.indexOf("BEGIN_DATA");
    const qsizetype end = lines.indexOf("END_DATA");
    if (begin < 0 || end < begin)
        return false;
    // SampleID, SampleName, CMYK_C..CMYK_K, Lab_L, Lab_a, Lab_b
    QList<QList<QByteArray>> rows;
    for (qsizetype i = begin + 1; i < end; ++i)
        rows << lines[i].trimmed().split('\t');
    const auto placeOf = [](const QList<QByteArray>& row) { return row.mid(2, 4); };
    QList<QList<QByteArray>> more;
    if (manyOfOnePlace > 0) {
        const auto k50 = std::find_if(rows.begin(), rows.end(), [&](const QList<QByteArray>& row) {
            return row.size() == 9 && row[2].toDouble() == 0 && row[3].toDouble() == 0 &&
                   row[4].toDouble() == 0 && row[5].toDouble() == 50;
        });
        if (k50 == rows.end())
            return false;
        std::mt19937 random(95);
        std::uniform_real_distribution<double> spread(-3.0, 3.0);
        const double centre[3] = {55.10, -0.58, -2.04};
        for (int i = 0; i < manyOfOnePlace; ++i) {
            QList<QByteArray> row = *k50;
            for (int c = 0; c < 3; ++c)
                row[6 + c] = QByteArray::number(centre[c] + spread(random), 'f', 2);
            more << row;
        }
    } else {
        QList<QList<QByteArray>> places;
        for (const QList<QByteArray>& row : std::as_const(rows)) {
            if (row.size() != 9 || places.contains(placeOf(row)))
                continue;
            places << placeOf(row);
            QList<QByteArray> again = row;
            const double L = row[6].toDouble();
            again[6] = QByteArray::number(L > 50 ? L - 10 : L + 10, 'f', 2);
            more << again;
            if (places.size() == 100)
                break;
        }
        if (places.size() < 100)
            return false;
    }
    for (QList<QByteArray>& row : more) {
        row[0] = QByteArray::number(rows.size() + 1);
        rows << row;
    }
    QList<QByteArray> out = lines.mid(0, begin + 1);
    for (QByteArray& line : out)
        if (line.startsWith("NUMBER_OF_SETS"))
            line = "NUMBER_OF_SETS " + QByteArray::number(rows.size());
    for (const QList<QByteArray>& row : std::as_const(rows))
        out << row.join('\t');
    out << "END_DATA"
        << "";
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(out.join('\n')) > 0 && f.flush();
}

} // namespace

class OpenFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // Every road that reads a measurement file works out the colour spreads
    // of its places where it reads it: the window's thread that takes the
    // sheet works out none, for a place of many readings as for a hundred
    // places whose readings disagree (more than any store of a few places
    // would keep), while the caution naming them is said as ever.
    void everyRoadWorksOutTheColourSpreadsWhereItReads_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("manyOfOnePlace");
        for (const char* road :
             {"File > Open", "argument", "later start", "run list", "Ink Test pane", "verification pane"}) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1, one place of many readings").arg(QLatin1String(road))))
                << QString::fromLatin1(road) << 3000;
            QTest::newRow(qPrintable(QStringLiteral("%1, 100 places that disagree").arg(QLatin1String(road))))
                << QString::fromLatin1(road) << 0;
        }
    }
    void everyRoadWorksOutTheColourSpreadsWhereItReads()
    {
        QFETCH(QString, road);
        QFETCH(int, manyOfOnePlace);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("disagreeing.txt"));
        QVERIFY(writeSheetOfDisagreeingReadings(file, manyOfOnePlace));
        QTemporaryDir prefsFolder;
        QVERIFY(REALEasyPrefs::InitPrefFileIn(prefsFolder.path(), QStringLiteral("Prefs")));
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QStringList opened;
        connect(&app, &Application::measurementFileOpened, this, [&opened](const QString& path, bool ok) {
            opened.append(ok ? path : QStringLiteral("refused"));
        });
        // A window to drop on, made before the count is taken.
        std::shared_ptr<cSuperSessionDoc> session;
        wTonvale2* window = nullptr;
        const int pane = road == u"run list"            ? 3
                         : road == u"Ink Test pane"     ? 2
                         : road == u"verification pane" ? 4
                                                        : 0;
        if (pane != 0) {
            app.OKtoOpen = true;
            session = app.newDocument();
            window = qobject_cast<wTonvale2*>(session->myWindow.data());
            QVERIFY(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            window->selectPane(pane);
        }
        const int workedOutBefore = QVcolorList::spreadsWorkedOutHere();

        if (road == u"argument") {
            app.setSetupWork([](wAboutbox& splash) { splash.markSetupComplete(); });
            app.start({file});
            platform.advanceTo(100);
            QTRY_VERIFY_WITH_TIMEOUT(app.splash()->appSetupComplete(), TestWait::kHungMs);
            platform.advanceTo(3000);
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, TestWait::kHungMs);
        } else if (road == u"later start") {
            app.OKtoOpen = true;
            SingleInstance instance;
            QVERIFY(ProgramMain::listenForLaterStarts(app, instance));
            bool handedOver = false;
            TestWait::Thread later(
                [&handedOver, file] { handedOver = SingleInstance::sendToRunning({file}); });
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, TestWait::kHungMs);
            later.join();
            QVERIFY(handedOver);
        } else if (road == u"File > Open") {
            app.OKtoOpen = true;
            platform.fileToOpen = file;
            QVERIFY(app.menuAction(QStringLiteral("FileOpen"), nullptr));
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, TestWait::kHungMs);
        } else {
            QWidget* target = window->paneWidget(pane);
            if (pane == 3)
                target = target->findChild<QWidget*>(QStringLiteral("listMeasurements"));
            QVERIFY(target);
            QVERIFY(dragOnto(target, localFileUrls({file})).dropAccepted);
            const auto added = [&] {
                if (pane == 2)
                    return window->preQualPane()->samples().size() == 1;
                if (pane == 4)
                    return window->postQualPane()->samples().rowNames().size() == 1;
                return window->currentSessDoc()->measLists.size() == 1;
            };
            QTRY_VERIFY_WITH_TIMEOUT(added() && !window->preQualPane()->isReading() &&
                                         !window->postQualPane()->isReading() &&
                                         ccG7runs::readersRunning() == 0,
                                     TestWait::kHungMs);
            QCoreApplication::processEvents();
        }
        if (!opened.isEmpty())
            QCOMPARE(opened, QStringList{QFileInfo(file).canonicalFilePath()});
        // The sheet was taken, and its places judged.
        QTRY_VERIFY_WITH_TIMEOUT(messages.messageTexts().join(u'\n').contains(u"differ in colour"),
                                 TestWait::kHungMs);
        QCOMPARE(QVcolorList::spreadsWorkedOutHere() - workedOutBefore, 0);
        for (const auto& open : app.sessions())
            open->setDirty(false);
    }

    // The whole-program tests' automation drops a file the run refuses: the
    // drop's one message (naming the file with both reasons: not P2P, no
    // device values) comes after the step, so that the "dismiss" step that
    // follows closes it and the script goes on.
    void theAutomationDismissesTheMessageOfARefusedDrop()
    {
        QTemporaryDir dir;
        const QString dump = dir.filePath(QStringLiteral("dump.txt"));
        Application app;
        app.newDocument();
        qputenv("TONVALE2_AUTOMATION",
                QStringLiteral("drop:%1;dismiss;dump:%2")
                    .arg(QStringLiteral(TONVALE_TEST_DATA_DIR "/measurement/rgb_lch.txt"), dump)
                    .toUtf8());
        Automation::startIfRequested(app);
        qunsetenv("TONVALE2_AUTOMATION");
        // Were a message left to the user, nothing would ever close it.
        bool leftOpen = false;
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, this, [&leftOpen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                leftOpen = true;
                box->reject();
            }
        });
        watchdog.start(TestWait::kHungMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump) || leftOpen, TestWait::kHungMs + 5000);
        watchdog.stop();
        QVERIFY(!leftOpen);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void tellsKindsByNameAndContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        const QByteArray measurement = "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n";
        QTest::newRow("measurement .txt") << "m.txt" << measurement << "TEXT";
        QTest::newRow("measurement without ending") << "measured" << measurement << "TEXT";
        QTest::newRow("profile named .txt") << "p.txt" << iccHeader() << "profile";
        QTest::newRow("profile without ending") << "p" << iccHeader() << "profile";
        QTest::newRow("profile .icm") << "p.ICM" << QByteArray("x") << "profile";
        QTest::newRow("session") << "s.sess2" << QByteArray("PK") << "sess2Doc";
        QTest::newRow("older session") << "s.sess" << QByteArray("x") << "sessDoc";
        QTest::newRow("image") << "picture.png" << QByteArray("\x89PNG") << "image";
        QTest::newRow("image .jpeg") << "picture.JPEG" << QByteArray("x") << "image";
        QTest::newRow("10 bytes") << "short" << QByteArray("0123456789") << "unknown";
        QTest::newRow("10 bytes .txt") << "short.txt" << QByteArray("0123456789") << "TEXT";
        QTest::newRow("empty") << "empty" << QByteArray() << "unknown";
        QTest::newRow("binary") << "data.bin" << QByteArray(200, '\x01') << "unknown";
    }
    void tellsKindsByNameAndContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        QCOMPARE(FileTypes::whatisit(path), kind);
    }

    void foldersLinkLoopsAndNothingAreUnknown()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("b")), dir.filePath(QStringLiteral("a"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))));
        QCOMPARE(FileTypes::whatisit(dir.path()), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(dir.filePath(QStringLiteral("a"))), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(dir.filePath(QStringLiteral("missing.txt"))), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(QString()), QStringLiteral("unknown"));
    }

    void folderOpensEachFileOnceWithOneMessage()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);

        QTemporaryDir dir;
        const QString inner = dir.filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkpath(inner));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("1 first.txt"))));
        QVERIFY(QFile::copy(kSample, inner + QStringLiteral("/2 second.txt")));
        writeFile(dir.filePath(QStringLiteral("3 notes.dat")), "nothing we know");
        // Links back up the tree and a loop of links between two names.
        QVERIFY(QFile::link(dir.path(), inner + QStringLiteral("/up")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("y")), dir.filePath(QStringLiteral("x"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("x")), dir.filePath(QStringLiteral("y"))));

        QVERIFY(openAndWait(app, dir.path()));

        QCOMPARE(app.sessions().size(), std::size_t(2));
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().contains(QStringLiteral("This is an unknown filetype: 3 notes.dat")));
        QCOMPARE(platform.beeps, 1);
        for (wTonvale2* w : app.sessionWindows())
            QVERIFY(w->windowTitle().startsWith(QStringLiteral("Tonvale2 Session: untitled session ")));
    }

    // A folder's pictures and profiles, found beside a sheet, are named in
    // the folder's one message with what they are, whatever their name's
    // ending (or, for a profile, its content alone) made them; the sheet
    // opens, and nothing beeps: these are kinds the program knows.
    void picturesAndProfilesInAFolderAreNamed()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        const QString inner = dir.filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkpath(inner));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("sheet.txt"))));
        const QString picture = QStringLiteral("is a picture or PDF file, not a session or measurement file.");
        const QString profile = QStringLiteral("is an ICC profile, not a session or measurement file.");
        QStringList expected;
        for (const char* ending : {"jpg", "tif", "gif", "pct", "png", "pdf", "JPEG", "tiff", "pict"}) {
            const QString name = QStringLiteral("picture.") + QLatin1String(ending);
            writeFile(inner + u'/' + name, "not read");
            expected << QStringLiteral("\"%1\" was not opened: it %2").arg(name, picture);
        }
        for (const char* name : {"profile.icc", "profile.ICM", "profile.pf ", "profile without ending",
                                 "profile named.txt"}) {
            writeFile(inner + u'/' + QLatin1String(name), iccHeader());
            expected << QStringLiteral("\"%1\" was not opened: it %2").arg(QLatin1String(name), profile);
        }

        QVERIFY(openAndWait(app, dir.path()));
        QApplication::processEvents();

        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessions().front()->mySessRunDocs.front()->measLists.size(), std::size_t(1));
        QCOMPARE(messages.messages().size(), 1);
        const QString said = messages.messageTexts().front();
        QVERIFY2(said.startsWith(QStringLiteral("Some files could not be opened:\n")), qPrintable(said));
        QStringList lines = said.split(u'\n').mid(1);
        lines.sort();
        expected.sort();
        QCOMPARE(lines, expected);
        QCOMPARE(platform.beeps, 0);
    }

    // A refused measurement file opens no window; the folder's summary names
    // every refused file and says why.
    void refusedMeasurementFilesOpenNoWindow()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("1 good.txt"))));
        writeFile(dir.filePath(QStringLiteral("2 empty.txt")), "");
        writeFile(dir.filePath(QStringLiteral("3 no data.txt")),
                  "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n");
        QVERIFY(QFile::copy(QStringLiteral(TONVALE_TEST_DATA_DIR "/measurement/rgb_lch.txt"),
                            dir.filePath(QStringLiteral("4 rgb.txt"))));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("5 good.txt"))));
        const QByteArray head = "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t"
                                "Lab_L\tLab_a\tLab_b\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        writeFile(dir.filePath(QStringLiteral("6 bad field.txt")), head + "1\t0\t0\t0\t0\tabc\t0\t0\nEND_DATA\n");
        writeFile(dir.filePath(QStringLiteral("7 cut.txt")), head + "1\t0\t0\t0\t0\t95\t0");

        QVERIFY(openAndWait(app, dir.path()));
        QApplication::processEvents();
        QCOMPARE(app.sessions().size(), std::size_t(2));
        QCOMPARE(app.sessionWindows().size(), 2);
        QCOMPARE(messages.messages().size(), 1);
        const QString summary = messages.messageTexts().front();
        // Each refused file has its line, which names it once, however the
        // reader's own sentence named it.
        const QStringList lines = summary.split(u'\n');
        for (const char* name : {"2 empty.txt", "3 no data.txt", "4 rgb.txt", "6 bad field.txt", "7 cut.txt"}) {
            const QString quoted = QStringLiteral("\"%1\"").arg(QLatin1String(name));
            const QStringList own = lines.filter(quoted);
            QVERIFY2(own.size() == 1 && own.front().startsWith(quoted + QStringLiteral(" was not opened: ")) &&
                         own.front().count(QLatin1String(name)) == 1,
                     qPrintable(summary));
        }
        QVERIFY2(summary.contains(QStringLiteral("\n\"2 empty.txt\" was not opened: Error in Color Data File. "
                                                 "The file is empty.")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("\n\"6 bad field.txt\" was not opened: Error in Color Data File. "
                                                 "Line 6: ")),
                 qPrintable(summary));
        QVERIFY(!summary.contains(QStringLiteral("good.txt")));

        // One refused file alone: its message names it, and no window.
        messages.clear();
        QVERIFY(openAndWait(app, dir.filePath(QStringLiteral("4 rgb.txt"))));
        QApplication::processEvents();
        QCOMPARE(app.sessionWindows().size(), 2);
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().startsWith(QStringLiteral("\"4 rgb.txt\" was not opened: ")));
    }

    // Cancelling the choice a file with the P2P target and a profiling
    // target asks for opens nothing and says nothing; the session open
    // before stays as it was.
    void cancellingACombinedTargetOpensNothingAndSaysNothing()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        const auto before = app.newDocument();
        before->setDirty(false);
        const std::size_t runs = before->mySessRunDocs.size();

        int cancelled = 0;
        QTimer presser;
        presser.setInterval(5);
        connect(&presser, &QTimer::timeout, this, [&cancelled] {
            if (auto* dialog = qobject_cast<wSinglaneExtract*>(QApplication::activeModalWidget())) {
                dialog->cancelButton()->click();
                ++cancelled;
            }
        });
        presser.start();
        app.openfile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_with_IT8.7-4.txt"));
        // The choice comes in its turn.
        QTRY_COMPARE_WITH_TIMEOUT(cancelled, 1, TestWait::kHungMs);
        presser.stop();

        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QTRY_COMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessions().front(), before);
        QCOMPARE(app.sessionWindows().size(), 1);
        QVERIFY(!before->dirty());
        QCOMPARE(before->mySessRunDocs.size(), runs);
        for (const auto& run : before->mySessRunDocs)
            QVERIFY(run->measLists.empty());
        QCOMPARE(platform.beeps, 0);
    }

    // A combined target opened while one window asks and another closes:
    // its choice waits for the question up and holds no window meanwhile (no
    // session is made before the answer), the window that closes goes at
    // once, and what is handed over meanwhile waits for the choice. The
    // answer opens the file as it says, then what waited.
    void aCombinedTargetsChoiceWaitsItsTurnAndHoldsNoWindow_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Continue with P2P") << true;
        QTest::newRow("Cancel") << false;
    }
    void aCombinedTargetsChoiceWaitsItsTurnAndHoldsNoWindow()
    {
        QFETCH(bool, goOn);
        Application app;
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        const auto asking = app.newDocument();
        asking->setDirty(true);
        const auto closing = app.newDocument();
        closing->setDirty(false);
        QPointer<wTonvale2> askingWindow = qobject_cast<wTonvale2*>(asking->myWindow.data());
        QPointer<wTonvale2> closingWindow = qobject_cast<wTonvale2*>(closing->myWindow.data());
        QVERIFY(askingWindow && closingWindow);
        QVERIFY(QTest::qWaitForWindowExposed(askingWindow));

        QVERIFY(!clickCloseBox(askingWindow->windowHandle()));
        QPointer<wDialogCloseSaving> question;
        QTRY_VERIFY_WITH_TIMEOUT((question = askingWindow->findChild<wDialogCloseSaving*>()) && question->isVisible(),
                                 TestWait::kHungMs);

        app.openfile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_with_IT8.7-4.txt"));
        app.openfile(sheet(1));
        // Read, the combined file waits for its choice's turn.
        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
        settle();
        const auto choiceShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* choice = qobject_cast<wSinglaneExtract*>(w); choice && choice->isVisible())
                    return choice;
            return static_cast<wSinglaneExtract*>(nullptr);
        };
        QVERIFY(!choiceShown());
        QCOMPARE(app.sessions().size(), std::size_t(2));

        // The clean window closes at once while the choice waits.
        QVERIFY(QTest::qWaitForWindowExposed(closingWindow));
        QVERIFY(clickCloseBox(closingWindow->windowHandle()));
        QTRY_VERIFY_WITH_TIMEOUT(!closingWindow, TestWait::kHungMs);
        QVERIFY(!choiceShown());

        // Cancel in the question keeps its window; then the choice comes.
        QPushButton* cancel = question->buttonCancel();
        QTest::mouseClick(question->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          cancel->mapTo(question, cancel->rect().center()));
        QPointer<wSinglaneExtract> choice;
        QTRY_VERIFY_WITH_TIMEOUT((choice = choiceShown()) != nullptr, TestWait::kHungMs);
        QVERIFY(askingWindow && askingWindow->isVisible());
        QVERIFY(asking->dirty());
        QCOMPARE(app.sessions().size(), std::size_t(1));

        QPushButton* button = goOn ? choice->continueButton() : choice->cancelButton();
        QTest::mouseClick(choice->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(choice, button->rect().center()));
        QTRY_COMPARE_WITH_TIMEOUT(app.sessions().size(), std::size_t(goOn ? 3 : 2), TestWait::kHungMs);
        QVERIFY(!choiceShown());
        QCOMPARE(app.sessions().front(), asking);
        if (goOn) {
            // The combined file's session holds the P2P part, then the sheet
            // handed over meanwhile opened.
            const auto& combined = app.sessions()[1];
            QCOMPARE(combined->mySessRunDocs.size(), std::size_t(1));
            QCOMPARE(combined->mySessRunDocs.front()->measLists.size(), std::size_t(1));
            QCOMPARE(combined->mySessRunDocs.front()->measLists.front()->colorCount0() + 1, 300);
        }
        QCOMPARE(app.sessions().back()->mySessRunDocs.front()->measLists.size(), std::size_t(1));
        for (const auto& s : app.sessions())
            s->setDirty(false);
    }

    void aTreeTooDeepIsCutWithOneMessage()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        QString path = dir.path();
        for (int i = 0; i < 40; ++i)
            path += QStringLiteral("/d");
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("d/shallow.txt"))));
        QVERIFY(QFile::copy(kSample, path + QStringLiteral("/deep.txt")));
        QVERIFY(openAndWait(app, dir.path()));
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().contains(QStringLiteral("nested too deeply")));
    }

    // A folder given at start of more items than the walk looks at opens the
    // first of them in name order, whatever order the system lists them in:
    // each sheet whose name comes first and the one at the bound opens, the
    // one right after it does not, and the folder where the walk stopped is
    // named in the one message. Name order is the one a drop on a run takes
    // too: capitals before small letters, digits as characters.
    void aFolderOfManyItemsOpensItsFirstItemsInNameOrder_data()
    {
        QTest::addColumn<int>("naming");
        QTest::newRow("digits first") << int(FolderNaming::Numbered);
        QTest::newRow("letters of both cases") << int(FolderNaming::MixedCase);
    }
    void aFolderOfManyItemsOpensItsFirstItemsInNameOrder()
    {
        QFETCH(int, naming);
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("job"));
        const FolderOfManyItems made = makeFolderOfManyItems(folder, kSample, FolderNaming(naming));
        QVERIFY(made.items > FolderWalk::kMaxItems);
        QSignalSpy opened(&app, &Application::measurementFileOpened);
        QVERIFY(openAndWait(app, folder));
        QStringList names;
        for (const QList<QVariant>& file : std::as_const(opened))
            if (file.at(1).toBool())
                names.append(QFileInfo(file.at(0).toString()).fileName());
        QCOMPARE(names, made.firstSheets + QStringList{made.sheetAtTheBound});
        QCOMPARE(app.sessions().size(), std::size_t(made.firstSheets.size() + 1));
        QCOMPARE(messages.messages().size(), 1);
        const QString text = messages.messageTexts().front();
        QVERIFY(text.contains(FolderWalk::tooManyLine(QFileInfo(folder).canonicalFilePath())));
        QVERIFY(!text.contains(made.sheetBeyond));
    }

    // Each file refused alone says which file it is and why: a file of no
    // kind the program knows, the predecessor's document, and what is no
    // file at all (a pipe, a loop of links, a link to a device, a folder
    // named like a document). A missing file or a link to nothing is passed
    // over without a word.
    void eachRefusedFileSaysWhichAndWhy()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("old.sess")), "x");
        writeFile(dir.filePath(QStringLiteral("odd")), "x");
        writeFile(dir.filePath(QStringLiteral("empty")), "");
        writeFile(dir.filePath(QStringLiteral("two lines")), "press 4\ncoated stock\n");
        writeFile(dir.filePath(QStringLiteral("cmyk list")),
                  "C\tM\tY\tK\tL\ta\tb\n0\t0\t0\t0\t95\t0\t-2\n100\t0\t0\t0\t55\t-37\t-50\n");
        writeFile(dir.filePath(QStringLiteral("proof.pdf")), "%PDF-1.4\n");
        writeFile(dir.filePath(QStringLiteral("press.icc")), iccHeader());
        QVERIFY(makeWhatIsNoFileToRead(dir));

        const QString device =
            QStringLiteral("was not opened: it is a link to \"/dev/zero\", which is not a regular "
                           "file (a pipe, socket or device).");
        const std::pair<const char*, QString> cases[] = {
            {"old.sess",
             QStringLiteral("Tonvale2 does not directly open Tonvale1 documents at this time: old.sess")},
            {"odd", QStringLiteral("This is an unknown filetype: odd")},
            {"empty", QStringLiteral("This is an unknown filetype: empty")},
            {"two lines", QStringLiteral("This is an unknown filetype: two lines")},
            {"cmyk list", QStringLiteral("This is an unknown filetype: cmyk list")},
            {"proof.pdf",
             QStringLiteral("\"proof.pdf\" was not opened: it is a picture or PDF file, not a session or "
                            "measurement file.")},
            {"press.icc",
             QStringLiteral(
                 "\"press.icc\" was not opened: it is an ICC profile, not a session or measurement file.")},
            {"fifo.txt",
             QStringLiteral(
                 "\"fifo.txt\" was not opened: it is not a regular file (a pipe, socket or device).")},
            {"loop.txt",
             QStringLiteral(
                 "\"loop.txt\" was not opened: it is a link in a loop of links that leads to no file.")},
            {"zero.txt", QStringLiteral("\"zero.txt\" ") + device},
            {"zero.sess2", QStringLiteral("\"zero.sess2\" ") + device},
            {"x.sess2",
             QStringLiteral("\"x.sess2\" was not opened: it is a folder with nothing in it to open.")},
            {"x.txt", QStringLiteral("\"x.txt\" was not opened: it is a folder with nothing in it to open.")},
            {"gone.txt", QString()},
            {"broken.txt", QString()},
        };
        for (const auto& [name, said] : cases) {
            messages.clear();
            QVERIFY(openAndWait(app, dir.filePath(QString::fromUtf8(name))));
            QCOMPARE(messages.messageTexts(), said.isEmpty() ? QStringList() : QStringList{said});
        }
        // The files of no known kind beep, as the program always did; a
        // picture or a profile, of a kind the program knows, does not.
        QCOMPARE(platform.beeps, 4);
        QVERIFY(app.sessions().empty());
    }

    // What is no file to read, dropped on a session window (on the Setup and
    // Ink Test panes) or on a run's measurement list, is named with the
    // reason File > Open gives for it, and nothing is added: a pipe, a loop
    // of links, a link to a device, a link to nothing, a file gone, folders
    // named like documents with nothing in them. Nothing is ever opened.
    void eachRefusedDropSaysWhichAndWhy()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        QVERIFY(makeWhatIsNoFileToRead(dir));

        const QString device = QStringLiteral("was not opened: it is a link to \"/dev/zero\", which is not a "
                                              "regular file (a pipe, socket or device).");
        const QString emptyFolder =
            QStringLiteral("was not opened: it is a folder with nothing in it to open.");
        struct Case
        {
            const char* name;
            QString said;      // on the window's Setup pane and on the run's list
            QString saidOnInk; // on the Ink Test pane, which takes no folders
        };
        const Case cases[] = {
            {"fifo.txt",
             QStringLiteral("\"fifo.txt\" was not opened: it is not a regular file (a pipe, socket "
                            "or device)."),
             {}},
            {"loop.txt",
             QStringLiteral(
                 "\"loop.txt\" was not opened: it is a link in a loop of links that leads to no file."),
             {}},
            {"zero.txt", QStringLiteral("\"zero.txt\" ") + device, {}},
            {"zero.sess2", QStringLiteral("\"zero.sess2\" ") + device, {}},
            {"x.sess2", QStringLiteral("\"x.sess2\" ") + emptyFolder,
             QStringLiteral(
                 "\"x.sess2\" was not opened: it is a folder, and samples are taken from measurement "
                 "files only.")},
            {"x.txt", QStringLiteral("\"x.txt\" ") + emptyFolder,
             QStringLiteral(
                 "\"x.txt\" was not opened: it is a folder, and samples are taken from measurement "
                 "files only.")},
            {"broken.txt",
             QStringLiteral("\"broken.txt\" was not opened: it is a link to \"%1\", which does not exist.")
                 .arg(dir.filePath(QStringLiteral("gone"))),
             {}},
            {"gone.txt", QStringLiteral("\"gone.txt\" was not opened: it does not exist."), {}},
        };
        const QString noneFound =
            QStringLiteral("No measurement files were found in what was dropped. "
                           "Measurement files are text files (.txt) with CGATS measurement "
                           "data.\n");

        const auto session = app.newDocument();
        auto* window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto run = window->currentSessDoc();
        QVERIFY(run);
        QWidget* runPane = window->paneWidget(3);
        QVERIFY(runPane);
        auto* runList = runPane->findChild<QWidget*>(QStringLiteral("listMeasurements"));
        QVERIFY(runList);
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            const QList<QUrl> urls = localFileUrls({dir.filePath(name)});
            for (int pane : {1, 2, 3}) {
                const QString where = QStringLiteral("%1 dropped on pane %2").arg(name).arg(pane);
                window->selectPane(pane);
                messages.clear();
                const DragOutcome outcome = dragOnto(pane == 3 ? runList : window->paneWidget(pane), urls);
                QVERIFY2(outcome.dropAccepted, qPrintable(where));
                // Off the sample panes a drop takes the road of the run's list.
                const QString expected = pane != 2                             ? noneFound + c.said
                                         : pane == 2 && !c.saidOnInk.isEmpty() ? c.saidOnInk
                                                                               : c.said;
                QTRY_VERIFY2(!messages.messageTexts().isEmpty(), qPrintable(where));
                QCOMPARE(messages.messageTexts(), QStringList{expected});
                QVERIFY2(!window->preQualPane()->isReading(), qPrintable(where));
                QVERIFY2(window->preQualPane()->samples().empty(), qPrintable(where));
                QVERIFY2(run->measLists.empty(), qPrintable(where));
                QCOMPARE(window->currentPaneID(), pane);
            }
        }
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QVERIFY(!session->dirty());
        session->setDirty(false);
    }

    void pathsDifferingInCaseAreDifferentFiles()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        const QString upper = dir.filePath(QStringLiteral("Job.sess2"));
        const QString lower = dir.filePath(QStringLiteral("job.sess2"));
        writeFile(upper, "PK");
        writeFile(lower, "PK");

        const auto session = app.newDocument();
        session->filespec = upper;
        auto* window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        QCOMPARE(app.documentIsOpen(upper), window);
        QCOMPARE(app.documentIsOpen(lower), nullptr);
        // Through a link to it, it is the same file.
        const QString link = dir.filePath(QStringLiteral("link.sess2"));
        QVERIFY(QFile::link(upper, link));
        QCOMPARE(app.documentIsOpen(link), window);
        // So it is by a second name (a hard link).
        const QString second = dir.filePath(QStringLiteral("second name.sess2"));
        QCOMPARE(::link(QFile::encodeName(upper).constData(), QFile::encodeName(second).constData()), 0);
        QCOMPARE(app.documentIsOpen(second), window);

        // Opening it again brings its window forward and reads nothing.
        platform.broughtToFront.clear();
        QVERIFY(openAndWait(app, link));
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(platform.broughtToFront.size(), 1);
        QCOMPARE(platform.broughtToFront.front().data(), window);
    }

    // And so it is through a second path to its folder (a bind mount), where
    // the case of the name still tells two files apart.
    void pathsDifferingInCaseAreDifferentFilesThroughABindMount()
    {
        if (::geteuid() != 0)
            QSKIP(ScopedBindMount::needs());
        Application app;
        QTemporaryDir dir;
        const QString upper = dir.filePath(QStringLiteral("Job.sess2"));
        writeFile(upper, "PK");
        writeFile(dir.filePath(QStringLiteral("job.sess2")), "PK");
        const auto session = app.newDocument();
        session->filespec = upper;
        auto* window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        const ScopedBindMount alias(dir.path(), dir.filePath(QStringLiteral("alias")));
        QVERIFY(alias.ok());
        QCOMPARE(app.documentIsOpen(dir.filePath(QStringLiteral("alias/Job.sess2"))), window);
        QCOMPARE(app.documentIsOpen(dir.filePath(QStringLiteral("alias/job.sess2"))), nullptr);
    }

    // A session file open already comes forward however it is opened again:
    // File > Open in another session's window, dropped on another session's
    // window, handed over by a second start. Nothing new opens, the file is
    // not read again, nothing is said, and the window it came from gets
    // nothing.
    void aSessionOpenAlreadyComesForwardAndNothingNewOpens()
    {
        Application app;
        app.OKtoOpen = true;
        QStringList sessionsRead;
        app.whileReadingSession = [&sessionsRead](const QString& path) { sessionsRead << path; };
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        DesktopWithAnsweredDialog desktop(ShellPlatform::current());
        ScopedShellPlatform platformScope(desktop);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Job.sess2"));
        QVERIFY(writeChainedSession(file, 1));

        QVERIFY(openAndWait(app, file));
        QCOMPARE(app.sessions().size(), std::size_t(1));
        const auto job = app.sessions().front();
        QPointer<wTonvale2> jobWindow = qobject_cast<wTonvale2*>(job->myWindow.data());
        QVERIFY(jobWindow);
        const auto other = app.newDocument();
        other->setDirty(false);
        QPointer<wTonvale2> otherWindow = qobject_cast<wTonvale2*>(other->myWindow.data());
        QVERIFY(otherWindow);
        QTRY_COMPARE(QApplication::activeWindow(), otherWindow.data());

        QCOMPARE(sessionsRead.size(), 1);
        const auto nothingNew = [&] {
            QCOMPARE(sessionsRead.size(), 1);
            QCOMPARE(app.sessions().size(), std::size_t(2));
            QCOMPARE(shownSessionWindows().size(), 2);
            QVERIFY(app.sessions().front() == job && app.sessions().back() == other);
            QCOMPARE(job->myWindow.data(), jobWindow.data());
            QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
            for (const auto& run : other->mySessRunDocs)
                QVERIFY(run->measLists.empty());
            QVERIFY(!other->dirty());
        };
        const auto backToTheOther = [&] {
            ShellPlatform::current().bringToFront(otherWindow);
            QTRY_COMPARE(QApplication::activeWindow(), otherWindow.data());
        };

        // File > Open (Ctrl+O) in the other window.
        desktop.fileToOpen = file;
        QTest::keyClick(otherWindow, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), jobWindow.data());
        nothingNew();

        // Dropped on the other window.
        backToTheOther();
        const DragOutcome drop = dragOnto(otherWindow, localFileUrls({file}));
        QVERIFY(drop.dropAccepted);
        QTRY_COMPARE(QApplication::activeWindow(), jobWindow.data());
        QApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), jobWindow.data());
        nothingNew();

        // Handed over by a second start; the program comes forward with it.
        backToTheOther();
        SingleInstance instance;
        QVERIFY(ProgramMain::listenForLaterStarts(app, instance));
        QSignalSpy handedOver(&instance, &SingleInstance::messageReceived);
        QVERIFY(SingleInstance::sendToRunning({file}));
        QTRY_COMPARE(handedOver.size(), 1);
        QApplication::processEvents();
        QTRY_COMPARE(QApplication::activeWindow(), jobWindow.data());
        QApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), jobWindow.data());
        nothingNew();

        job->setDirty(false);
        jobWindow->close();
        otherWindow->close();
        QTRY_VERIFY(!jobWindow && !otherWindow);
    }

    // A file whose reading blocks (a share that stopped answering; here the
    // worker's read is held): the program goes on drawing under the
    // document-open window, the user cancels, and a file handed over
    // meanwhile is opened after it. The read that answers later opens nothing.
    void aFileThatStallsKeepsTheProgramAliveAndIsCancellable()
    {
        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString stalled = dir.filePath(QStringLiteral("on a share.txt"));
        QVERIFY(QFile::copy(kSample, stalled));
        auto answer = std::make_shared<QSemaphore>();
        app.beforeRead = [stalled, answer](const QString& path) {
            if (path == QFileInfo(stalled).canonicalFilePath())
                answer->tryAcquire(1, TestWait::kHungMs); // released by the test below
        };

        int ticks = 0;
        bool sawWindow = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            wDocOpenProgress* progress = app.openProgress();
            if (!progress || !progress->isVisible())
                return;
            // The handed-over file may show its own window after the stalled one.
            if (progress->textProgress()->text() != QStringLiteral("on a share.txt"))
                return;
            // Counted under the window: the program also draws before it shows.
            ++ticks;
            sawWindow = true;
            if (ticks == 10)
                app.openDocumentEvent(kSample); // a second start hands a file over
            if (ticks >= 20) {
                QVERIFY(progress->cancelButton());
                QTest::keyClick(progress, Qt::Key_Escape);
            }
        });
        ticker.start(5);
        QVERIFY(openAndWait(app, stalled));
        ticker.stop();
        QVERIFY(sawWindow);
        QVERIFY(ticks >= 20);
        QVERIFY(!app.openProgress());
        // Nothing of the stalled file; the handed-over file is open.
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessions().front()->mySessRunDocs.front()->measLists.size(), std::size_t(1));
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));

        // The file answers at last: its worker ends and nothing more opens.
        QCOMPARE(Application::openReadsRunning(), 1);
        answer->release();
        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
        QCoreApplication::processEvents();
        QCOMPARE(app.sessions().size(), std::size_t(1));

        // A file that answers in time opens without any window.
        app.beforeRead = {};
        app.openProgressDelayMs = 10000;
        QVERIFY(openAndWait(app, stalled));
        QCOMPARE(app.sessions().size(), std::size_t(2));
    }

    // A session file is read whole on the worker and only shown on the
    // window's thread: its runs, sets and curves are those of the same file
    // read on the window's thread, and they live there once it is open.
    void aSessionReadOnTheWorkerHoldsWhatReadingItHereGives()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three runs.sess2"));
        QVERIFY(writeChainedSession(file, 3));
        Application app;
        app.OKtoOpen = true;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        const std::shared_ptr<cSuperSessionDoc> here = cSuperSessionDoc::openSessionFile(file);
        QVERIFY(here);
        QVERIFY(openAndWait(app, file));
        QCOMPARE(app.sessions().size(), std::size_t(1));
        const std::shared_ptr<cSuperSessionDoc> opened = app.sessions().front();
        QVERIFY(opened != here);
        QVERIFY(opened->myWindow);
        QCOMPARE(opened->thread(), QThread::currentThread());
        QVERIFY(!opened->dirty());
        QCOMPARE(opened->name, here->name);
        QCOMPARE(opened->mySessRunDocs.size(), here->mySessRunDocs.size());
        for (std::size_t i = 0; i < here->mySessRunDocs.size(); ++i) {
            const cSessionDocCurve& a = *here->mySessRunDocs[i];
            const cSessionDocCurve& b = *opened->mySessRunDocs[i];
            QCOMPARE(b.thread(), QThread::currentThread());
            QCOMPARE(b.name, a.name);
            QCOMPARE(b.measLists.size(), std::size_t(2));
            QCOMPARE(b.measLists.size(), a.measLists.size());
            QCOMPARE(b.mySourceCurveDoc ? b.mySourceCurveDoc->name : QString(),
                     a.mySourceCurveDoc ? a.mySourceCurveDoc->name : QString());
            QCOMPARE(b.lastCalculationError, a.lastCalculationError);
            QCOMPARE(b.finalDeviceCurves.size(), std::size_t(4));
            QCOMPARE(curvesOf(b), curvesOf(a));
        }
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        for (const auto& s : {here, opened}) {
            s->setDirty(false);
            if (auto* w = qobject_cast<QWidget*>(s->myWindow.data()))
                w->close();
        }
    }

    // The user gives up while the runs of a session are read: the window's
    // thread went on answering under the document-open window, nothing is
    // opened or left open, nothing is said, the file is as it was, and the
    // session the worker was reading goes with it.
    void aSessionWhoseReadingIsCancelledLeavesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three runs.sess2"));
        QVERIFY(writeChainedSession(file, 3));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        const int windowsBefore = int(shownSessionWindows().size());

        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        auto hold = std::make_shared<QSemaphore>();
        auto reached = std::make_shared<std::atomic<bool>>(false);
        app.whileReadingSession = [hold, reached](const QString&) {
            reached->store(true);
            hold->tryAcquire(1, TestWait::kHungMs);
        };
        int ticksWhileHeld = 0;
        bool cancelled = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (!reached->load())
                return;
            ++ticksWhileHeld;
            wDocOpenProgress* progress = app.openProgress();
            if (!cancelled && ticksWhileHeld >= 5 && progress && progress->isVisible()) {
                cancelled = true;
                QTest::keyClick(progress, Qt::Key_Escape);
            }
        });
        ticker.start(5);
        QVERIFY(openAndWait(app, file));
        ticker.stop();
        QVERIFY(cancelled);
        QVERIFY(!app.openProgress());
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));

        // The worker reads on, stops at its next step and drops what it read.
        hold->release();
        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
        QCoreApplication::processEvents();
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);
        QVERIFY(messages.messages().isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // The user gives up while the archive of a session file is read (a
    // small file may inflate to a great deal): the worker stops where it
    // next asks, between two entries or two chunks of one, and reads
    // nothing more; nothing is opened, said or left open.
    void aSessionWhoseArchiveReadingIsCancelledStopsAtOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three runs.sess2"));
        QVERIFY(writeChainedSession(file, 3));
        const int windowsBefore = int(shownSessionWindows().size());

        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        auto hold = std::make_shared<QSemaphore>();
        auto asked = std::make_shared<std::atomic<int>>(0);
        auto settingsRead = std::make_shared<std::atomic<bool>>(false);
        app.whileInflatingSession = [hold, asked](const QString&, qint64) {
            if (asked->fetch_add(1) == 0)
                hold->tryAcquire(1, TestWait::kHungMs);
        };
        app.whileReadingSession = [settingsRead](const QString&) { settingsRead->store(true); };
        int ticksWhileHeld = 0;
        bool cancelled = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (asked->load() == 0)
                return;
            ++ticksWhileHeld;
            wDocOpenProgress* progress = app.openProgress();
            if (!cancelled && ticksWhileHeld >= 5 && progress && progress->isVisible() &&
                progress->windowHandle()) {
                cancelled = true;
                // Escape goes to the window, which routes it.
                QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
            }
        });
        ticker.start(5);
        QVERIFY(openAndWait(app, file));
        ticker.stop();
        QVERIFY(cancelled);
        QVERIFY(!app.openProgress());
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);

        // Let go, the worker sees the cancel where it was held and ends.
        hold->release();
        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
        QCOMPARE(asked->load(), 1);
        QVERIFY(!settingsRead->load());
        QCoreApplication::processEvents();
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }

    // The document-open window closed by the window manager (its close
    // box, Alt+F4) while a session file is read, in its archive or in its
    // runs: that is Cancel. The open ends at once, the worker stops where it
    // next asks, and nothing is opened, said or left open.
    void closingTheOpenWindowCancelsTheOpen_data()
    {
        QTest::addColumn<bool>("inTheArchive");
        QTest::newRow("while its archive is read") << true;
        QTest::newRow("while its runs are read") << false;
    }
    void closingTheOpenWindowCancelsTheOpen()
    {
        QFETCH(bool, inTheArchive);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three runs.sess2"));
        QVERIFY(writeChainedSession(file, 3));
        const int windowsBefore = int(shownSessionWindows().size());

        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        auto hold = std::make_shared<QSemaphore>();
        auto held = std::make_shared<std::atomic<int>>(0);
        const auto holdOnce = [hold, held] {
            if (held->fetch_add(1) == 0)
                hold->tryAcquire(1, TestWait::kHungMs);
        };
        if (inTheArchive)
            app.whileInflatingSession = [holdOnce](const QString&, qint64) { holdOnce(); };
        else
            app.whileReadingSession = [holdOnce](const QString&) { holdOnce(); };
        int ticksWhileHeld = 0;
        int ticksAfterClose = 0;
        bool closed = false;
        bool released = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (held->load() == 0)
                return;
            if (closed) {
                // Still waiting long after the close: the close was not
                // taken for Cancel; the worker is let go to show what opens.
                if (++ticksAfterClose == 20 && !released) {
                    released = true;
                    hold->release();
                }
                return;
            }
            ++ticksWhileHeld;
            wDocOpenProgress* progress = app.openProgress();
            if (ticksWhileHeld >= 5 && progress && progress->isVisible() && progress->windowHandle()) {
                closed = true;
                clickCloseBox(progress->windowHandle());
            }
        });
        ticker.start(5);
        QVERIFY(openAndWait(app, file));
        ticker.stop();
        QVERIFY(closed);
        QVERIFY(!released);
        hold->release();
        QVERIFY(!app.openProgress());
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);

        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
        QCOMPARE(held->load(), 1);
        QCoreApplication::processEvents();
        QVERIFY(app.sessions().empty());
        QCOMPARE(int(shownSessionWindows().size()), windowsBefore);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }

    // Quit while a session file is read means quit, at every moment of the
    // read: held before the file, held while its runs are read, let go as
    // Quit is chosen, and read whole but not yet taken by the window's
    // thread; with or without the document-open window. The read is given
    // up, nothing opens (no window that would then ask about being saved),
    // nothing is said, and the application ends only after its worker did.
    void quitWhileAFileIsReadEndsTheReadFirst_data()
    {
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("progressWindow");
        const char* const moments[] = {"held before the file", "held while its runs are read",
                                       "let go as Quit is chosen", "read, not yet taken"};
        for (const bool progressWindow : {false, true})
            for (int moment = 0; moment < 4; ++moment)
                QTest::addRow("%s, %s", moments[moment],
                              progressWindow ? "document-open window" : "no window")
                    << moment << progressWindow;
    }
    void quitWhileAFileIsReadEndsTheReadFirst()
    {
        QFETCH(int, moment);
        QFETCH(bool, progressWindow);
        enum { HeldBeforeTheFile, HeldInItsRuns, LetGoAtTheQuit, ReadNotTaken };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three runs.sess2"));
        QVERIFY(writeChainedSession(file, 3));
        RecordingUserMessages messages;
        {
            Application app;
            ScopedUserMessages scope(messages);
            app.OKtoOpen = true;
            app.openProgressDelayMs = progressWindow ? 50 : 600000;
            auto reached = std::make_shared<std::atomic<bool>>(false);
            auto gate = std::make_shared<QSemaphore>();
            const auto hold = [reached, gate](const QString&) {
                reached->store(true);
                gate->tryAcquire(1, TestWait::kHungMs);
            };
            if (moment == HeldBeforeTheFile)
                app.beforeRead = hold;
            else
                app.whileReadingSession = hold;
            bool quitChosen = false;
            QTimer user;
            connect(&user, &QTimer::timeout, this, [&] {
                if (quitChosen || !reached->load())
                    return;
                if (progressWindow && !(app.openProgress() && app.openProgress()->isVisible()))
                    return;
                quitChosen = true;
                if (moment == LetGoAtTheQuit) {
                    gate->release();
                } else if (moment == ReadNotTaken) {
                    // The worker ends while this thread does not look.
                    gate->release();
                    const auto deadline =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWait::kHungMs);
                    while (Application::openReadsRunning() > 0 && std::chrono::steady_clock::now() < deadline)
                        QThread::msleep(1);
                    QCOMPARE(Application::openReadsRunning(), 0);
                }
                app.menuAction(QStringLiteral("FileQuit"), nullptr);
            });
            user.start(5);
            QTimer::singleShot(0, &app, [&app, file] { app.openfile(file); });
            QTimer giveUp;
            giveUp.setSingleShot(true);
            connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
            giveUp.start(TestWait::kHungMs);
            const int code = QApplication::exec();
            giveUp.stop();
            // The windows gone, Qt asks for a quit of its own, which would
            // end the next event loop at once.
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
            QCOMPARE(code, 0); // quit, not given up on
            user.stop();
            QVERIFY(quitChosen);
            QVERIFY(app.sessions().empty());
            QVERIFY(!app.openProgress());
            // A read still held answers after the quit: nothing opens either.
            gate->release();
            QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, TestWait::kHungMs);
            QCoreApplication::processEvents();
            QVERIFY(app.sessions().empty());
            QVERIFY(shownSessionWindows().isEmpty());
        }
        QCOMPARE(Application::openReadsRunning(), 0);
        QCOMPARE(Application::threadsRunning(), 0);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
    }

    // Ctrl+Q on a session with changes asks whether to save them. A later
    // start hands a folder over while the question is up: its files wait, so
    // that the question takes its answer at once (no document-open window
    // over it, no window opened behind it). They open when the user cancels
    // the Quit, and never when it goes on: the program ends.
    void filesHandedOverWhileQuitAsksWaitForTheAnswer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Quit cancelled") << true;
        QTest::newRow("Quit goes on") << false;
    }
    void filesHandedOverWhileQuitAsksWaitForTheAnswer()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("handed over"));
        QVERIFY(QDir().mkpath(folder));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(QFile::copy(sheet(n), folder + QStringLiteral("/sheet%1.txt").arg(n)));

        Application app;
        app.OKtoOpen = true;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        auto reads = std::make_shared<std::atomic<int>>(0);
        app.beforeRead = [reads](const QString&) { reads->fetch_add(1); };
        SingleInstance instance;
        QVERIFY(ProgramMain::listenForLaterStarts(app, instance));
        QSignalSpy handedOver(&instance, &SingleInstance::messageReceived);

        const auto session = app.newDocument();
        session->setDirty(true);
        QPointer<wTonvale2> window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));

        // The user, while the question is up: a later start hands the
        // folder over; once it has, the user answers. A further question
        // (none is due) is answered "Don't Save".
        bool handed = false;
        bool answered = false;
        int furtherQuestions = 0;
        int readsWhileAsked = -1;
        std::size_t sessionsWhileAsked = 0;
        bool progressWhileAsked = false;
        bool questionTookTheAnswer = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            auto* question = qobject_cast<wDialogCloseSaving*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            if (!handed) {
                handed = true;
                if (!SingleInstance::sendToRunning({folder}))
                    qWarning("the folder was not handed over");
                return;
            }
            if (answered) {
                ++furtherQuestions;
                QTest::keyClick(question->windowHandle(), Qt::Key_D, Qt::ControlModifier);
                return;
            }
            if (handedOver.isEmpty())
                return;
            answered = true;
            readsWhileAsked = reads->load();
            sessionsWhileAsked = app.sessions().size();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<wDocOpenProgress*>(w) && w->isVisible())
                    progressWhileAsked = true;
            // Answered, the window may close at once, and its question with it.
            const QPointer<wDialogCloseSaving> asked(question);
            if (cancel) {
                QPushButton* button = question->buttonCancel();
                QTest::mouseClick(question->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(question, button->rect().center()));
            } else {
                QTest::keyClick(question->windowHandle(), Qt::Key_D, Qt::ControlModifier);
            }
            // Answered, it may be gone already (what the answer opens runs
            // as the click is handled).
            questionTookTheAnswer = !asked || !asked->isVisible();
        });
        user.start(5);
        QTimer::singleShot(
            0, window, [window] { QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier); });

        if (cancel) {
            QTRY_VERIFY_WITH_TIMEOUT(answered, TestWait::kHungMs);
            user.stop();
            QTRY_COMPARE_WITH_TIMEOUT(app.sessions().size(), std::size_t(4), TestWait::kHungMs);
            QVERIFY(window && window->isVisible());
            QVERIFY(session->dirty());
            QCOMPARE(reads->load(), 3);
        } else {
            // Bounded: a program that does not end fails here.
            QTimer::singleShot(TestWait::kHungMs, &app, [] { QCoreApplication::exit(1); });
            const int code = QApplication::exec();
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
            QCOMPARE(code, 0);
            user.stop();
            QVERIFY(answered);
            QCoreApplication::processEvents();
            QVERIFY(app.sessions().empty());
            QVERIFY(shownSessionWindows().isEmpty());
            QCOMPARE(reads->load(), 0);
        }
        QCOMPARE(readsWhileAsked, 0);
        QCOMPARE(sessionsWhileAsked, std::size_t(1));
        QCOMPARE(furtherQuestions, 0);
        QVERIFY(!progressWhileAsked);
        QVERIFY(questionTookTheAnswer);
        QCOMPARE(handedOver.size(), 1);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        for (const auto& s : app.sessions())
            s->setDirty(false);
    }

    // A file's read under way when Ctrl+Q asks about a changed session: read
    // to the end while the question is up, it opens nothing behind it; it
    // opens when the user cancels the Quit, and never when the Quit goes on.
    void aReadDoneWhileQuitAsksWaitsForTheAnswer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Quit cancelled") << true;
        QTest::newRow("Quit goes on") << false;
    }
    void aReadDoneWhileQuitAsksWaitsForTheAnswer()
    {
        QFETCH(bool, cancel);
        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 600000;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        const auto session = app.newDocument();
        session->setDirty(true);
        QPointer<wTonvale2> window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto gate = std::make_shared<QSemaphore>();
        app.beforeRead = [gate](const QString&) { gate->tryAcquire(1, TestWait::kHungMs); };
        app.openfile(sheet(1));
        QTRY_COMPARE(Application::openReadsRunning(), 1);

        // The user, once the question is up: the read ends; once the program
        // has looked at it, the user answers.
        int step = 0;
        std::size_t sessionsWhileAsked = 0;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            auto* question = qobject_cast<wDialogCloseSaving*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            if (step == 0) {
                step = 1;
                gate->release();
                return;
            }
            if (step == 1 && Application::openReadsRunning() == 0) {
                step = 2; // one more pass, for the poll that finds it done
                return;
            }
            if (step != 2)
                return;
            step = 3;
            sessionsWhileAsked = app.sessions().size();
            if (cancel) {
                QPushButton* button = question->buttonCancel();
                QTest::mouseClick(question->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(question, button->rect().center()));
            } else {
                QTest::keyClick(question->windowHandle(), Qt::Key_D, Qt::ControlModifier);
            }
        });
        user.start(20);
        QTimer::singleShot(
            0, window, [window] { QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier); });
        if (cancel) {
            QTRY_COMPARE(step, 3);
            user.stop();
            QTRY_VERIFY(!app.opening());
            QCOMPARE(app.sessions().size(), std::size_t(2));
            QVERIFY(window && window->isVisible());
        } else {
            // Bounded: a program that does not end fails here.
            QTimer::singleShot(TestWait::kHungMs, &app, [] { QCoreApplication::exit(1); });
            const int code = QApplication::exec();
            QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
            QCOMPARE(code, 0);
            user.stop();
            QCOMPARE(step, 3);
            QCoreApplication::processEvents();
            QVERIFY(app.sessions().empty());
            QVERIFY(shownSessionWindows().isEmpty());
        }
        QCOMPARE(sessionsWhileAsked, std::size_t(1));
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        for (const auto& s : app.sessions())
            s->setDirty(false);
    }

    // The last session window closed while a file is read: the program does
    // not end under the read (before its window shows, or with it up); the
    // file opens in a window of its own. Given up with Cancel instead, the
    // program ends then, with no window left.
    void theLastWindowClosedWhileAFileIsReadKeepsTheProgramForIt_data()
    {
        QTest::addColumn<bool>("progressWindow");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("before its window, read to the end") << false << false;
        QTest::newRow("its window up, read to the end") << true << false;
        QTest::newRow("its window up, cancelled") << true << true;
    }
    void theLastWindowClosedWhileAFileIsReadKeepsTheProgramForIt()
    {
        QFETCH(bool, progressWindow);
        QFETCH(bool, cancel);
        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = progressWindow ? 50 : 600000;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        const auto session = app.newDocument();
        QPointer<wTonvale2> window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto gate = std::make_shared<QSemaphore>();
        app.beforeRead = [gate](const QString&) { gate->tryAcquire(1, TestWait::kHungMs); };

        // The user opens a sheet, then closes the window with its close box;
        // once it has gone (and the document-open window is up, where it
        // shows), the read is let go or given up.
        int step = 0;
        std::size_t sessionsAtTheEnd = 0;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (step == 0) {
                step = 1;
                app.openfile(sheet(1));
            } else if (step == 1 && Application::openReadsRunning() == 1) {
                step = 2;
                clickCloseBox(window->windowHandle());
            } else if (step == 2 && !window && (!progressWindow || (app.openProgress() &&
                                                                    app.openProgress()->isVisible()))) {
                step = 3;
                if (cancel)
                    QTest::keyClick(app.openProgress(), Qt::Key_Escape);
                gate->release();
            } else if (step == 3 && !app.opening()) {
                step = 4;
                sessionsAtTheEnd = app.sessions().size();
                // The program goes on: the test ends it.
                QCoreApplication::exit(5);
            }
        });
        user.start(20);
        QTimer::singleShot(TestWait::kHungMs, &app, [] { QCoreApplication::exit(1); });
        const int code = QApplication::exec();
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        user.stop();
        if (cancel) {
            // Given up, nothing is left to keep the program: it ends then.
            QCOMPARE(step, 3);
            QCOMPARE(code, 0);
            QVERIFY(!app.opening());
            QVERIFY(app.sessions().empty());
        } else {
            QCOMPARE(step, 4);
            QCOMPARE(code, 5);
            QCOMPARE(sessionsAtTheEnd, std::size_t(1));
        }
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QTRY_COMPARE(Application::openReadsRunning(), 0);
        for (const auto& s : app.sessions())
            s->setDirty(false);
    }
};

TONVALE_QTEST(OpenFilesTest);
#include "OpenFiles_test.moc"
