// SPDX-License-Identifier: GPL-3.0-or-later
// The choice a combined data set asks for ("Singlane Extraction", the P2P
// target measured with a profiling target) when it is dropped on a run's
// list or on G7 Verify, with two session windows: it waits its turn with the
// read that asks it, holds the read meanwhile and never anyone's stack, and
// goes with the read (its Cancel, Escape) and with the window (its close):
// then it never shows and its answer never reaches a run or pane that went.
// Answered, the file is taken as the answer says and the read ends.
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformClose.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/wDocOpenProgress.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/graphs/wSinglaneExtract.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

namespace {

constexpr int kChoiceRunPane = 3;
constexpr int kChoiceVerifyPane = 4;

const QString kCombinedSheet = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_with_IT8.7-4.txt");

QWidget* visibleSinglaneChoice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<wSinglaneExtract*>(w) && w->isVisible())
            return w;
    return nullptr;
}

wDocOpenProgress* shownReadProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<wDocOpenProgress*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// A press on a button of a window as the platform hands it to Qt.
void clickButton(QPushButton* button)
{
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(button->window(), button->rect().center()));
}

} // namespace

class CombinedChoiceTest : public QObject
{
    Q_OBJECT

private:
    sessionwindowtest::PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    std::unique_ptr<QtUserMessages> m_boxes;
    std::unique_ptr<ScopedUserMessages> m_scopedBoxes;
    SinglaneExtractChooser m_chooser;
    int m_choicesShown = 0;
    std::shared_ptr<cSuperSessionDoc> m_sessionA;
    std::shared_ptr<cSuperSessionDoc> m_sessionB;
    QPointer<wTonvale2> m_windowA;
    QPointer<wTonvale2> m_windowB;

    wTonvale2* openWindow(std::shared_ptr<cSuperSessionDoc>& session, int pane)
    {
        session = cSuperSessionDoc::create();
        session->display();
        wTonvale2* w = m_views.last;
        w->show();
        w->selectPane(pane);
        session->setDirty(false);
        return w;
    }

    // The pane's list the files are dropped on, and what it holds.
    static QWidget* dropTarget(wTonvale2& w, int pane)
    {
        if (pane == kChoiceVerifyPane)
            return w.postQualPane()->listSamples();
        auto* runs = dynamic_cast<ccG7runs*>(w.runPane(w.session()->mySessRunDocs.front().get()).get());
        return runs ? runs->listMeasurements()->viewport() : nullptr;
    }
    static std::size_t taken(wTonvale2& w, int pane)
    {
        if (pane == kChoiceVerifyPane)
            return w.postQualPane()->samples().samples.size();
        return w.session()->mySessRunDocs.front()->measLists.size();
    }
    static bool reading(wTonvale2& w, int pane)
    {
        if (pane == kChoiceVerifyPane)
            return w.postQualPane()->isReading();
        return w.readingFiles();
    }

