// SPDX-License-Identifier: GPL-3.0-or-later
// The program's boxes (messages, questions, the question before a session
// closes) come one at a time: whichever kind is up, whichever kind is said
// or asked under it shows once it is closed, never over it.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/QtDocumentDialogs.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/wDialogCloseSaving.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

enum class AskingWindow { Message, Question, CloseQuestion };

// Shows one box of the kind, named `name`, through the program's own road
// (a message, a question or the close question in turn returns at once).
void showAskingWindow(AskingWindow kind, const QString& name)
{
    switch (kind) {
    case AskingWindow::Message:
        UserMessages::show(name, UserMessages::Kind::Caution);
        return;
    case AskingWindow::Question: {
        UserMessages::Question q;
        q.text = name;
        UserMessages::current().askInTurn(q, nullptr, {});
        return;
    }
    case AskingWindow::CloseQuestion:
        QtDocumentDialogs().askSaveBeforeCloseInTurn(nullptr, name, {});
        return;
    }
}

// The boxes shown now, each with the name it was shown under.
QList<std::pair<QDialog*, QString>> askingWindowsUp()
{
    QList<std::pair<QDialog*, QString>> up;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            up.append({box, box->text()});
        else if (auto* close = qobject_cast<wDialogCloseSaving*>(w))
            up.append({close, close->windowTitle()});
    }
    return up;
}

// Answers a box as the user does: a click on one of its buttons, through
// its window.
void answerAskingWindow(QDialog* window)
{
    QAbstractButton* button = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(window))
        button = box->buttons().front();
    else if (auto* close = qobject_cast<wDialogCloseSaving*>(window))
        button = close->buttonCancel();
    if (button)
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(window, button->rect().center()));
}

} // namespace

class OneWindowAsksTest : public QObject
{
    Q_OBJECT

private slots:
    // Every kind of box up, and every kind said or asked while it is up (a
    // read's timer, a worker's question): the second shows once the first
    // is closed, never beside it.
    void theSecondBoxWaitsForTheFirst_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        const std::pair<AskingWindow, const char*> kinds[] = {
            {AskingWindow::Message, "message"},
            {AskingWindow::Question, "question"},
            {AskingWindow::CloseQuestion, "close question"}};
        for (const auto& [first, firstName] : kinds)
            for (const auto& [second, secondName] : kinds)
                QTest::addRow("%s under a %s", secondName, firstName) << int(first) << int(second);
    }
    void theSecondBoxWaitsForTheFirst()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        const QString firstName = QStringLiteral("First");
        const QString secondName = QStringLiteral("Second");
        bool secondScheduled = false;
        bool secondAsked = false;
        bool secondAnswered = false;
        int mostAtOnce = 0;
        QStringList seen;
        QTimer user;
        user.setInterval(1);
        connect(&user, &QTimer::timeout, this, [&] {
            const auto up = askingWindowsUp();
            mostAtOnce = std::max(mostAtOnce, int(up.size()));
            if (up.isEmpty())
                return;
            for (const auto& [window, name] : up)
                if (!seen.contains(name))
                    seen.append(name);
            if (!secondScheduled) {
                // Said or asked from the first box's event loop.
                secondScheduled = true;
                QTimer::singleShot(0, this, [&] {
                    secondAsked = true;
                    showAskingWindow(AskingWindow(second), secondName);
                    secondAnswered = true;
                });
                return;
            }
            if (secondAsked)
                answerAskingWindow(up.back().first);
        });
        user.start();
        showAskingWindow(AskingWindow(first), firstName);
        QTRY_VERIFY_WITH_TIMEOUT(secondAnswered && askingWindowsUp().isEmpty(), TestWait::kHungMs);
        user.stop();
        QCOMPARE(mostAtOnce, 1);
        QCOMPARE(seen.size(), 2);
        QVERIFY2(seen.front().contains(firstName), qPrintable(seen.join(u", ")));
        QVERIFY2(seen.back().contains(secondName), qPrintable(seen.join(u", ")));
    }
};

TONVALE_QTEST(OneWindowAsksTest);

#include "OneWindowAsks_test.moc"
