// SPDX-License-Identifier: GPL-3.0-or-later
// Two session windows, each closed or quit by its keys while the other's
// question waits: a window whose close is answered closes then, Quit asks
// every changed window in turn and ends only once each is answered, a
// cancelled Quit is over (nothing later quits because of it), and what a
// closed window had waiting never shows.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/wDialogCloseSaving.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/wAboutbox.h"

#include "ui/foundation/QtUserMessages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>

namespace {

// What the user's steps end the event loop with when the program did not
// end before them; the program's own end gives 0.
constexpr int kStepsDone = 5;
constexpr int kHung = 7;

// The user, in the program's event loop: each step is tried once per pass
// of a short timer until it says it is done, then the next. Returns the
// loop's code: kStepsDone, or 0 when the program ended first.
int asTheUser(const QList<std::function<bool()>>& steps)
{
    qsizetype next = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        if (next < steps.size() && steps[next]())
            ++next;
        if (next == steps.size()) {
            user.stop();
            QCoreApplication::exit(kStepsDone);
        }
    });
    user.start(5);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &giveUp, [] { QCoreApplication::exit(kHung); });
    giveUp.start(TestWait::kHungMs);
    const int code = QApplication::exec();
    // Qt's own quit once the last window went would end the next loop.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    return code;
}

// A step that lets the event loop run `passes` times (what was posted is
// done by then).
std::function<bool()> passes(int count)
{
    auto left = std::make_shared<int>(count);
    return [left] { return --*left <= 0; };
}

wDialogCloseSaving* closeQuestionUp(const QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* q = qobject_cast<wDialogCloseSaving*>(w); q && q->isVisible() && q->parentWidget() == window)
            return q;
    return nullptr;
}

int closeQuestionsUp()
{
    int up = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<wDialogCloseSaving*>(w) && w->isVisible())
            ++up;
    return up;
}

QMessageBox* messageBoxUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// A click on `widget` through its window, as the user's pointer makes it.
void click(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

void clickAt(QWidget* widget, QPoint at)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, at));
}

// Brings `window` to the front and types Ctrl+`key` into it.
std::function<bool()> typeCtrl(const QPointer<wTonvale2>& window, Qt::Key key)
{
    return [window, key] {
        if (!window)
            return true;
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            return false;
        }
        QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier);
        return true;
    };
}

std::function<bool()> answer(const QPointer<wTonvale2>& window, QPushButton* (wDialogCloseSaving::*button)() const)
{
    return [window, button] {
        wDialogCloseSaving* question = window ? closeQuestionUp(window) : nullptr;
        if (!question)
            return false;
        click((question->*button)());
        return true;
    };
}

// The dialogs of a kind as they come up, with the window each stands
// within then.
template <typename Dialog> struct ShowsOf final : QObject
{
    QList<QPointer<QWidget>> within;
    int shown = 0;
    ShowsOf() { qApp->installEventFilter(this); }
    ~ShowsOf() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<Dialog*>(watched); dialog && dialog->isWindow()) {
                ++shown;
                within.append(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
            }
        return false;
    }
};

template <typename Dialog> Dialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

enum class Choice { Save, DontSave, Cancel };

QPushButton* (wDialogCloseSaving::*buttonFor(Choice choice))() const
{
    switch (choice) {
    case Choice::Save:
        return &wDialogCloseSaving::buttonSave;
    case Choice::DontSave:
        return &wDialogCloseSaving::buttonDontSave;
    case Choice::Cancel:
        break;
    }
    return &wDialogCloseSaving::buttonCancel;
}

} // namespace

class ClosingWindowsTest : public QObject
{
    Q_OBJECT

    // Two session windows, A and B, as the program makes them; each with
    // changes when asked.
    struct TwoWindows
    {
        std::shared_ptr<cSuperSessionDoc> a, b;
        QPointer<wTonvale2> windowA, windowB;
    };
    static TwoWindows twoWindows(Application& app, bool aChanged, bool bChanged)
    {
        TwoWindows two;
        two.a = app.newDocument();
        two.b = app.newDocument();
        two.a->setDirty(aChanged);
        two.b->setDirty(bChanged);
        two.windowA = qobject_cast<wTonvale2*>(two.a->myWindow.data());
        two.windowB = qobject_cast<wTonvale2*>(two.b->myWindow.data());
        return two;
    }

private slots:
    void initTestCase() { useOwnHome(); }