    // Closes every message box up (what the windows said meanwhile).
    static void closeMessages()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->done(QMessageBox::Ok);
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_boxes = std::make_unique<QtUserMessages>();
        m_scopedBoxes = std::make_unique<ScopedUserMessages>(*m_boxes);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        m_choicesShown = 0;
        m_chooser.shown = [this](wSinglaneExtract&) { ++m_choicesShown; };
        m_views.chooser = &m_chooser;
    }
    void cleanup()
    {
        m_views.chooser = nullptr;
        for (QPointer<wTonvale2>* w : {&m_windowA, &m_windowB})
            if (*w)
                delete w->data();
        m_sessionA.reset();
        m_sessionB.reset();
        wTonvale2::setRunPaneMaker({});
        m_scopedBoxes.reset();
        m_boxes.reset();
        m_scopedViews.reset();
    }

    // Window A has a box of its own up (its question before it closes, a
    // window-modal box that leaves B usable), or none. B reads a combined
    // data set dropped on a pane: its choice waits for A's box, or shows.
    // Then the choice is answered, or B's read ends (its Cancel, Escape) or
    // B closes; A's box is answered last.
    void theChoiceGoesWithTheReadAndTheWindow_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<bool>("boxUpInA");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("added");
        for (int pane : {kChoiceRunPane, kChoiceVerifyPane}) {
            const char* name = pane == kChoiceRunPane ? "run list" : "G7 Verify";
            QTest::addRow("%s, A's box up, B closes", name) << pane << true << "B closes" << -1;
            QTest::addRow("%s, A's box up, continue", name) << pane << true << "continue" << 1;
            QTest::addRow("%s, choice up, continue", name) << pane << false << "continue" << 1;
            QTest::addRow("%s, choice up, cancel", name) << pane << false << "cancel" << 0;
        }
        QTest::addRow("run list, A's box up, the read's Cancel")
            << kChoiceRunPane << true << "the read's Cancel" << 0;
        QTest::addRow("run list, choice up, the read's Cancel")
            << kChoiceRunPane << false << "the read's Cancel" << 0;
        QTest::addRow("G7 Verify, A's box up, Escape") << kChoiceVerifyPane << true << "Escape" << 0;
    }
    void theChoiceGoesWithTheReadAndTheWindow()
    {
        QFETCH(int, pane);
        QFETCH(bool, boxUpInA);
        QFETCH(QString, then);
        QFETCH(int, added);
        m_windowA = openWindow(m_sessionA, kChoiceRunPane);
        m_windowB = openWindow(m_sessionB, pane);
        QTemporaryDir dir;
        QStringList files{dir.filePath(QStringLiteral("combined.txt"))};
        QVERIFY(QFile::copy(kCombinedSheet, files.front()));
        // Two files on the run's list: its progress window and its Cancel.
        if (pane == kChoiceRunPane) {
            files << dir.filePath(QStringLiteral("sheet.txt"));
            QVERIFY(QFile::copy(sessionwindowtest::sample(1), files.back()));
        }

        QPointer<QDialog> boxOfA;
        bool answeredA = false;
        if (boxUpInA) {
            boxOfA = new QDialog(m_windowA);
            boxOfA->setWindowModality(Qt::WindowModal);
            QtUserMessages::openInTurn(m_windowA, boxOfA, [&answeredA](int) { answeredA = true; });
            QTRY_VERIFY(boxOfA && boxOfA->isVisible());
        }

        QVERIFY(dragOnto(dropTarget(*m_windowB, pane), localFileUrls(files)).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(QtUserMessages::hasTurns(m_windowB), TestWait::kHungMs);
        if (boxUpInA) {
            QVERIFY(!visibleSinglaneChoice());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(visibleSinglaneChoice(), TestWait::kHungMs);
            QCOMPARE(m_choicesShown, 1);
        }
        // The read waits for the answer.
        QVERIFY(reading(*m_windowB, pane));

        if (then == u"B closes") {
            QVERIFY(clickCloseBox(m_windowB->windowHandle()));
            // The session, its runs and panes go.
            m_sessionB.reset();
            QTRY_VERIFY_WITH_TIMEOUT(m_windowB.isNull(), TestWait::kHungMs);
        } else if (then == u"the read's Cancel") {
            QTRY_VERIFY(shownReadProgress());
            // Reachable under a box up.
            clickButton(shownReadProgress()->findChild<QPushButton*>(QStringLiteral("cancelButton")));
        } else if (then == u"Escape") {
            m_windowB->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_windowB));
            QTest::keyClick(m_windowB->windowHandle(), Qt::Key_Escape);
        }
        if (then == u"B closes" || then == u"the read's Cancel" || then == u"Escape") {
            QTRY_VERIFY(!QtUserMessages::hasTurns(m_windowB));
            QVERIFY(!visibleSinglaneChoice());
            if (m_windowB)
                QTRY_VERIFY2_WITH_TIMEOUT(!reading(*m_windowB, pane), "the read never ended", TestWait::kHungMs);
        }
        if (boxOfA) {
            boxOfA->done(QDialog::Rejected);
            QTRY_VERIFY(answeredA);
        }
        if (then == u"continue" || then == u"cancel") {
            QTRY_VERIFY_WITH_TIMEOUT(visibleSinglaneChoice(), TestWait::kHungMs);
            auto* choice = static_cast<wSinglaneExtract*>(visibleSinglaneChoice());
            clickButton(then == u"continue" ? choice->continueButton() : choice->cancelButton());
        }
        // Whatever else was said (the sheet's cautions, the read's end).
        const QDeadlineTimer settle(TestWait::kHungMs);
        while ((QtUserMessages::anyTurns() || (m_windowB && reading(*m_windowB, pane))) && !settle.hasExpired()) {
            closeMessages();
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        QVERIFY(!visibleSinglaneChoice());
        QCOMPARE(m_choicesShown, then == u"continue" || then == u"cancel" ? 1 : int(!boxUpInA));
        if (added < 0) {
            QVERIFY(m_windowB.isNull());
            return;
        }
        QVERIFY(m_windowB);
        QVERIFY2(!reading(*m_windowB, pane), "the read never ended");
        // The sheet beside it on the run's list is taken unless the read was
        // given up.
        const int sheet = pane == kChoiceRunPane && then != u"the read's Cancel" ? 1 : 0;
        QCOMPARE(taken(*m_windowB, pane), std::size_t(added + sheet));
        QCOMPARE(taken(*m_windowA, kChoiceRunPane), std::size_t(0));
    }

    // The choice's own save dialog shows over it at once (the choice is the
    // box up), a message said meanwhile waits for both, and it goes with the
    // choice: saved, the part is written where the user typed; B closed
    // instead, both go unanswered and nothing is written.
    void theChoicesSaveDialogShowsOverItAndGoesWithIt_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved, then continue") << true;
        QTest::newRow("B closes") << false;
    }
    void theChoicesSaveDialogShowsOverItAndGoesWithIt()
    {
        QFETCH(bool, saved);
        m_windowA = openWindow(m_sessionA, kChoiceRunPane);
        m_windowB = openWindow(m_sessionB, kChoiceRunPane);
        QTemporaryDir dir;
        const QString combined = dir.filePath(QStringLiteral("combined.txt"));
        QVERIFY(QFile::copy(kCombinedSheet, combined));
        QVERIFY(dragOnto(dropTarget(*m_windowB, kChoiceRunPane), localFileUrls({combined})).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(visibleSinglaneChoice(), TestWait::kHungMs);
        QPointer<wSinglaneExtract> choice = static_cast<wSinglaneExtract*>(visibleSinglaneChoice());

        clickButton(choice->saveP2PButton());
        QPointer<QFileDialog> save;
        QTRY_VERIFY((save = choice->findChild<QFileDialog*>()) && save->isVisible());
        QVERIFY(choice->isVisible());
        UserMessages::show(QStringLiteral("said meanwhile"), UserMessages::Kind::Note);
        QCoreApplication::processEvents();
        const auto messageShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                    return true;
            return false;
        };
        QVERIFY(!messageShown());

        const QString part = dir.filePath(QStringLiteral("p2p part.txt"));
        if (saved) {
            auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(part);
            QTest::keyClick(save->windowHandle(), Qt::Key_Return);
            QTRY_VERIFY(!save || !save->isVisible());
            QTRY_VERIFY(QFile::exists(part));
            QVERIFY(choice && choice->isVisible());
            QVERIFY(!messageShown());
            clickButton(choice->continueButton());
        } else {
            QVERIFY(clickCloseBox(m_windowB->windowHandle()));
            m_sessionB.reset();
            QTRY_VERIFY_WITH_TIMEOUT(m_windowB.isNull(), TestWait::kHungMs);
            QTRY_VERIFY(!save && !choice);
            QVERIFY(!QFile::exists(part));
        }
        QTRY_VERIFY(messageShown());
        const QDeadlineTimer settle(TestWait::kHungMs);
        while ((QtUserMessages::anyTurns() || (m_windowB && reading(*m_windowB, kChoiceRunPane))) &&
               !settle.hasExpired()) {
            closeMessages();
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        if (saved)
            QCOMPARE(taken(*m_windowB, kChoiceRunPane), std::size_t(1));
        QCOMPARE(taken(*m_windowA, kChoiceRunPane), std::size_t(0));
    }
};

TONVALE_QTEST(CombinedChoiceTest);
#include "CombinedChoice_test.moc"
