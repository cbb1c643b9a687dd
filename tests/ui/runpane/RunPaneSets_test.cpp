// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's measurement sets: row colours by the delta-E thresholds,
// the selection label, removing, dropping files and folders, including and
// excluding, and loading a session without changing it.
#include "foundation/DocumentDialogs.h"
#include "foundation/FolderWalk.h"
#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/AnsweredCloseQuestion.h"
#include "support/FolderOfManyItems.h"
#include "support/PlatformClose.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/graphs/wSinglaneExtract.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using sessionwindowtest::sample;

using sessionwindowtest::PaneViews;

// The colour a row of the measurement list is painted in, read off the
// list's picture at the row's right end, where no text is drawn.
QColor rowColour(QVlistBox& list, int row)
{
    const QImage picture = list.viewport()->grab().toImage();
    const QRect cell = list.visualItemRect(list.item(row, 1));
    return picture.pixelColor(cell.right() - 3, cell.center().y());
}

QMimeData* filesMime(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime->setUrls(urls);
    return mime;
}

// Drops files on the list the way the platform does: enter, then drop.
void dropOn(QVlistBox& list, const QStringList& paths)
{
    std::unique_ptr<QMimeData> mime(filesMime(paths));
    const QPoint at = list.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
}

// Copies of the sample press run's sheets, as many files as asked, in a
// folder of their own.
QStringList copiesOfSampleSheets(const QTemporaryDir& dir, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString file = dir.filePath(QStringLiteral("sheet%1.txt").arg(i + 1, 3, 10, QLatin1Char('0')));
        if (QFile::copy(sample(i % 3 + 1), file))
            files << file;
    }
    return files;
}

