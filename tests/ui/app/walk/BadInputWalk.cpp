// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's roads with bad input: a cut-off measurement file, a damaged
// session file, a folder of files that are no measurements, a destination
// the program may not write. Every step must say why in the program's own
// words, leave the files made before untouched and leave the program working.
#include "WalkSupport.h"
#include "Walks.h"

#include "app/Application.h"
#include "app/Automation.h"
#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "session/SessionKeyReader.h"
#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/session/wTonvale2.h"

#include "foundation/WriteProtection.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

using Walk::Places;
using Walk::Seams;

constexpr int kBadInputSettle = TestWait::kHungMs;

const QString kSessionDamaged = QStringLiteral("Error opening session file. File may be busy or damaged");
const QString kNotSaved = QStringLiteral("Error saving document. The session was not saved.");
const QString kUnknownFile = QStringLiteral("This is an unknown filetype");
const QString kNoMeasurementFiles = QStringLiteral(
    "No measurement files were found in what was dropped. Measurement files are text files (.txt) with CGATS "
    "measurement data.");

QString folder()
{
    return Places::get().workFile(QStringLiteral("bad"));
}

QString file(const QString& name)
{
    return QDir(folder()).filePath(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

wTonvale2* mainWindow()
{
    const QList<wTonvale2*> windows = Application::instance()->sessionWindows();
    return windows.isEmpty() ? nullptr : windows.front();
}

// The run pane's measurement list, where measurement files are dropped.
QWidget* measurementList()
{
    QWidget* pane = mainWindow() ? mainWindow()->paneWidget(3) : nullptr;
    return pane ? pane->findChild<QWidget*>(QStringLiteral("listMeasurements")) : nullptr;
}

class BadInput final : public QObject
{
    Q_OBJECT

    // The files the operator had before the bad input came, with their checksums.
    QMap<QString, QString> m_kept;
    QString m_description;

    // The program runs on, with the one session window it had, unchanged,
    // and every file from before is as it was.
    void expectNothingLost()
    {
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kBadInputSettle);
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        wTonvale2* w = mainWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(Automation::describeSession(*w->session()), m_description);
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
            QVERIFY2(Walk::checksum(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    }

    void expectSaid(const QStringList& messages, const QStringList& events = {})
    {
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kBadInputSettle);
        WALK_OK(Walk::said(messages, events));
    }

    // Opens a file or folder with File > Open; the open dialog is the
    // first thing the user sees and is not counted among the step's events.
    // Closes a session window the walk opened beside its own, unsaved, and
    // forgets what it said: the walk's later steps keep their one window.
    static void closeUnsaved(const QPointer<wTonvale2>& opened)
    {
        if (opened && Application::instance()->sessionWindows().contains(opened.data())) {
            opened->session()->setDirty(false);
            opened->close();
        }
        Seams::current().takeMessages();
        Seams::current().takeEvents();
    }

    void open(const QString& path)
    {
        Seams::current().answerOpen(path);
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileOpen")));
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kBadInputSettle);
        QStringList events = Seams::current().takeEvents();
        QCOMPARE(events.value(0), QStringLiteral("open dialog"));
        m_openEvents = events.mid(1);
    }
    QStringList m_openEvents;

private slots:
    void initTestCase()
    {
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->OKtoOpen, kBadInputSettle);
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled() && mainWindow(), kBadInputSettle);
        Walk::click(mainWindow()->paneButton(3));
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
        // The operator's work so far: the sheet, saved as a session.
        Seams::current().answerSave(file(QStringLiteral("before.sess2")));
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileSaveAs")));
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kBadInputSettle);
        Seams::current().takeEvents();
        QCOMPARE(Seams::current().takeMessages(), QStringList());
        QVERIFY(!mainWindow()->session()->dirty());
        m_kept[file(QStringLiteral("before.sess2"))] = Walk::checksum(file(QStringLiteral("before.sess2")));
        m_description = Automation::describeSession(*mainWindow()->session());
        expectNothingLost();
    }

    void truncatedMeasurementFile()
    {
        const QByteArray whole = readAll(Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")));
        QVERIFY(!whole.isEmpty());
        const QString cut = file(QStringLiteral("cut_off.txt"));
        QVERIFY(writeAll(cut, whole.left(whole.size() * 45 / 100)));

        // The reader says where the file was cut.
        const QString cutShort = QStringLiteral("Error in Color Data File. The file \"cut_off.txt\" ends early: its "
                                                "last line, line 144, is cut short (it ends before Lab_a (field 8)).");
        // Dropped on the run: refused, the run keeps its one sheet.
        WALK_OK(Walk::dropFiles(measurementList(), {cut}));
        // The reader's own sentence names the file: the run pane names it
        // no second time.
        expectSaid({cutShort});
        QVERIFY(!mainWindow()->session()->dirty());
        expectNothingLost();
        WALK_OK(Walk::screenshot(mainWindow(), QStringLiteral("walk_bad_01_cut_off_dropped")));

        // Opened: refused with its name, once, and no session window is left
        // for it.
        open(cut);
        QCOMPARE(Seams::current().takeMessages(),
                 QStringList{QStringLiteral("\"cut_off.txt\" was not opened: ") +
                             QString(cutShort).remove(QStringLiteral(" \"cut_off.txt\""))});
        QCOMPARE(m_openEvents, QStringList());
        QTRY_COMPARE(Application::instance()->sessionWindows().size(), 1);
        expectSaid({});
        expectNothingLost();
    }

    // Session files cut in half or scrambled from two thirds on (where the
    // archive keeps its directory) open with the entries that are whole, in
    // a window of their own, naming what is lost; closed unsaved, the file
    // is as it was.
    void damagedSessionsOpenAsFarAsWhole()
    {
        const QByteArray bytes = readAll(file(QStringLiteral("before.sess2")));
        QVERIFY(bytes.size() > 200);
        QByteArray scrambled = bytes;
        for (qsizetype i = scrambled.size() * 2 / 3; i < scrambled.size(); ++i)
            scrambled[i] = char(scrambled[i] ^ 0x5a);
        const std::pair<QString, QByteArray> damaged[] = {
            {QStringLiteral("half.sess2"), bytes.left(bytes.size() / 2)},
            {QStringLiteral("scrambled.sess2"), scrambled},
        };
        for (const auto& [name, content] : damaged) {
            QVERIFY(writeAll(file(name), content));
            open(file(name));
            QCOMPARE(m_openEvents, QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(Application::instance()->sessionWindows().size(), 2, kBadInputSettle);
            const QPointer<wTonvale2> opened = Walk::frontWindow();
            QVERIFY(opened && opened != mainWindow());
            const auto closeOpened = qScopeGuard([&opened] { closeUnsaved(opened); });
            QVERIFY(!opened->session()->mySessRunDocs.empty());
            const QStringList said = Seams::current().takeMessages();
            QVERIFY2(!said.isEmpty(), qPrintable(name));
            for (const QString& message : said)
                QVERIFY2(message.contains(u'"' + name + u'"'),
                         qPrintable(name + QStringLiteral(": ") + message));
            QVERIFY2(said.join(u'|').contains(QStringLiteral("Saving over the file loses them")),
                     qPrintable(name + QStringLiteral(": ") + said.join(u'|')));
            QVERIFY(!opened->session()->dirty());
            opened->close();
            QTRY_COMPARE_WITH_TIMEOUT(Application::instance()->sessionWindows().size(), 1, kBadInputSettle);
            QCOMPARE(readAll(file(name)), content);
            expectNothingLost();
        }
    }

    // Hostile files opened one by one: each is refused with one message
    // that names it, and nothing is lost.
    void hostileFiles()
    {
        const QByteArray bytes = readAll(file(QStringLiteral("before.sess2")));
        QVERIFY(bytes.size() > 200);
        // No entry whole: cut inside its first entry's header, or scrambled
        // from its first byte.
        QByteArray scrambled = bytes;
        for (char& c : scrambled)
            c = char(c ^ 0x5a);
        QVERIFY(writeAll(file(QStringLiteral("head.sess2")), bytes.left(20)));
        QVERIFY(writeAll(file(QStringLiteral("scrambled whole.sess2")), scrambled));
        QVERIFY(writeAll(file(QStringLiteral("empty.sess2")), QByteArray()));
        QVERIFY(writeAll(file(QStringLiteral("empty")), QByteArray()));
        QVERIFY(writeAll(file(QStringLiteral("two lines")), "press 4\ncoated stock\n"));
        QVERIFY(writeAll(file(QStringLiteral("cmyk list")),
                         "C\tM\tY\tK\tL\ta\tb\n0\t0\t0\t0\t95\t0\t-2\n100\t0\t0\t0\t55\t-37\t-50\n"));
        QCOMPARE(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
        QVERIFY(QFile::link(file(QStringLiteral("loop.txt")), file(QStringLiteral("loop.txt"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file(QStringLiteral("zero.txt"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file(QStringLiteral("zero.sess2"))));
        QVERIFY(QDir().mkpath(file(QStringLiteral("folder.sess2"))));
        QVERIFY(QDir().mkpath(file(QStringLiteral("folder.txt"))));

        struct Case
        {
            const char* name;
            QString startsWith; // the program's own words, before the file is named
            bool beep;          // a file of no kind the program knows
        };
        const Case cases[] = {
            {"head.sess2", kSessionDamaged, false},  {"scrambled whole.sess2", kSessionDamaged, false},
            {"empty.sess2", kSessionDamaged, false}, {"empty", kUnknownFile, true},
            {"two lines", kUnknownFile, true},       {"cmyk list", kUnknownFile, true},
            {"pipe.txt", QString(), false},          {"loop.txt", QString(), false},
            {"zero.txt", QString(), false},          {"zero.sess2", QString(), false},
            {"folder.sess2", QString(), false},      {"folder.txt", QString(), false},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            open(file(name));
            const QStringList said = Seams::current().takeMessages();
            QVERIFY2(said.size() == 1, qPrintable(name + QStringLiteral(": ") + said.join(u'|')));
            QVERIFY2(said.front().startsWith(c.startsWith),
                     qPrintable(name + QStringLiteral(": ") + said.front()));
            // Which file it is: several can be opened at once, or given at start.
            QVERIFY2(said.front().contains(u'"' + name + u'"') ||
                         said.front().endsWith(QStringLiteral(": ") + name),
                     qPrintable(name + QStringLiteral(": ") + said.front()));
            QCOMPARE(m_openEvents, c.beep ? QStringList{QStringLiteral("beep")} : QStringList());
            expectNothingLost();
            // What is no file to read, dropped on the run, is named as it is
            // when opened.
            if (c.startsWith.isEmpty()) {
                WALK_OK(Walk::dropFiles(measurementList(), {file(name)}));
                expectSaid({kNoMeasurementFiles + u'\n' + said.front()});
                expectNothingLost();
            }
        }
    }

    void folderOfUnrelatedFiles()
    {
        const QString unrelated = file(QStringLiteral("unrelated"));
        QVERIFY(QDir().mkpath(unrelated));
        QVERIFY(writeAll(QDir(unrelated).filePath(QStringLiteral("holiday.png")), QByteArray("\x89PNG\r\n\x1a\n", 8)));
        QVERIFY(writeAll(QDir(unrelated).filePath(QStringLiteral("letter.odt")), QByteArray("PK\x03\x04 not really", 16)));
        QVERIFY(writeAll(QDir(unrelated).filePath(QStringLiteral("budget.ods")), QByteArray("numbers")));
        open(unrelated);
        // The picture is named with what it is, and does not beep.
        expectSaid({QStringLiteral("Some files could not be opened:\n") + kUnknownFile +
                    QStringLiteral(": budget.ods\n\"holiday.png\" was not opened: it is a picture or PDF file, "
                                   "not a session or measurement file.\n") +
                    kUnknownFile + QStringLiteral(": letter.odt")},
                   {});
        QCOMPARE(m_openEvents, QStringList{QStringLiteral("beep")});
        expectNothingLost();

        // Dropped on the run: nothing in it is a measurement file.
        WALK_OK(Walk::dropFiles(measurementList(), {unrelated}));
        expectSaid(
            {kNoMeasurementFiles +
             QStringLiteral("\n\"unrelated\" was not opened: it is a folder in which no measurement file was "
                            "found.\nNot measurement files, left alone: budget.ods, holiday.png, letter.odt")});
        expectNothingLost();
    }

    // A session of three sheets whose stored count of sets went missing:
    // opened, every sheet is there and the count is told with the file; a
    // sheet added and saved over it keeps the three.
    void sessionWithALostSetCount()
    {
        const QString counted = file(QStringLiteral("lost count.sess2"));
        QVERIFY(QFile::copy(file(QStringLiteral("before.sess2")), counted));
        {
            const std::unique_ptr<SessionContainer> container = SessionContainer::open(counted);
            QVERIFY(container);
            SessionContainerItem run = container->root().child(QStringLiteral("run0"));
            for (int i = 1; i <= 2; ++i) {
                const QString sheet = QStringLiteral("P2P25_highTVI_warmgray_sheet%1.txt").arg(i + 1);
                SessionContainerItem set = run.child(QStringLiteral("measureSet%1").arg(i));
                QVERIFY(set.createFolder());
                QVERIFY(set.child(sheet).write(readAll(Places::get().sample(sheet))));
            }
            SessionContainerItem entry = run.child(QStringLiteral("prefsFile"));
            QByteArray text;
            cPrefFile keys;
            QVERIFY(entry.read(text) && keys.readText(text));
            keys.remove(u"measureSetNum");
            QVERIFY(entry.write(keys.toText()));
            QVERIFY(container->commit());
        }

        open(counted);
        QCOMPARE(m_openEvents, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(Application::instance()->sessionWindows().size(), 2, kBadInputSettle);
        const QPointer<wTonvale2> opened = Walk::frontWindow();
        QVERIFY(opened && opened != mainWindow());
        // A failure here leaves the walk's later steps their one window.
        const auto closeOpened = qScopeGuard([&opened] { closeUnsaved(opened); });
        const auto run = opened->session()->mySessRunDocs.front();
        QCOMPARE(run->measLists.size(), std::size_t(3));
        expectSaid({cSessionLoadReport::setCountMessage(
            counted,
            {QStringLiteral("\"%1\": the number of sets is missing; the file holds 3.").arg(run->name)})});

        Walk::click(opened->paneButton(3));
        QWidget* list = opened->paneWidget(3)->findChild<QWidget*>(QStringLiteral("listMeasurements"));
        QVERIFY(list);
        WALK_OK(Walk::dropFiles(list, {Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray.txt"))}));
        QTRY_COMPARE_WITH_TIMEOUT(run->measLists.size(), std::size_t(4), kBadInputSettle);
        expectSaid({});
        WALK_OK(Walk::chooseMenu(opened, QStringLiteral("FileSave")));
        // Nothing of the file was left out: no question, no message.
        expectSaid({});
        QVERIFY(!opened->session()->dirty());

        const std::unique_ptr<SessionContainer> saved = SessionContainer::open(counted);
        QVERIFY(saved);
        const SessionContainerItem savedRun = saved->root().child(QStringLiteral("run0"));
        QStringList savedSets;
        for (int i = 0; i <= 4; ++i) {
            const SessionContainerItem set =
                savedRun.child(QStringLiteral("measureSet%1").arg(i)).firstItem();
            if (set.exists())
                savedSets.append(set.name());
        }
        QCOMPARE(savedSets, (QStringList{QStringLiteral("P2P25_highTVI_warmgray_sheet1.txt"),
                                         QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt"),
                                         QStringLiteral("P2P25_highTVI_warmgray_sheet3.txt"),
                                         QStringLiteral("P2P25_highTVI_warmgray.txt")}));

        WALK_OK(Walk::chooseMenu(opened, QStringLiteral("FileClose")));
        QTRY_COMPARE_WITH_TIMEOUT(Application::instance()->sessionWindows().size(), 1, kBadInputSettle);
        expectSaid({});
        expectNothingLost();
    }

    void readOnlyDestination()
    {
        const QString locked = file(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        // A session saved there before the folder was locked.
        Seams::current().answerSave(QDir(locked).filePath(QStringLiteral("kept.sess2")));
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileSaveAs")));
        expectSaid({}, {QStringLiteral("save dialog offering before.sess2")});
        const QString kept = QDir(locked).filePath(QStringLiteral("kept.sess2"));
        m_kept[kept] = Walk::checksum(kept);
        // And curves exported there.
        const QString keptCurves = QDir(locked).filePath(QStringLiteral("kept.acv"));
        exportPhotoshopCurves(keptCurves, true);
        m_kept[keptCurves] = Walk::checksum(keptCurves);
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        ScopedFilePermissionsApply permissionsCount; // also for root
        QVERIFY(!ScopedFilePermissionsApply::canCreateIn(locked));

        // Save As a new file there.
        Seams::current().answerSave(QDir(locked).filePath(QStringLiteral("new.sess2")));
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileSaveAs")));
        // The message names the file, its folder and the system's reason.
        const QString denied = QStringLiteral(" (in %1): Permission denied").arg(QDir::toNativeSeparators(locked));
        expectSaid({kNotSaved + QStringLiteral("\nCannot write \"new.sess2\"") + denied},
                   {QStringLiteral("save dialog offering kept.sess2")});
        QVERIFY(!QFile::exists(QDir(locked).filePath(QStringLiteral("new.sess2"))));
        QCOMPARE(mainWindow()->windowTitle(), QStringLiteral("Tonvale2 Session: kept"));
        expectNothingLost();

        // Save over the file kept there, after a change.
        WALK_OK(Walk::dropFiles(measurementList(),
                                {Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt"))}));
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow()->session()->dirty(), kBadInputSettle);
        expectSaid({});
        m_description = Automation::describeSession(*mainWindow()->session());
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileSave")));
        // Once: the step that failed, the file, the reason, and that the file
        // on disk is as it was.
        expectSaid({QStringLiteral("Error saving document: the new copy could not be created in its folder.\nCannot "
                                   "write \"kept.sess2\"") + denied +
                    QStringLiteral("\nThe file on disk is unchanged.")});
        QVERIFY(mainWindow()->session()->dirty());
        QCOMPARE(mainWindow()->windowTitle(), QStringLiteral("Tonvale2 Session: kept *"));
        QVERIFY(mainWindow()->isWindowModified());
        expectNothingLost();
        WALK_OK(Walk::screenshot(mainWindow(), QStringLiteral("walk_bad_04_read_only")));

        // Export curves there: the Photoshop form, over nothing and over a
        // file exported before the folder was locked.
        exportPhotoshopCurves(QDir(locked).filePath(QStringLiteral("new.acv")), false);
        QVERIFY(!QFile::exists(QDir(locked).filePath(QStringLiteral("new.acv"))));
        exportPhotoshopCurves(keptCurves, false);
        expectNothingLost();
        // Nothing of the failed writes is left beside the files.
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("kept.acv"), QStringLiteral("kept.sess2")}));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Chooses the Photoshop form and presses Export, answering the save
    // dialog with `path`; "" when it was written, else the messages shown.
    void exportPhotoshopCurves(const QString& path, bool shouldWork)
    {
        QWidget* pane = mainWindow()->paneWidget(3);
        auto* radio = pane->findChild<QWidget*>(QStringLiteral("RadioExportPScurve"));
        auto* button = pane->findChild<QPushButton*>(QStringLiteral("buttonExport"));
        QVERIFY(radio && button);
        if (auto* tabs = pane->findChild<QTabWidget*>(QStringLiteral("TabPanel1")))
            tabs->setCurrentIndex(2);
        Walk::click(radio);
        QVERIFY(button->isEnabled());
        Seams::current().answerExport(path);
        Walk::click(button);
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kBadInputSettle);
        QCOMPARE(Seams::current().takeEvents().size(), 1); // the save dialog
        const QStringList shown = Seams::current().takeMessages();
        QCOMPARE(shown.size(), 1);
        if (shouldWork)
            QCOMPARE(shown.front(), RunCurveExport::successMessage(RunCurveExport::Format::Photoshop, path));
        else
            QCOMPARE(shown.front(),
                     QStringLiteral("Error: the file \"%1\" could not be written: Permission denied").arg(path));
    }

    void quitWithoutSaving()
    {
        Seams::current().answerSaveBeforeClose(QStringLiteral("don't save"));
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileQuit")));
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kBadInputSettle);
        QCOMPARE(Seams::current().takeEvents(), QStringList{QStringLiteral("save before close?")});
        QCOMPARE(Seams::current().takeMessages(), QStringList());
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
            QVERIFY2(Walk::checksum(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    }
};

// Started with a damaged session file and nothing else (as from the file
// manager): the program says why and leaves the user a window to work in,
// not an invisible program.
class DamagedStart final : public QObject
{
    Q_OBJECT
private slots:
    void refusedWithAWindowLeft()
    {
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->OKtoOpen, kBadInputSettle);
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled() && mainWindow(), kBadInputSettle);
        const QStringList said = Seams::current().takeMessages();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front().startsWith(kSessionDamaged + u'\n'), qPrintable(said.front()));
        // The file given at start is named.
        QVERIFY2(said.front().contains(QStringLiteral("\n\"damaged.sess2\" (in ")), qPrintable(said.front()));
        QCOMPARE(Seams::current().takeEvents(), QStringList());
        // The empty session of a start without files.
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(mainWindow()->session()->filespec.isEmpty());
        WALK_OK(Walk::screenshot(mainWindow(), QStringLiteral("walk_bad_05_damaged_start")));
        WALK_OK(Walk::chooseMenu(mainWindow(), QStringLiteral("FileQuit")));
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kBadInputSettle);
        WALK_OK(Walk::said({}));
    }
};

} // namespace

namespace Walks {

std::unique_ptr<QObject> badInput()
{
    return std::make_unique<BadInput>();
}

std::unique_ptr<QObject> damagedStart()
{
    return std::make_unique<DamagedStart>();
}

} // namespace Walks

#include "BadInputWalk.moc"
