// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a control out of the user's reach without taking the keyboard
// focus: keys and clicks go to the window's native window, as the display
// server sends them, and Qt hands them to the focus of the moment.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/KeyboardFocus.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// A window that counts the keys that reach it: those its fields let go up
// (a session window changes its pane on an arrow key).
class KeyCountingWindow final : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};

// A window with a field, a box holding a second field, and a third field.
struct FocusWindow
{
    std::unique_ptr<KeyCountingWindow> window = std::make_unique<KeyCountingWindow>();
    QLineEdit* first = new QLineEdit(window.get());
    QGroupBox* box = new QGroupBox(window.get());
    QLineEdit* inBox = new QLineEdit(box);
    QLineEdit* last = new QLineEdit(window.get());

    FocusWindow()
    {
        window->resize(300, 200);
        first->setGeometry(10, 10, 120, 24);
        box->setGeometry(10, 50, 200, 60);
        inBox->setGeometry(10, 20, 120, 24);
        last->setGeometry(10, 130, 120, 24);
        window->show();
        window->activateWindow();
    }
    void click(QWidget* w) const
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(window.get(), w->rect().center()));
    }
    void type(const QString& text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
};

} // namespace

class KeyboardFocusHoldTest : public QObject
{
    Q_OBJECT
private slots:
    // The control with the focus, or the box that holds it, is held: the
    // focus stays and the keys typed meanwhile are swallowed, where a
    // disabled control would have handed the focus to the next field and
    // the keys with it. Any other control is disabled. Enabling gives the
    // control back.
    void aControlWithTheFocusIsHeldNotDisabled_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("the field with the focus") << QStringLiteral("field");
        QTest::newRow("the box of the field with the focus") << QStringLiteral("box");
        QTest::newRow("another field") << QStringLiteral("other");
    }
    void aControlWithTheFocusIsHeldNotDisabled()
    {
        QFETCH(QString, taken);
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.click(w.inBox);
        QCOMPARE(QApplication::focusWidget(), w.inBox);
        QWidget* control = taken == u"field" ? static_cast<QWidget*>(w.inBox)
                           : taken == u"box" ? static_cast<QWidget*>(w.box)
                                             : static_cast<QWidget*>(w.last);
        const bool holdsFocus = control != w.last;

        KeyboardFocus::setEnabledKeepingFocus(control, false);
        QCOMPARE(QApplication::focusWidget(), w.inBox);
        QVERIFY(!KeyboardFocus::takesInput(control));
        QCOMPARE(control->isEnabled(), holdsFocus);
        w.type(QStringLiteral("ab"));
        QTest::keyClick(w.window->windowHandle(), Qt::Key_Down);
        QCOMPARE(w.inBox->text(), holdsFocus ? QString() : QStringLiteral("ab"));
        QCOMPARE(w.window->keys, holdsFocus ? 0 : 1); // a field lets Down go up
        QVERIFY(w.first->text().isEmpty());
        QVERIFY(w.last->text().isEmpty());
        // Taken again: nothing changes.
        KeyboardFocus::setEnabledKeepingFocus(control, false);
        QCOMPARE(control->isEnabled(), holdsFocus);

        KeyboardFocus::setEnabledKeepingFocus(control, true);
        QVERIFY(control->isEnabled());
        QVERIFY(KeyboardFocus::takesInput(control));
        QCOMPARE(QApplication::focusWidget(), w.inBox);
        w.type(QStringLiteral("c"));
        QCOMPARE(w.inBox->text(), holdsFocus ? QStringLiteral("c") : QStringLiteral("abc"));
    }

    // The user clicks another field while the control is held: the focus
    // goes there, as always, and the held control is disabled; enabling it
    // later leaves the focus where the user put it.
    void aHeldControlIsDisabledOnceTheUserMovesTheFocus()
    {
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.click(w.inBox);
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, false);
        QVERIFY(w.inBox->isEnabled());
        w.click(w.first);
        QCOMPARE(QApplication::focusWidget(), w.first);
        QTRY_VERIFY(!w.inBox->isEnabled());
        w.type(QStringLiteral("x"));
        QCOMPARE(w.first->text(), QStringLiteral("x"));
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, true);
        QVERIFY(KeyboardFocus::takesInput(w.inBox));
        QCOMPARE(QApplication::focusWidget(), w.first);
    }

    // Another window comes to the front and goes: the window's focus was
    // never moved, so the held control has it again, still held.
    void aHeldControlKeepsTheFocusWhileAnotherWindowIsInFront()
    {
        FocusWindow w;
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.click(w.inBox);
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, false);
        {
            QWidget other;
            other.resize(100, 100);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QApplication::processEvents();
            QVERIFY(w.inBox->isEnabled());
        }
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), w.inBox);
        QVERIFY(w.inBox->isEnabled());
        QVERIFY(!KeyboardFocus::takesInput(w.inBox));
        w.type(QStringLiteral("a"));
        QVERIFY(w.inBox->text().isEmpty());
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, true);
        w.type(QStringLiteral("b"));
        QCOMPARE(w.inBox->text(), QStringLiteral("b"));
    }
};

TONVALE_QTEST(KeyboardFocusHoldTest);
#include "KeyboardFocusHold_test.moc"