// The read's progress window while it is shown.
wDocOpenProgress* shownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<wDocOpenProgress*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Waits, without running the event loop, until no reader of dropped files
// runs: every file is read, none taken by the pane yet.
bool readWithoutTaking()
{
    QDeadlineTimer hung(TestWait::kHungMs);
    while (ccG7runs::readersRunning() > 0) {
        if (hung.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A drag of files over a point of a shown window and a drop there, each step
// as the platform hands it to the window's native window: Qt finds the
// widget under the pointer and the one that takes the drop.
void dragThroughWindow(QWidget* window, QPoint at, const QStringList& paths)
{
    QMimeData data;
    data.setUrls(localFileUrls(paths));
    sendWindowDrag(window, QEvent::DragEnter, at, data);
    sendWindowDrag(window, QEvent::DragMove, at + QPoint(2, 1), data);
    sendWindowDrag(window, QEvent::Drop, at + QPoint(2, 1), data);
}

// The middle of a widget, in its window's coordinates.
QPoint middleInWindow(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

// A press on a button as the platform gives it to the button's window.
void clickThroughWindow(QWidget* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(window, button->rect().center()));
}

} // namespace

class RunPaneSetsTest : public QObject
{
    Q_OBJECT

private:
    PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::shared_ptr<cSuperSessionDoc> m_session;

    // A session window showing its first run's pane, with the given sheets added.
    ccG7runs& openWith(const QList<int>& sheets)
    {
        m_session = cSuperSessionDoc::create();
        m_session->display();
        wTonvale2* window = m_views.last;
        window->show();
        window->selectPane(3);
        const auto run = m_session->mySessRunDocs.front();
        for (int sheet : sheets)
            run->addMeasurementFile(sample(sheet));
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        pane->flushPendingRedraw();
        return *pane;
    }

    // Drops the files on the pane's list and holds their read at a moment:
    // before file `moment` is read, or, past the last file, once every file
    // is read but the pane has not yet taken them. The read goes on when the
    // gate is released. False when the drop was refused or the read never
    // reached the moment.
    static bool dropAndHoldRead(ccG7runs& pane, const QStringList& files, int moment,
                                const std::shared_ptr<QSemaphore>& gate)
    {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        pane.beforeReadingFile = [reached, gate, moment](int index) {
            if (index != moment)
                return;
            reached->store(true);
            gate->tryAcquire(1, TestWait::kHungMs);
        };
        if (!dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted ||
            !pane.isLoading())
            return false;
        if (moment < files.size())
            return QTest::qWaitFor([&reached] { return reached->load(); }, TestWait::kHungMs);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWait::kHungMs);
        while (ccG7runs::readersRunning() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return true;
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_messages.clear();
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        REALEasyPrefs::DeletePref(u"MeasurementWarning");
        REALEasyPrefs::DeletePref(u"MeasurementCritical");
    }
    void cleanup()
    {
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        wTonvale2::setRunPaneMaker({});
        REALEasyPrefs::DeletePref(u"MeasurementWarning");
        REALEasyPrefs::DeletePref(u"MeasurementCritical");
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    void rowsAreColouredByTheDeltaEThresholds_data()
    {
        QTest::addColumn<double>("warning"); // 0: the key is absent
        QTest::addColumn<double>("critical");
        QTest::addColumn<QColor>("at1");
        QTest::addColumn<QColor>("at3");
        QTest::addColumn<QColor>("at6");
        const QColor white(255, 255, 255), yellow(255, 255, 200), red(255, 200, 200);
        QTest::newRow("defaults 2.5 and 5") << 0.0 << 0.0 << white << yellow << red;
        QTest::newRow("warning 6, critical 4: no yellow") << 6.0 << 4.0 << white << white << red;
        QTest::newRow("warning 0.5, critical 10") << 0.5 << 10.0 << yellow << yellow << yellow;
    }
    void rowsAreColouredByTheDeltaEThresholds()
    {
        QFETCH(double, warning);
        QFETCH(double, critical);
        QFETCH(QColor, at1);
        QFETCH(QColor, at3);
        QFETCH(QColor, at6);
        if (warning > 0) {
            REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementWarning"), warning);
            REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementCritical"), critical);
        }
        ccG7runs& pane = openWith({1, 2, 3});
        const auto& sets = pane.mySessionDoc->measLists;
        QCOMPARE(pane.listMeasurements()->rowCount(), 3);
        sets[0]->comp2Avg_avgDE = 1;
        sets[1]->comp2Avg_avgDE = 3;
        sets[2]->comp2Avg_avgDE = 6;
        pane.refreshMeasLists_colorize();
        QCOMPARE(rowColour(*pane.listMeasurements(), 0), at1);
        QCOMPARE(rowColour(*pane.listMeasurements(), 1), at3);
        QCOMPARE(rowColour(*pane.listMeasurements(), 2), at6);
    }

    // A set whose average delta E reaches a threshold takes that
    // threshold's colour; one just below it, the colour under it.
    void aSetAtAThresholdTakesItsColour()
    {
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementWarning"), 2.5);
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementCritical"), 5.0);
        ccG7runs& pane = openWith({1});
        const QColor white(255, 255, 255), yellow(255, 255, 200), red(255, 200, 200);
        struct Case
        {
            double avg;
            QColor colour;
        };
        for (const Case& c : {Case{std::nextafter(2.5, 0.0), white}, Case{2.5, yellow},
                              Case{std::nextafter(5.0, 0.0), yellow}, Case{5.0, red}}) {
            pane.mySessionDoc->measLists.front()->comp2Avg_avgDE = c.avg;
            pane.refreshMeasLists_colorize();
            QVERIFY2(rowColour(*pane.listMeasurements(), 0) == c.colour,
                     qPrintable(QString::number(c.avg, 'g', 17)));
        }
    }

    void theSelectionLabelShowsTheSetsDeltaE_data()
    {
        QTest::addColumn<double>("avg");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 1.234 << 2.5 << QStringLiteral("Average dE:1.23/ Max dE:2.5");
        QTest::newRow("below one") << 0.456 << 12.0 << QStringLiteral("Average dE:.46/ Max dE:12.0");
    }
    void theSelectionLabelShowsTheSetsDeltaE()
    {
        QFETCH(double, avg);
        QFETCH(double, max);
        QFETCH(QString, text);
        ccG7runs& pane = openWith({1, 2});
        const auto set = pane.mySessionDoc->measLists[1];
        set->comp2Avg_avgDE = avg;
        set->comp2Avg_maxDE = max;
        pane.listMeasurements()->selectRow(1);
        QCOMPARE(pane.textMeasSelect()->text(), text);
        QCOMPARE(pane.mySessionDoc->selectedMeas, set);
        QVERIFY(pane.buttonMeasMinus()->isEnabled());
        // The NPDC graphs show the selected set's curve in the selected colour.
        QCOMPARE(pane.canvasCurveK()->plotItems.front()->plotColor, (RGBColor{0, 0, 255}));
    }

    void removingSelectsTheSuccessorOrNothing()
    {
        ccG7runs& pane = openWith({1, 2, 3});
        const auto third = pane.mySessionDoc->measLists[2];
        pane.listMeasurements()->selectRow(1);
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        pane.removeMeasFile();
        QCOMPARE(m_messages.questions().size(), 1);
        QCOMPARE(pane.listMeasurements()->rowCount(), 2);
        QCOMPARE(pane.listMeasurements()->currentRow(), 1);
        QCOMPARE(pane.mySessionDoc->selectedMeas, third);
        QVERIFY(pane.textMeasSelect()->text().startsWith(u"Average dE:"));

        // The selected last row: afterwards nothing is selected.
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        pane.removeMeasFile();
        QCOMPARE(pane.listMeasurements()->rowCount(), 1);
        QVERIFY(!pane.listMeasurements()->selectionModel()->hasSelection());
        QVERIFY(!pane.mySessionDoc->selectedMeas);
        QCOMPARE(pane.textMeasSelect()->text(), QString());
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());

        // Cancel changes nothing; without a selection nothing is asked.
        pane.listMeasurements()->selectRow(0);
        m_messages.queueAnswer(UserMessages::Answer::No);
        pane.removeMeasFile();
        QCOMPARE(pane.listMeasurements()->rowCount(), 1);
        pane.listMeasurements()->clearSelection();
        const int asked = int(m_messages.questions().size());
        pane.removeMeasFile();
        QCOMPARE(int(m_messages.questions().size()), asked);
        QVERIFY(pane.ccOverLay1()->isHidden());
    }

    // A dropped folder gives the sheets in it and in the folders inside it;
    // hidden files and files of other kinds are left alone.
    void aDroppedFolderGivesTheSheetsInItAndInItsFolders()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(sample(1), dir.filePath(QStringLiteral("a.txt"))));
        QVERIFY(QFile::copy(sample(2), dir.filePath(QStringLiteral("b.txt"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::copy(sample(3), dir.filePath(QStringLiteral("sub/c.txt"))));
        QVERIFY(QFile::copy(sample(3), dir.filePath(QStringLiteral(".hidden.txt"))));
        {
            QFile other(dir.filePath(QStringLiteral("press photo.jpg")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("\xFF\xD8\xFF\xE0 not a measurement");
        }
        ccG7runs& pane = openWith({});
        QVERIFY(!m_session->dirty());
        QVERIFY(pane.ccOverLay1()->isVisible());
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dropOn(*pane.listMeasurements(), {dir.path()});
        // The files are read off the GUI thread, the progress window telling
        // what happens; the list waits meanwhile.
        QVERIFY(pane.isLoading());
        QVERIFY(!pane.listMeasurements()->isEnabled());
        const auto progressShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<wDocOpenProgress*>(w) && w->isVisible())
                    return true;
            return false;
        };
        QVERIFY(progressShown());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QVERIFY(!progressShown());
        QCOMPARE(loaded.front().front().toInt(), 3);
        pane.flushPendingRedraw();
        QCOMPARE(pane.listMeasurements()->rowCount(), 3);
        QVERIFY(pane.mySessionDoc->measLists[2]->name.contains(u"c.txt"));
        QCOMPARE(pane.listMeasurements()->item(0, 1)->text(), pane.mySessionDoc->measLists[0]->name);
        QVERIFY(m_session->dirty());
        QVERIFY(pane.ccOverLay1()->isHidden());
        QCOMPARE(m_messages.messageTexts(), QStringList());
        QCOMPARE(pane.busyCount, 0);
        QVERIFY(pane.listMeasurements()->isEnabled());
    }

    // Commands given while dropped files are read are not taken and lost in
    // silence: from the moment of the drop the menu shows Save and Save As
    // unavailable, also to their keys, and once the files are in, Save saves
    // them. Close and Quit stay available, as the close box does: they end
    // the read first.
    void saveIsUnavailableWhileDroppedFilesAreRead()
    {
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Job.sess2"));
        m_session->filespec = file;
        QVERIFY(m_session->saveSessionDocument());
        m_session->setDirty(true); // a change not saved yet: Save is offered
        MenuBarCurve* bar = MenuBarCurve::of(window);
        QVERIFY(bar);
        // What the menu offers as it opens.
        const auto offered = [bar](const QString& item) {
            QAction* action = bar->action(item);
            for (QMenu* menu : bar->menuBar()->findChildren<QMenu*>())
                if (menu->actions().contains(action))
                    emit menu->aboutToShow();
            return action->isEnabled();
        };
        const QStringList commands{QStringLiteral("FileSave"), QStringLiteral("FileSaveAs"),
                                   QStringLiteral("FileClose"), QStringLiteral("FileQuit")};
        for (const QString& item : commands)
            QVERIFY2(offered(item), qPrintable(item));

        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dropOn(*pane.listMeasurements(), {sample(1), sample(2), sample(3)});
        QVERIFY(pane.isLoading());
        // A key pressed now finds the saves unavailable, before any menu
        // opens, and the closes available.
        for (const QString& item : commands) {
            const bool closes = item == u"FileClose" || item == u"FileQuit";
            QVERIFY2(bar->action(item)->isEnabled() == closes, qPrintable(item));
            QVERIFY2(offered(item) == closes, qPrintable(item));
        }

        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 3);
        for (const QString& item : commands)
            QVERIFY2(bar->action(item)->isEnabled(), qPrintable(item));
        bar->action(QStringLiteral("FileSave"))->trigger();
        m_session->waitForSaves();
        QVERIFY(!m_session->dirty());
        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        QVERIFY(reopened);
        QCOMPARE(reopened->mySessRunDocs.front()->measLists.size(), std::size_t(3));
        reopened->setDirty(false);
        reopened->close();
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    // The window closes at any moment of a read of dropped files: before a
    // file, while one is read, and once all are read but not yet taken. The
    // read ends with the pane, and nothing of it reaches the pane after it.
    void closingTheWindowAtAnyMomentOfAReadEndsTheRead()
    {
        const QStringList files{sample(1), sample(2), sample(3)};
        const int moments = int(files.size()) + 1;
        for (int round = 0; round < 3 * moments; ++round) {
            const int moment = round % moments;
            ccG7runs& pane = openWith({});
            QPointer<wTonvale2> window = m_views.last;
            QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
            auto gate = std::make_shared<QSemaphore>();
            QVERIFY(dropAndHoldRead(pane, files, moment, gate));
            gate->release(); // it reads on while the window closes
            QVERIFY(window->close());
            // Gone at the next turn of the event loop, before anything else.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!window);
            QCOMPARE(ccG7runs::readersRunning(), 0);
            QCoreApplication::processEvents();
            // Given up as its Cancel gives it up: nothing added.
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(loaded.front().front().toInt(), 0);
            QVERIFY(m_session->mySessRunDocs.front()->measLists.empty());
            m_session.reset();
        }
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    // The read's progress window closed by the window manager (its close
    // box) while dropped files are read is the user giving the read up: the
    // window stays until the read has stopped, then goes; nothing of the
    // read reaches the run and nothing is said.
    void closingTheReadsProgressWindowGivesTheReadUp()
    {
        const QStringList files{sample(1), sample(2), sample(3)};
        ccG7runs& pane = openWith({});
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        auto gate = std::make_shared<QSemaphore>();
        QVERIFY(dropAndHoldRead(pane, files, 1, gate));
        QPointer<wDocOpenProgress> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<wDocOpenProgress*>(w); p && p->isVisible())
                shown = p;
        QVERIFY(shown && shown->windowHandle());
        QVERIFY(!clickCloseBox(shown->windowHandle()));
        gate->release(3);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 0);
        QVERIFY(m_session->mySessRunDocs.front()->measLists.empty());
        QVERIFY(!pane.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->isVisible(), TestWait::kHungMs);
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    // A click on the window's close box at any moment of a read of dropped
    // files (before each file, while one is read, once all are read but not
    // yet taken), with the read's progress window up, is never lost and
    // means one thing: the read ends first, as its Cancel ends it, and the
    // window then closes as at any other time, asking first about the
    // changes the user made, after a word that the read was stopped. The
    // read never goes on under the question: a Save writes the session as
    // the user left it, without the files being read, and a close the user
    // cancels leaves the read given up.
    void aClickOnTheCloseBoxDuringAReadIsNeverLost_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the session has no changes
        QTest::newRow("no changes") << QString();
        QTest::newRow("changes, don't save") << QStringLiteral("don't save");
        QTest::newRow("changes, cancel") << QStringLiteral("cancel");
        QTest::newRow("changes, save") << QStringLiteral("save");
    }
    void aClickOnTheCloseBoxDuringAReadIsNeverLost()
    {
        QFETCH(QString, answer);
        AnsweredCloseQuestion question;
        question.answer = answer;
        const ScopedDocumentDialogs scope(question);
        const QStringList files{sample(1), sample(2), sample(3)};
        const int moments = int(files.size()) + 1;
        QTemporaryDir dir;
        for (int moment = 0; moment < moments; ++moment) {
            const QString where = QStringLiteral("at moment %1").arg(moment);
            ccG7runs& pane = openWith({});
            const QString file = dir.filePath(QStringLiteral("moment %1.sess2").arg(moment));
            if (!answer.isEmpty()) {
                m_session->filespec = file;
                m_session->setDirty(true);
            }
            QPointer<wTonvale2> window = m_views.last;
            QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
            auto gate = std::make_shared<QSemaphore>();
            const auto release = qScopeGuard([gate] { gate->release(4); });
            QVERIFY2(dropAndHoldRead(pane, files, moment, gate), qPrintable(where));
            QVERIFY2(shownProgress(), qPrintable(where));
            // The user takes a while over the question: a read still under
            // way would end meanwhile.
            question.whileAsked = [gate, &pane] {
                gate->release(4);
                if (!QTest::qWaitFor([&pane] { return !pane.isLoading(); }, TestWait::kHungMs))
                    qWarning("the read did not end while the question was up");
            };

            const int asked = question.asked;
            gate->release(4); // it reads on while the window closes
            const bool accepted = clickCloseBox(window->windowHandle());
            QVERIFY2(question.asked == asked + (answer.isEmpty() ? 0 : 1), qPrintable(where));
            QVERIFY2(accepted == (answer != u"cancel"), qPrintable(where));
            if (accepted) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY2(!window, qPrintable(where));
            }
            QCOMPARE(ccG7runs::readersRunning(), 0);
            QCoreApplication::processEvents();
            QVERIFY2(m_session->mySessRunDocs.front()->measLists.empty(), qPrintable(where));
            if (answer == u"save") {
                const auto saved = cSuperSessionDoc::openSessionFile(file);
                QVERIFY2(saved, qPrintable(where));
                const std::size_t written = saved->mySessRunDocs.front()->measLists.size();
                saved->setDirty(false);
                saved->close();
                QVERIFY2(written == 0, qPrintable(where + QStringLiteral(": %1 sets saved").arg(written)));
            }
            QVERIFY2(loaded.size() == 1 && loaded.front().front().toInt() == 0, qPrintable(where));
            if (answer == u"cancel") {
                QVERIFY(window && window->isVisible());
                QVERIFY(!shownProgress());
                m_session->setDirty(false);
                QVERIFY(window->close());
            }
            question.whileAsked = nullptr;
            m_session.reset();
        }
        // Each close that asked said first that the read was stopped, none
        // of its files added; one that closed at once said nothing.
        const QStringList said = m_messages.messageTexts();
        QCOMPARE(said.size(), answer.isEmpty() ? 0 : moments);
        for (const QString& text : said)
            QVERIFY2(text.startsWith(
                         u"Closing the window stopped the reading of measurement files into the run") &&
                         text.contains(u"0 of 3 measurement files were added."),
                     qPrintable(text));
    }

    // A dropped file that never finishes reading (a share that stopped
    // answering): the window closes all the same, within the pane's bound,
    // and the program goes on. The reader, released at last, ends by itself
    // and touches nothing of the pane or the run that went.
    void closingTheWindowWhileAFileNeverAnswers()
    {
        const int bound = ccG7runs::stopReadingWithinMs;
        ccG7runs::stopReadingWithinMs = 50;
        const auto restore = qScopeGuard([bound] { ccG7runs::stopReadingWithinMs = bound; });
        for (const bool many : {false, true}) {
            ccG7runs& pane = openWith({});
            QPointer<wTonvale2> window = m_views.last;
            auto reached = std::make_shared<std::atomic<bool>>(false);
            auto gate = std::make_shared<QSemaphore>();
            pane.beforeReadingFile = [reached, gate](int) {
                reached->store(true);
                gate->tryAcquire(1, TestWait::kHungMs);
            };
            const QStringList files = many ? QStringList{sample(1), sample(2)} : QStringList{sample(1)};
            QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted);
            QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
            QVERIFY(clickCloseBox(window->windowHandle()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!window);
            QCOMPARE(ccG7runs::readersRunning(), 1);
            std::weak_ptr<cSessionDocCurve> run = m_session->mySessRunDocs.front();
            m_session.reset();
            QVERIFY(run.expired());
            // The share answers: the reader reads on, drops what it read and ends.
            gate->release(2);
            QTRY_COMPARE_WITH_TIMEOUT(ccG7runs::readersRunning(), 0, TestWait::kHungMs);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    void aDropOfRefusedFilesSaysSoOnceAndChangesNothing()
    {
        QTemporaryDir dir;
        for (const char* name : {"one.txt", "two.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is a note, not measurement data\n");
        }
        ccG7runs& pane = openWith({});
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dropOn(*pane.listMeasurements(), {dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 0);
        QCOMPARE(pane.listMeasurements()->rowCount(), 0);
        QVERIFY(!m_session->dirty());
        const QStringList texts = m_messages.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.front().contains(u"one.txt"));
        QVERIFY(texts.front().contains(u"two.txt"));
        QVERIFY(texts.front().startsWith(u"0 of 2"));
    }

    // What the run says of a dropped file names it once, whether the words
    // name it already (a caution about its places, the reader's reason) or
    // not.
    void aDropsWordsNameEachFileOnce()
    {
        QTemporaryDir dir;
        QFile in(sample(1));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        // A second reading of the K 50 place, 10 L* lighter than the first.
        const QByteArray k50 = "\t.00\t.00\t.00\t50.00\t54.67\t-.38\t-1.43";
        QVERIFY(text.contains(k50));
        text.replace("NUMBER_OF_SETS 300", "NUMBER_OF_SETS 301");
        QVERIFY(text.endsWith("\nEND_DATA\n"));
        text.insert(text.size() - 9, "301\t\"again\"\t.00\t.00\t.00\t50.00\t64.67\t-.38\t-1.43\n");
        QFile typo(dir.filePath(QStringLiteral("typo.txt")));
        QVERIFY(typo.open(QIODevice::WriteOnly) && typo.write(text) == text.size());
        typo.close();
        QFile note(dir.filePath(QStringLiteral("note.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("this is a note, not measurement data\n") > 0);
        note.close();
        QFile empty(dir.filePath(QStringLiteral("empty.txt")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        for (const QStringList& files :
             {QStringList{typo.fileName()}, QStringList{note.fileName()}, QStringList{empty.fileName()},
              QStringList{typo.fileName(), note.fileName(), empty.fileName()}}) {
            ccG7runs& pane = openWith({});
            m_messages.clear();
            QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
            dropOn(*pane.listMeasurements(), files);
            QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
            const QString said = m_messages.messageTexts().join(u'\n');
            for (const QString& file : files) {
                const QString name = QFileInfo(file).fileName();
                QVERIFY2(said.count(name) == 1, qPrintable(said));
            }
            if (files.contains(typo.fileName()))
                QVERIFY2(said.contains(u"differ in colour"), qPrintable(said));
            m_session->setDirty(false);
            delete m_views.last.data();
            m_session.reset();
        }
    }

    // A run holds as many sets as its session file keeps: a folder dropped
    // on a run that is nearly full adds what fits and says, once, why the
    // rest was not added, naming each file left out.
    void aDropBeyondWhatTheFileKeepsAddsWhatFitsAndSaysWhy()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(QFile::copy(sample(1), dir.filePath(QString::fromLatin1(name))));
        ccG7runs& pane = openWith({1});
        const auto run = m_session->mySessRunDocs.front();
        while (run->measLists.size() < std::size_t(cSessionDocRoot::maxSets - 1))
            run->measLists.push_back(run->measLists.front());
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dropOn(*pane.listMeasurements(), {dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 1);
        QCOMPARE(run->measLists.size(), std::size_t(cSessionDocRoot::maxSets));
        QCOMPARE(m_messages.messageTexts(),
                 QStringList{QStringLiteral("1 of 3 measurement files were added.\n\n2 files were not added. ") +
                             cSessionDocRoot::tooManySetsMessage() + QStringLiteral("\nNot added: b.txt, c.txt")});
    }

    void excludingASetRecalculatesTheRunOnce()
    {
        ccG7runs& pane = openWith({1, 2, 3});
        m_session->setDirty(false);
        pane.listMeasurements()->selectRow(2);
        const QString label = pane.textMeasSelect()->text();
        const auto first = pane.mySessionDoc->measLists[0];
        QSignalSpy recalculated(pane.mySessionDoc.get(), &cSessionDocRoot::curvesChanged);
        const int redraws = pane.redrawCount();
        pane.listMeasurements()->item(0, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(recalculated.size(), 1);
        QVERIFY(!first->selected);
        QVERIFY(m_session->dirty());
        QCOMPARE(pane.redrawCount(), redraws + 1);
        // The rows and the selection stay; the selected set's spread is
        // measured against the new average.
        QCOMPARE(pane.listMeasurements()->rowCount(), 3);
        QCOMPARE(pane.listMeasurements()->currentRow(), 2);
        const auto third = pane.mySessionDoc->measLists[2];
        QCOMPARE(pane.textMeasSelect()->text(),
                 QStringLiteral("Average dE:") + NumberText::format(third->comp2Avg_avgDE, u"##.0#") +
                     QStringLiteral("/ Max dE:") + NumberText::format(third->comp2Avg_maxDE, u"##.0#"));
        QVERIFY(pane.textMeasSelect()->text() != label);
        // Nothing more arrives later.
        QTest::qWait(0);
        QCOMPARE(recalculated.size(), 1);
        QCOMPARE(pane.redrawCount(), redraws + 1);
    }

    void sortingByTheCheckColumnListsUncheckedSetsFirst()
    {
        ccG7runs& pane = openWith({1, 2, 3});
        QVlistBox* list = pane.listMeasurements();
        list->item(1, 0)->setCheckState(Qt::Unchecked);
        const auto second = pane.mySessionDoc->measLists[1];
        list->selectRow(2);
        const auto third = pane.mySessionDoc->measLists[2];
        list->horizontalHeader()->sectionClicked(0);
        QCOMPARE(list->item(0, 1)->text(), second->name);
        QCOMPARE(list->item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(pane.mySessionDoc->selectedMeas, third);
        QVERIFY(list->item(list->currentRow(), 1)->text() == third->name);
        // The next rebuild restores the run's order.
        pane.refreshMeasLists();
        QCOMPARE(list->item(1, 1)->text(), second->name);
        QCOMPARE(list->item(1, 0)->checkState(), Qt::Unchecked);
    }

    void shiftKeysOnTheTabsShowNoMessage()
    {
        ccG7runs& pane = openWith({1});
        QTest::keyClick(pane.TabPanel1(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(pane.TabPanel1(), Qt::Key_A, Qt::ShiftModifier);
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    void aPressOnTheEmptyListAsksForAFile()
    {
        ccG7runs& pane = openWith({});
        int asked = 0;
        QString chosen = sample(1);
        ccG7runs::setFileChooser([&](QWidget*) {
            ++asked;
            return chosen;
        });
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QTest::mouseClick(pane.listMeasurements()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(asked, 1);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(pane.listMeasurements()->rowCount(), 1);
        // With a row there, a press only selects.
        QTest::mouseClick(pane.listMeasurements()->viewport(), Qt::LeftButton, {}, QPoint(40, 60));
        QCOMPARE(asked, 1);
        // A cancelled dialog adds nothing.
        chosen.clear();
        pane.buttonMeasPlus_Action();
        QCOMPARE(asked, 2);
        QCOMPARE(loaded.size(), 1);
        ccG7runs::setFileChooser({});
    }

    void newThresholdsRecolourEveryPaneOfTheWindow()
    {
        ccG7runs& pane = openWith({1, 2});
        pane.mySessionDoc->measLists[0]->selected = true;
        const double first = pane.mySessionDoc->measLists[0]->comp2Avg_avgDE;
        QVERIFY(first >= 0);
        QCOMPARE(rowColour(*pane.listMeasurements(), 0), QColor(255, 255, 255));
        // Thresholds below the set's difference: pale red after the window's refresh.
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementWarning"), first / 4);
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementCritical"), first / 2);
        m_views.last->updateDEprefs();
        QCOMPARE(rowColour(*pane.listMeasurements(), 0), QColor(255, 200, 200));
    }

    void aNewCurveColourRedrawsTheDensityGraphs()
    {
        struct Picker final : iColorPicker
        {
            std::optional<QColor> pickColor(const QColor&, const QString&) override
            {
                return QColor(10, 120, 30);
            }
        } picker;
        iColorPicker* previous = iColorPicker::install(&picker);
        ccG7runs& pane = openWith({1});
        QTest::mouseClick(pane.averagedCurveColor(), Qt::LeftButton);
        pane.flushPendingRedraw();
        iColorPicker::install(previous);
        QCOMPARE(pane.averagedCurveColor()->myColor, QColor(10, 120, 30));
        QCOMPARE(pane.canvasCurveK()->plotItems.front()->plotColor, (RGBColor{10, 120, 30}));
        QCOMPARE(pane.canvasCurveCMY()->plotItems.front()->plotColor, (RGBColor{10, 120, 30}));
    }

    void removingARunClosesItsPane()
    {
        ccG7runs& first = openWith({1});
        wTonvale2* window = m_views.last;
        QPointer<ccG7runs> firstPane(&first);
        window->newRun();
        window->listBoxRuns()->selectRow(0);
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        window->removeRun();
        QTRY_VERIFY(!firstPane);
        QCOMPARE(m_session->mySessRunDocs.size(), std::size_t(1));
        // The arrow keys reach no closed pane.
        QTest::keyClick(window, Qt::Key_Right);
    }

    void theListsArrowKeysLeadToTheWindowAtItsEnds()
    {
        ccG7runs& pane = openWith({1, 2});
        wTonvale2* window = m_views.last;
        QVlistBox* list = pane.listMeasurements();
        list->setFocus();
        list->selectRow(0);
        // Down inside the list moves the selection; at the last row the
        // window takes it: with no next run, its next pane.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(window->currentPaneID(), 3);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window->currentPaneID(), 4);
        window->selectPane(3);
        // The Delete key asks before removing.
        list->selectRow(0);
        m_messages.queueAnswer(UserMessages::Answer::No);
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(m_messages.questions().size(), 1);
        QCOMPARE(list->rowCount(), 2);
    }

    void theBusyIndicatorNests()
    {
        ccG7runs& pane = openWith({});
        pane.busy(true);
        pane.busy(true);
        QVERIFY(!pane.ProgressWheel1()->isHidden());
        QVERIFY(!pane.textCalcCurves()->isHidden());
        QVERIFY(!pane.listMeasurements()->isEnabled());
        pane.busy(false);
        QVERIFY(!pane.ProgressWheel1()->isHidden());
        QVERIFY(!pane.listMeasurements()->isEnabled());
        pane.busy(false);
        QVERIFY(pane.ProgressWheel1()->isHidden());
        QVERIFY(pane.textCalcCurves()->isHidden());
        QVERIFY(pane.listMeasurements()->isEnabled());
        QCOMPARE(pane.busyCount, 0);
        // An unmatched end changes nothing.
        pane.busy(false);
        QCOMPARE(pane.busyCount, 0);
    }

    void openingASessionLeavesItUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two sheets.sess2"));
        {
            ccG7runs& pane = openWith({1, 2});
            pane.mySessionDoc->measLists[1]->selected = false;
            m_session->filespec = path;
            QVERIFY(m_session->saveSessionDocument());
            delete m_views.last.data();
            m_session.reset();
        }
        m_session = cSuperSessionDoc::openSessionFile(path);
        QVERIFY(m_session);
        QVERIFY(m_views.last);
        const auto run = m_session->mySessRunDocs.front();
        auto* pane = dynamic_cast<ccG7runs*>(m_views.last->runPane(run.get()).get());
        QVERIFY(pane);
        QTest::qWait(0);
        pane->flushPendingRedraw();
        QCOMPARE(pane->listMeasurements()->rowCount(), 2);
        QCOMPARE(pane->listMeasurements()->item(1, 0)->checkState(), Qt::Unchecked);
        QVERIFY(!m_session->dirty());
    }

    // The selected set's spread under the list follows sets added later: the
    // first set alone has none, beside a second it has.
    void theSelectionLabelFollowsSetsAddedLater()
    {
        ccG7runs& pane = openWith({1});
        const auto run = m_session->mySessRunDocs.front();
        pane.listMeasurements()->selectRow(0);
        pane.listMeasurements()->setCurrentCell(0, 1);
        QCOMPARE(pane.textMeasSelect()->text(), QStringLiteral("Average dE:.0/ Max dE:.0"));
        const auto first = run->measLists.front();
        run->addMeasurementFile(sample(2));
        pane.flushPendingRedraw();
        QVERIFY(first->comp2Avg_avgDE > 0.0);
        QCOMPARE(run->selectedMeas, first);
        QCOMPARE(pane.textMeasSelect()->text(),
                 QStringLiteral("Average dE:") + NumberText::format(first->comp2Avg_avgDE, u"##.0#") +
                     QStringLiteral("/ Max dE:") + NumberText::format(first->comp2Avg_maxDE, u"##.0#"));
    }

    // A run that gets its first sheet through the pane has the points of its
    // chosen set ("10%": eleven points) in the table, and its curves export.
    void aFirstSheetThroughThePaneBringsTheControlPoints()
    {
        ccG7runs& pane = openWith({});
        QCOMPARE(pane.PopupOutputCurves()->currentText(), QStringLiteral("10%"));
        pane.addMeasurementFiles({sample(1)});
        QTRY_VERIFY(!pane.isLoading());
        pane.flushPendingRedraw();
        const auto run = m_session->mySessRunDocs.front();
        QCOMPARE(run->outputCurvePoints.size(), std::size_t(11));
        QCOMPARE(pane.ListBoxOutput()->rowCount(), 11);
        QVERIFY(run->CgrayCurvePts);
        QVERIFY(pane.buttonExport()->isEnabled() || !pane.RadioExportFile()->isChecked());
    }

    // The Analyze tab's results follow a sheet added while the tab is shown:
    // the list shows what a pane built afresh shows.
    void theAnalyzeResultsFollowASheetAddedWhileShown()
    {
        ccG7runs& pane = openWith({1});
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        QApplication::processEvents();
        const auto run = m_session->mySessRunDocs.front();
        run->addMeasurementFile(sample(2));
        pane.flushPendingRedraw();
        const auto cells = [](QVlistBox* list) {
            QStringList texts;
            for (int r = 0; r < list->rowCount(); ++r)
                for (int c = 0; c < list->columnCount(); ++c)
                    texts.append(list->item(r, c) ? list->item(r, c)->text() : QString());
            return texts;
        };
        ccG7runs fresh(run);
        fresh.resize(pane.size());
        fresh.show();
        if (pane.listMeasurements()->selectionModel()->hasSelection())
            fresh.listMeasurements()->selectRow(pane.listMeasurements()->currentRow());
        fresh.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        fresh.flushPendingRedraw();
        QApplication::processEvents();
        const QStringList shown = cells(pane.ccAnalyzeColorTool()->ListboxResults());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, cells(fresh.ccAnalyzeColorTool()->ListboxResults()));
    }

    // Many sheets dropped on the list: once they are read, the window's
    // thread takes them a group at a time, the event loop running between
    // the groups, and the run gets them all in one change (one notice, one
    // recalculation): nothing that redraws between two groups sees some of
    // them.
    void manySheetsDroppedAreAddedAsOneChangeWhileTheWindowAnswers()
    {
        QTemporaryDir dir;
        constexpr int kSheets = 60;
        const QStringList files = copiesOfSampleSheets(dir, kSheets);
        QCOMPARE(files.size(), kSheets);
        ccG7runs& pane = openWith({});
        const auto run = m_session->mySessRunDocs.front();
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QSignalSpy changed(run.get(), &cSessionDocRoot::setsChanged);
        QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted);
        QVERIFY(pane.isLoading());
        QVERIFY(readWithoutTaking());

        // Each pass of the event loop, from here until the last set is in.
        int passes = 0;
        QList<std::size_t> seen;
        QTimer pass;
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, this, [&] {
            if (loaded.isEmpty()) {
                ++passes;
                seen.append(run->measLists.size());
            }
        });
        pass.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        pass.stop();
        QCOMPARE(loaded.front().front().toInt(), kSheets);
        QCOMPARE(run->measLists.size(), std::size_t(kSheets));
        // A group is at most 16 sets: 60 sets take four passes at least.
        QVERIFY2(passes >= 4, qPrintable(QStringLiteral("the loop ran %1 times while 60 sets were added").arg(passes)));
        for (const std::size_t count : std::as_const(seen))
            QVERIFY2(count == 0, qPrintable(QStringLiteral("a pass saw %1 of the 60 sets in the run").arg(count)));
        // One change: the notices one set added alone gives (the sets', the
        // aggregate's), not two for each set.
        QVERIFY2(changed.size() <= 2, qPrintable(QStringLiteral("%1 notices").arg(changed.size())));
        pane.flushPendingRedraw();
        QCOMPARE(pane.listMeasurements()->rowCount(), kSheets);
        QVERIFY(m_session->dirty());
        QCOMPARE(m_messages.messageTexts(), QStringList());
        QVERIFY(pane.listMeasurements()->isEnabled());
        QVERIFY(pane.buttonMeasPlus()->isEnabled());
    }

    // Sheets dropped anywhere on the window while a run's pane is shown
    // take the road of a drop on the run's measurement list: read off the
    // window's thread with the progress window up, taken a group at a time
    // with the event loop running between, and added to the run in one
    // change. Not one of them is added on the window's thread during the
    // drop itself.
    void sheetsDroppedAnywhereOnTheRunsWindowTakeTheListsRoad_data()
    {
        QTest::addColumn<QString>("where");
        for (const char* where : {"the measurement list", "the header strip", "the run list",
                                  "the Calibration Runs button", "the Setup button", "the pane's tabs",
                                  "a graph of the pane"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }
    void sheetsDroppedAnywhereOnTheRunsWindowTakeTheListsRoad()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        constexpr int kSheets = 60;
        const QStringList files = copiesOfSampleSheets(dir, kSheets);
        QCOMPARE(files.size(), kSheets);
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        const auto run = m_session->mySessRunDocs.front();
        QWidget* target = nullptr;
        if (where == u"the measurement list")
            target = pane.listMeasurements()->viewport();
        else if (where == u"the header strip")
            target = window->textCompany();
        else if (where == u"the run list")
            target = window->listBoxRuns()->viewport();
        else if (where == u"the Calibration Runs button")
            target = window->paneButton(3);
        else if (where == u"the Setup button")
            target = window->paneButton(1);
        else if (where == u"the pane's tabs")
            target = pane.TabPanel1()->tabBar();
        else
            target = pane.canvasCurveK();
        QVERIFY(target && target->isVisible());
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QSignalSpy changed(run.get(), &cSessionDocRoot::setsChanged);
        dragThroughWindow(window, middleInWindow(target), files);
        QCOMPARE(run->measLists.size(), std::size_t(0));
        QVERIFY2(pane.isLoading(), "the dropped files were not handed to the run's reader");
        QVERIFY2(shownProgress(), "no progress window while the dropped files are read");
        QVERIFY(shownProgress()->cancelButton());
        QVERIFY(readWithoutTaking());

        int passes = 0;
        QList<std::size_t> seen;
        QTimer pass;
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, this, [&] {
            if (loaded.isEmpty()) {
                ++passes;
                seen.append(run->measLists.size());
            }
        });
        pass.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        pass.stop();
        QCOMPARE(loaded.front().front().toInt(), kSheets);
        QCOMPARE(run->measLists.size(), std::size_t(kSheets));
        QVERIFY2(passes >= 4, qPrintable(QStringLiteral("the loop ran %1 times while 60 sets were added").arg(passes)));
        for (const std::size_t count : std::as_const(seen))
            QVERIFY2(count == 0, qPrintable(QStringLiteral("a pass saw %1 of the 60 sets in the run").arg(count)));
        QVERIFY2(changed.size() <= 2, qPrintable(QStringLiteral("%1 notices").arg(changed.size())));
        QCOMPARE(window->currentPaneID(), 3);
        QCOMPARE(window->currentSessDoc(), run);
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    // A second drop while the run reads the first, on the list or anywhere
    // else on the window, is refused with a message naming its files: it is
    // never read on the window's thread, nor added behind the user's back,
    // and the first drop goes on to add its own files.
    void aSecondDropDuringAReadIsRefusedWithAWord_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::newRow("on the measurement list") << true;
        QTest::newRow("on the header strip") << false;
    }
    void aSecondDropDuringAReadIsRefusedWithAWord()
    {
        QFETCH(bool, onList);
        QTemporaryDir dir;
        const QStringList first = copiesOfSampleSheets(dir, 3);
        const QString second = dir.filePath(QStringLiteral("second drop.txt"));
        QVERIFY(QFile::copy(sample(1), second));
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        const auto run = m_session->mySessRunDocs.front();
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(3); });
        QVERIFY(dropAndHoldRead(pane, first, 1, gate));
        const QWidget* target = onList ? static_cast<QWidget*>(pane.listMeasurements()->viewport())
                                       : static_cast<QWidget*>(window->textCompany());
        dragThroughWindow(window, middleInWindow(target), {second});
        QCOMPARE(run->measLists.size(), std::size_t(0));
        QCOMPARE(ccG7runs::readersRunning(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.messageTexts().size(), 1, TestWait::kHungMs);
        const QString said = m_messages.messageTexts().front();
        QVERIFY2(said.contains(u"second drop.txt") && said.contains(u"not added"), qPrintable(said));
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 3);
        QCOMPARE(run->measLists.size(), std::size_t(3));
        for (const auto& set : run->measLists)
            QVERIFY(!set->name.contains(u"second drop"));
        QCOMPARE(m_messages.messageTexts().size(), 1);
    }

    // Every file of a drop is read and offered to the run, however many
    // files the drop or a dropped folder holds, up to what the run itself
    // holds: 540 files, the last 20 of them sheets, as files and as a folder.
    void everyDroppedFileIsOfferedToTheRun_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("files") << false;
        QTest::newRow("a folder") << true;
    }
    void everyDroppedFileIsOfferedToTheRun()
    {
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        QStringList files;
        // Notes first in name order: they are refused quickly, one by one.
        for (int i = 0; i < 520; ++i) {
            files.append(dir.filePath(QStringLiteral("a note %1.txt").arg(i, 3, 10, QLatin1Char('0'))));
            QFile f(files.back());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a note, not measurement data\n");
        }
        for (int i = 0; i < 20; ++i) {
            files.append(dir.filePath(QStringLiteral("sheet %1.txt").arg(i, 2, 10, QLatin1Char('0'))));
            QVERIFY(QFile::copy(sample(i % 3 + 1), files.back()));
        }
        ccG7runs& pane = openWith({});
        const auto run = m_session->mySessRunDocs.front();
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls(asFolder ? QStringList{dir.path()} : files))
                    .dropAccepted);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 20);
        QCOMPARE(run->measLists.size(), std::size_t(20));
        const QStringList texts = m_messages.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.front().startsWith(u"20 of 540 measurement files were added."), qPrintable(texts.front().left(200)));
        QVERIFY(texts.front().contains(u"a note 519.txt"));
    }

    // A dropped folder is searched with the folders inside it, as a folder
    // given at start is: every sheet in the tree is added once, in name
    // order; what the walk leaves (folders nested deeper than its bound,
    // hidden items, a folder reached again through a link) adds nothing, and
    // a folder cut by the bound is named.
    void aDroppedFolderIsSearchedWithTheFoldersInsideIt_data()
    {
        QTest::addColumn<QStringList>("sheets");  // made in the dropped folder, by path
        QTest::addColumn<QStringList>("added");   // the sets' names, in order
        QTest::addColumn<QString>("link");        // a link to the dropped folder, by path; "" none
        QTest::addColumn<QString>("said");        // a part of the one message; "" none
        const QString deep = QStringLiteral("d/").repeated(FolderWalk::kMaxDepth);
        QTest::newRow("sheets only in folders inside it")
            << QStringList{QStringLiteral("x/y/b.txt"), QStringLiteral("x/a.txt"), QStringLiteral("z/c.txt")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")} << QString()
            << QString();
        QTest::newRow("at the depth bound and beyond it")
            << QStringList{deep.left(deep.size() - 2) + QStringLiteral("shallow.txt"), deep + QStringLiteral("deep.txt")}
            << QStringList{QStringLiteral("shallow.txt")} << QString() << QStringLiteral("nested too deeply");
        QTest::newRow("a link back up the tree")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << QStringLiteral("sub/up") << QString();
        QTest::newRow("hidden folders and files")
            << QStringList{QStringLiteral(".hidden/a.txt"), QStringLiteral(".b.txt"), QStringLiteral("sub/c.txt")}
            << QStringList{QStringLiteral("c.txt")} << QString() << QString();
    }
    void aDroppedFolderIsSearchedWithTheFoldersInsideIt()
    {
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, added);
        QFETCH(QString, link);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString dropped = dir.filePath(QStringLiteral("job"));
        for (int i = 0; i < sheets.size(); ++i) {
            const QString path = dropped + u'/' + sheets[i];
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(QFile::copy(sample(i % 3 + 1), path));
        }
        if (!link.isEmpty())
            QVERIFY(QFile::link(dropped, dropped + u'/' + link));
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        const auto run = m_session->mySessRunDocs.front();
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dragThroughWindow(window, middleInWindow(pane.listMeasurements()->viewport()), {dropped});
        // Read and added, or refused at once with a word.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !m_messages.messageTexts().isEmpty(), TestWait::kHungMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.isLoading(), TestWait::kHungMs);
        QStringList names;
        for (const auto& set : run->measLists)
            names.append(QFileInfo(set->name).fileName());
        QCOMPARE(names, added);
        const QStringList texts = m_messages.messageTexts();
        if (said.isEmpty()) {
            QCOMPARE(texts, QStringList());
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.front().contains(said), qPrintable(texts.front()));
        }
    }

    // A dropped folder of more items than the walk looks at gives the first
    // of them in name order, whatever order the system lists them in: the
    // sheets whose names come first are added, and the one at the bound; the
    // one right after it is not, and the folder where the walk stopped is
    // named in the drop's one message. Name order is the one a folder given
    // at start is walked in: capitals before small letters, digits as
    // characters.
    void aFolderOfManyItemsGivesItsFirstItemsInNameOrder_data()
    {
        QTest::addColumn<int>("naming");
        QTest::addColumn<QString>("said"); // the first line of the message
        QTest::newRow("digits first") << int(FolderNaming::Numbered)
                                      << QStringLiteral("6 of 6 measurement files were added.");
        QTest::newRow("letters of both cases") << int(FolderNaming::MixedCase)
                                               << QStringLiteral("5 of 5 measurement files were added.");
    }
    void aFolderOfManyItemsGivesItsFirstItemsInNameOrder()
    {
        QFETCH(int, naming);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString dropped = dir.filePath(QStringLiteral("job"));
        const FolderOfManyItems made = makeFolderOfManyItems(dropped, sample(1), FolderNaming(naming));
        QVERIFY(made.items > FolderWalk::kMaxItems);
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        const auto run = m_session->mySessRunDocs.front();
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        dragThroughWindow(window, middleInWindow(pane.listMeasurements()->viewport()), {dropped});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QStringList names;
        for (const auto& set : run->measLists)
            names.append(QFileInfo(set->name).fileName());
        QCOMPARE(names, made.firstSheets + QStringList{made.sheetAtTheBound});
        QCOMPARE(m_messages.messageTexts(),
                 QStringList{said + QStringLiteral("\n\n") +
                             FolderWalk::tooManyLine(QFileInfo(dropped).canonicalFilePath())});
    }

    // A session without runs takes a drop as it takes a measurement file
    // given to it: the drop makes its first run, and every file of the drop
    // goes to that run, read as a drop on a run's list is. A drop that holds
    // nothing to read makes no run and says why.
    void aDropOnASessionWithoutRunsMakesItsFirstRun()
    {
        openWith({});
        wTonvale2* window = m_views.last;
        // The user removes the session's only run.
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        clickThroughWindow(window->buttonStageMinus());
        QVERIFY(m_session->mySessRunDocs.empty());
        QVERIFY(!window->currentSessDoc());

        // Nothing to read: a folder of notes; no run is made.
        QTemporaryDir dir;
        const QString notes = dir.filePath(QStringLiteral("notes"));
        QVERIFY(QDir().mkpath(notes));
        QFile note(notes + QStringLiteral("/note.pdf"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        const QPoint beside = window->content()->mapTo(window, QPoint(4, 4));
        dragThroughWindow(window, beside, {notes});
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.messageTexts().size(), 1, TestWait::kHungMs);
        QCOMPARE(
            m_messages.messageTexts().front(),
            QStringLiteral("No measurement files were found in what was dropped. Measurement files are text "
                           "files (.txt) with CGATS measurement data.\n\"notes\" was not opened: it is a folder "
                           "in which no measurement file was found.\nNot measurement files, left alone: note.pdf"));
        QVERIFY(m_session->mySessRunDocs.empty());
        m_messages.clear();

        // Three sheets: one run, "Run 1 - Calibration", holds them, chosen and shown.
        dragThroughWindow(window, beside, {sample(1), sample(2), sample(3)});
        QCOMPARE(m_session->mySessRunDocs.size(), std::size_t(1));
        const auto run = m_session->mySessRunDocs.front();
        QCOMPARE(run->name, QStringLiteral("Run 1 - Calibration"));
        QCOMPARE(window->currentSessDoc(), run);
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        QVERIFY(pane);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->isLoading(), TestWait::kHungMs);
        QCOMPARE(run->measLists.size(), std::size_t(3));
        QCOMPARE(m_session->mySessRunDocs.size(), std::size_t(1));
        QCOMPARE(window->currentPaneID(), 3);
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }

    // While a run reads a drop, a drag that passes over the run list
    // chooses no run, and no drop on the window starts a read beside the
    // first, whichever run it aims at: it is refused with a word naming its
    // files, and the first read goes on. With no read under way, a drag
    // over the run list chooses the run under it and its drop goes there.
    void aDragDuringAReadChangesNoRunAndItsDropIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reading");
        QTest::newRow("over the run list during a read") << QStringLiteral("run list") << true;
        QTest::newRow("on another run the user chose during a read") << QStringLiteral("chosen") << true;
        QTest::newRow("over the run list with no read") << QStringLiteral("run list") << false;
    }
    void aDragDuringAReadChangesNoRunAndItsDropIsRefused()
    {
        QFETCH(QString, how);
        QFETCH(bool, reading);
        QTemporaryDir dir;
        const QStringList first = copiesOfSampleSheets(dir, 3);
        const QString second = dir.filePath(QStringLiteral("second drop.txt"));
        QVERIFY(QFile::copy(sample(1), second));
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        window->newRun();
        const auto run1 = m_session->mySessRunDocs[0];
        const auto run2 = m_session->mySessRunDocs[1];
        window->selectStageItem(run1);
        window->selectPane(3);
        QCOMPARE(window->currentSessDoc(), run1);
        auto* pane2 = dynamic_cast<ccG7runs*>(window->runPane(run2.get()).get());
        QVERIFY(pane2);
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QSignalSpy loaded2(pane2, &ccG7runs::filesLoaded);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(3); });
        if (reading)
            QVERIFY(dropAndHoldRead(pane, first, 1, gate));
        QVlistBox* runs = window->listBoxRuns();
        const QPoint row2 = runs->viewport()->mapTo(window, runs->visualItemRect(runs->item(1, 0)).center());
        if (how == u"chosen") {
            // The user chooses the other run, and drops on its own list.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, row2);
            QCOMPARE(window->currentSessDoc(), run2);
            dragThroughWindow(window, middleInWindow(pane2->listMeasurements()->viewport()), {second});
        } else {
            dragThroughWindow(window, row2, {second});
            QCOMPARE(window->currentSessDoc(), reading ? run1 : run2);
        }
        if (!reading) {
            QTRY_COMPARE_WITH_TIMEOUT(loaded2.size(), 1, TestWait::kHungMs);
            QCOMPARE(run2->measLists.size(), std::size_t(1));
            QCOMPARE(m_messages.messageTexts(), QStringList());
            return;
        }
        QCOMPARE(ccG7runs::readersRunning(), 1);
        QVERIFY(!pane2->isLoading());
        // Nor does the other run's "+" start one.
        QVERIFY2(!KeyboardFocus::takesInput(pane2->buttonMeasPlus()),
                 "the other run's \"+\" starts a read beside the first");
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.messageTexts().size(), 1, TestWait::kHungMs);
        const QString text = m_messages.messageTexts().front();
        QVERIFY2(text.contains(u"second drop.txt") && text.contains(u"not added"), qPrintable(text));
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(run1->measLists.size(), std::size_t(3));
        QCOMPARE(run2->measLists.size(), std::size_t(0));
        QCOMPARE(loaded2.size(), 0);
        QCOMPARE(m_messages.messageTexts().size(), 1);
        QVERIFY(KeyboardFocus::takesInput(pane2->buttonMeasPlus()));
    }

    // Message boxes come one at a time, and a read's Cancel stays within
    // reach under them. A drop refused during a read shows its message;
    // under it the read goes on and may end, and its own end message waits
    // until the refusal is closed; and while the refusal is up, the read's
    // progress window takes a click on its Cancel. With the program's own
    // message boxes, each answered through its window as the user does.
    void messageBoxesComeOneAtATimeAndLeaveTheReadsCancelWithinReach_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the read ends under the refusal") << false;
        QTest::newRow("Cancel while the refusal is up") << true;
    }
    void messageBoxesComeOneAtATimeAndLeaveTheReadsCancelWithinReach()
    {
        QFETCH(bool, cancel);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QTemporaryDir dir;
        QStringList first = copiesOfSampleSheets(dir, 2);
        first.append(dir.filePath(QStringLiteral("a note.txt")));
        {
            QFile note(first.back());
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("a note, not measurement data\n");
        }
        const QString second = dir.filePath(QStringLiteral("second drop.txt"));
        QVERIFY(QFile::copy(sample(1), second));
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(3); });
        QVERIFY(dropAndHoldRead(pane, first, 1, gate));
        QPointer<wDocOpenProgress> progress = shownProgress();
        QVERIFY(progress && progress->cancelButton());

        // Every message box shown, and the most ever up at once.
        const auto shownBoxes = [] {
            QList<QMessageBox*> up;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    up.append(box);
            return up;
        };
        int mostAtOnce = 0;
        QStringList seen;
        bool cancelTaken = false;
        bool readEndedUnderRefusal = false;
        const auto closeBox = [](QMessageBox* box) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(box, ok->rect().center()));
        };
        // The user, at each pass of the event loops the boxes run.
        QTimer user;
        user.setInterval(1);
        connect(&user, &QTimer::timeout, this, [&] {
            const QList<QMessageBox*> up = shownBoxes();
            mostAtOnce = std::max(mostAtOnce, int(up.size()));
            if (up.isEmpty())
                return;
            // The user can only answer the box on top.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !up.contains(box))
                box = up.back();
            if (seen.isEmpty() || seen.back() != box->text())
                seen.append(box->text());
            if (seen.size() > 1) {
                // What comes after the refusal: the read's end, if any.
                closeBox(box);
                return;
            }
            if (cancel) {
                clickThroughWindow(progress->cancelButton());
                cancelTaken = !pane.isLoading();
                gate->release(3); // a read the click missed goes on to its end
                closeBox(box);
                return;
            }
            // The read goes on under the refusal, and ends.
            gate->release(3);
            if (!loaded.isEmpty()) {
                readEndedUnderRefusal = true;
                closeBox(box);
            }
        });
        user.start();
        dragThroughWindow(window, middleInWindow(window->textCompany()), {second});
        // The boxes run their own event loops: once this one runs again,
        // every box has come and gone.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && shownBoxes().isEmpty(), TestWait::kHungMs);
        user.stop();
        QCOMPARE(mostAtOnce, 1);
        QCOMPARE(seen.size(), cancel ? 1 : 2);
        QVERIFY2(seen.front().contains(u"second drop.txt"), qPrintable(seen.front()));
        if (cancel) {
            QVERIFY2(cancelTaken, "the read's Cancel took no click while the refusal was up");
            QCOMPARE(loaded.front().front().toInt(), 0);
            QVERIFY(m_session->mySessRunDocs.front()->measLists.empty());
        } else {
            QVERIFY(readEndedUnderRefusal);
            QVERIFY2(seen.back().startsWith(u"2 of 3"), qPrintable(seen.back()));
            QCOMPARE(m_session->mySessRunDocs.front()->measLists.size(), std::size_t(2));
        }
    }

    // A file holding the P2P target and a profiling target, read while a
    // message box is up (a drop refused during the read): the window that
    // asks which part to take waits its turn as every box does, and opens
    // once the box is closed, never over it. With no box up it opens at once.
    void theCombinedTargetChoiceWaitsForTheBoxUp_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("a refusal is up when the file is read") << true;
        QTest::newRow("no box is up") << false;
    }
    void theCombinedTargetChoiceWaitsForTheBoxUp()
    {
        QFETCH(bool, refused);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        // The program's chooser, counting the pane's asks before it shows.
        struct CountingChooser final : iSinglaneExtractChooser
        {
            SinglaneExtractChooser real;
            int asked = 0;
            Choice chooseSinglane(const cSinglaneExtraction& extraction) override
            {
                ++asked;
                return real.chooseSinglane(extraction);
            }
            bool refusedUnasked(const cSinglaneExtraction& extraction) override
            {
                return real.refusedUnasked(extraction);
            }
            void chooseSinglaneInTurn(const cSinglaneExtraction& extraction, QObject* owner, QObject* near,
                                      std::function<void(Choice)> answered) override
            {
                ++asked;
                real.chooseSinglaneInTurn(extraction, owner, near, std::move(answered));
            }
        } chooser;
        const auto shownBoxes = [] {
            QList<QMessageBox*> up;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    up.append(box);
            return up;
        };
        int shown = 0;
        qsizetype boxesUnderIt = -1;
        chooser.real.shown = [&](wSinglaneExtract& dialog) {
            ++shown;
            boxesUnderIt = shownBoxes().size();
            dialog.continueButton()->click();
        };
        m_views.chooser = &chooser;
        const auto noChooser = qScopeGuard([this] { m_views.chooser = nullptr; });
        QTemporaryDir dir;
        const QStringList files = copiesOfSampleSheets(dir, 1)
                                  << dir.filePath(QStringLiteral("sheet002 combined.txt"));
        QVERIFY(QFile::copy(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_with_IT8.7-4.txt"), files.back()));
        const QString second = dir.filePath(QStringLiteral("second drop.txt"));
        QVERIFY(QFile::copy(sample(1), second));
        ccG7runs& pane = openWith({});
        wTonvale2* window = m_views.last;
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(3); });
        QVERIFY(dropAndHoldRead(pane, files, 0, gate));

        int mostAtOnce = 0;
        QStringList seen;
        QTimer user;
        user.setInterval(1);
        connect(&user, &QTimer::timeout, this, [&] {
            const QList<QMessageBox*> up = shownBoxes();
            mostAtOnce = std::max(mostAtOnce, int(up.size()));
            if (up.isEmpty())
                return;
            QMessageBox* box = up.back();
            if (seen.isEmpty() || seen.back() != box->text())
                seen.append(box->text());
            // The read goes on under the box; the user reads the box until
            // the model has asked for the choice.
            gate->release(3);
            if (chooser.asked == 0)
                return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(box, ok->rect().center()));
        });
        user.start();
        if (refused)
            dragThroughWindow(window, middleInWindow(window->textCompany()), {second});
        else
            gate->release(3);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && shownBoxes().isEmpty(), TestWait::kHungMs);
        user.stop();
        QCOMPARE(chooser.asked, 1);
        QCOMPARE(shown, 1);
        QVERIFY2(boxesUnderIt == 0,
                 qPrintable(QStringLiteral("the choice opened over %1 box(es)").arg(boxesUnderIt)));
        QVERIFY(mostAtOnce <= 1);
        if (refused) {
            QVERIFY(!seen.isEmpty());
            QVERIFY2(seen.front().contains(u"second drop.txt"), qPrintable(seen.front()));
        }
        QCOMPARE(loaded.front().front().toInt(), 2);
        QCOMPARE(m_session->mySessRunDocs.front()->measLists.size(), std::size_t(2));
    }

    // The progress window's Cancel, clicked while the files are read or
    // while the sets read are taken, gives up the whole drop: the run, its
    // list and the session are as they were, nothing is said, and the list
    // and its buttons take the user's input again.
    void cancelDuringTheReadOrTheAddingLeavesTheRunAsItWas_data()
    {
        QTest::addColumn<bool>("whileAdding");
        QTest::newRow("while the files are read") << false;
        QTest::newRow("while the sets are added") << true;
    }
    void cancelDuringTheReadOrTheAddingLeavesTheRunAsItWas()
    {
        QFETCH(bool, whileAdding);
        QTemporaryDir dir;
        constexpr int kSheets = 60;
        const QStringList files = copiesOfSampleSheets(dir, kSheets);
        ccG7runs& pane = openWith({1});
        const auto run = m_session->mySessRunDocs.front();
        m_session->setDirty(false);
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QSignalSpy changed(run.get(), &cSessionDocRoot::setsChanged);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(kSheets); });
        if (!whileAdding) {
            auto reached = std::make_shared<std::atomic<bool>>(false);
            pane.beforeReadingFile = [reached, gate](int index) {
                if (index != 20)
                    return;
                reached->store(true);
                gate->tryAcquire(1, TestWait::kHungMs);
            };
            QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted);
            QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
        } else {
            QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted);
            QVERIFY(readWithoutTaking());
            // One pass of the loop at a time until the progress window
            // shows that some of the sets are taken, and not all.
            const auto adding = [] {
                const wDocOpenProgress* p = shownProgress();
                return p && p->textHeading()->text().startsWith(u"Adding") && p->ProgressBar1()->value() > 0;
            };
            QDeadlineTimer hung(TestWait::kHungMs);
            while (pane.isLoading() && !adding() && !hung.hasExpired())
                QCoreApplication::processEvents();
        }
        QVERIFY2(pane.isLoading(), "the files were all added before Cancel could be pressed");
        wDocOpenProgress* progress = shownProgress();
        QVERIFY2(progress, "no progress window while the files are taken");
        QVERIFY2(progress->cancelButton() && progress->cancelButton()->isVisible(), "the progress window has no Cancel");
        clickThroughWindow(progress->cancelButton());
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 0);
        QVERIFY(!pane.isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(ccG7runs::readersRunning(), 0, TestWait::kHungMs);
        QCoreApplication::processEvents();
        QCOMPARE(run->measLists.size(), std::size_t(1));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!m_session->dirty());
        QVERIFY(!shownProgress());
        pane.flushPendingRedraw();
        QCOMPARE(pane.listMeasurements()->rowCount(), 1);
        QCOMPARE(m_messages.messageTexts(), QStringList());
        QVERIFY(pane.listMeasurements()->isEnabled());
        QVERIFY(KeyboardFocus::takesInput(pane.buttonMeasPlus()));
        QCOMPARE(pane.busyCount, 0);
    }

    // While files are read into a run its list is held, and so are the
    // list's "+" and "-" (drawn disabled: no click on them does anything),
    // and the run list's "-", whose question would otherwise come up over
    // the read; afterwards each is as the list's selection makes it, and
    // the run list's "-" asks and deletes the run with its sets.
    void theButtonsOfAReadingRunAreHeldAndLookIt()
    {
        ccG7runs& pane = openWith({1});
        wTonvale2* window = m_views.last;
        window->newRun();
        window->selectStageItem(m_session->mySessRunDocs.front());
        window->selectPane(3);
        pane.listMeasurements()->selectRow(0);
        auto* runMinus = window->findChild<UtilityButton*>(QStringLiteral("buttonStageMinus"));
        QVERIFY(runMinus);
        QVERIFY(pane.buttonMeasPlus()->isEnabled());
        QVERIFY(pane.buttonMeasMinus()->isEnabled());
        QVERIFY(runMinus->isEnabled());

        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(3); });
        auto reached = std::make_shared<std::atomic<bool>>(false);
        pane.beforeReadingFile = [reached, gate](int index) {
            if (index != 1)
                return;
            reached->store(true);
            gate->tryAcquire(1, TestWait::kHungMs);
        };
        QSignalSpy loaded(&pane, &ccG7runs::filesLoaded);
        QVERIFY(dragOnto(pane.listMeasurements()->viewport(), localFileUrls({sample(2), sample(3)})).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
        for (QWidget* button : {static_cast<QWidget*>(pane.buttonMeasPlus()),
                                static_cast<QWidget*>(pane.buttonMeasMinus()), static_cast<QWidget*>(runMinus)})
            QVERIFY2(!KeyboardFocus::takesInput(button) && !button->isEnabled(),
                     qPrintable(button->objectName() + QStringLiteral(" looks as if it took a click")));
        clickThroughWindow(runMinus);
        QCOMPARE(m_messages.questions(), QStringList());
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(loaded.front().front().toInt(), 2);
        QVERIFY(pane.buttonMeasPlus()->isEnabled());
        QCOMPARE(pane.buttonMeasMinus()->isEnabled(), pane.listMeasurements()->selectionModel()->hasSelection());
        QVERIFY(runMinus->isEnabled());

        const std::weak_ptr<cSessionDocCurve> read = m_session->mySessRunDocs.front();
        QCOMPARE(read.lock()->measLists.size(), std::size_t(3));
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        clickThroughWindow(runMinus);
        QCOMPARE(m_messages.questions().size(), 1);
        QCOMPARE(m_session->mySessRunDocs.size(), std::size_t(1));
        QVERIFY(m_session->mySessRunDocs.front() != read.lock());
    }

    // "recalc" pressed by its key leaves nothing to recalculate and is
    // disabled: the focus goes on to a control of the same page, where
    // the user sees it, whichever page it was on.
    void theFocusStaysOnThePageOfARecalcThatDisablesItself_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("aims") << 1;
        QTest::newRow("control") << 2;
    }
    void theFocusStaysOnThePageOfARecalcThatDisablesItself()
    {
        QFETCH(int, page);
        ccG7runs& pane = openWith({1, 2});
        wTonvale2* window = m_views.last;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        ccGrayControls* gray = pane.ccGrayControls1();
        gray->showViewChoices(page, true, true);
        QPushButton* recalc = page == 1 ? gray->PushButtonRecalcAims() : gray->PushButtonRecalcControl();
        QVERIFY(recalc->isVisible() && recalc->isEnabled());
        recalc->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), recalc);
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(pane.busyCount == 0 && !recalc->isEnabled(), TestWait::kHungMs);
        QWidget* focus = window->focusWidget();
        QVERIFY(focus && focus != recalc);
        QVERIFY2(recalc->parentWidget()->isAncestorOf(focus),
                 qPrintable(QStringLiteral("the focus went to %1, off the page of \"recalc\"")
                                .arg(focus->objectName())));
        QVERIFY(focus->isVisible() && KeyboardFocus::takesInput(focus));
    }

    // Tab in the run list goes on to the next control, as in any list; the
    // run shown stays the one chosen. Shift+Tab goes back the same way.
    void tabLeavesTheRunList_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void tabLeavesTheRunList()
    {
        QFETCH(bool, back);
        openWith({1});
        wTonvale2* window = m_views.last;
        window->newRun();
        window->newRun();
        window->selectStageItem(m_session->mySessRunDocs[1]);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* list = window->findChild<QVlistBox*>(QStringLiteral("ListBoxRuns"));
        QVERIFY(list);
        list->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), list);
        const auto chosen = window->currentSessDoc();
        QCOMPARE(chosen, m_session->mySessRunDocs[1]);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        QVERIFY2(window->focusWidget() != list, "the focus stayed in the run list");
        QCOMPARE(window->currentSessDoc(), chosen);
    }
};

TONVALE_QTEST(RunPaneSetsTest);

#include "RunPaneSets_test.moc"
