// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a control out of the user's reach without taking the keyboard
// focus: keys and clicks go to the window's native window, as the display
// server sends them, and Qt hands them to the focus of the moment.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/KeyboardFocus.h"

#include "ui/shell/MenuBarCurve.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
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

    // A held control keeps the focus but is drawn as a disabled one (its
    // palette's active and inactive colours are its disabled ones, for its
    // children too), so that no key vanishes without a sign; given back it
    // looks as it did, pixel for pixel.
    void aHeldControlLooksUnavailable_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("the button with the focus") << QStringLiteral("button");
        QTest::newRow("the box of the field with the focus") << QStringLiteral("box");
    }
    void aHeldControlLooksUnavailable()
    {
        QFETCH(QString, taken);
        FocusWindow w;
        auto* button = new QPushButton(QStringLiteral("Recalculate"), w.window.get());
        button->setGeometry(150, 10, 120, 28);
        button->show();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        const bool onButton = taken == u"button";
        QWidget* control = onButton ? static_cast<QWidget*>(button) : w.box;
        QWidget* focus = onButton ? static_cast<QWidget*>(button) : w.inBox;
        focus->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), focus);
        const QPalette::ColorRole role = onButton ? QPalette::ButtonText : QPalette::Text;
        const QColor enabledColour = focus->palette().color(QPalette::Active, role);
        const QColor disabledColour = focus->palette().color(QPalette::Disabled, role);
        QVERIFY(enabledColour != disabledColour); // else the look could not tell
        const QImage before = button->grab().toImage();

        KeyboardFocus::setEnabledKeepingFocus(control, false);
        QCOMPARE(QApplication::focusWidget(), focus);
        QVERIFY(control->isEnabled());
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(focus->palette().color(group, role), disabledColour);
        if (onButton)
            QVERIFY(button->grab().toImage() != before);

        KeyboardFocus::setEnabledKeepingFocus(control, true);
        QCOMPARE(focus->palette().color(QPalette::Active, role), enabledColour);
        QVERIFY(!control->testAttribute(Qt::WA_SetPalette));
        QCOMPARE(button->grab().toImage(), before);
        QCOMPARE(QApplication::focusWidget(), focus);

        // Held, then left by the user: disabled, and drawn as every disabled
        // control is, its own palette back.
        KeyboardFocus::setEnabledKeepingFocus(control, false);
        w.click(w.last);
        QTRY_VERIFY(!control->isEnabled());
        QVERIFY(!control->testAttribute(Qt::WA_SetPalette));
        QCOMPARE(focus->palette().color(QPalette::Active, role), enabledColour);
    }

    // A held field takes no key, and claims none in Qt's shortcut-override
    // step either: the window's own shortcuts on those keys act, once each,
    // and the field's text stays as it was.
    void aHeldFieldClaimsNoShortcut_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Ctrl+A") << QKeyCombination(Qt::CTRL | Qt::Key_A);
        QTest::newRow("Ctrl+Z") << QKeyCombination(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("Delete") << QKeyCombination(Qt::Key_Delete);
        QTest::newRow("Backspace") << QKeyCombination(Qt::Key_Backspace);
    }
    void aHeldFieldClaimsNoShortcut()
    {
        QFETCH(QKeyCombination, key);
        FocusWindow w;
        auto* action = new QAction(w.window.get());
        action->setShortcut(QKeySequence(key));
        w.window->addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.click(w.inBox);
        w.type(QStringLiteral("ab"));
        QTest::keyClick(w.window->windowHandle(), Qt::Key_Left);
        // Taken by the field while it takes keys.
        QTest::keyClick(w.window->windowHandle(), key.key(), key.keyboardModifiers());
        QCOMPARE(triggered.size(), 0);

        const QString text = w.inBox->text();
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, false);
        w.window->keys = 0; // (the field let the Ctrl key itself go up)
        QTest::keyClick(w.window->windowHandle(), key.key(), key.keyboardModifiers());
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(w.inBox->text(), text);
        QCOMPARE(QApplication::focusWidget(), w.inBox);
        QCOMPARE(w.window->keys, 0);
        KeyboardFocus::setEnabledKeepingFocus(w.inBox, true);
    }

    // In a window with the program's menu bar the Edit menu's text commands
    // act on the focused field only where it takes them: a held field takes
    // none (Undo would change a field that looks disabled), so the items are
    // disabled and their keys are refused, the field drawn as unavailable.
    // Given back, the field's keys act again.
    void theEditMenuLeavesAHeldFieldAlone()
    {
        QMainWindow window;
        auto* central = new QWidget(&window);
        auto* field = new QLineEdit(central);
        field->setGeometry(10, 10, 160, 24);
        auto* other = new QLineEdit(central);
        other->setGeometry(10, 50, 160, 24);
        window.setCentralWidget(central);
        window.resize(300, 200);
        MenuBarCurve* bar = MenuBarCurve::install(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWindow* keys = window.windowHandle();
        field->setFocus(Qt::MouseFocusReason);
        for (const char c : {'a', 'b'})
            QTest::keyClick(keys, c);
        QCOMPARE(field->text(), QStringLiteral("ab"));

        KeyboardFocus::setEnabledKeepingFocus(field, false);
        QSignalSpy undo(bar->action(QStringLiteral("EditUndo")), &QAction::triggered);
        QSignalSpy selectAll(bar->action(QStringLiteral("EditSelectAll")), &QAction::triggered);
        for (const QKeyCombination key :
             {QKeyCombination(Qt::CTRL | Qt::Key_Z), QKeyCombination(Qt::CTRL | Qt::Key_A),
              QKeyCombination(Qt::Key_Delete)})
            QTest::keyClick(keys, key.key(), key.keyboardModifiers());
        QCOMPARE(undo.size(), 0);
        QCOMPARE(selectAll.size(), 0);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->palette().color(QPalette::Active, QPalette::Text),
                 field->palette().color(QPalette::Disabled, QPalette::Text));
        bar->refresh();
        QVERIFY(!bar->action(QStringLiteral("EditUndo"))->isEnabled());
        QVERIFY(!bar->action(QStringLiteral("EditSelectAll"))->isEnabled());

        KeyboardFocus::setEnabledKeepingFocus(field, true);
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(field->hasSelectedText());
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
    }
};

TONVALE_QTEST(KeyboardFocusHoldTest);
#include "KeyboardFocusHold_test.moc"
