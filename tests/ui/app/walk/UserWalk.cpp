// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// A press operator's calibration, step by step, on the real program: each
// step acts through the windows and checks what the operator would see.
#include "WalkSupport.h"
#include "Walks.h"

#include "app/Application.h"
#include "app/Automation.h"
#include "foundation/REALEasyPrefs.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/prefs/wPreferences.h"
#include "ui/session/wTonvale2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

using Walk::Places;
using Walk::Seams;

constexpr int kSettle = 30000; // ms: a calculation under the sanitizers

const QString kSessionName = QStringLiteral("warmgray");

QString savedSession()
{
    return Places::get().workFile(kSessionName + QStringLiteral(".sess2"));
}

// The session's description that the second start must find again.
QString firstDescription()
{
    return Places::get().workFile(QStringLiteral("first_start.txt"));
}

wTonvale2* window()
{
    return Walk::frontWindow();
}

std::shared_ptr<cSessionDocCurve> firstRun()
{
    wTonvale2* w = window();
    const auto session = w ? w->session() : nullptr;
    return session && !session->mySessRunDocs.empty() ? session->mySessRunDocs.front() : nullptr;
}

QStringList runListTexts(wTonvale2* w)
{
    QStringList rows;
    QVlistBox* list = w->listBoxRuns();
    for (int r = 0; r < list->rowCount(); ++r)
        rows.append(list->item(r, 0) ? list->item(r, 0)->text().trimmed() : QString());
    return rows;
}

void waitForStartup()
{
    QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->OKtoOpen, kSettle);
    QTRY_VERIFY_WITH_TIMEOUT(Walk::settled() && window(), kSettle);
}

// The end of every step: the program still runs, has settled, and told the
// user exactly what was expected.
void expectSaid(const QStringList& messages, const QStringList& events = {})
{
    QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
    QCOMPARE(Seams::current().takeMessages(), messages);
    QCOMPARE(Seams::current().takeEvents(), events);
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// --- the first start -----------------------------------------------------------------------

class FirstStart final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { waitForStartup(); }

    // Started with the sheet as a file to open (the desktop's "Open With").
    void openSample()
    {
        wTonvale2* w = window();
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Tonvale2 Session: untitled session ")));
        QCOMPARE(runListTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        const auto run = firstRun();
        QVERIFY(run);
        QCOMPARE(run->measLists.size(), std::size_t(1));
        QVERIFY(run->agListAvailable);
        QVERIFY2(!Automation::describeSession(*w->session()).contains(QStringLiteral(": none")),
                 "the sheet gave no curves");
        // A new session shows its Setup pane; the operator turns to the run.
        QCOMPARE(w->currentPaneID(), 1);
        Walk::click(w->paneButton(3));
        QCOMPARE(w->currentPaneID(), 3);
        QVERIFY(w->paneWidget(3) && w->paneWidget(3)->isVisible());
        expectSaid({});
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_01_opened")));
    }

    void dropSheets()
    {
        wTonvale2* w = window();
        const auto run = firstRun();
        const QString before = Automation::describeSession(*w->session());
        WALK_OK(Walk::dropFiles(w->paneWidget(3),
                                {Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet2.txt")),
                                 Places::get().sample(QStringLiteral("P2P25_highTVI_warmgray_sheet3.txt"))}));
        QTRY_COMPARE_WITH_TIMEOUT(run->measLists.size(), std::size_t(3), kSettle);
        expectSaid({});
        // Three sheets average to other curves than the first alone.
        QVERIFY(Automation::describeSession(*w->session()) != before);
        QVERIFY(w->isWindowModified());
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" *")));
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_02_three_sheets")));
    }

    void saveSession()
    {
        wTonvale2* w = window();
        QFile::remove(savedSession());
        Seams::current().answerSave(savedSession());
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("FileSaveAs")));
        QTRY_VERIFY_WITH_TIMEOUT(Walk::settled(), kSettle);
        const QStringList events = Seams::current().takeEvents();
        QCOMPARE(events.size(), 1);
        QVERIFY2(events.front().startsWith(QStringLiteral("save dialog offering")), qPrintable(events.front()));
        expectSaid({});
        QFile saved(savedSession());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.read(2) == "PK"); // the session is a ZIP archive
        QCOMPARE(w->windowTitle(), QStringLiteral("Tonvale2 Session: ") + kSessionName);
        QVERIFY(!w->isWindowModified());
        QVERIFY(!w->session()->dirty());
        QFile description(firstDescription());
        QVERIFY(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
        description.write(Automation::describeSession(*w->session()).toUtf8());
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_06_saved")));
    }

    void quit()
    {
        WALK_OK(Walk::chooseMenu(window(), QStringLiteral("FileQuit")));
        // Saved: no question before the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kSettle);
        QVERIFY(Application::instance()->quitting);
        QCOMPARE(Seams::current().takeMessages(), QStringList());
        QCOMPARE(Seams::current().takeEvents(), QStringList());
    }
};