    // Ctrl+W in A, then in B: B's question waits for A's. A's answer
    // decides A at once, B's question waiting or not; B's comes then.
    void answeredCloseClosesAtOnce_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Save") << int(Choice::Save) << true;
        QTest::newRow("Don't Save") << int(Choice::DontSave) << true;
        QTest::newRow("Cancel") << int(Choice::Cancel) << false;
    }
    void answeredCloseClosesAtOnce()
    {
        QFETCH(int, choice);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, true);
        const QString file = dir.filePath(QStringLiteral("A.sess2"));
        two.a->filespec = file; // saved without a file dialog
        bool bWaited = false;
        bool aClosedAtOnce = false;
        bool aKeptAtOnce = false;
        const int code = asTheUser({
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            typeCtrl(two.windowB, Qt::Key_W),
            [&] {
                bWaited = two.windowB->askingBeforeClose() && !closeQuestionUp(two.windowB) &&
                          closeQuestionsUp() == 1;
                click((closeQuestionUp(two.windowA)->*buttonFor(Choice(choice)))());
                aClosedAtOnce = !two.windowA || !two.windowA->isVisible();
                aKeptAtOnce = two.windowA && two.windowA->isVisible() && !closeQuestionUp(two.windowA) &&
                              !two.windowA->askingBeforeClose();
                return true;
            },
            [&] { return closeQuestionUp(two.windowB) != nullptr; },
            answer(two.windowB, &wDialogCloseSaving::buttonCancel),
            passes(3),
        });
        QCOMPARE(code, kStepsDone);
        QVERIFY(bWaited);
        QCOMPARE(aClosedAtOnce, closes);
        QCOMPARE(aKeptAtOnce, !closes);
        QTRY_COMPARE_WITH_TIMEOUT(app.sessions().size(), std::size_t(closes ? 1 : 2), TestWait::kHungMs);
        QTRY_COMPARE_WITH_TIMEOUT(bool(two.windowA), !closes, TestWait::kHungMs);
        QCOMPARE(QFileInfo::exists(file), Choice(choice) == Choice::Save);
        QVERIFY(two.windowB && two.windowB->isVisible() && two.b->dirty());
        QVERIFY(!app.quitting);
    }

    // Ctrl+Q in B while A's question is up: the program goes on, A's
    // question stays and is asked once (Quit waits for its answer), and
    // the Quit goes on from it; the next changed window asks after it, one
    // at a time. Cancel in any window keeps the program and ends the Quit.
    void quitWaitsForTheQuestionUp_data()
    {
        QTest::addColumn<int>("answerA");
        QTest::addColumn<int>("answerB"); // -1: B is not asked
        QTest::addColumn<bool>("ends");
        QTest::newRow("A cancels") << int(Choice::Cancel) << -1 << false;
        QTest::newRow("A goes, B cancels") << int(Choice::DontSave) << int(Choice::Cancel) << false;
        QTest::newRow("both go") << int(Choice::DontSave) << int(Choice::DontSave) << true;
    }
    void quitWaitsForTheQuestionUp()
    {
        QFETCH(int, answerA);
        QFETCH(int, answerB);
        QFETCH(bool, ends);
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, true);
        int mostUpAtOnce = 0;
        bool heldAfterQuit = false;
        bool bAsked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            mostUpAtOnce = std::max(mostUpAtOnce, closeQuestionsUp());
            bAsked = bAsked || (two.windowB && closeQuestionUp(two.windowB));
        });
        watch.start(1);
        QList<std::function<bool()>> steps{
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            typeCtrl(two.windowB, Qt::Key_Q),
            passes(3),
            // Quit chosen again: nothing more is asked.
            typeCtrl(two.windowB, Qt::Key_Q),
            passes(3),
            [&] {
                heldAfterQuit = closeQuestionUp(two.windowA) && app.sessions().size() == 2 &&
                                two.windowA->findChildren<wDialogCloseSaving*>().size() == 1 && app.quitting;
                return true;
            },
            answer(two.windowA, buttonFor(Choice(answerA))),
        };
        if (answerB >= 0)
            steps.append(answer(two.windowB, buttonFor(Choice(answerB))));
        steps.append(passes(5));
        const int code = asTheUser(steps);
        watch.stop();
        QVERIFY(heldAfterQuit);
        QCOMPARE(mostUpAtOnce, 1);
        QCOMPARE(bAsked, answerB >= 0);
        if (ends) {
            QCOMPARE(code, 0);
            QCoreApplication::processEvents();
            QVERIFY(app.sessions().empty());
            return;
        }
        QCOMPARE(code, kStepsDone);
        QVERIFY(!app.quitting);
        QVERIFY(two.windowB && two.windowB->isVisible() && two.b->dirty());
        QCOMPARE(bool(two.windowA && two.windowA->isVisible()), Choice(answerA) == Choice::Cancel);
    }

    // A Quit cancelled is over: the About box opened from the window's
    // header, then closed, ends nothing.
    void aCancelledQuitIsOver()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        app.OKtoOpen = true;
        const auto session = app.newDocument();
        session->setDirty(true);
        QPointer<wTonvale2> window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QPointer<wAboutbox> about;
        bool keptAfterCancel = false;
        const int code = asTheUser({
            typeCtrl(window, Qt::Key_Q),
            answer(window, &wDialogCloseSaving::buttonCancel),
            [&] {
                keptAfterCancel = !app.quitting && window && window->isVisible();
                // The header's picture.
                clickAt(window->content(), QPoint(60, 30));
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<wAboutbox*>(w); box && box->isVisible())
                        about = box;
                return true;
            },
            [&] {
                if (!about)
                    return false;
                platform.advanceTo(platform.now + 5000); // past the pause that ignores clicks
                clickAt(about, QPoint(10, 10));
                return true;
            },
            [&] { return about.isNull(); },
            passes(5),
        });
        QCOMPARE(code, kStepsDone);
        QVERIFY(keptAfterCancel);
        QVERIFY(window && window->isVisible() && session->dirty());
        QVERIFY(!closeQuestionUp(window));
    }

    // What a window has waiting (its Delete question, asked while A's
    // question is up) never shows once it is closed, and shows in its turn
    // while it stays.
    void aClosedWindowsQuestionNeverShows_data()
    {
        QTest::addColumn<bool>("closeB");
        QTest::newRow("B closed meanwhile") << true;
        QTest::newRow("B stays") << false;
    }
    void aClosedWindowsQuestionNeverShows()
    {
        QFETCH(bool, closeB);
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, false);
        QVERIFY(two.b->mySessRunDocs.size() == 1);
        const std::weak_ptr<cSessionDocCurve> run = two.b->mySessRunDocs.front();
        bool deleteShown = false;
        QList<std::function<bool()>> steps{
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            [&] {
                QVlistBox* list = two.windowB->listBoxRuns();
                clickAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
                click(two.windowB->buttonStageMinus());
                return true;
            },
        };
        if (closeB)
            steps.append(typeCtrl(two.windowB, Qt::Key_W));
        steps.append(answer(two.windowA, &wDialogCloseSaving::buttonCancel));
        // The user agrees to whatever Delete question shows.
        const auto agreeToDelete = [&] {
            if (QMessageBox* box = messageBoxUp(); box && box->text().contains(QStringLiteral("Delete"))) {
                deleteShown = true;
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == u"Delete") {
                        click(b);
                        break;
                    }
            }
            return true;
        };
        steps.append(agreeToDelete);
        steps.append(passes(5));
        steps.append(agreeToDelete);
        steps.append(passes(3));
        QCOMPARE(asTheUser(steps), kStepsDone);
        QCOMPARE(deleteShown, !closeB);
        QCOMPARE(bool(two.windowB), !closeB);
        QVERIFY(two.windowA && two.windowA->isVisible());
        // The run went only where the user agreed, with its window there.
        QCOMPARE(run.expired() || two.b->mySessRunDocs.empty(), !closeB);
    }

    // "−" pressed twice in B while A's question is up: one Delete question
    // waits, not two; once agreed to, nothing more is asked, and exactly
    // the chosen run is gone.
    void aRunsDeleteIsAskedOnce()
    {
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, false);
        two.b->newSession();
        two.b->newSession();
        QCOMPARE(two.b->mySessRunDocs.size(), std::size_t(3));
        const std::weak_ptr<cSessionDocCurve> second = two.b->mySessRunDocs[1];
        const QString secondName = two.b->mySessRunDocs[1]->name;
        int deletesShown = 0;
        QString asked;
        QTimer watch;
        QPointer<QMessageBox> seen;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QMessageBox* box = messageBoxUp(); box && box != seen && box->text().startsWith(u"Delete")) {
                seen = box;
                ++deletesShown;
                asked = box->text();
            }
        });
        watch.start(1);
        const auto agreeToDelete = [&] {
            QMessageBox* box = messageBoxUp();
            if (!box || !box->text().startsWith(u"Delete"))
                return false;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == u"Delete") {
                    click(b);
                    break;
                }
            return true;
        };
        const int code = asTheUser({
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            [&] {
                QVlistBox* list = two.windowB->listBoxRuns();
                const auto row = std::find(two.b->mySessRunDocs.begin(), two.b->mySessRunDocs.end(), second.lock()) -
                                 two.b->mySessRunDocs.begin();
                clickAt(list->viewport(), list->visualRect(list->model()->index(int(row), 0)).center());
                click(two.windowB->buttonStageMinus());
                click(two.windowB->buttonStageMinus());
                return true;
            },
            passes(3),
            answer(two.windowA, &wDialogCloseSaving::buttonCancel),
            agreeToDelete,
            passes(10),
        });
        watch.stop();
        QCOMPARE(code, kStepsDone);
        QCOMPARE(deletesShown, 1);
        QCOMPARE(asked, QStringLiteral("Delete \"%1\"?").arg(secondName));
        QVERIFY(!messageBoxUp());
        QVERIFY(second.expired() || std::find(two.b->mySessRunDocs.begin(), two.b->mySessRunDocs.end(),
                                              second.lock()) == two.b->mySessRunDocs.end());
        QCOMPARE(two.b->mySessRunDocs.size(), std::size_t(2));
        QVERIFY(!QtUserMessages::anyTurns());
    }

    // Save in B waits behind A's question, and so does B's close question
    // after it. Saved in its turn, B has nothing left to ask about: it
    // closes without its question. With the save cancelled, the question is
    // asked.
    void aCloseQuestionAfterASaveInTurnAsksOnlyWhatIsLeft_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved in turn") << true;
        QTest::newRow("save cancelled") << false;
    }
    void aCloseQuestionAfterASaveInTurnAsksOnlyWhatIsLeft()
    {
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("B job"));
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, true);
        ShowsOf<wDialogCloseSaving> questions;
        bool waited = false;
        QList<std::function<bool()>> steps{
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            typeCtrl(two.windowB, Qt::Key_S),
            typeCtrl(two.windowB, Qt::Key_W),
            passes(3),
            [&] {
                waited = !shownDialog<QFileDialog>() && two.windowB->askingBeforeClose() && questions.shown == 1;
                return true;
            },
            answer(two.windowA, &wDialogCloseSaving::buttonCancel),
            [&] {
                QFileDialog* where = shownDialog<QFileDialog>();
                if (!where)
                    return false;
                if (!saved) {
                    where->reject();
                    return true;
                }
                auto* name = where->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(file);
                QTest::keyClick(where->windowHandle(), Qt::Key_Return);
                return true;
            },
        };
        if (saved) {
            steps.append([&] { return !two.windowB; });
        } else {
            steps.append([&] { return closeQuestionUp(two.windowB) != nullptr; });
            steps.append(answer(two.windowB, &wDialogCloseSaving::buttonCancel));
        }
        steps.append(passes(5));
        QCOMPARE(asTheUser(steps), kStepsDone);
        QVERIFY(waited);
        // A's question, and B's only where something was left to save.
        QCOMPARE(questions.shown, saved ? 1 : 2);
        QCOMPARE(QFileInfo::exists(file + QStringLiteral(".sess2")), saved);
        QCOMPARE(bool(two.windowB), !saved);
        if (!saved)
            QVERIFY(two.windowB->isVisible() && two.b->dirty());
        QVERIFY(two.windowA && two.windowA->isVisible() && two.a->dirty());
    }

    // Ctrl+O in B while B's close question waits behind A's; A cancels, B
    // closes (Don't Save, or Save to its file): the Open dialog is the
    // program's, never shown within B, and once shown it stays until
    // answered, B gone.
    void anOpenAskedFromAClosingWindowIsTheProgramsOwn_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("Don't Save") << int(Choice::DontSave);
        QTest::newRow("Save") << int(Choice::Save);
    }
    void anOpenAskedFromAClosingWindowIsTheProgramsOwn()
    {
        QFETCH(int, choice);
        QTemporaryDir dir;
        Application app;
        app.OKtoOpen = true;
        TwoWindows two = twoWindows(app, true, true);
        two.b->filespec = dir.filePath(QStringLiteral("B.sess2")); // saved without a file dialog
        const QPointer<QWidget> b = two.windowB.data();
        ShowsOf<QFileDialog> opens;
        QPointer<QFileDialog> open;
        bool waited = false;
        const int code = asTheUser({
            typeCtrl(two.windowA, Qt::Key_W),
            [&] { return closeQuestionUp(two.windowA) != nullptr; },
            typeCtrl(two.windowB, Qt::Key_W),
            typeCtrl(two.windowB, Qt::Key_O),
            passes(3),
            [&] {
                waited = opens.shown == 0 && two.windowB->askingBeforeClose();
                return true;
            },
            answer(two.windowA, &wDialogCloseSaving::buttonCancel),
            answer(two.windowB, buttonFor(Choice(choice))),
            [&] { return !two.windowB && (open = shownDialog<QFileDialog>()); },
            passes(10),
        });
        QCOMPARE(code, kStepsDone);
        QVERIFY(waited);
        QVERIFY(!b);
        // Shown once, within A, and up still.
        QCOMPARE(opens.shown, 1);
        QCOMPARE(opens.within.front().data(), static_cast<QWidget*>(two.windowA.data()));
        QVERIFY(open && open->isVisible());
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("B.sess2"))), Choice(choice) == Choice::Save);
        open->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QVERIFY(two.windowA && two.windowA->isVisible());
    }
};

TONVALE_QTEST(ClosingWindowsTest);
#include "ClosingWindows_test.moc"
