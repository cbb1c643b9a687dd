// SPDX-License-Identifier: GPL-3.0-or-later
// Boxes take turns without waiting on anyone's stack: a box that cannot be
// shown now is queued with its owner, its answer reaches the slot that asked
// for it, and what an owner has waiting goes with it.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/QtUserMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The boxes of the program shown now.
QList<QDialog*> boxesUp()
{
    QList<QDialog*> up;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            up.append(dialog);
    return up;
}

QString textOf(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->text();
    return dialog->windowTitle();
}

// Answers the box up with a click on its first button (a message's OK, a
// question's Yes), as the user does.
void clickFirstButton(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    QAbstractButton* button = box->buttons().front();
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(box, button->rect().center()));
}

QDialog* namedDialog(QStringView name, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(name.toString());
    return dialog;
}

} // namespace

class TurnsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (QDialog* up : boxesUp())
            up->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
    }

    // Boxes from two windows come one at a time, in the order asked; each
    // answer reaches its own slot once, after the caller went on.
    void boxesComeInTheOrderAskedAndAnswerTheirSlots()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget a, b;
        a.show();
        b.show();
        QStringList answered;
        bool calledBack = false;
        QtUserMessages::openInTurn(&a, namedDialog(u"A's dialog", &a), [&](int result) {
            answered.append(QStringLiteral("A %1").arg(result));
        });
        UserMessages::Question q;
        q.text = QStringLiteral("B's question");
        boxes.askInTurn(q, &b, [&](UserMessages::Answer answer) {
            answered.append(answer == UserMessages::Answer::Yes ? QStringLiteral("B yes") : QStringLiteral("B ?"));
        });
        {
            const QtUserMessages::SpeakingFor speaking(&b);
            UserMessages::show(QStringLiteral("B's message"));
        }
        calledBack = !answered.isEmpty();
        QVERIFY(!calledBack);
        QCOMPARE(boxesUp().size(), 1);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("A's dialog"));
        boxesUp().front()->accept();
        QCOMPARE(answered, QStringList{QStringLiteral("A 1")});
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("B's question"));
        clickFirstButton(boxesUp().front());
        QCOMPARE(answered, (QStringList{QStringLiteral("A 1"), QStringLiteral("B yes")}));
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("B's message"));
        clickFirstButton(boxesUp().front());
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QCOMPARE(answered.size(), 2);
    }

    // A window that goes while its boxes wait, or while one is up, takes
    // them with it: none is shown or answered afterwards, and the other
    // window's boxes come in turn. Every order of a box up and waiting.
    void aWindowThatGoesTakesWhatItHasWaiting_data()
    {
        QTest::addColumn<bool>("goneFirstUp");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("waiting, window deleted") << false << true;
        QTest::newRow("waiting, turns dropped at close") << false << false;
        QTest::newRow("up, window deleted") << true << true;
        QTest::newRow("up, turns dropped at close") << true << false;
    }
    void aWindowThatGoesTakesWhatItHasWaiting()
    {
        QFETCH(bool, goneFirstUp);
        QFETCH(bool, destroyed);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        auto going = std::make_unique<QWidget>();
        QWidget staying;
        going->show();
        staying.show();
        // A pane of the window owns some of its boxes.
        auto* pane = new QObject(going.get());
        QStringList answered;
        const auto record = [&answered](QStringView name) {
            const QString who = name.toString();
            return [&answered, who](int) { answered.append(who); };
        };
        QWidget* goingWindow = going.get();
        if (goneFirstUp)
            QtUserMessages::openInTurn(goingWindow, namedDialog(u"going 1", goingWindow), record(u"going 1"));
        else
            QtUserMessages::openInTurn(&staying, namedDialog(u"staying 1", &staying), record(u"staying 1"));
        QtUserMessages::openInTurn(pane, namedDialog(u"going 2", goingWindow), record(u"going 2"));
        {
            const QtUserMessages::SpeakingFor speaking(pane);
            UserMessages::show(QStringLiteral("going's message"));
        }
        QtUserMessages::openInTurn(&staying, namedDialog(u"staying 2", &staying), record(u"staying 2"));
        QVERIFY(QtUserMessages::hasTurns(goingWindow));
        if (destroyed) {
            going.reset();
        } else {
            QtUserMessages::dropTurnsOf(goingWindow);
            going->hide();
        }
        QVERIFY(QtUserMessages::hasTurns(&staying));
        QStringList shown;
        for (int i = 0; i < 4 && QtUserMessages::anyTurns(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
            shown.append(textOf(boxesUp().front()));
            boxesUp().front()->accept();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        for (const QString& s : shown)
            QVERIFY2(s.startsWith(u"staying"), qPrintable(shown.join(u", ")));
        for (const QString& s : answered)
            QVERIFY2(s.startsWith(u"staying"), qPrintable(answered.join(u", ")));
        QCOMPARE(answered.size(), goneFirstUp ? 1 : 2);
    }

    // What an answer opens waits behind the boxes already waiting.
    void whatAnAnswerOpensWaitsItsTurn()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget window;
        window.show();
        QStringList order;
        QtUserMessages::openInTurn(&window, namedDialog(u"first", &window), [&](int) {
            order.append(QStringLiteral("first answered"));
            QtUserMessages::openInTurn(&window, namedDialog(u"follow-up", &window), {});
        });
        UserMessages::show(QStringLiteral("said meanwhile"));
        boxesUp().front()->accept();
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("said meanwhile"));
        clickFirstButton(boxesUp().front());
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("follow-up"));
        boxesUp().front()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QCOMPARE(order, QStringList{QStringLiteral("first answered")});
    }

    // A message said on a worker thread is queued, and the worker goes on.
    void aWorkersMessageDoesNotWait()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QtUserMessages::openInTurn(nullptr, namedDialog(u"up", nullptr), {});
        std::atomic<bool> returned{false};
        TestWait::Thread worker([&] {
            UserMessages::show(QStringLiteral("from a worker"));
            returned = true;
        });
        worker.join();
        QVERIFY(returned);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.turnsWaiting(), qsizetype(1), TestWait::kHungMs);
        boxesUp().front()->accept();
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("from a worker"));
    }
};

TONVALE_QTEST(TurnsTest);

#include "Turns_test.moc"
