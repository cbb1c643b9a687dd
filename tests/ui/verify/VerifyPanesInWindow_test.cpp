// SPDX-License-Identifier: GPL-3.0-or-later
// The verification and virtual press run panes in the session window: the
// fourth and fifth pane buttons show them, files dropped while the
// verification pane shows become its samples (not the session's), the arrow
// keys reach the comparison's tabs, and the run pop-up follows the session;
// whoever waits for the window to settle finds every dropped print listed.
#include "app/Automation.h"
#include "support/GatedColorListReader.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "compare/ComparisonTest.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/QVlistBox.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"
#include "ui/verify/ccVPRmodule.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class VerifyPanesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void theFourthAndFifthPanesAreTheVerificationAndVirtualPressRunPanes()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        wTonvale2 w(session);
        w.show();

        w.paneButton(4)->click();
        QCOMPARE(w.currentPaneID(), 4);
        ccPostQual* verify = w.postQualPane();
        QCOMPARE(w.paneWidget(4), static_cast<QWidget*>(verify));
        QVERIFY(verify->isVisible());
        QVERIFY(!w.vprPane()->isVisible());
        QCOMPARE(w.currentPane(), static_cast<iCurvePane*>(verify));
        QCOMPARE(verify->geometry(), w.setupPane()->geometry());

        // Dropped on the window while this pane shows: three samples, and the
        // session keeps its one run with no measurements.
        const QStringList sheets{QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet1.txt"),
                                 QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet2.txt"),
                                 QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet3.txt")};
        w.dropFiles(sheets);
        QTRY_VERIFY(!verify->isReading());
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(verify->listSamples()->rowCount(), 3);
        QCOMPARE(session->mySessRunDocs.size(), std::size_t(1));
        QVERIFY(run->measLists.empty());
        QCOMPARE(w.currentPaneID(), 4);

        // The right arrow moves to the G7 tab.
        QCOMPARE(verify->ccCurveCompTool1()->curTest()->kind(), QStringLiteral("Stds"));
        w.handlePanelChange(iCurvePane::kRight);
        QCOMPARE(verify->ccCurveCompTool1()->curTest()->kind(), QStringLiteral("G7"));
        QCOMPARE(w.currentPaneID(), 4);
        w.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/session_window_verify.png"));

        // The fifth pane offers the session's runs of the moment.
        w.paneButton(5)->click();
        ccVPRmodule* vpr = w.vprPane();
        QVERIFY(vpr->isVisible());
        QVERIFY(!verify->isVisible());
        QCOMPARE(w.currentPane(), static_cast<iCurvePane*>(vpr));
        QCOMPARE(vpr->popupBasedOn()->count(), 1);
        QCOMPARE(vpr->popupBasedOn()->itemText(0), run->name);
        const auto second = session->newSession();
        w.selectPane(1);
        w.selectPane(5);
        QCOMPARE(vpr->popupBasedOn()->count(), 2);
        QCOMPARE(vpr->popupBasedOn()->itemText(1), second->name);
        w.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/session_window_vpr.png"));

        // The samples stay with the pane when it is left and shown again.
        w.selectPane(4);
        QCOMPARE(verify->listSamples()->rowCount(), 3);
    }

    // Files dragged from a file manager onto an Open... button of the
    // virtual press run pane, through the window, are the button's, however
    // many and of whatever kind: the first measurement text file becomes its
    // target, every other item is named with its reason in one message, and
    // nothing passes on to the run: the pane stays, the run holds no set.
    void filesDroppedOnAnOpenButtonAreTakenOrNamedAndThePaneStays()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        wTonvale2 w(session);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.paneButton(5)->click();
        QCOMPARE(w.currentPaneID(), 5);
        ccVPRmodule* vpr = w.vprPane();
        QTemporaryDir dir;
        const auto made = [&dir](const char* name) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("not measurement data\n") <= 0)
                qWarning("%s could not be written", name);
            return path;
        };
        const QString sheets = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt");
        struct Case
        {
            const char* name;
            bool training;
            QStringList dropped;
            QString target; // the button's target after the drop
            QString said;   // the one message
        };
        const QString report = made("report.pdf");
        const QString table = made("table.csv");
        const Case cases[] = {
            {"three sheets",
             false,
             {sheets.arg(1), sheets.arg(2), sheets.arg(3)},
             sheets.arg(1),
             QStringLiteral(
                 "\"P2P25_highTVI_warmgray_sheet1.txt\" is the target to be curved; the other items "
                 "dropped were not taken.\n"
                 "\"P2P25_highTVI_warmgray_sheet2.txt\" was not opened: it is not the first measurement "
                 "text file dropped, and the button takes one.\n"
                 "\"P2P25_highTVI_warmgray_sheet3.txt\" was not opened: it is not the first measurement "
                 "text file dropped, and the button takes one.")},
            {"a PDF and a table",
             true,
             {report, table},
             QString(),
             QStringLiteral(
                 "No measurement text file (.txt) was found in what was dropped; the training target "
                 "stays as it was.\n"
                 "\"report.pdf\" was not opened: it is not a measurement text file (.txt).\n"
                 "\"table.csv\" was not opened: it is not a measurement text file (.txt).")},
            {"a folder and a sheet",
             true,
             {dir.path(), sheets.arg(2)},
             sheets.arg(2),
             QStringLiteral("\"P2P25_highTVI_warmgray_sheet2.txt\" is the training target; the other items "
                            "dropped were not taken.\n\"%1\" was not opened: it is a folder, and a target is "
                            "taken from a measurement file only.")
                 .arg(QFileInfo(dir.path()).fileName())},
        };
        for (const Case& c : cases) {
            messages.clear();
            QPushButton* button = c.training ? vpr->PushButton2() : vpr->PushButton1();
            const QPoint at = button->mapTo(&w, button->rect().center());
            QCOMPARE(w.childAt(at), static_cast<QWidget*>(button));
            QMimeData data;
            data.setUrls(localFileUrls(c.dropped));
            sendWindowDrag(&w, QEvent::DragEnter, at, data);
            sendWindowDrag(&w, QEvent::DragMove, at + QPoint(1, 1), data);
            sendWindowDrag(&w, QEvent::Drop, at + QPoint(1, 1), data);
            QTRY_VERIFY2_WITH_TIMEOUT(!messages.messageTexts().isEmpty(), c.name, TestWait::kHungMs);
            QCoreApplication::processEvents();
            QCOMPARE(messages.messageTexts(), QStringList{c.said});
            QCOMPARE(c.training ? vpr->targetToTrain : vpr->targetToCurve,
                     c.target.isEmpty() ? QString() : QFileInfo(c.target).absoluteFilePath());
            QCOMPARE(w.currentPaneID(), 5);
            QVERIFY(vpr->isVisible());
            QVERIFY(!w.readingFiles());
            QVERIFY(run->measLists.empty());
        }
    }

    // Seven prints dragged onto the verification pane's list: the window is
    // busy until the last of them is listed, so whoever waits for it to
    // settle (the whole-program tests' automation before "verifydump")
    // finds all seven, never a part of them, however long the reading takes.
    // The reader is held before each file in turn, so the window is looked
    // at between every two files, whatever the speed of the machine.
    void aPaneReadingDroppedPrintsKeepsTheWindowBusyUntilAllAreListed()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        QTemporaryDir dir;
        GatedColorListReader reader(dir.path());
        iColorListReader* const previousReader = iColorListReader::install(&reader);
        const auto putBack = qScopeGuard([&] {
            reader.allowAll();
            iColorListReader::install(previousReader);
        });
        const auto session = cSuperSessionDoc::create();
        session->newSession();
        wTonvale2 w(session);
        w.show();
        w.selectPane(4);
        ccPostQual* verify = w.postQualPane();
        QVERIFY(Automation::isIdle(&w));

        QStringList prints;
        for (int i = 0; i < 7; ++i) {
            const QString print = dir.filePath(QStringLiteral("print%1.txt").arg(i + 1));
            QVERIFY(QFile::copy(
                QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(i % 3 + 1),
                print));
            prints << print;
        }
        // What a waiter finds at every pass of the event loop from the drop on.
        QList<int> listedWhenIdle;
        QTimer waiter;
        waiter.setInterval(0);
        connect(&waiter, &QTimer::timeout, this, [&] {
            if (Automation::isIdle(&w))
                listedWhenIdle << verify->listSamples()->rowCount();
        });
        waiter.start();
        const DragOutcome drag = dragOnto(verify->listSamples(), localFileUrls(prints));
        QVERIFY(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted);
        for (int next = 1; next <= 7; ++next) {
            // Every file before `next` is read and listed; `next` waits.
            QVERIFY(reader.waitUntilHeldAt(next));
            QTRY_COMPARE(verify->listSamples()->rowCount(), next - 1);
            QVERIFY2(!Automation::isIdle(&w), qPrintable(QStringLiteral("idle with %1 of 7 listed").arg(next - 1)));
            reader.allow(1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!listedWhenIdle.isEmpty(), TestWait::kHungMs);
        waiter.stop();
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        for (const int listed : std::as_const(listedWhenIdle))
            QCOMPARE(listed, 7);
        QCOMPARE(verify->samples().samples.size(), std::size_t(7));
        QCOMPARE(verify->listSamples()->item(6, 0)->text(), QStringLiteral("print7.txt"));
        QCOMPARE(verify->listSamples()->currentRow(), 6);
    }
};

TONVALE_QTEST(VerifyPanesInWindowTest);

#include "VerifyPanesInWindow_test.moc"
