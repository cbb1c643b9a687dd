// SPDX-License-Identifier: GPL-3.0-or-later
// Two session windows and the boxes of the program taking turns: what a
// window has waiting (its page setup, its print dialog, its messages) goes
// with it when it closes, file dialogs take their turn with the boxes, and a
// window opened while a box is up never covers it.
#include "app/Application.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/DialogsUp.h"
#include "support/OpenInApp.h"
#include "support/PlatformClose.h"
#include "support/PlatformDrag.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/QVpushbutton.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/wDialogCloseSaving.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/pressmatch/wSourceCurves.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/verify/ccPostQual.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using sessionwindowtest::sample;

constexpr int kVerificationPane = 4;

// When B, whose Source Curves request waits, closes.
enum { BStays, BClosesBeforeC, BClosesAfterC };

// A session window with three sheets in its run: a report can be printed.
struct Session
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;

    explicit Session(Application& app)
    {
        session = app.newDocument();
        window = qobject_cast<wTonvale2*>(session->myWindow.data());
        const auto run = session->mySessRunDocs.front();
        for (int sheet = 1; sheet <= 3; ++sheet)
            run->addMeasurementFile(sample(sheet));
        session->setDirty(false);
        window->selectPane(3);
    }
    ~Session()
    {
        if (window) {
            session->setDirty(false);
            window->close();
        }
    }
    // The command chosen in the window's menu.
    void choose(const QString& command) const
    {
        MenuBarCurve* bar = MenuBarCurve::of(window);
        bar->refresh();
        QAction* action = bar->action(command);
        QVERIFY2(action && action->isEnabled(), qPrintable(command));
        action->trigger();
    }
};

// The user brings `window` to the front for the keys that follow: the
// activations still on their way land first, so that the window stays the
// active one when the keys come.
bool activeForKeys(QWidget* window)
{
    return QTest::qWaitFor(
        [window] {
            QApplication::setActiveWindow(window);
            settle();
            return QApplication::activeWindow() == window;
        },
        TestWait::kHungMs);
}

} // namespace

class WindowTurnsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useOwnHome(); }

    void cleanup()
    {
        for (QDialog* up : dialogsUp())
            up->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
    }

    // B's page setup or print dialog waits behind A's question; B closes:
    // the dialog goes with it, and nothing of B shows once A is answered.
    // Up, it goes with the window too (the program closes it, as Quit does).
    void aWindowsPageDialogsGoWithIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("waiting");
        for (const char* command : {"FilePageSetup", "FilePrint"}) {
            QTest::addRow("%s waiting, close box", command) << QString::fromLatin1(command) << true;
            QTest::addRow("%s up, window closed", command) << QString::fromLatin1(command) << false;
        }
    }
    void aWindowsPageDialogsGoWithIt()
    {
        QFETCH(QString, command);
        QFETCH(bool, waiting);
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        const QPointer<QDialog> question = waiting ? askInA(a.window) : nullptr;
        QVERIFY(!waiting || question->isVisible());
        b.choose(command);
        settle();
        const auto bsDialogUp = [] { return shown<QPageSetupDialog>() || shown<QPrintDialog>(); };
        QCOMPARE(bsDialogUp(), !waiting);
        QVERIFY(QtUserMessages::hasTurns(b.window));
        // B has no changes: it closes at once, without a question.
        b.session->setDirty(false);
        if (waiting)
            QVERIFY(clickCloseBox(b.window->windowHandle()));
        else
            b.window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!b.window, TestWait::kHungMs);
        if (question)
            question->accept();
        settle();
        QVERIFY(!bsDialogUp());
        QVERIFY(!QtUserMessages::anyTurns());
        QVERIFY(a.window);
        // A's own page setup still comes, and its answer reaches A.
        a.session->setDirty(false);
        a.choose(QStringLiteral("FilePageSetup"));
        QTRY_VERIFY_WITH_TIMEOUT(shown<QPageSetupDialog>(), TestWait::kHungMs);
        // The layout chosen in the dialog is the one kept.
        QPageSetupDialog* setup = shown<QPageSetupDialog>();
        auto* landscape = setup->findChild<QRadioButton*>(QStringLiteral("landscape"));
        QVERIFY(landscape && !landscape->isChecked());
        QTest::mouseClick(landscape, Qt::LeftButton, Qt::NoModifier, QPoint(4, landscape->height() / 2));
        QVERIFY(landscape->isChecked());
        setup->accept();
        QTRY_VERIFY_WITH_TIMEOUT(a.session->dirty(), TestWait::kHungMs);
        QVERIFY(a.session->printerSetupRef);
        QVERIFY2(a.session->printerSetupRef->contains(u"orientation=1"), qPrintable(*a.session->printerSetupRef));
    }

    // A drop's word in B waits behind A's question; B closes: it never
    // shows, neither over A nor afterwards. Kept open, B's word comes.
    void aWindowsWaitingMessageGoesWithIt_data()
    {
        QTest::addColumn<bool>("closeB");
        QTest::newRow("B closes") << true;
        QTest::newRow("B stays") << false;
    }
    void aWindowsWaitingMessageGoesWithIt()
    {
        QFETCH(bool, closeB);
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        const QPointer<QDialog> question = askInA(a.window);
        b.window->selectPane(kVerificationPane);
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("picture.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("\x89PNG") == 4);
        file.close();
        const DragOutcome drag =
            dragOnto(b.window->postQualPane()->listSamples(), localFileUrls({picture, folder.path()}));
        QVERIFY(drag.dropAccepted);
        settle();
        QVERIFY(QtUserMessages::hasTurns(b.window));
        QVERIFY(messagesShown().isEmpty());
        if (closeB) {
            b.session->setDirty(false);
            QVERIFY(clickCloseBox(b.window->windowHandle()));
            QTRY_VERIFY_WITH_TIMEOUT(!b.window, TestWait::kHungMs);
        }
        question->accept();
        settle();
        if (closeB) {
            QVERIFY2(messagesShown().isEmpty(), qPrintable(messagesShown().join(u'\n')));
            QVERIFY(!QtUserMessages::anyTurns());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(messagesShown().size(), 1, TestWait::kHungMs);
            QVERIFY2(messagesShown().front().contains(u"picture.png"), qPrintable(messagesShown().front()));
        }
    }

    // File ▸ Open takes its turn: a message said while its dialog is up
    // waits for it, and the dialog asked for while a message is up waits
    // for that; the open goes on from the answer.
    void fileDialogsTakeTheirTurn()
    {
        Application app;
        Session a(app);
        a.window->show();
        a.choose(QStringLiteral("FileOpen"));
        QTRY_VERIFY_WITH_TIMEOUT(shown<QFileDialog>(), TestWait::kHungMs);
        UserMessages::show(QStringLiteral("said while the dialog is up"));
        settle();
        QVERIFY(messagesShown().isEmpty());
        shown<QFileDialog>()->reject();
        QTRY_COMPARE_WITH_TIMEOUT(messagesShown(), QStringList{QStringLiteral("said while the dialog is up")},
                                  TestWait::kHungMs);

        // The box up first: the dialog waits, then comes.
        a.choose(QStringLiteral("FileOpen"));
        settle();
        QVERIFY(!shown<QFileDialog>());
        shown<QMessageBox>()->accept();
        QTRY_VERIFY_WITH_TIMEOUT(shown<QFileDialog>(), TestWait::kHungMs);
        QVERIFY(messagesShown().isEmpty());
        shown<QFileDialog>()->reject();
    }

    // Save in the question before an untitled session closes: where to save
    // is asked in its turn, the window's, and the close goes on from the
    // answer. Typed and confirmed, the session is written there and the
    // window closes; cancelled, the window stays with its changes. Beside
    // it, another window is untouched.
    void anUntitledSessionsCloseAsksWhereInTurn_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("a name typed and confirmed") << true;
        QTest::newRow("the save dialog cancelled") << false;
    }
    void anUntitledSessionsCloseAsksWhereInTurn()
    {
        QFETCH(bool, confirmed);
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.window));
        a.session->setDirty(true);
        QVERIFY(!clickCloseBox(a.window->windowHandle()));
        wDialogCloseSaving* question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = a.window->findChild<wDialogCloseSaving*>()) && question->isVisible(),
                                 TestWait::kHungMs);
        QPushButton* save = question->buttonSave();
        QTest::mouseClick(question->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          save->mapTo(question, save->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(shown<QFileDialog>(), TestWait::kHungMs);
        QFileDialog* where = shown<QFileDialog>();
        UserMessages::show(QStringLiteral("said while the dialog is up"));
        settle();
        QVERIFY(messagesShown().isEmpty());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kept job"));
        if (confirmed) {
            auto* name = where->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(file);
            QTest::keyClick(where->windowHandle(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!a.window, TestWait::kHungMs);
            QVERIFY(QFile::exists(file + QStringLiteral(".sess2")));
        } else {
            where->reject();
            settle();
            QVERIFY(a.window && a.window->isVisible());
            QVERIFY(a.session->dirty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(messagesShown(), QStringList{QStringLiteral("said while the dialog is up")},
                                  TestWait::kHungMs);
        QVERIFY(b.window && b.window->isVisible());
        QVERIFY(!b.session->dirty());
    }

    // A later start hands over a file while a box is up: its new window
    // comes up below the box, which is raised over it once it is shown.
    void aWindowOpenedWhileABoxIsUpDoesNotCoverIt()
    {
        Application app;
        Session a(app);
        a.window->show();
        UserMessages::show(QStringLiteral("the box up"));
        QTRY_VERIFY_WITH_TIMEOUT(shown<QMessageBox>(), TestWait::kHungMs);
        const QPointer<QMessageBox> box = shown<QMessageBox>();
        // What comes up and what is raised, in their order.
        struct Order final : QObject
        {
            QStringList events;
            QMessageBox* box = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Show && qobject_cast<wTonvale2*>(watched))
                    events.append(QStringLiteral("window shown"));
                if (event->type() == QEvent::ZOrderChange && watched == box)
                    events.append(QStringLiteral("box raised"));
                return false;
            }
        } order;
        order.box = box;
        qApp->installEventFilter(&order);
        const int windowsBefore = int(app.sessionWindows().size());
        app.openfile(sample(1));
        QTRY_COMPARE_WITH_TIMEOUT(int(app.sessionWindows().size()), windowsBefore + 1, TestWait::kHungMs);
        QTRY_VERIFY_WITH_TIMEOUT(order.events.endsWith(QStringLiteral("box raised")), TestWait::kHungMs);
        qApp->removeEventFilter(&order);
        QVERIFY2(order.events.contains(u"window shown"), qPrintable(order.events.join(u", ")));
        QVERIFY(box && box->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(box.data()),
                                  TestWait::kHungMs);
        box->accept();
        for (wTonvale2* w : app.sessionWindows())
            if (w != a.window) {
                w->session()->setDirty(false);
                w->close();
            }
    }

    // A progress window comes up while A's question is up: B's "Printing
    // Report..." is modal to B at most, and the program's "Opening File..."
    // to no window, so neither blocks A's question; one box at a time is
    // modal to the whole program at most.
    void aProgressWindowNeverStandsOverAnotherWindowsBox_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::newRow("Printing Report... in B") << true;
        QTest::newRow("Opening File... of the program") << false;
    }
    void aProgressWindowNeverStandsOverAnotherWindowsBox()
    {
        QFETCH(bool, printing);
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        const QPointer<QDialog> question = askInA(a.window);
        QVERIFY(question->isVisible());
        struct Seen
        {
            QString title;
            Qt::WindowModality modality;
            QPointer<QWidget> within;
            int applicationModalUp;
        };
        struct Watch final : QObject
        {
            QList<Seen> seen;
            std::atomic<bool> shown{false};
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() != QEvent::Show)
                    return false;
                auto* progress = qobject_cast<wDocOpenProgress*>(watched);
                if (!progress)
                    return false;
                int up = 0;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->windowModality() == Qt::ApplicationModal)
                        ++up;
                seen.append({progress->windowTitle(), progress->windowModality(),
                             progress->parentWidget() ? progress->parentWidget()->window() : nullptr, up});
                shown = true;
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        if (printing) {
            b.choose(QStringLiteral("FilePrint"));
        } else {
            // A read that lasts until its window is up.
            app.openProgressDelayMs = 0;
            app.beforeRead = [&watch](const QString&) {
                QDeadlineTimer hung(TestWait::kHungMs);
                while (!watch.shown && !hung.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            QVERIFY(openAndWait(app, sample(1)));
        }
        qApp->removeEventFilter(&watch);
        QCOMPARE(watch.seen.size(), 1);
        const Seen& progress = watch.seen.front();
        QCOMPARE(progress.title, printing ? QStringLiteral("Printing Report...") : QStringLiteral("Opening File..."));
        QVERIFY(progress.modality != Qt::ApplicationModal);
        if (progress.modality == Qt::WindowModal)
            QCOMPARE(progress.within.data(), static_cast<QWidget*>(b.window.data()));
        QCOMPARE(progress.applicationModalUp, 0);
        QVERIFY(question && question->isVisible());
        // B's print dialog waits for A's question.
        settle();
        QVERIFY(!shown<QPrintDialog>());
        question->reject();
        if (printing)
            QTRY_VERIFY_WITH_TIMEOUT(shown<QPrintDialog>(), TestWait::kHungMs);
        for (wTonvale2* w : app.sessionWindows())
            if (w != a.window && w != b.window) {
                w->session()->setDirty(false);
                w->close();
            }
    }

    // Based On ▸ "Marovel Curves..." in B while A's question is up: the
    // Source Curves window waits for its turn; then it comes, a message said
    // meanwhile waits for it, and its codes reach B's run once dismissed.
    void theSourceCurvesWindowTakesItsTurn()
    {
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window));
        const QPointer<QDialog> question = askInA(a.window);
        const auto run = b.session->mySessRunDocs.front();
        auto* pane = dynamic_cast<ccG7runs*>(b.window->builtRunPane(run.get()).get());
        QVERIFY(pane);
        QVpopupMenu* basedOn = pane->popupBasedOn();
        QVERIFY(basedOn->isVisible());
        // Chosen with the keys, in B's window.
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window));
        basedOn->setFocus();
        QTest::keyClick(b.window->windowHandle(), Qt::Key_End);
        QCOMPARE(basedOn->currentText(), QStringLiteral("Marovel Curves..."));
        settle();
        QVERIFY(!shown<wSourceCurves>());
        QVERIFY(QtUserMessages::hasTurns(pane));
        question->reject();
        QTRY_VERIFY_WITH_TIMEOUT(shown<wSourceCurves>(), TestWait::kHungMs);
        wSourceCurves* window = shown<wSourceCurves>();
        QCOMPARE(window->ccMarovel1()->mySessDoc(), run->marovelDoc());
        UserMessages::show(QStringLiteral("said while the window is up"));
        settle();
        QVERIFY(messagesShown().isEmpty());
        window->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(messagesShown(), QStringList{QStringLiteral("said while the window is up")},
                                  TestWait::kHungMs);
        QVERIFY(!shown<wSourceCurves>());
        QVERIFY(pane->textMarovelInput()->isVisible());
    }

    // Source Curves asked for in B and in C while A's question is up: each
    // comes in its turn with its own run's codes, C's after B's; asked for
    // in B, which then closes, B's request goes with B, and C's comes.
    void eachWindowsSourceCurvesComesInItsTurn_data()
    {
        QTest::addColumn<int>("bCloses");
        QTest::addColumn<bool>("bAsksAgain");
        QTest::newRow("B stays") << int(BStays) << false;
        QTest::newRow("B asks again after C") << int(BStays) << true;
        QTest::newRow("B closes while its request waits") << int(BClosesBeforeC) << false;
        QTest::newRow("B closes while its request and C's wait") << int(BClosesAfterC) << false;
    }
    void eachWindowsSourceCurvesComesInItsTurn()
    {
        QFETCH(int, bCloses);
        QFETCH(bool, bAsksAgain);
        Application app;
        Session a(app);
        Session b(app);
        Session c(app);
        for (const Session* s : {&a, &b, &c})
            s->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window));
        const QPointer<QDialog> question = askInA(a.window);
        // Based On > "Marovel Curves...", chosen with the keys in the window.
        const auto askSourceCurves = [](const Session& s) {
            const auto run = s.session->mySessRunDocs.front();
            auto* pane = dynamic_cast<ccG7runs*>(s.window->builtRunPane(run.get()).get());
            if (!pane)
                return false;
            // The keys go to the window, which gives them to its focus.
            if (!activeForKeys(s.window))
                return false;
            QVpopupMenu* basedOn = pane->popupBasedOn();
            basedOn->setFocus();
            QTest::keyClick(s.window->windowHandle(), Qt::Key_End);
            settle();
            return basedOn->currentText() == QStringLiteral("Marovel Curves...") &&
                   QtUserMessages::hasTurns(pane);
        };
        // Nothing to save: B closes at once, and its request goes with it.
        const auto closeB = [&b] {
            b.session->setDirty(false);
            if (!activeForKeys(b.window))
                return false;
            QTest::keyClick(b.window->windowHandle(), Qt::Key_W, Qt::ControlModifier);
            return QTest::qWaitFor([&b] { return !b.window; }, TestWait::kHungMs);
        };
        QVERIFY(askSourceCurves(b));
        if (bCloses == BClosesBeforeC)
            QVERIFY(closeB());
        QVERIFY(askSourceCurves(c));
        if (bCloses == BClosesAfterC)
            QVERIFY(closeB());
        if (bAsksAgain) {
            // The pencil beside the source's codes, clicked in B: B's request
            // already waits, so it is not asked twice.
            auto* pane = dynamic_cast<ccG7runs*>(b.window->builtRunPane(b.session->mySessRunDocs.front().get()).get());
            QVERIFY(pane && pane->buttonEditMVinput()->isVisible());
            QVERIFY(activeForKeys(b.window));
            QTest::mouseClick(pane->buttonEditMVinput(), Qt::LeftButton);
            settle();
        }
        QVERIFY(!shown<wSourceCurves>());
        question->reject();
        QList<Session*> expected;
        if (bCloses == BStays)
            expected.append(&b);
        expected.append(&c);
        for (Session* s : expected) {
            QTRY_VERIFY_WITH_TIMEOUT(shown<wSourceCurves>(), TestWait::kHungMs);
            wSourceCurves* window = shown<wSourceCurves>();
            QCOMPARE(window->ccMarovel1()->mySessDoc(), s->session->mySessRunDocs.front()->marovelDoc());
            QVERIFY(!window->dirty());
            window->okButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!shown<wSourceCurves>() || shown<wSourceCurves>() != window,
                                     TestWait::kHungMs);
        }
        settle();
        QVERIFY(!shown<wSourceCurves>());
        // Of the windows made for the requests, none is left over but the
        // program's one, closed.
        int left = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            left += qobject_cast<wSourceCurves*>(top) != nullptr;
        QVERIFY(left <= 1);
    }

    // Save in B, whose session was opened from a damaged file, while A's
    // question is up: the question about saving over the damaged file waits.
    // Asked in its turn only while B's file is still the damaged one: put
    // another file in its place meanwhile, and the save goes on without it.
    void aDamagedFilesSaveQuestionLooksAgainInItsTurn_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("the damaged file stays") << false;
        QTest::newRow("another file put in its place") << true;
    }
    void aDamagedFilesSaveQuestionLooksAgainInItsTurn()
    {
        QFETCH(bool, replaced);
        Application app;
        Session a(app);
        a.window->show();
        QTemporaryDir dir;
        const QString whole = QStringLiteral(TONVALE_TEST_DATA_DIR "/session/previous/four runs.sess2");
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QByteArray cut = bytes.left(bytes.size() / 2);
        const QString file = dir.filePath(QStringLiteral("half.sess2"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(cut) == cut.size());
        out.close();
        QVERIFY(openAndWait(app, file));
        const QPointer<wTonvale2> b = app.documentIsOpen(file);
        QVERIFY(b && b->session()->isDamaged());
        // What the open says of the damage is answered first, every box of
        // it, until none is left to come.
        QTRY_VERIFY_WITH_TIMEOUT(!messagesShown().isEmpty(), TestWait::kHungMs);
        QVERIFY(QTest::qWaitFor(
            [] {
                if (auto* box = shown<QMessageBox>())
                    box->accept();
                return !QtUserMessages::anyTurns() && !shown<QMessageBox>();
            },
            TestWait::kHungMs));
        settle();
        const auto savingOverTheDamagedFile = [] {
            for (QDialog* d : dialogsUp())
                for (const QLabel* label : d->findChildren<QLabel*>())
                    if (label->text().contains(QStringLiteral("Choose Save As to keep the original file")))
                        return true;
            return false;
        };

        const QPointer<QDialog> question = askInA(a.window);
        b->session()->setDirty(true);
        QVERIFY(activeForKeys(b));
        QTest::keyClick(b->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QtUserMessages::hasTurns(b), TestWait::kHungMs);
        settle();
        QVERIFY(!savingOverTheDamagedFile());
        QByteArray put;
        if (replaced) {
            // Another file, renamed over the damaged one (as a program that
            // saves safely does).
            put = bytes;
            const QString other = dir.filePath(QStringLiteral("other.sess2"));
            QFile next(other);
            QVERIFY(next.open(QIODevice::WriteOnly) && next.write(put) == put.size());
            next.close();
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
        }
        question->reject();
        const auto fileBytes = [&file] {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        if (!replaced) {
            QTRY_VERIFY_WITH_TIMEOUT(savingOverTheDamagedFile(), TestWait::kHungMs);
            // Cancel: the damaged file stays as it was.
            auto* box = shown<QMessageBox>();
            QVERIFY(box);
            box->reject();
            settle();
            QVERIFY(!QtUserMessages::hasTurns(b));
            QVERIFY(b->session()->dirty());
            QCOMPARE(fileBytes(), cut);
        } else {
            // Not the damaged file: saved as any other, without the question.
            QTRY_VERIFY_WITH_TIMEOUT(
                (!b->session()->dirty() && !b->session()->isSaving()) || savingOverTheDamagedFile(),
                TestWait::kHungMs);
            QVERIFY(!savingOverTheDamagedFile());
            const QByteArray saved = fileBytes();
            QVERIFY(!saved.isEmpty() && saved != put && saved != cut);
        }
        b->session()->setDirty(false);
        b->close();
    }

    // A click on a curve's colour patch in B while A's question is up: the
    // colour dialog waits for its turn, then comes within B, and the colour
    // chosen in it is the curve's.
    void aColourDialogTakesItsTurn()
    {
        Application app;
        Session a(app);
        Session b(app);
        a.window->show();
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window));
        const QPointer<QDialog> question = askInA(a.window);
        const auto run = b.session->mySessRunDocs.front();
        auto* pane = dynamic_cast<ccG7runs*>(b.window->builtRunPane(run.get()).get());
        QVERIFY(pane);
        cCurveColorPatch* patch = pane->averagedCurveColor();
        QVERIFY(patch->isVisible());
        QTest::mouseClick(b.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          patch->mapTo(b.window, patch->rect().center()));
        settle();
        QVERIFY(!shown<QColorDialog>());
        question->reject();
        QTRY_VERIFY_WITH_TIMEOUT(shown<QColorDialog>(), TestWait::kHungMs);
        QColorDialog* dialog = shown<QColorDialog>();
        QCOMPARE(dialog->parentWidget()->window(), static_cast<QWidget*>(b.window.data()));
        const QColor chosen(10, 120, 30);
        QVERIFY(patch->myColor != chosen);
        dialog->setCurrentColor(chosen);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(patch->myColor, chosen, TestWait::kHungMs);
        QVERIFY(!shown<QColorDialog>());
    }
};

TONVALE_QTEST(WindowTurnsTest);
#include "WindowTurns_test.moc"
