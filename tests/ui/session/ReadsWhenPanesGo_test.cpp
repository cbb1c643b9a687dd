// SPDX-License-Identifier: GPL-3.0-or-later
// Work under way in a pane whose window lets it go: a run's read of dropped
// files while the user looks at the other runs (the window keeps only a few
// panes), a run removed while files are read into it, and a window closed
// while its virtual press run works. Each read goes on to its end or ends
// with its word; nothing goes silently, and the other window is untouched.
#include "app/Application.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/DialogsUp.h"
#include "support/PlatformDrag.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccVPRmodule.h"
#include "verify/VirtualPressRun.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

using sessionwindowtest::sample;

constexpr int kRunsPane = 3;
constexpr int kVprPane = 5;

// A session window of the program with `runs` runs, Run 1's pane shown
// with one sheet in it.
struct Session
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;

    Session(Application& app, int runs)
    {
        session = app.newDocument();
        window = qobject_cast<wTonvale2*>(session->myWindow.data());
        for (int i = 1; i < runs; ++i)
            session->newSession()->display();
        first()->addMeasurementFile(sample(1));
        session->setDirty(false);
        window->show();
        window->selectPane(kRunsPane);
        window->selectStageItem(first());
        settle();
    }
    ~Session()
    {
        if (window) {
            session->setDirty(false);
            window->close();
        }
    }
    std::shared_ptr<cSessionDocCurve> first() const { return session->mySessRunDocs.front(); }
    ccG7runs* pane(const std::shared_ptr<cSessionDocCurve>& run) const
    {
        return dynamic_cast<ccG7runs*>(window->builtRunPane(run.get()).get());
    }
    int builtPanes() const { return int(window->findChildren<ccG7runs*>().size()); }
};

// `count` copies of the sample sheets and `notes` files that are no
// measurements, in a folder of their own.
QStringList sheetsAndNotes(const QTemporaryDir& dir, int count, int notes)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString file = dir.filePath(QStringLiteral("sheet%1.txt").arg(i + 1, 3, 10, QLatin1Char('0')));
        if (QFile::copy(sample(i % 3 + 1), file))
            files << file;
    }
    for (int i = 0; i < notes; ++i) {
        const QString file = dir.filePath(QStringLiteral("note%1.txt").arg(i + 1));
        writeFile(file, "this is a note, not measurement data\n");
        files << file;
    }
    return files;
}

// Holds a pane's read before file `index` until the gate opens; true once
// the read has got there.
bool holdReadAt(ccG7runs& pane, int index, const std::shared_ptr<QSemaphore>& gate, const QStringList& files)
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    pane.beforeReadingFile = [reached, gate, index](int at) {
        if (at != index)
            return;
        reached->store(true);
        gate->tryAcquire(1, TestWait::kHungMs);
    };
    if (!dragOnto(pane.listMeasurements()->viewport(), localFileUrls(files)).dropAccepted)
        return false;
    return QTest::qWaitFor([reached] { return reached->load(); }, TestWait::kHungMs);
}

// A click on a widget as the platform gives it to the widget's window.
void clickThroughWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

// The message box shown now whose text begins so, or null.
QMessageBox* boxSaying(const QString& beginning)
{
    for (QDialog* d : dialogsUp())
        if (auto* box = qobject_cast<QMessageBox*>(d); box && box->text().startsWith(beginning))
            return box;
    return nullptr;
}

// Answers the press run's file questions at once.
class OutputChoice final : public iVprChoices
{
public:
    QString output;
    QString chooseOutputFile(QWidget*, const QString&) override { return output; }
};

} // namespace

class ReadsWhenPanesGoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useOwnHome(); }

    void cleanup()
    {
        // Every box up is answered Cancel, and those that wait then show.
        const auto answered = [] {
            for (QDialog* up : dialogsUp())
                up->reject();
            QCoreApplication::processEvents();
            return !QtUserMessages::anyTurns();
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), TestWait::kHungMs);
        QTRY_COMPARE_WITH_TIMEOUT(ccG7runs::readersRunning(), 0, TestWait::kHungMs);
        QTRY_COMPARE_WITH_TIMEOUT(cVirtualPressRun::workersRunning(), 0, TestWait::kHungMs);
        settle();
    }

    // Eight runs; files dropped on Run 1, and while they are read the user
    // steps down the run list with the Down key to Run 8. The window keeps
    // only a few panes, but never lets go of Run 1's while it reads: the
    // read ends with its word and every file it could add, and Run 1's
    // pane goes only once its word has been read. The panes that do no
    // work are let go as before.
    void aReadGoesOnWhileTheOtherRunsAreShown()
    {
        static_assert(wTonvale2::kKeptRunPanes < 8);
        Application app;
        Session a(app, 8);
        Session b(app, 1);
        QTemporaryDir dir;
        const QStringList files = sheetsAndNotes(dir, 12, 2);
        QCOMPARE(files.size(), 14);
        const auto run1 = a.first();
        const QPointer<ccG7runs> reading = a.pane(run1);
        QVERIFY(reading);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(100); });
        QVERIFY(holdReadAt(*reading, 2, gate, files));
        QVERIFY(reading->isLoading());

        // The user comes back to the window from the read's progress and
        // steps through the list.
        clickThroughWindow(a.window->paneButton(kRunsPane));
        a.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.window));
        QCOMPARE(a.window->focusWidget(), a.window->listBoxRuns());
        for (int step = 1; step < 8; ++step) {
            QTest::keyClick(a.window->windowHandle(), Qt::Key_Down);
            settle();
            QVERIFY(a.window->currentSessDoc() == a.session->mySessRunDocs[std::size_t(step)]);
            QVERIFY2(reading, qPrintable(QStringLiteral("Run 1's pane let go at step %1").arg(step)));
            QVERIFY(reading->isLoading());
            QVERIFY(a.builtPanes() <= int(wTonvale2::kKeptRunPanes));
        }
        // Those shown longest ago, and at work in nothing, have gone.
        QVERIFY(!a.pane(a.session->mySessRunDocs[1]));
        QVERIFY(a.pane(a.session->mySessRunDocs[7]));
        QVERIFY(messagesShown().isEmpty());

        gate->release(100);
        QTRY_VERIFY_WITH_TIMEOUT(reading && !reading->isLoading(), TestWait::kHungMs);
        QTRY_VERIFY_WITH_TIMEOUT(boxSaying(QStringLiteral("12 of 14 measurement files were added.")),
                                 TestWait::kHungMs);
        QCOMPARE(run1->measLists.size(), std::size_t(13));
        QVERIFY(a.session->dirty());
        // Its word read, the pane is let go like the others: back up the
        // list, Run 3's pane is made again and the one shown longest ago,
        // Run 1's, goes.
        QVERIFY(reading);
        boxSaying(QStringLiteral("12 of 14"))->accept();
        settle();
        for (int step = 6; step >= 2; --step) {
            QTest::keyClick(a.window->windowHandle(), Qt::Key_Up);
            settle();
            QVERIFY(a.window->currentSessDoc() == a.session->mySessRunDocs[std::size_t(step)]);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!reading, TestWait::kHungMs);
        QVERIFY(a.builtPanes() <= int(wTonvale2::kKeptRunPanes));
        QCOMPARE(run1->measLists.size(), std::size_t(13));
        // The other window saw nothing of it.
        QVERIFY(!b.session->dirty());
        QCOMPARE(b.first()->measLists.size(), std::size_t(1));
    }

    // B's question to remove Run 1 waits behind A's box; meanwhile files are
    // dropped on Run 1. Delete, once asked, removes the run, and the read
    // into it ends with its word (a file that never answers holds the
    // reader, which is then left to end by itself).
    void removingARunEndsTheReadIntoItWithItsWord()
    {
        const int bound = ccG7runs::stopReadingWithinMs;
        ccG7runs::stopReadingWithinMs = 50;
        const auto restore = qScopeGuard([bound] { ccG7runs::stopReadingWithinMs = bound; });
        Application app;
        Session a(app, 1);
        Session b(app, 2);
        QTemporaryDir dir;
        const QStringList files = sheetsAndNotes(dir, 3, 0);
        const auto run1 = b.first();
        const QString name = run1->name;
        const QPointer<QDialog> question = askInA(a.window);
        QVERIFY(question && question->isVisible());

        clickThroughWindow(b.window->paneButton(kRunsPane));
        clickThroughWindow(b.window->buttonStageMinus());
        settle();
        QVERIFY(QtUserMessages::hasTurns(b.window));
        QVERIFY(!boxSaying(QStringLiteral("Delete")));
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(100); });
        ccG7runs* pane = b.pane(run1);
        QVERIFY(pane);
        QVERIFY(holdReadAt(*pane, 0, gate, files));

        question->accept();
        QTRY_VERIFY_WITH_TIMEOUT(boxSaying(QStringLiteral("Delete \"%1\"?").arg(name)), TestWait::kHungMs);
        QMessageBox* box = boxSaying(QStringLiteral("Delete \"%1\"?").arg(name));
        QPushButton* del = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == u"Delete")
                del = qobject_cast<QPushButton*>(button);
        QVERIFY(del);
        del->click();
        QTRY_VERIFY_WITH_TIMEOUT(boxSaying(QStringLiteral("Removing the run")), TestWait::kHungMs);
        QCOMPARE(boxSaying(QStringLiteral("Removing the run"))->text(),
                 QStringLiteral("Removing the run \"%1\" stopped the reading of measurement files into it: "
                                "0 of 3 measurement files were added.")
                     .arg(name));
        QCOMPARE(b.session->mySessRunDocs.size(), std::size_t(1));
        QVERIFY(b.session->mySessRunDocs.front() != run1);
        QVERIFY(!b.window->readingFiles());
        QVERIFY(b.session->dirty());
        QVERIFY(!a.session->dirty());
        QCOMPARE(a.first()->measLists.size(), std::size_t(1));

        // The share answers: the reader ends by itself and adds nothing.
        gate->release(100);
        QTRY_COMPARE_WITH_TIMEOUT(ccG7runs::readersRunning(), 0, TestWait::kHungMs);
        settle();
        QCOMPARE(b.session->mySessRunDocs.size(), std::size_t(1));
        QCOMPARE(messagesShown().size(), 1);
    }

    // Files read into Run 1 while Run 2 is shown; the window, changed, is
    // closed with Ctrl+W: the read ends first with its word, before the
    // window's question, however the pane is held. The other window is
    // untouched.
    void closingAWindowEndsTheReadOfAHiddenPaneWithItsWord()
    {
        const int bound = ccG7runs::stopReadingWithinMs;
        ccG7runs::stopReadingWithinMs = 50;
        const auto restore = qScopeGuard([bound] { ccG7runs::stopReadingWithinMs = bound; });
        Application app;
        Session a(app, 2);
        Session b(app, 1);
        QTemporaryDir dir;
        const QStringList files = sheetsAndNotes(dir, 3, 0);
        const auto run1 = a.first();
        const QPointer<ccG7runs> reading = a.pane(run1);
        QVERIFY(reading);
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(100); });
        QVERIFY(holdReadAt(*reading, 1, gate, files));
        clickThroughWindow(a.window->paneButton(kRunsPane));
        a.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.window));
        QTest::keyClick(a.window->windowHandle(), Qt::Key_Down);
        settle();
        QVERIFY(a.window->currentSessDoc() == a.session->mySessRunDocs[1]);
        QVERIFY(reading && reading->isHidden() && reading->isLoading());

        a.session->setDirty(true);
        QTest::keyClick(a.window->windowHandle(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(boxSaying(QStringLiteral("Closing the window stopped the reading")),
                                 TestWait::kHungMs);
        QCOMPARE(
            boxSaying(QStringLiteral("Closing the window"))->text(),
            QStringLiteral("Closing the window stopped the reading of measurement files into the run \"%1\": "
                           "0 of 3 measurement files were added. Drop them again to add them.")
                .arg(run1->name));
        QVERIFY(a.window->askingBeforeClose());
        QVERIFY(!a.window->readingFiles());
        QCOMPARE(run1->measLists.size(), std::size_t(1));
        QVERIFY(!b.session->dirty());
        QCOMPARE(b.first()->measLists.size(), std::size_t(1));
    }

    // A window closed (as Quit closes each) while its virtual press run
    // reads a file that never answers: the window goes within the bound,
    // its run's file is not written, and that is said after the window has
    // gone; the other window stays as it was.
    void closingAWindowStopsItsPressRunWithAWord()
    {
        const int bound = cVirtualPressRun::stopWithinMs;
        cVirtualPressRun::stopWithinMs = 50;
        const auto restore = qScopeGuard([bound] { cVirtualPressRun::stopWithinMs = bound; });
        Application app;
        Session a(app, 1);
        Session b(app, 1);
        for (int sheet = 2; sheet <= 3; ++sheet)
            a.first()->addMeasurementFile(sample(sheet));
        a.session->setDirty(false);
        QVERIFY(cVirtualPressRun::hasOutputCurves(*a.first()));
        QTemporaryDir dir;
        OutputChoice choice;
        choice.output = dir.filePath(QStringLiteral("curved.txt"));
        clickThroughWindow(a.window->paneButton(kVprPane));
        ccVPRmodule* vpr = a.window->vprPane();
        QVERIFY(vpr->isVisible());
        vpr->setChoices(&choice);
        emit vpr->popupBasedOn()->activated(0);
        vpr->setTarget(false, sample(1));
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(); });
        auto reached = std::make_shared<std::atomic<bool>>(false);
        vpr->job().beforeReading = [gate, reached] {
            reached->store(true);
            gate->tryAcquire(1, TestWait::kHungMs);
        };
        QVERIFY(vpr->buttonDoCurve()->isEnabled());
        clickThroughWindow(vpr->buttonDoCurve());
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
        QVERIFY(vpr->job().isRunning());
        QVERIFY(vpr->progressWindow() && vpr->progressWindow()->isVisible());

        a.session->setDirty(false);
        QVERIFY(a.window->close());
        settle();
        QVERIFY(!a.window);
        QTRY_VERIFY_WITH_TIMEOUT(
            boxSaying(QStringLiteral("Closing the window stopped the virtual press run")), TestWait::kHungMs);
        QCOMPARE(boxSaying(QStringLiteral("Closing the window"))->text(),
                 QStringLiteral(
                     "Closing the window stopped the virtual press run: \"curved.txt\" was not written."));
        QVERIFY(b.window && b.window->isVisible());
        QVERIFY(!b.session->dirty());

        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(cVirtualPressRun::workersRunning(), 0, TestWait::kHungMs);
        settle();
        QVERIFY(!QFile::exists(choice.output));
        QCOMPARE(messagesShown().size(), 1);
    }
};

TONVALE_QTEST(ReadsWhenPanesGoTest);
#include "ReadsWhenPanesGo_test.moc"
