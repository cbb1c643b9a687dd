// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's calculation options, Based On, gray-balance controls and
// control-point table, driven as a user drives them.
#include "app/ShellSessionViews.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "compare/ComparisonTest.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "session/ControlPointTable.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/ShellPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

using sessionwindowtest::PaneViews;

// A run of its own session measured from the sample, and its pane.
struct MeasuredPane
{
    std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    std::shared_ptr<cSessionDocCurve> run;
    std::unique_ptr<ccG7runs> pane;

    MeasuredPane()
    {
        session->addMeasurementFile(kSample);
        run = session->mySessRunDocs.front();
        session->setDirty(false);
        pane = std::make_unique<ccG7runs>(run);
        pane->show();
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        pane->flushPendingRedraw();
    }
};

// The cell editor open in the list (closed ones are hidden until deleted).
QLineEdit* editorOf(const QVlistBox& list)
{
    for (QLineEdit* e : list.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

QStringList column(const QVlistBox& list, int c)
{
    QStringList texts;
    for (int r = 0; r < list.rowCount(); ++r)
        texts.append(list.item(r, c) ? list.item(r, c)->text() : QString());
    return texts;
}

void chooseSet(ccG7runs& pane, int row)
{
    pane.PopupOutputCurves()->setCurrentIndex(row);
    pane.flushPendingRedraw();
}

// Edits the Entry cell of a row as the user does: double click, type, Return.
void editEntry(ccG7runs& pane, int row, const QString& text)
{
    QVlistBox* list = pane.ListBoxOutput();
    list->setCurrentCell(row, 0);
    list->editItem(list->item(row, 0));
    QLineEdit* editor = editorOf(*list);
    QVERIFY(editor);
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The list ends the edit on its next turn; the pane redraws.
    QTRY_VERIFY(!editorOf(*list));
    pane.flushPendingRedraw();
}

QStringList popupTexts(const QComboBox& popup)
{
    QStringList texts;
    for (int i = 0; i < popup.count(); ++i)
        texts.append(popup.itemText(i).isEmpty() ? QStringLiteral("-") : popup.itemText(i));
    return texts;
}

// What the user does and what the dialogs are asked, in order, for the
// developer aids of a recalculation.
struct AidEvents
{
    QStringList events;
    bool offThread = false; // a dialog asked off the window's thread
    void dialog(const QString& name)
    {
        events.append(name);
        if (QThread::currentThread() != qApp->thread())
            offThread = true;
    }
};

class AidKeys final : public iModifierKeys
{
public:
    explicit AidKeys(AidEvents& log) : m_log(log) {}
    bool held = false;
    bool optionKey() const override
    {
        m_log.events.append(QStringLiteral("keys"));
        return held;
    }
    bool shiftKey() const override
    {
        m_log.events.append(QStringLiteral("keys"));
        return held;
    }

private:
    AidEvents& m_log;
};

struct AidKeysScope
{
    explicit AidKeysScope(const iModifierKeys& keys) : previous(iModifierKeys::install(&keys)) {}
    ~AidKeysScope() { iModifierKeys::install(previous); }
    const iModifierKeys* previous;
};

class AidPlatform final : public ShellPlatform
{
public:
    explicit AidPlatform(AidEvents& log) : m_log(log) {}
    QString trainingFile;
    qint64 elapsed() const override { return 0; }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        QTimer::singleShot(ms, context, std::move(action));
    }
    QString chooseFileToOpen(QWidget*) override
    {
        m_log.dialog(QStringLiteral("open"));
        return trainingFile;
    }
    QString chooseSessionSaveFile(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    void beep() override {}
    void bringToFront(QWidget*) override {}

private:
    AidEvents& m_log;
};

class AidSaveDialogs final : public SaveDialogs
{
public:
    explicit AidSaveDialogs(AidEvents& log) : m_log(log) {}
    QString folder;
    QString proposed;
    QString chooseSaveFile(QWidget*, const Kind&, const QString& suggestedName) override
    {
        m_log.dialog(QStringLiteral("save"));
        proposed = suggestedName;
        return QDir(folder).filePath(suggestedName);
    }

private:
    AidEvents& m_log;
};

} // namespace

class RunPaneOptionsTest : public QObject
{
    Q_OBJECT

private:
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;

private slots:
    void init()
    {
        m_messages.clear();
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
    }
    void cleanup() { m_scopedMessages.reset(); }

    void pointSetsFillTheTable()
    {
        MeasuredPane p;
        struct Case
        {
            int row;
            int points;
        };
        // 1 %, 5 %, 50 %, P2P-weighted, then the three RIP sets.
        for (const Case& c :
             {Case{1, 101}, Case{2, 21}, Case{5, 3}, Case{0, 25}, Case{8, 25}, Case{9, 18}, Case{10, 23}}) {
            chooseSet(*p.pane, c.row);
            QCOMPARE(p.run->options().outputCurveSet, c.row);
            QCOMPARE(int(p.run->outputCurvePoints.size()), c.points);
            QCOMPARE(p.pane->ListBoxOutput()->rowCount(), c.points);
        }
        chooseSet(*p.pane, 5);
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 127.49999999999999, 255}));
        QCOMPARE(column(*p.pane->ListBoxOutput(), 0),
                 (QStringList{QStringLiteral(".0"), QStringLiteral("50.0"), QStringLiteral("100.0")}));
        // The table shows what the run's curves give at its points.
        const std::vector<ControlPointRow> rows = ControlPointTable::rows(*p.run);
        for (int c = 1; c < 5; ++c)
            QCOMPARE(p.pane->ListBoxOutput()->item(1, c)->text(), rows[1].texts[std::size_t(c)]);
        QCOMPARE(p.pane->textWantedMeasured()->text(), QStringLiteral("\"wanted\" values"));
        QVERIFY(p.session->dirty());
    }

    void editingAddingAndRemovingPoints()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 5); // 0, 50, 100 %
        // 100 % becomes 37.5 %: stored x 2.55, sorted in at once, "custom".
        editEntry(*p.pane, 2, QStringLiteral("37.5"));
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 95.625, 127.49999999999999}));
        QCOMPARE(p.pane->PopupOutputCurves()->currentIndex(), 6);
        QCOMPARE(p.run->options().outputCurveSet, 6);
        // The rows are rebuilt before the next edit can reach them.
        QCOMPARE(column(*p.pane->ListBoxOutput(), 0),
                 (QStringList{QStringLiteral(".0"), QStringLiteral("37.5"), QStringLiteral("50.0")}));

        // 150 is the 100 % point; text without a number is refused.
        editEntry(*p.pane, 1, QStringLiteral("150"));
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 127.49999999999999, 255}));
        editEntry(*p.pane, 1, QStringLiteral("abc"));
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 127.49999999999999, 255}));
        QTRY_COMPARE(p.pane->ListBoxOutput()->item(1, 0)->text(), QStringLiteral("50.0"));
        // Onto another point: refused.
        editEntry(*p.pane, 1, QStringLiteral("0"));
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 127.49999999999999, 255}));

        // Add: the new row's entry is typed; blank or a point already there
        // adds nothing.
        QTest::mouseClick(p.pane->buttonOutputPointPlus(), Qt::LeftButton);
        QLineEdit* editor = editorOf(*p.pane->ListBoxOutput());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editorOf(*p.pane->ListBoxOutput()));
        p.pane->flushPendingRedraw();
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 25.5, 127.49999999999999, 255}));
        for (const QString& typed : {QString(), QStringLiteral("0")}) {
            QTest::mouseClick(p.pane->buttonOutputPointPlus(), Qt::LeftButton);
            editor = editorOf(*p.pane->ListBoxOutput());
            QVERIFY(editor);
            editor->selectAll();
            if (typed.isEmpty())
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!editorOf(*p.pane->ListBoxOutput()));
            p.pane->flushPendingRedraw();
            QCOMPARE(p.run->outputCurvePoints.size(), std::size_t(4));
            QTRY_COMPARE(p.pane->ListBoxOutput()->rowCount(), 4);
        }

        // Remove: nothing without a selection; the selected row's point with one.
        p.pane->ListBoxOutput()->clearSelection();
        QVERIFY(!p.pane->buttonOutputPointMinus()->isEnabled());
        p.pane->buttonOutputPointMinus_Action();
        QCOMPARE(p.run->outputCurvePoints.size(), std::size_t(4));
        p.pane->ListBoxOutput()->selectRow(1);
        QVERIFY(p.pane->buttonOutputPointMinus()->isEnabled());
        QTest::mouseClick(p.pane->buttonOutputPointMinus(), Qt::LeftButton);
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 127.49999999999999, 255}));
        p.pane->ListBoxOutput()->setFocus();
        p.pane->ListBoxOutput()->selectRow(0);
        QTest::keyClick(p.pane->ListBoxOutput(), Qt::Key_Backspace);
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{127.49999999999999, 255}));
        QCOMPARE(p.pane->ListBoxOutput()->rowCount(), 2);
    }

    // Tab ends an edit at once; a Delete right after it removes the point
    // of the row the user sees, the rows having been rebuilt in between.
    void aQuickDeleteAfterATabEditHitsTheRightPoint()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 3); // 0 ... 100 % in steps of 10
        QVlistBox* list = p.pane->ListBoxOutput();
        list->setCurrentCell(10, 0);
        list->editItem(list->item(10, 0)); // 100 %
        QLineEdit* editor = editorOf(*list);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("15"));
        QTest::keyClick(editor, Qt::Key_Tab);
        // No turn of the event loop: the table already shows 15 % in row 2.
        QCOMPARE(list->item(2, 0)->text(), QStringLiteral("15.0"));
        list->setFocus();
        list->selectRow(3); // 20 %
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(p.run->outputCurvePoints, (std::vector<double>{0, 25.5, 38.25, 76.5, 102, 127.49999999999999,
                                                                153, 178.5, 204, 229.49999999999997}));
    }

    // Tab in an edited Entry cell takes the value and goes on to the next
    // cell of the table, Shift+Tab to the cell before, from the row where the
    // edit left its point (sorted elsewhere when taken, where it was when
    // the value is the same or refused); the next Tab goes on from there.
    // Keys go to the window, which routes them to the focus.
    void tabInAnEditedCellGoesOnToTheNextCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("pointRow"); // the Entry text of the row the edit leaves its point in
        for (const bool back : {false, true}) {
            const char* key = back ? "Shift+Tab" : "Tab";
            QTest::addRow("%s, taken and sorted elsewhere", key)
                << QStringLiteral("55") << back << QStringLiteral("55.0");
            QTest::addRow("%s, the same value", key) << QStringLiteral("30") << back << QStringLiteral("30.0");
            QTest::addRow("%s, refused", key) << QStringLiteral("abc") << back << QStringLiteral("30.0");
        }
    }
    void tabInAnEditedCellGoesOnToTheNextCell()
    {
        QFETCH(QString, typed);
        QFETCH(bool, back);
        QFETCH(QString, pointRow);
        MeasuredPane p;
        chooseSet(*p.pane, 3); // 0 ... 100 % in steps of 10
        QWidget* window = p.pane->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVlistBox* list = p.pane->ListBoxOutput();
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentCell(3, 0); // 30 %
        QTest::keyClick(window->windowHandle(), Qt::Key_F2);
        QLineEdit* editor = editorOf(*list);
        QVERIFY(editor);
        editor->selectAll();
        for (const QChar c : typed)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
        // Shift+Tab comes from the platform as Backtab.
        const auto tab = [&] {
            QTest::keyClick(window->windowHandle(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
        };
        tab();
        QTRY_VERIFY(!editorOf(*list));
        p.pane->flushPendingRedraw();
        QCoreApplication::processEvents();
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 0)->text() == pointRow)
                row = r;
        QVERIFY2(row > 0, qPrintable(column(*list, 0).join(u' ')));
        const auto where = [list] {
            return QStringLiteral("the current cell is (%1, %2)")
                .arg(list->currentIndex().row())
                .arg(list->currentIndex().column());
        };
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        const int nextRow = back ? row - 1 : row;
        const int nextColumn = back ? 4 : 1;
        QVERIFY2(list->currentIndex() == list->model()->index(nextRow, nextColumn), qPrintable(where()));
        QVERIFY(list->selectionModel()->isRowSelected(nextRow, QModelIndex()));
        // The next Tab goes on from there, not from the first cell.
        tab();
        QVERIFY2(list->currentIndex() == list->model()->index(nextRow, back ? 3 : 2), qPrintable(where()));
    }

    // However an edit of a control point ends (Return, Enter, Tab,
    // Shift+Tab, a click on another control or on a cell of any other row,
    // Escape), whatever was typed (a new value sorted before or after the
    // rows it passes, nothing, text without a number, a point that is there
    // already, the text erased), in a point's row or in a new row: the table
    // keeps the current cell the user expects, its row selected, and the
    // next arrow key goes on from it. A click makes the cell the user
    // clicked current: that of the point its row showed, wherever the
    // sorting has moved the row. Keys and clicks go to the window, which
    // routes them.
    void everyEndOfAnEditLeavesTheExpectedCurrentCell()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 3); // 0 ... 100 % in steps of 10
        QWidget* window = p.pane->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWindow* handle = window->windowHandle();
        QVlistBox* list = p.pane->ListBoxOutput();
        const auto click = [&](QWidget* widget, QPoint at) {
            const QPoint there = widget->mapTo(window, at);
            QTest::mouseMove(handle, there);
            QTest::mouseClick(handle, Qt::LeftButton, {}, there);
        };
        const auto clickCell = [&](int row, int column) {
            click(list->viewport(), list->visualRect(list->model()->index(row, column)).center());
        };
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(handle, k, modifiers);
        };
        QStringList steps;
        for (int percent = 0; percent <= 100; percent += 10)
            steps.append(percent == 0 ? QStringLiteral(".0") : QStringLiteral("%1.0").arg(percent));

        enum class End { Return, Enter, Tab, ShiftTab, ClickControl, ClickCell, Escape };
        const std::pair<End, const char*> ends[] = {{End::Return, "Return"},
                                                    {End::Enter, "Enter"},
                                                    {End::Tab, "Tab"},
                                                    {End::ShiftTab, "Shift+Tab"},
                                                    {End::ClickControl, "a click on another control"},
                                                    {End::ClickCell, "a click on another cell"},
                                                    {End::Escape, "Escape"}};
        // What is typed over the Entry: nothing typed keeps it (30 % in the
        // point's row, a blank in a new row); an empty text erases it.
        struct Typed
        {
            const char* name;
            std::optional<QString> text;
        };
        const Typed typings[] = {{"a new value", QStringLiteral("55")},
                                 {"a new value sorted past the rows after it", QStringLiteral("75")},
                                 {"a new value sorted before the rows above it", QStringLiteral("5")},
                                 {"nothing typed", std::nullopt},
                                 {"text without a number", QStringLiteral("abc")},
                                 {"a point already there", QStringLiteral("40")},
                                 {"the text erased", QString()}};
        // A click on a cell ends the edit on every row but the edited one,
        // each time on another column.
        const auto clickedRows = [&](bool newRow) {
            QList<int> rows;
            for (int r = 0; r < int(steps.size()); ++r)
                if (newRow || r != 3)
                    rows.append(r);
            return rows;
        };
        for (const bool newRow : {false, true}) {
            for (const auto& [end, endName] : ends) {
                for (const Typed& typed : typings) {
                    for (const int clickedRow :
                         end == End::ClickCell ? clickedRows(newRow) : QList<int>{-1}) {
                        const int clickedColumn = clickedRow < 0 ? -1 : 1 + clickedRow % 4;
                        const QString name =
                            QStringLiteral("%1 in %2 after %3")
                                .arg(QLatin1String(endName),
                                     newRow ? QStringLiteral("a new row") : QStringLiteral("30 %"),
                                     QLatin1String(typed.name)) +
                            (clickedRow < 0 ? QString()
                                            : QStringLiteral(" (the cell of %1 in column %2)")
                                                  .arg(steps[clickedRow])
                                                  .arg(clickedColumn));
                        if (p.pane->PopupOutputCurves()->currentIndex() != 3)
                            chooseSet(*p.pane, 3);
                        QCOMPARE(column(*list, 0), steps);
                        // The edit begins as the user begins it: the "+" button,
                        // or a click in the row and F2 in its Entry cell.
                        if (newRow) {
                            click(p.pane->buttonOutputPointPlus(),
                                  p.pane->buttonOutputPointPlus()->rect().center());
                        } else {
                            clickCell(3, 1);
                            key(Qt::Key_Left);
                            key(Qt::Key_F2);
                        }
                        QVERIFY2(editorOf(*list), qPrintable(name));
                        if (typed.text) {
                            key(Qt::Key_A, Qt::ControlModifier);
                            if (typed.text->isEmpty())
                                key(Qt::Key_Backspace);
                            for (const QChar c : *typed.text)
                                QTest::keyClick(handle, c.toLatin1());
                        }
                        switch (end) {
                        case End::Return:
                            key(Qt::Key_Return);
                            break;
                        case End::Enter:
                            key(Qt::Key_Enter, Qt::KeypadModifier);
                            break;
                        case End::Tab:
                            key(Qt::Key_Tab);
                            break;
                        case End::ShiftTab:
                            key(Qt::Key_Backtab, Qt::ShiftModifier);
                            break;
                        case End::ClickControl:
                            click(p.pane->RadioExportFile(), p.pane->RadioExportFile()->rect().center());
                            break;
                        case End::ClickCell:
                            clickCell(clickedRow, clickedColumn);
                            break;
                        case End::Escape:
                            key(Qt::Key_Escape);
                            break;
                        }
                        QTRY_VERIFY2(!editorOf(*list), qPrintable(name));
                        p.pane->flushPendingRedraw();
                        QCoreApplication::processEvents();

                        // By hand: only a new value (55, 75 or 5 %), typed and
                        // not given up, is taken; it sorts in among the steps of
                        // 10 %, in place of 30 % when it was typed over it. The
                        // row that holds the edited point then: the new value
                        // when taken, else 30 % in its own row; a new row that
                        // added nothing is gone, and the last row (100 %), which
                        // stood above it, takes its part.
                        const bool taken =
                            typed.text && typed.text->size() > 0 && typed.text->front().isDigit() &&
                            !steps.contains(*typed.text + QStringLiteral(".0")) && end != End::Escape;
                        QStringList expected = steps;
                        const QString newValue = taken ? *typed.text + QStringLiteral(".0") : QString();
                        if (taken) {
                            if (!newRow)
                                expected.removeOne(QStringLiteral("30.0"));
                            const qsizetype after =
                                std::count_if(expected.begin(), expected.end(), [&](const QString& t) {
                                    return t.toDouble() < newValue.toDouble();
                                });
                            expected.insert(after, newValue);
                        }
                        QVERIFY2(column(*list, 0) == expected,
                                 qPrintable(name + QStringLiteral(": ") + column(*list, 0).join(u' ')));
                        const QString held = taken    ? newValue
                                             : newRow ? QStringLiteral("100.0")
                                                      : QStringLiteral("30.0");
                        const int heldRow = int(expected.indexOf(held));
                        const bool addedNothing = newRow && !taken;
                        QModelIndex want = list->model()->index(heldRow, 0);
                        if (end == End::Tab && !addedNothing)
                            want = list->model()->index(heldRow, 1);
                        else if (end == End::ShiftTab && !addedNothing)
                            want = list->model()->index(heldRow - 1, 4);
                        else if (end == End::ClickCell)
                            want =
                                list->model()->index(int(expected.indexOf(steps[clickedRow])), clickedColumn);
                        const auto where = [&] {
                            return QStringLiteral("%1: the current cell is (%2, %3), not (%4, %5)")
                                .arg(name)
                                .arg(list->currentIndex().row())
                                .arg(list->currentIndex().column())
                                .arg(want.row())
                                .arg(want.column());
                        };
                        QVERIFY2(list->currentIndex() == want, qPrintable(where()));
                        QVERIFY2(list->selectionModel()->selectedRows().size() == 1 &&
                                     list->selectionModel()->isRowSelected(want.row(), QModelIndex()),
                                 qPrintable(name));
                        QVERIFY2(p.pane->buttonOutputPointMinus()->isEnabled(), qPrintable(name));
                        if (end == End::ClickControl) {
                            QVERIFY2(p.pane->RadioExportFile()->hasFocus(), qPrintable(name));
                            continue;
                        }
                        // The next Down goes on from there, not from the first cell.
                        QVERIFY2(QApplication::focusWidget() == list, qPrintable(name));
                        key(Qt::Key_Down);
                        want = list->model()->index(std::min(want.row() + 1, list->rowCount() - 1),
                                                    want.column());
                        QVERIFY2(list->currentIndex() == want, qPrintable(where()));
                    }
                }
            }
        }
    }

    // A double click whose first press ends an edit of a control point goes
    // to the point the user double-clicked, as the table showed it then,
    // however the edit re-sorted the rows under the pointer: its cell
    // becomes current, and an Entry cell opens its editor. A click made
    // after the double-click time, on the table as drawn again, goes to
    // the row it now shows. The events go to the window as the system
    // sends them (press, release, press, double click, release).
    void aDoubleClickThatEndsAnEditGoesToThePointDoubleClicked()
    {
        MeasuredPane p;
        QWidget* window = p.pane->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWindow* handle = window->windowHandle();
        QVlistBox* list = p.pane->ListBoxOutput();
        QStringList steps;
        for (int percent = 0; percent <= 100; percent += 10)
            steps.append(percent == 0 ? QStringLiteral(".0") : QStringLiteral("%1.0").arg(percent));
        const auto cellCentre = [&](int row, int column) {
            return list->viewport()->mapTo(window,
                                           list->visualRect(list->model()->index(row, column)).center());
        };
        // 10 % edited to 95: it sorts after 90 %, and every row between
        // moves up by one.
        QStringList edited = steps;
        edited.removeOne(QStringLiteral("10.0"));
        edited.insert(edited.indexOf(QStringLiteral("100.0")), QStringLiteral("95.0"));
        const auto beginEdit = [&] {
            if (p.pane->PopupOutputCurves()->currentIndex() != 3 || column(*list, 0) != steps)
                chooseSet(*p.pane, 3);
            QCOMPARE(column(*list, 0), steps);
            QTest::mouseMove(handle, cellCentre(1, 1));
            QTest::mouseClick(handle, Qt::LeftButton, {}, cellCentre(1, 1));
            QTest::keyClick(handle, Qt::Key_Left);
            QTest::keyClick(handle, Qt::Key_F2);
            QVERIFY(editorOf(*list));
            QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(handle, '9');
            QTest::keyClick(handle, '5');
        };
        for (int row = 0; row < int(steps.size()); ++row)
            for (const int clickedColumn : {0, 2}) {
                // (The edited Entry cell is its editor's: a press there stays in it.)
                if (row == 1 && clickedColumn == 0)
                    continue;
                // The point the row showed; the edited row shows the new value.
                const QString shown = row == 1 ? QStringLiteral("95.0") : steps[row];
                const QString name = QStringLiteral("a double click on the row that showed %1, column %2")
                                         .arg(steps[row])
                                         .arg(clickedColumn);
                beginEdit();
                QTest::mouseMove(handle, cellCentre(row, clickedColumn));
                QTest::mouseDClick(handle, Qt::LeftButton, {}, cellCentre(row, clickedColumn));
                QCoreApplication::processEvents();
                QCOMPARE(column(*list, 0), edited);
                const QModelIndex want = list->model()->index(int(edited.indexOf(shown)), clickedColumn);
                QVERIFY2(list->currentIndex() == want,
                         qPrintable(QStringLiteral("%1: the current cell is (%2, %3), not (%4, %5)")
                                        .arg(name)
                                        .arg(list->currentIndex().row())
                                        .arg(list->currentIndex().column())
                                        .arg(want.row())
                                        .arg(want.column())));
                QLineEdit* editor = editorOf(*list);
                if (clickedColumn == 0) {
                    // The Entry cell of that point opens, its value to edit.
                    QVERIFY2(editor, qPrintable(name));
                    QCOMPARE(list->indexAt(editor->geometry().center()), want);
                    QCOMPARE(editor->text(), shown);
                    QTest::keyClick(handle, Qt::Key_Escape);
                    QTRY_VERIFY2(!editorOf(*list), qPrintable(name));
                } else {
                    QVERIFY2(!editor, qPrintable(name));
                }
                QCOMPARE(column(*list, 0), edited);
            }
        // Two clicks apart in time are two clicks: the second, on the table
        // drawn again, goes to the row it shows there (40 % where 30 % was),
        // and a double click there then opens that row's Entry.
        beginEdit();
        QTest::mouseClick(handle, Qt::LeftButton, {}, cellCentre(3, 0));
        QCOMPARE(list->currentIndex(), list->model()->index(int(edited.indexOf(QStringLiteral("30.0"))), 0));
        QVERIFY(!editorOf(*list));
        p.pane->flushPendingRedraw();
        list->viewport()->repaint();
        QTest::mouseClick(handle, Qt::LeftButton, {}, cellCentre(3, 2));
        QCOMPARE(list->currentIndex(), list->model()->index(3, 2));
        QCOMPARE(list->item(3, 0)->text(), QStringLiteral("40.0"));
        QTest::mouseDClick(handle, Qt::LeftButton, {}, cellCentre(3, 0));
        QLineEdit* editor = editorOf(*list);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("40.0"));
        QTest::keyClick(handle, Qt::Key_Escape);
        QTRY_VERIFY(!editorOf(*list));
    }

    void sortingAndCellColours()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 3); // 10 % steps: "9.0" never sorts after "10.0"
        QVlistBox* list = p.pane->ListBoxOutput();
        QVERIFY(list->horizontalHeader()->isVisible());
        QVERIFY(list->horizontalHeader()->sectionsClickable());
        QSignalSpy clicked(list->horizontalHeader(), &QHeaderView::sectionClicked);
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("100.0"));
        QCOMPARE(p.run->options().outputColumnSort, -1);
        p.pane->refreshOutputList(); // a rebuild keeps the stored order
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("100.0"));
        QCOMPARE(list->item(10, 0)->text(), QStringLiteral(".0"));

        // The rows' tints: Entry grey, C cyan, K grey, alternating by row.
        list->clearSelection();
        list->setCurrentItem(nullptr);
        const QImage image = list->viewport()->grab().toImage();
        auto at = [&](int row, int c) {
            const QRect cell = list->visualItemRect(list->item(row, c));
            return QColor(image.pixel(cell.left() + 2, cell.center().y())).rgb();
        };
        QCOMPARE(at(0, 0), QColor(240, 240, 240).rgb());
        QCOMPARE(at(1, 0), QColor(245, 245, 245).rgb());
        QCOMPARE(at(0, 1), QColor(225, 255, 255).rgb());
        QCOMPARE(at(1, 2), QColor(255, 236, 255).rgb());
        QCOMPARE(at(0, 4), QColor(225, 225, 225).rgb());
    }

    void deltaAndTheRunWithoutGrayBalance()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 5);
        QTest::mouseClick(p.pane->CheckBoxListAsDelta(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(p.run->options().outputCurvesAsDelta);
        p.pane->flushPendingRedraw();
        const std::vector<ControlPointRow> delta = ControlPointTable::rows(*p.run);
        QCOMPARE(p.pane->ListBoxOutput()->item(1, 2)->text(), delta[1].texts[2]);

        // Without gray balance C, M and Y show the cyan curve in both views.
        QTest::mouseClick(p.pane->ccGrayControls1()->CheckBoxGrayBalance(), Qt::LeftButton, {},
                          QPoint(5, 10));
        QVERIFY(!p.run->options().doGrayBalance);
        p.pane->flushPendingRedraw();
        for (bool asDelta : {true, false}) {
            if (p.pane->CheckBoxListAsDelta()->isChecked() != asDelta)
                QTest::mouseClick(p.pane->CheckBoxListAsDelta(), Qt::LeftButton, {}, QPoint(5, 10));
            p.pane->flushPendingRedraw();
            QVlistBox* list = p.pane->ListBoxOutput();
            QCOMPARE(list->item(1, 2)->text(), list->item(1, 1)->text());
            QCOMPARE(list->item(1, 3)->text(), list->item(1, 1)->text());
        }
    }

    // A default run: the gray-balance controls show its values and opening
    // the pane changes nothing.
    void grayControlsOnADefaultRun()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        session->setDirty(false);
        const cRunOptions before = run->options();
        ccG7runs pane(run);
        pane.show();
        ccGrayControls* gray = pane.ccGrayControls1();
        QCOMPARE(gray->mySessionDoc(), run);
        QCOMPARE(gray->editCyanStart()->text(), QStringLiteral("50.0"));
        QCOMPARE(gray->SliderStart()->value(), 50);
        QVERIFY(!gray->editGrayAim_a()->isEnabled());
        QVERIFY(!gray->editGrayAim_b()->isEnabled());
        QVERIFY(!gray->PushButtonRecalcAims()->isEnabled());
        QVERIFY(!gray->PushButtonRecalcControl()->isEnabled());
        QVERIFY(run->options() == before);
        QVERIFY(!session->dirty());
    }

    // The gray-balance controls' "recalc" has the pane recalculate the run.
    void grayRecalcGoesThroughThePane()
    {
        MeasuredPane p;
        ccGrayControls* gray = p.pane->ccGrayControls1();
        gray->tabPanelOutput1()->setValue(2);
        QTest::mouseClick(gray->CheckBoxGrayErrorSupression(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(p.run->options().avgPinwheel);
        QVERIFY(gray->PushButtonRecalcControl()->isEnabled());
        p.pane->flushPendingRedraw();
        p.session->setDirty(false);
        QSignalSpy curves(p.run.get(), &cSessionDocRoot::curvesChanged);
        const int redraws = p.pane->redrawCount();
        QTest::mouseClick(gray->PushButtonRecalcControl(), Qt::LeftButton);
        QVERIFY(curves.count() >= 1);
        QVERIFY(p.pane->redrawCount() > redraws);
        QVERIFY(p.session->dirty());
        QVERIFY(!gray->PushButtonRecalcAims()->isEnabled());
        QVERIFY(!gray->PushButtonRecalcControl()->isEnabled());
        QVERIFY(!gray->ListBox50aimsPI()->item(0, 0)->text().isEmpty());
    }

    // Shift and Alt held as the user starts a recalculation in the pane: the
    // keys are read as the action starts, and the regression's two dialogs
    // come up on the window's thread, the training file before the run
    // changes (the recalculation starts from its answer) and the solved aims
    // after the solve. Opening the pane, which recalculates too, asks
    // nothing.
    void developerKeysOfferTheRegressionFiles()
    {
        AidEvents log;
        AidKeys keys(log);
        AidPlatform platform(log);
        AidSaveDialogs saves(log);
        QTemporaryDir folder;
        saves.folder = folder.path();
        platform.trainingFile = sessionwindowtest::sample(2);
        const AidKeysScope keysScope(keys);
        const ScopedShellPlatform platformScope(platform);
        const ScopedSaveDialogs savesScope(saves);
        keys.held = true;

        MeasuredPane p;
        QVERIFY(!log.events.contains(QStringLiteral("open")));
        QVERIFY(!log.events.contains(QStringLiteral("save")));
        connect(p.run.get(), &cSessionDocRoot::optionsChanged, this,
                [&log] { log.events.append(QStringLiteral("options")); });
        connect(p.run.get(), &cSessionDocRoot::curvesChanged, this,
                [&log] { log.events.append(QStringLiteral("curves")); });
        const QString aims = folder.filePath(QStringLiteral("untitled"));
        const auto asked = [&log] {
            QStringList dialogs;
            for (const QString& e : std::as_const(log.events))
                if (e != u"keys" && e != u"curves")
                    dialogs.append(e);
            return dialogs;
        };

        // The engine chosen from the keyboard: "New World", the regression.
        p.pane->groupBoxSecretSauce()->show();
        QComboBox* engine = p.pane->PopupMenu1();
        engine->setFocus();
        QCOMPARE(engine->currentIndex(), 1);
        log.events.clear();
        QTest::keyClick(engine, Qt::Key_Down);
        QVERIFY(p.run->options().sliceInterpPlus);
        QCOMPARE(log.events.value(0), QStringLiteral("keys"));
        QCOMPARE(asked(),
                 (QStringList{QStringLiteral("open"), QStringLiteral("options"), QStringLiteral("save")}));
        QVERIFY(
            !log.events.mid(log.events.indexOf(QStringLiteral("options"))).contains(QStringLiteral("keys")));
        QVERIFY(log.events.lastIndexOf(QStringLiteral("curves")) >
                log.events.indexOf(QStringLiteral("save")));
        QVERIFY(!log.offThread);
        QCOMPARE(saves.proposed, QStringLiteral("untitled"));
        QVERIFY(QFileInfo::exists(aims));
        QVERIFY(m_messages.messageTexts().isEmpty());

        // The gray-balance controls' recalc, keys up for the edit that
        // offers it, held for the click.
        QFile::remove(aims);
        ccGrayControls* gray = p.pane->ccGrayControls1();
        gray->tabPanelOutput1()->setValue(2);
        keys.held = false;
        QTest::mouseClick(gray->CheckBoxGrayErrorSupression(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(gray->PushButtonRecalcControl()->isEnabled());
        QVERIFY(!QFileInfo::exists(aims));
        keys.held = true;
        log.events.clear();
        QTest::mouseClick(gray->PushButtonRecalcControl(), Qt::LeftButton);
        QCOMPARE(log.events.value(0), QStringLiteral("keys"));
        QCOMPARE(asked(), (QStringList{QStringLiteral("open"), QStringLiteral("save")}));
        QVERIFY(!log.offThread);
        QVERIFY(QFileInfo::exists(aims));
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // "Save Raw Slices" ticked: the next build of the run's slice set asks,
    // through the program's own views, where to write them, and writes them
    // there.
    void theRawSlicesGoWhereTheUserSaysWhenTheBoxIsTicked()
    {
        AidEvents log;
        AidSaveDialogs saves(log);
        QTemporaryDir folder;
        saves.folder = folder.path();
        ScopedSaveDialogs scopedSaves(saves);
        ShellSessionViews views;
        SessionViews* const before = SessionViews::install(&views);
        const auto restore = qScopeGuard([before] { SessionViews::install(before); });

        MeasuredPane p;
        p.pane->groupBoxSecretSauce()->show();
        QTest::mouseClick(p.pane->CheckBoxSaveRawSlices(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(p.run->options().saveRawSlices);
        log.events.clear();
        // Synthetic slices off: the slice set is built again.
        QVERIFY(p.pane->CheckBoxSyntheticSlices()->isChecked());
        QTest::mouseClick(p.pane->CheckBoxSyntheticSlices(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!p.run->options().syntheticSlices);
        QVERIFY(log.events.contains(QStringLiteral("save")));
        QCOMPARE(saves.proposed, p.run->name + QStringLiteral(" raw slices.txt"));
        QFile dump(QDir(folder.path()).filePath(saves.proposed));
        QVERIFY(dump.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(dump.readLine().trimmed(), QByteArray("begin_data_format"));
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // Every option box shows what the run holds, "K uses CMY" among them.
    void optionBoxesFollowTheRun()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        cRunOptions o = run->options();
        o.KcurveUsesCMY = true;
        o.syntheticSlices = false;
        o.doGrayBalance = false;
        run->setOptions(o);
        session->setDirty(false);
        ccG7runs pane(run);
        QVERIFY(pane.CheckBoxKusesCMY()->isChecked());
        QVERIFY(!pane.CheckBoxSyntheticSlices()->isChecked());
        QVERIFY(!pane.CheckBox1()->isChecked());
        QVERIFY(!pane.ccGrayControls1()->CheckBoxGrayBalance()->isChecked());
        QVERIFY(!session->dirty());

        pane.groupBoxSecretSauce()->show();
        QTest::mouseClick(pane.CheckBoxKusesCMY(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!run->options().KcurveUsesCMY);
        QVERIFY(session->dirty());

        // "Secret Sauce" and "Precision Gray Balance" are one option.
        QTest::mouseClick(pane.CheckBoxSyntheticSlices(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(run->options().syntheticSlices);
        QVERIFY(pane.ccGrayControls1()->CheckBoxPrecisionGray()->isChecked());
        pane.ccGrayControls1()->CheckBoxPrecisionGray()->setChecked(false);
        QVERIFY(!run->options().syntheticSlices);
        QVERIFY(!pane.CheckBoxSyntheticSlices()->isChecked());

        // The engine: "New World" keeps the lookup method, "Classic" sets it.
        pane.PopupMenu1()->setCurrentIndex(2);
        QVERIFY(run->options().sliceInterpPlus);
        pane.PopupMenu1()->setCurrentIndex(0);
        QVERIFY(!run->options().sliceInterpPlus);
        QCOMPARE(run->options().sliceInterpMethod, QStringLiteral("quads"));
        pane.PopupMenu1()->setCurrentIndex(1);
        QCOMPARE(run->options().sliceInterpMethod, QStringLiteral("pinwheel"));
        QCOMPARE(pane.PopupMenu1()->itemText(2), QStringLiteral("New World"));
    }

    void basedOnOffersNoCycle()
    {
        const auto session = cSuperSessionDoc::create();
        const auto a = session->newSession();
        const auto b = session->newSession();
        const auto c = session->newSession();
        a->rename(QStringLiteral("A"));
        b->rename(QStringLiteral("B"));
        c->rename(QStringLiteral("C"));
        for (const auto& run : {a, b, c}) {
            run->addMeasurementFile(kSample);
            run->calcAggregateCurve();
        }
        b->setSourceCurves(a);
        c->setSourceCurves(b);
        session->setDirty(false);
        ccG7runs paneA(a), paneB(b), paneC(c);
        const QString sep = QStringLiteral("-");
        const QString none = QStringLiteral("Linear (none)");
        const QString marovel = QStringLiteral("Marovel Curves...");
        QCOMPARE(popupTexts(*paneA.popupBasedOn()), (QStringList{none, sep, marovel}));
        QCOMPARE(popupTexts(*paneB.popupBasedOn()),
                 (QStringList{none, sep, QStringLiteral("A"), sep, marovel}));
        QCOMPARE(popupTexts(*paneC.popupBasedOn()),
                 (QStringList{none, sep, QStringLiteral("A"), QStringLiteral("B"), sep, marovel}));
        QCOMPARE(paneA.popupBasedOn()->currentIndex(), 0);
        QCOMPARE(paneB.popupBasedOn()->currentIndex(), 2);
        QCOMPARE(paneC.popupBasedOn()->currentIndex(), 3);
        QVERIFY(!session->dirty());

        // B based on nothing: B and the run based on it recalculate once each.
        QSignalSpy curvesB(b.get(), &cSessionDocRoot::curvesChanged);
        QSignalSpy curvesC(c.get(), &cSessionDocRoot::curvesChanged);
        paneB.popupBasedOn()->setCurrentIndex(0);
        QVERIFY(!b->mySourceCurveDoc);
        QCOMPARE(curvesB.count(), 1);
        QCOMPARE(curvesC.count(), 1);
        QVERIFY(session->dirty());

        // A choice the run refuses (A's list went stale: B was based on A
        // meanwhile) is reported and the real source shown again.
        paneA.populateBasedOnPopup();
        QCOMPARE(popupTexts(*paneA.popupBasedOn()),
                 (QStringList{none, sep, QStringLiteral("B"), QStringLiteral("C"), sep, marovel}));
        b->setSourceCurves(a);
        paneA.popupBasedOn()->setCurrentIndex(2); // "B", based on A by now
        QCOMPARE(m_messages.messageTexts().size(), 1);
        QVERIFY(!a->mySourceCurveDoc);
        QCOMPARE(paneA.popupBasedOn()->currentText(), none);
    }

    // The Analyze tab's Run-to-Run test comes and goes with the run's source
    // and compares with the run it is based on now; the test in front stays.
    void runToRunFollowsBasedOn()
    {
        const auto session = cSuperSessionDoc::create();
        const auto a = session->newSession();
        const auto b = session->newSession();
        const auto c = session->newSession();
        for (const auto& run : {a, b, c}) {
            run->addMeasurementFile(kSample);
            run->calcAggregateCurve();
        }
        a->rename(QStringLiteral("A"));
        c->rename(QStringLiteral("C"));
        ccG7runs pane(b);
        const auto captions = [&pane] {
            QStringList texts;
            const CustomTabPanelTabs* tabs = pane.ccAnalyzeColorTool()->tabPanelTests();
            for (int i = 0; i < tabs->tabCount(); ++i)
                texts.append(tabs->caption(i));
            return texts;
        };
        QCOMPARE(captions(), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7"), QStringLiteral("TVI")}));
        const QString front = pane.ccAnalyzeColorTool()->tabPanelTests()->currentCaption();

        b->setSourceCurves(a);
        QCOMPARE(captions(), (QStringList{QStringLiteral("Run-to-Run"), QStringLiteral("Ink & Paper"),
                                          QStringLiteral("G7"), QStringLiteral("TVI")}));
        QCOMPARE(pane.ccAnalyzeColorTool()->tabPanelTests()->currentCaption(), front);
        pane.ccAnalyzeColorTool()->tabPanelTests()->selectByname(QStringLiteral("Run-to-Run"));
        QCOMPARE(popupTexts(*pane.ccAnalyzeColorTool()->findChild<QComboBox*>(QStringLiteral("popupRef"))),
                 QStringList{QStringLiteral("< A >")});

        b->setSourceCurves(c);
        QCOMPARE(pane.ccAnalyzeColorTool()->tabPanelTests()->currentCaption(), QStringLiteral("Run-to-Run"));
        QCOMPARE(popupTexts(*pane.ccAnalyzeColorTool()->findChild<QComboBox*>(QStringLiteral("popupRef"))),
                 QStringList{QStringLiteral("< C >")});

        b->setSourceCurves(nullptr);
        QCOMPARE(captions(), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7"), QStringLiteral("TVI")}));
    }

    // A pane made before the target changes in Setup offers the new target
    // as "Selected in Setup", and the Ink & Paper results follow it.
    void theAnalyzeReferencesFollowTheTarget()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        run->addMeasurementFile(kSample);
        run->calcAggregateCurve();
        const auto& standards = ColorStandardsRegistry::shared().colorStandards();
        QVERIFY(standards.size() >= 2);
        session->setSelectedColorStd(standards[0]);
        ccG7runs pane(run);
        ccCurveCompTool* tool = pane.ccAnalyzeColorTool();
        tool->tabPanelTests()->selectByname(QStringLiteral("Ink & Paper"));
        QCOMPARE(tool->popupRef()->itemText(1), standards[0]->name);
        QCOMPARE(tool->curTest()->myRef, standards[0]);

        session->setSelectedColorStd(standards[1]);
        QCOMPARE(tool->popupRef()->itemText(0), QStringLiteral("Selected in Setup"));
        QCOMPARE(tool->popupRef()->itemText(1), standards[1]->name);
        QCOMPARE(tool->popupRef()->currentText(), standards[1]->name);
        QCOMPARE(tool->curTest()->myRef, standards[1]);
    }

    // A session file whose runs name each other as sources opens, and each
    // pane lists the sources it may take.
    void aSessionFileWithASourceLoopOpens()
    {
        QTemporaryDir scratch;
        const QString file = scratch.filePath(QStringLiteral("loop.sess2"));
        {
            const auto container = SessionContainer::create(file);
            auto entry = [](std::initializer_list<std::pair<const char*, const char*>> keys) {
                QByteArray text;
                for (const auto& [name, value] : keys)
                    text += QByteArray(name) + '\n' + QByteArray(value) + '\n';
                return text;
            };
            QVERIFY(container->root().child(QStringLiteral("prefsFile")).write(entry({{"runNum0", "1"}})));
            for (const auto& [folder, name, source] :
                 {std::tuple{"run0", "X", "run1"}, std::tuple{"run1", "Y", "run0"}}) {
                SessionContainerItem item = container->root().child(QString::fromLatin1(folder));
                QVERIFY(item.createFolder());
                QVERIFY(item.child(QStringLiteral("prefsFile"))
                            .write(entry({{"runName", name},
                                          {"saveName", folder},
                                          {"sourceCurvesType", "previousRun"},
                                          {"sourceCurvesName", source}})));
            }
            QVERIFY(container->commit());
        }
        PaneViews views;
        const ScopedSessionViews scoped(views);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto session = cSuperSessionDoc::openSessionFile(file);
        QVERIFY(session);
        QPointer<wTonvale2> window = views.last;
        QVERIFY(window);
        for (const auto& run : session->mySessRunDocs) {
            auto* pane = dynamic_cast<ccG7runs*>(window->runPane(run.get()).get());
            QVERIFY(pane);
            pane->populateBasedOnPopup();
            QVERIFY(pane->popupBasedOn()->count() >= 3);
        }
        QVERIFY(!session->dirty());
        wTonvale2::setRunPaneMaker({});
        delete window.data();
    }

    // A saved session opens unchanged: every option control shows the run's
    // value (gray balance off, K uses CMY, a b* of -2.004, a start of 37.5)
    // and nothing is written back or marked changed.
    void aSavedSessionOpensUnchanged()
    {
        QTemporaryDir scratch;
        PaneViews views;
        const ScopedSessionViews scoped(views);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        views.saveAs = scratch.filePath(QStringLiteral("options.sess2"));
        {
            const auto session = cSuperSessionDoc::create();
            session->addMeasurementFile(kSample);
            const auto run = session->mySessRunDocs.front();
            cRunOptions o = run->options();
            o.doGrayBalance = false;
            o.KcurveUsesCMY = true;
            o.paperWhiteB = -2.004;
            o.featherOffStart100 = 37.5;
            o.grayAimCustom = true;
            QVERIFY(run->setOptions(o));
            QVERIFY(session->saveSessionDocument());
            delete views.last.data();
        }
        const auto session = cSuperSessionDoc::openSessionFile(views.saveAs);
        QVERIFY(session);
        const auto run = session->mySessRunDocs.front();
        QSignalSpy options(run.get(), &cSessionDocRoot::optionsChanged);
        auto* pane = dynamic_cast<ccG7runs*>(views.last->runPane(run.get()).get());
        QVERIFY(pane);
        pane->flushPendingRedraw();
        QCOMPARE(run->options().paperWhiteB, -2.004);
        QCOMPARE(run->options().featherOffStart100, 37.5);
        QVERIFY(!run->options().doGrayBalance);
        QVERIFY(pane->CheckBoxKusesCMY()->isChecked());
        QVERIFY(!pane->CheckBox1()->isChecked());
        ccGrayControls* gray = pane->ccGrayControls1();
        QVERIFY(!gray->CheckBoxGrayBalance()->isChecked());
        QCOMPARE(gray->editGrayAim_b()->text(), QStringLiteral("-2.0"));
        QCOMPARE(gray->editCyanStart()->text(), QStringLiteral("37.5"));
        QVERIFY(!gray->tabPanelOutput1()->tabEnabled(2));
        QCOMPARE(options.count(), 0);
        QVERIFY(!session->dirty());
        wTonvale2::setRunPaneMaker({});
        delete views.last.data();
    }

    // The Create Curves tab of a measured run, for a look: the control
    // points beside the output graph, the gray-balance controls below it.
    void rendersTheCreateCurvesTab()
    {
        MeasuredPane p;
        chooseSet(*p.pane, 0);
        p.pane->resize(ccG7runs::kDesignSize);
        p.pane->flushPendingRedraw();
        QTRY_VERIFY(p.pane->ListBoxOutput()->rowCount() == 25);
        const QString folder = QStringLiteral(TONVALE_BUILD_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        for (int page = 0; page < 3; ++page) {
            p.pane->ccGrayControls1()->tabPanelOutput1()->setValue(page);
            const QImage image = p.pane->grab().toImage();
            QVERIFY(image.save(folder + QStringLiteral("/runpane_create_curves_%1.png").arg(page + 1)));
        }
        // The gray print aims of the run are on show.
        p.pane->ccGrayControls1()->tabPanelOutput1()->setValue(0);
        QVERIFY(!p.pane->ccGrayControls1()->ListBox50aimsPI()->item(1, 0)->text().isEmpty());
    }
};

TONVALE_QTEST(RunPaneOptionsTest);

#include "RunPaneOptions_test.moc"
