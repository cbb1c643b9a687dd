// SPDX-License-Identifier: GPL-3.0-or-later
// Menu commands in a real session window with its real panes: every command
// reaches one handler once, whatever the focus does during a dialog (Delete
// removes one measurement set, Export and the reports open one dialog), a
// command that cannot act is disabled, a shortcut typed right after an edit
// acts as its item chosen then would, and a recalculation on the Setup pane
// leaves the shown pane alone.
#include "CountingDialogs.h"

#include "app/Application.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformDrag.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/verify/ccPostQual.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using sessionwindowtest::sample;

bool activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QSet<QWidget*> visibleWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.insert(w);
    return shown;
}

// A session window with three sheets in its first run, on the run pane.
struct SessionUnderTest
{
    std::shared_ptr<cSuperSessionDoc> session;
    QPointer<wTonvale2> window;
    std::shared_ptr<cSessionDocCurve> run;
    ccG7runs* pane = nullptr;
    MenuBarCurve* bar = nullptr;

    explicit SessionUnderTest(Application& app)
    {
        session = app.newDocument();
        window = qobject_cast<wTonvale2*>(session->myWindow.data());
        run = session->mySessRunDocs.front();
        for (int sheet = 1; sheet <= 3; ++sheet)
            run->addMeasurementFile(sample(sheet));
        window->selectPane(3);
        pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        pane->flushPendingRedraw();
        bar = MenuBarCurve::of(window);
    }
    ~SessionUnderTest()
    {
        if (window) {
            session->setDirty(false);
            window->close();
        }
    }
    void selectSet(int row)
    {
        pane->listMeasurements()->selectRow(row);
        pane->listMeasurements()->setCurrentCell(row, 1);
    }
};

bool focusOn(QWidget* w)
{
    w->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([w] { return w->hasFocus(); }, TestWait::kHungMs);
}

// What a text field of any kind holds, read and written the way the user
// sees it: a line field, the line inside a spin box, a text editor.
struct FieldText
{
    QWidget* widget = nullptr;

    QLineEdit* line() const
    {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            return spin->findChild<QLineEdit*>();
        return qobject_cast<QLineEdit*>(widget);
    }
    QString text() const
    {
        if (QLineEdit* l = line())
            return l->text();
        return static_cast<QPlainTextEdit*>(widget)->toPlainText();
    }
    QString selected() const
    {
        if (QLineEdit* l = line())
            return l->selectedText();
        return static_cast<QPlainTextEdit*>(widget)->textCursor().selectedText();
    }
    // Empty with no history, then "5" typed by the user, then selected or not.
    void typeFive(bool select) const
    {
        if (QLineEdit* l = line())
            l->setText(QString());
        else
            static_cast<QPlainTextEdit*>(widget)->setPlainText(QString());
        QTest::keyClicks(widget, QStringLiteral("5"));
        if (select) {
            if (QLineEdit* l = line())
                l->selectAll();
            else
                static_cast<QPlainTextEdit*>(widget)->selectAll();
        }
    }
};

} // namespace

class MenuCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    void deleteRemovesOneSetWhateverTheFocusDoes()
    {
        Application app;
        CountingDialogs dialogs;
        SessionUnderTest s(app);
        QVERIFY(activate(s.window));
        QCOMPARE(s.run->measLists.size(), std::size_t(3));

        // Cancel with the focus in the list, Delete there, Delete with the
        // focus in the run list (the pane shown still takes it): each asks
        // once and removes at most one set.
        const struct
        {
            QWidget* focus;
            UserMessages::Answer answer;
            std::size_t left;
        } cases[] = {{s.pane->listMeasurements(), UserMessages::Answer::No, 3},
                     {s.pane->listMeasurements(), UserMessages::Answer::Yes, 2},
                     {s.window->listBoxRuns(), UserMessages::Answer::Yes, 1}};
        for (const auto& c : cases) {
            dialogs.clear();
            s.selectSet(0);
            QVERIFY(focusOn(c.focus));
            s.bar->refresh();
            QVERIFY(s.bar->action(QStringLiteral("EditClear"))->isEnabled());
            dialogs.answer = c.answer;
            s.bar->action(QStringLiteral("EditClear"))->trigger();
            QCOMPARE(dialogs.count(), 1);
            QCOMPARE(s.run->measLists.size(), c.left);
        }
    }

    // Every command of the bar, with the focus in each pane: at most one
    // dialog or window for each.
    void everyCommandOpensAtMostOneDialog_data()
    {
        QTest::addColumn<QString>("focus");
        for (const char* focus : {"run list", "measurement list", "run notes", "setup field", "setup pop-up",
                                  "ink test list", "verify list"})
            QTest::newRow(focus) << QString::fromLatin1(focus);
    }
    void everyCommandOpensAtMostOneDialog()
    {
        QFETCH(QString, focus);
        Application app;
        CountingDialogs dialogs;
        app.showPreferences = [&dialogs] { dialogs.opened(QStringLiteral("preferences")); };
        app.showFeedback = [&dialogs] { dialogs.opened(QStringLiteral("feedback")); };
        SessionUnderTest s(app);
        QVERIFY(activate(s.window));
        dialogs.answer = UserMessages::Answer::Yes;

        const auto putFocus = [&]() -> QWidget* {
            if (focus == u"run list") {
                s.window->selectPane(3);
                return s.window->listBoxRuns();
            }
            if (focus == u"measurement list") {
                s.window->selectPane(3);
                s.selectSet(0);
                return s.pane->listMeasurements();
            }
            if (focus == u"run notes") {
                s.window->selectPane(3);
                s.pane->TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
                return s.pane->EditField1();
            }
            if (focus == u"setup field") {
                s.window->selectPane(1);
                return s.window->setupPane()->fieldCompany();
            }
            if (focus == u"setup pop-up") {
                s.window->selectPane(1);
                return s.window->setupPane()->popupG7target();
            }
            if (focus == u"ink test list") {
                s.window->selectPane(2);
                return s.window->preQualPane()->listSamples();
            }
            s.window->selectPane(4);
            return s.window->postQualPane()->listSamples();
        };

        for (const MenuBarCurve::Item& item : MenuBarCurve::items()) {
            const QString name = QString::fromLatin1(item.name);
            // Quit and Close end the window under test; they have tests of
            // their own. Open Recent is a submenu.
            if (qstrcmp(item.caption, "-") == 0 || name == u"windowsmenu" || name == u"FileQuit" ||
                name == u"FileClose" || name == u"FileOpenRecent")
                continue;
            if (s.run->measLists.empty())
                for (int sheet = 1; sheet <= 3; ++sheet)
                    s.run->addMeasurementFile(sample(sheet));
            QVERIFY(activate(s.window));
            QWidget* target = putFocus();
            QVERIFY2(focusOn(target), qPrintable(name));
            s.bar->refresh();
            QAction* action = s.bar->action(name);
            QVERIFY(action);
            const std::size_t sets = s.run->measLists.size();
            const QSet<QWidget*> before = visibleWindows();
            dialogs.clear();
            action->trigger();
            QApplication::processEvents();
            const QSet<QWidget*> after = visibleWindows();
            const QSet<QWidget*> added = after - before;
            QVERIFY2(dialogs.count() + added.size() <= 1,
                     qPrintable(QStringLiteral("%1 with the focus in the %2 opened %3 and %4 windows")
                                    .arg(name, focus, dialogs.opened().join(QStringLiteral(", ")))
                                    .arg(added.size())));
            QVERIFY2(s.run->measLists.size() + 1 >= sets, qPrintable(name));
            for (QWidget* w : added) {
                if (auto* other = qobject_cast<wTonvale2*>(w))
                    if (const auto session = other->session())
                        session->setDirty(false);
                w->close();
            }
            QApplication::processEvents();
        }
    }

    // Every Edit command, from the menu and by its key, on each kind of
    // text field, with nothing and with text on the clipboard: the field
    // changes as its own keys would change it, and the menu item is enabled
    // exactly where the command acts. (The windows hold no spin box of
    // their own yet; one is put on the Setup pane to stand for it.)
    void editCommandsActOnTextFieldsOnlyWhereTheyCan_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"line", "multi-line", "table cell", "spin box"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void editCommandsActOnTextFieldsOnlyWhereTheyCan()
    {
        QFETCH(QString, kind);
        Application app;
        CountingDialogs dialogs;
        SessionUnderTest s(app);
        QVERIFY(activate(s.window));

        QWidget* field = nullptr;
        if (kind == u"line") {
            s.window->selectPane(1);
            field = s.window->setupPane()->fieldCompany();
        } else if (kind == u"multi-line") {
            s.window->selectPane(1);
            field = s.window->setupPane()->fieldNotes();
        } else if (kind == u"table cell") {
            s.window->listBoxRuns()->setCurrentCell(0, 0);
            s.window->beginRename();
            field = s.window->listBoxRuns()->findChild<QLineEdit*>();
        } else {
            s.window->selectPane(1);
            auto* spin = new QSpinBox(s.window->setupPane());
            spin->setRange(0, 99);
            spin->setGeometry(10, 10, 80, 24);
            spin->show();
            field = spin;
        }
        QVERIFY(field);
        const FieldText text{field};

        const struct
        {
            const char* command;
            bool selected;
            QString after;         // the field's text afterwards; "=" for the clipboard's
            QString clipboard;     // afterwards; "=" for as before
            bool needsClipboard;   // acts only with text on the clipboard
        } commands[] = {
            {"EditUndo", false, QString(), QStringLiteral("="), false},
            {"EditCut", true, QString(), QStringLiteral("5"), false},
            {"EditCopy", true, QStringLiteral("5"), QStringLiteral("5"), false},
            {"EditPaste", true, QStringLiteral("="), QStringLiteral("="), true},
            {"EditClear", true, QString(), QStringLiteral("="), false},
            {"EditSelectAll", false, QStringLiteral("5"), QStringLiteral("="), false},
        };
        for (const auto& c : commands) {
            const QString name = QString::fromLatin1(c.command);
            QAction* action = s.bar->action(name);
            QVERIFY(action);
            for (const bool byKey : {false, true}) {
                for (const QString& clip : {QString(), QStringLiteral("7")}) {
                    const QString where = QStringLiteral("%1 %2 in the %3 field, clipboard \"%4\"")
                                              .arg(name, byKey ? QStringLiteral("by key") : QStringLiteral("from the menu"),
                                                   kind, clip);
                    QVERIFY2(focusOn(field), qPrintable(where));
                    text.typeFive(c.selected);
                    if (clip.isEmpty())
                        QGuiApplication::clipboard()->clear();
                    else
                        QGuiApplication::clipboard()->setText(clip);
                    const bool acts = !c.needsClipboard || !clip.isEmpty();
                    s.bar->refresh();
                    QVERIFY2(action->isEnabled() == acts, qPrintable(where + QStringLiteral(": enabling")));
                    if (byKey) {
                        if (name == u"EditClear")
                            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                        else
                            QTest::keySequence(QApplication::focusWidget(), action->shortcut());
                    } else {
                        // Even a command sent while its item is disabled
                        // leaves a field that cannot take it alone.
                        s.bar->dispatch(name, action);
                    }
                    QApplication::processEvents();
                    QString after = c.after == u"=" ? (clip.isEmpty() ? QStringLiteral("5") : clip) : c.after;
                    QVERIFY2(text.text() == after, qPrintable(where + QStringLiteral(": the field reads \"%1\"").arg(text.text())));
                    if (name == u"EditSelectAll")
                        QVERIFY2(text.selected() == QStringLiteral("5"), qPrintable(where));
                    const QString clipAfter = c.clipboard == u"=" ? clip : c.clipboard;
                    QVERIFY2(QGuiApplication::clipboard()->text() == clipAfter, qPrintable(where));
                    QCOMPARE(s.run->measLists.size(), std::size_t(3));
                }
            }
        }
        QGuiApplication::clipboard()->clear();
    }

    void undoIsEnabledOnlyWhereItCanAct()
    {
        Application app;
        CountingDialogs dialogs;
        SessionUnderTest s(app);
        QVERIFY(activate(s.window));
        QAction* undo = s.bar->action(QStringLiteral("EditUndo"));

        QVERIFY(focusOn(s.window->listBoxRuns()));
        s.bar->refresh();
        QVERIFY(!undo->isEnabled());

        s.window->selectPane(1);
        QLineEdit* company = s.window->setupPane()->fieldCompany();
        QVERIFY(focusOn(company));
        s.bar->refresh();
        QVERIFY(!undo->isEnabled()); // nothing typed yet
        QTest::keyClicks(company, QStringLiteral("Acme"));
        s.bar->refresh();
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QVERIFY(company->text().isEmpty());
    }

    // After any edit the user makes, with no click or menu in between, each
    // shortcut does what its item chosen from the menu does: the enabling
    // the key meets is the one the edit left, never the one before it.
    void everyShortcutActsAsItsItemAfterAnEdit_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"setup operator typed", "setup company typed", "setup notes typed",
                                 "run notes typed", "gray start typed", "run renamed to its name",
                                 "paste from the menu", "save as cancelled", "file dropped"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void everyShortcutActsAsItsItemAfterAnEdit()
    {
        QFETCH(QString, edit);
        Application app;
        CountingDialogs dialogs;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("press.sess2"));
        {
            // A saved session, opened again as the user opens it.
            const auto made = app.newDocument();
            for (int sheet = 1; sheet <= 2; ++sheet)
                made->mySessRunDocs.front()->addMeasurementFile(sample(sheet));
            dialogs.saveAs = file;
            QVERIFY(made->saveSessionDocument());
            dialogs.saveAs.clear(); // every later save dialog is cancelled
            qobject_cast<QWidget*>(made->myWindow.data())->close();
        }
        app.openfile(file);
        QPointer<wTonvale2> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = app.documentIsOpen(file)) != nullptr, TestWait::kHungMs);
        const auto session = window->session();
        const auto run = session->mySessRunDocs.front();
        MenuBarCurve* bar = MenuBarCurve::of(window);
        QVERIFY(!session->dirty());
        QVERIFY(activate(window));
        dialogs.clear();
        const bool onRunPane = !edit.startsWith(u"setup") && edit != u"paste from the menu";
        window->selectPane(onRunPane ? 3 : 1);
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
        QVERIFY(pane);

        // Where the edit is made; the key goes there too.
        const auto editField = [&]() -> QWidget* {
            ccSetup* setup = window->setupPane();
            if (edit == u"setup operator typed")
                return setup->fieldOperator();
            if (edit == u"setup company typed" || edit == u"paste from the menu")
                return setup->fieldCompany();
            if (edit == u"setup notes typed")
                return setup->fieldNotes();
            if (edit == u"run notes typed" || edit == u"save as cancelled") {
                pane->TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
                return pane->EditField1();
            }
            if (edit == u"gray start typed") {
                pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
                return pane->ccGrayControls1()->editCyanStart();
            }
            pane->TabPanel1()->setCurrentIndex(ccG7runs::PageMeasurements);
            if (edit == u"file dropped")
                return pane->listMeasurements();
            window->listBoxRuns()->setCurrentCell(0, 0);
            return window->listBoxRuns();
        };
        // The edit, made as the user makes it; false when it could not be.
        int edits = 0;
        const auto makeEdit = [&](QWidget* field) {
            ++edits;
            if (edit == u"gray start typed") {
                // A new start, taken at Return (the focus stays).
                static_cast<QLineEdit*>(field)->selectAll();
                QTest::keyClicks(field, QString::number(20 + edits));
                QTest::keyClick(field, Qt::Key_Return);
            } else if (edit.endsWith(u"typed")) {
                QTest::keyClicks(field, QStringLiteral("ab"));
            } else if (edit == u"run renamed to its name") {
                window->beginRename();
                auto* editor = window->listBoxRuns()->findChild<QLineEdit*>();
                if (!editor)
                    return false;
                QTest::keyClick(editor, Qt::Key_Return);
            } else if (edit == u"paste from the menu") {
                QGuiApplication::clipboard()->setText(QStringLiteral("ab"));
                bar->refresh(); // the menu opens
                bar->action(QStringLiteral("EditPaste"))->trigger();
            } else if (edit == u"save as cancelled") {
                QTest::keyClicks(field, QStringLiteral("ab"));
                QTest::keySequence(field, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
                if (dialogs.opened() != QStringList{QStringLiteral("save session")})
                    return false;
                dialogs.clear();
            } else {
                if (!dragOnto(field, localFileUrls({sample(3)})).dropAccepted)
                    return false;
            }
            return QTest::qWaitFor([&] { return session->dirty() && !pane->isReadingFiles(); },
                                   TestWait::kHungMs);
        };

        // Each shortcut with what its item does in this state; Close ends
        // the window, so it comes last. (Print Press is enabled as Print
        // is; its key is typed in every kind of window in the menu tests.)
        const struct
        {
            const char* item;
            bool runPaneOnly;   // acts on the run pane only
            const char* dialog; // the dialog it asks, or "" for none
        } shortcuts[] = {
            {"FileSave", false, ""},
            {"FileSaveAs", false, "save session"},
            {"FileExportMeasurementFile", true, "save file"},
            {"FilePrint", true, "print"},
            {"FileClose", false, "save before close"},
        };
        const auto closeLeftOpen = qScopeGuard([&window] {
            if (window) {
                if (const auto left = window->session())
                    left->setDirty(false);
                window->close();
            }
        });
        QStringList wrong;
        for (const auto& shortcut : shortcuts) {
            const QString item = QString::fromLatin1(shortcut.item);
            // The session as saved, the focus where the edit is made and
            // the menus as the last refresh left them.
            if (session->dirty()) {
                bar->refresh();
                bar->action(QStringLiteral("FileSave"))->trigger();
                session->waitForSaves();
            }
            QVERIFY2(!session->dirty(), qPrintable(item));
            QVERIFY(activate(window));
            QWidget* field = editField();
            QVERIFY2(focusOn(field), qPrintable(item));
            if (pane->listMeasurements()->currentRow() < 0)
                pane->listMeasurements()->selectRow(0);
            bar->refresh();
            dialogs.clear();
            QVERIFY2(makeEdit(field), qPrintable(item));
            QVERIFY(window->windowTitle().endsWith(u" *"));
            dialogs.clear();

            // The key goes where the focus is, as the keyboard sends it.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
            QTest::keySequence(focus, bar->action(item)->shortcut());
            session->waitForSaves();

            const bool acts = !shortcut.runPaneOnly || onRunPane;
            const QStringList asked =
                acts && *shortcut.dialog ? QStringList{QString::fromLatin1(shortcut.dialog)} : QStringList();
            QString outcome;
            if (dialogs.opened() != asked)
                outcome =
                    QStringLiteral("asked [%1], not [%2]")
                        .arg(dialogs.opened().join(QStringLiteral(", ")), asked.join(QStringLiteral(", ")));
            else if (item == u"FileSave" && session->dirty())
                outcome = QStringLiteral("did not save");
            else if (item == u"FileClose" &&
                     !QTest::qWaitFor([&] { return !window || !window->isVisible(); }, TestWait::kHungMs))
                outcome = QStringLiteral("did not close the window");
            if (!outcome.isEmpty())
                wrong.append(QStringLiteral("%1 after \"%2\": %3").arg(item, edit, outcome));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QGuiApplication::clipboard()->clear();
    }

    // A recalculation on the Setup pane stays there.
    void setupRecalculationKeepsTheSetupPane_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("TVI") << QStringLiteral("TVI");
        QTest::newRow("G7 after TVI") << QStringLiteral("G7");
        QTest::newRow("TVI reference") << QStringLiteral("reference");
    }
    void setupRecalculationKeepsTheSetupPane()
    {
        QFETCH(QString, change);
        Application app;
        CountingDialogs dialogs;
        SessionUnderTest s(app);
        QVERIFY(activate(s.window));
        s.window->selectPane(1);
        ccSetup* setup = s.window->setupPane();
        if (change == u"TVI") {
            setup->radioTVI()->click();
        } else if (change == u"G7") {
            setup->radioTVI()->click();
            s.window->selectPane(1);
            setup->radioG7()->click();
        } else {
            setup->radioTVI()->click();
            s.window->selectPane(1);
            QVpopupMenu* popup = setup->popupTVIcurve(0);
            QVERIFY(popup->count() > 1);
            popup->setCurrentIndex(popup->currentIndex() == 1 ? 2 : 1);
        }
        QApplication::processEvents();
        QCOMPARE(s.window->currentPaneID(), 1);
        QVERIFY(setup->isVisible());
        QVERIFY(!s.pane->isVisible());
    }
};

TONVALE_QTEST(MenuCommandsTest);
#include "MenuCommands_test.moc"