// --- the second start ------------------------------------------------------------------------

class SecondStart final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { waitForStartup(); }

    void reopen()
    {
        wTonvale2* w = window();
        QCOMPARE(Application::instance()->sessionWindows().size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Tonvale2 Session: ") + kSessionName);
        QVERIFY(!w->isWindowModified());
        QCOMPARE(runListTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        // The same sheets and the same curves as when it was saved.
        QCOMPARE(Automation::describeSession(*w->session()), fileText(firstDescription()));
        expectSaid({});
        WALK_OK(Walk::screenshot(w, QStringLiteral("walk_07_reopened")));
    }

    void changeDeltaEThreshold()
    {
        wTonvale2* w = window();
        const int refreshes = w->deltaEUpdates();
        Seams::current().expectedModal = [](QWidget* m) { return qobject_cast<wPreferences*>(m) != nullptr; };
        WALK_OK(Walk::chooseMenu(w, QStringLiteral("EditPreferences")));
        QTRY_VERIFY(wPreferences::openInstance() && wPreferences::openInstance()->isVisible());
        wPreferences* prefs = wPreferences::openInstance();
        QCOMPARE(prefs->fieldWarning()->text(), QStringLiteral("2.5"));
        prefs->activateWindow();
        prefs->fieldWarning()->setFocus();
        prefs->fieldWarning()->selectAll();
        QTest::keyClicks(prefs->fieldWarning(), QStringLiteral("3"));
        QTest::keyClick(prefs->fieldWarning(), Qt::Key_Tab);
        QCOMPARE(prefs->problem()->text(), QString());
        WALK_OK(Walk::screenshot(prefs, QStringLiteral("walk_12_preferences")));
        Walk::click(prefs->closeButton());
        QTRY_VERIFY(!wPreferences::openInstance() || !wPreferences::openInstance()->isVisible());
        Seams::current().expectedModal = nullptr;
        // The session windows re-coloured their lists, and the file keeps the value.
        QCOMPARE(w->deltaEUpdates(), refreshes + 1);
        QCOMPARE(REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 0), 3.0);
        const QString prefsFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                      .filePath(QStringLiteral("Quorvex/Tonvale 2 Prefs"));
        QVERIFY2(fileText(prefsFile).contains(QStringLiteral("MeasurementWarning")), qPrintable(prefsFile));
        expectSaid({});
    }

    void quit()
    {
        WALK_OK(Walk::chooseMenu(window(), QStringLiteral("FileQuit")));
        QTRY_VERIFY_WITH_TIMEOUT(Application::instance()->sessionWindows().isEmpty(), kSettle);
        QCOMPARE(Seams::current().takeMessages(), QStringList());
        QCOMPARE(Seams::current().takeEvents(), QStringList());
    }
};

} // namespace

namespace Walks {

std::unique_ptr<QObject> firstStart()
{
    return std::make_unique<FirstStart>();
}

std::unique_ptr<QObject> secondStart()
{
    return std::make_unique<SecondStart>();
}

} // namespace Walks

#include "UserWalk.moc"
