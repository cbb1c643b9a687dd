// SPDX-License-Identifier: GPL-3.0-or-later
// The list box and its printing, the silent pop-up menu, the push button
// that asks its window, the utility picture buttons, the list overlay, the
// progress window and the edge-lock layout helper.
#include "foundation/QVrect.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/QVcontrolGlobals.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/QVpushbutton.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/controls/wDocOpenProgress.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

// A white RGB32 sheet of the given size, so any pixel that is not white after printing was drawn
// by the list.
QImage page(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A list of three columns 100, 100 and 200 wide with a heading.
void threeColumns(QVlistBox& list, int rows)
{
    list.setColumnCount(3);
    list.setHorizontalHeaderLabels({QStringLiteral("Set"), QStringLiteral("dE"), QStringLiteral("Notes")});
    list.setColumnWidth(0, 100);
    list.setColumnWidth(1, 100);
    list.setColumnWidth(2, 200);
    // Every row gets text in all three columns: the label "Row i", then "1.5" and "ok". The total
    // column width of 400 is what the print tests scale against.
    for (int i = 0; i < rows; ++i)
        list.addRow(QStringLiteral("Row %1").arg(i), {QStringLiteral("1.5"), QStringLiteral("ok")});
}

// A pop-up whose selection fails once, as a window's own handler might.
class FailingPopup : public QVpopupMenu
{
public:
    // Set by a test just before a selection. It is cleared before the throw, so only that one
    // selectRow fails and every later call reaches the base class.
    bool failNext = false;

protected:
    // Throws in the middle of a selection, so a test can check that setListIndex puts the menu's
    // update notice back even when the selection leaves by exception.
    void selectRow(int i) override
    {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("selection failed");
        }
        QVpopupMenu::selectRow(i);
    }
};

} // namespace

// Covers adding rows, printing into a rectangle, printing that continues over pages, and
// alternate-row shading on screen.
class ListBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void addRow();
    void printColumnsFillRectangleWidth();
    void printContinuesOnNextPage();
    void printColumnsOfNoWidth();
    void printAllPagesOfDocument();
    void screenShading();
};

void ListBoxTest::addRow()
{
    QVlistBox list;
    list.setColumnCount(3);
    // addRow returns the index of the new row, counting from 0.
    QCOMPARE(list.addRow(QStringLiteral("a")), 0);
    QCOMPARE(list.addRow(QStringLiteral("b"), {QStringLiteral("b1"), QStringLiteral("b2")}), 1);
    QCOMPARE(list.item(0, 0)->text(), QStringLiteral("a"));
    // A column given no text gets no item at all, so item returns null rather than an empty cell.
    QVERIFY(!list.item(0, 1));
    QCOMPARE(list.item(1, 2)->text(), QStringLiteral("b2"));
}

void ListBoxTest::printColumnsFillRectangleWidth()
{
    QVlistBox list;
    threeColumns(list, 2);
    list.printBackColor = Qt::red;
    QImage sheet = page(300, 200);
    QPainter g(&sheet);
    // QVrect is read here as left, top, right and bottom, so the rectangle is 200 wide. printQV
    // returns the index of the first row it did not print; both rows fit, so it returns 2.
    const int next = list.printQV(g, QVrect(20, 10, 220, 190));
    g.end();
    QCOMPARE(next, 2);
    // Scale 200 / 400 = 0.5: columns 50, 50 and 100 wide.
    QCOMPARE(list.lastPrintOffsets(), (QList<int>{0, 50, 100}));
    // Red was set before printing, yet afterwards the field holds the default shade (245, 245,
    // 245) again, and the row shading checked below is that shade, not red.
    QCOMPARE(list.printBackColor, QColor(245, 245, 245));
    const int headerHeight = QFontMetrics(list.font()).height();
    // Rows start 3 pixels below the heading: with the rectangle top at 10 and a font height of h,
    // row 0 starts at 13 + h.
    const int firstRowTop = 10 + headerHeight + 3;
    // Separators at the column edges; the heading rule below the heading.
    QCOMPARE(sheet.pixelColor(20 + 50, firstRowTop + 2), QColor(221, 221, 221));
    QCOMPARE(sheet.pixelColor(20 + 100, firstRowTop + 2), QColor(221, 221, 221));
    // x 200 lies inside the third column, between 120 and 220, so this pixel belongs to the
    // heading rule and not to a column separator.
    QCOMPARE(sheet.pixelColor(200, 10 + headerHeight), QColor(221, 221, 221));
    // Row 0 is shaded from header height + 3, in the default, not red.
    QCOMPARE(sheet.pixelColor(210, firstRowTop), QColor(245, 245, 245));
    QCOMPARE(sheet.pixelColor(210, firstRowTop - 1), QColor(Qt::white));
    // Nothing is drawn beyond the rectangle's right edge but the frame.
    QCOMPARE(sheet.pixelColor(230, firstRowTop), QColor(Qt::white));
}

void ListBoxTest::printContinuesOnNextPage()
{
    QVlistBox list;
    threeColumns(list, 40);
    // 200 wide and 150 tall, from y 10 to 160, so 40 rows cannot fit on one page.
    const QVrect r(10, 10, 210, 160);
    int next = 0;
    int pages = 0;
    QList<int> starts;
    // Each call starts at the row that the previous call returned, until every row has been
    // printed.
    while (next < list.rowCount()) {
        QImage sheet = page(220, 400);
        QPainter g(&sheet);
        starts << next;
        const int after = list.printQV(g, r, next);
        QVERIFY(after > next);
        next = after;
        ++pages;
        // Guards against an endless loop if printQV stopped moving forward.
        QVERIFY(pages < 40);
    }
    QVERIFY(pages >= 3);
    QCOMPARE(next, 40);
    // Nothing printed lies below the rectangle's bottom: the last page's
    // rows all fit.
    QImage sheet = page(220, 400);
    QPainter g(&sheet);
    // Reprints the second page, a full middle page, and checks its bottom edge.
    list.printQV(g, r, starts.at(1));
    g.end();
    // The check starts at y 175, below the rectangle's bottom of 160.
    for (int y = 175; y < 400; ++y)
        QCOMPARE(sheet.pixelColor(60, y), QColor(Qt::white));
    // A rectangle too short for any row still takes one row per page.
    QImage tiny = page(220, 400);
    QPainter t(&tiny);
    // The rectangle from y 10 to 10 has no height. Starting at row 5, the call still prints row 5
    // and returns 6, so a loop like the one above always advances.
    QCOMPARE(list.printQV(t, QVrect(10, 10, 210, 10), 5), 6);
}

void ListBoxTest::printColumnsOfNoWidth()
{
    QVlistBox list;
    threeColumns(list, 3);
    for (int c = 0; c < 3; ++c)
        list.setColumnWidth(c, 0);
    QImage sheet = page(300, 200);
    QPainter g(&sheet);
    QCOMPARE(list.printQV(g, QVrect(0, 0, 200, 190)), 3);
    QCOMPARE(list.lastPrintOffsets(), (QList<int>{0, 0, 0}));
}

void ListBoxTest::printAllPagesOfDocument()
{
    QVlistBox list;
    // 120 rows in a rectangle 264 points tall, at 72 dpi, need several pages.
    threeColumns(list, 120);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    {
        // The inner scope destroys the painter first and then the writer, which finishes the PDF
        // before the file is opened for reading.
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter g(&writer);
        list.printAllPages(g, writer, QVrect(36, 36, 500, 300));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // Every page object, not the page tree.
    const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                            pdf.count("/Type /Page/") + pdf.count("/Type /Page ") + pdf.count("/Type /Page>");
    // On failure the message shows the page count that was found.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
}

void ListBoxTest::screenShading()
{
    QVlistBox list;
    list.resize(300, 200);
    list.setColumnCount(1);
    list.setColumnWidth(0, 280);
    // One column, 280 wide, in a 300-wide list, so x 250 below falls inside it.
    for (int i = 0; i < 4; ++i)
        list.addRow(QStringLiteral("."));
    QList<int> askedRows;
    // Records every row the list asks this hook about and returns false. Row 1 must be among the
    // rows asked.
    list.cellBackgroundPaint = [&](QPainter&, const QRect&, int row, int) {
        askedRows << row;
        return false;
    };
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Grabs the viewport fresh on each call and samples 2 pixels below the given row's top.
    const auto rowColour = [&](int row) {
        const QImage shot = list.viewport()->grab().toImage();
        return shot.pixelColor(250, list.rowViewportPosition(row) + 2);
    };
    // Before shading is turned on, row 1 lacks the shade colour. Afterwards odd rows 1 and 3 get
    // (240, 240, 255) and even row 2 does not.
    QVERIFY(rowColour(1) != QColor(240, 240, 255));
    list.setShadeAlternateRows(true);
    QCOMPARE(rowColour(1), QColor(240, 240, 255));
    QCOMPARE(rowColour(3), QColor(240, 240, 255));
    QVERIFY(rowColour(2) != QColor(240, 240, 255));
    QVERIFY(askedRows.contains(1));
}

// Covers the popup's silent selection, the push button's query of its window, the global disable
// count, and clearing a menu.
class PopupAndButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void silentSelection();
    void failedSilentSelectionRestoresNotice();
    void pushButtonAsksItsWindow();
    void disableCountNeverBelowZero();
    void deleteAllRows();
};

void PopupAndButtonTest::silentSelection()
{
    QVpopupMenu menu;
    menu.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QSignalSpy change(&menu, &QVpopupMenu::change);
    // The second argument decides whether change is emitted: false moves the selection silently,
    // true notifies.
    menu.setListIndex(1, false);
    QCOMPARE(menu.currentIndex(), 1);
    QCOMPARE(change.count(), 0);
    menu.setListIndex(2, true);
    QCOMPARE(change.count(), 1);
    // A plain setCurrentIndex also notifies, so the count reaches 2.
    menu.setCurrentIndex(0);
    QCOMPARE(change.count(), 2);
}

void PopupAndButtonTest::failedSilentSelectionRestoresNotice()
{
    FailingPopup menu;
    menu.addItems({QStringLiteral("A"), QStringLiteral("B")});
    QSignalSpy change(&menu, &QVpopupMenu::change);
    menu.failNext = true;
    // The selection throws while notices are off. firesUpdates must still report them back on, and
    // a later setCurrentIndex must emit change exactly once.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, menu.setListIndex(1, false));
    QVERIFY(menu.firesUpdates());
    menu.setCurrentIndex(1);
    QCOMPARE(change.count(), 1);
}

void PopupAndButtonTest::pushButtonAsksItsWindow()
{
    QVpushbutton button(QStringLiteral("Apply"));
    // With no updateMe hook set, updateQV leaves the button disabled.
    button.updateQV();
    QVERIFY(!button.isEnabled());
    int seenCount = -1;
    // Records the global disable count from inside the hook. A reading of 1 shows that updateQV
    // wraps the call in one disable and one enable, returning to 0 afterwards.
    button.updateMe = [&] {
        seenCount = QVcontrolGlobals::disableQVcontrolCount();
        return true;
    };
    button.updateQV();
    QVERIFY(button.isEnabled());
    QCOMPARE(seenCount, 1);
    QCOMPARE(QVcontrolGlobals::disableQVcontrolCount(), 0);
    // A failing answer still closes the bracket.
    button.updateMe = []() -> bool { throw std::runtime_error("no answer"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, button.updateQV());
    // The count is back to 0 even though the hook threw.
    QCOMPARE(QVcontrolGlobals::disableQVcontrolCount(), 0);
}

void PopupAndButtonTest::disableCountNeverBelowZero()
{
    // Two enables at a count of 0 leave it at 0, not -2. One disable then gives 1. The count is
    // global, so the final enable puts it back to 0 for the tests that follow.
    QVcontrolGlobals::enableQVcontrols();
    QVcontrolGlobals::enableQVcontrols();
    QCOMPARE(QVcontrolGlobals::disableQVcontrolCount(), 0);
    QVcontrolGlobals::disableQVcontrols();
    QCOMPARE(QVcontrolGlobals::disableQVcontrolCount(), 1);
    QVcontrolGlobals::enableQVcontrols();
}

void PopupAndButtonTest::deleteAllRows()
{
    QMenu menu;
    // Clearing an empty menu must be harmless. After five actions are added, clearing removes them
    // all.
    QVcontrolGlobals::deleteAllRows(menu);
    for (int i = 0; i < 5; ++i)
        menu.addAction(QStringLiteral("Recent %1").arg(i));
    QVcontrolGlobals::deleteAllRows(menu);
    QVERIFY(menu.actions().isEmpty());
}

// Covers picture-driven size, where a release must land to fire, the pressed, dragged and disabled
// looks, a bad type, and key handling.
class UtilityButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void sizeFromPicture();
    void releaseEdges_data();
    void releaseEdges();
    void looks();
    void unknownTypeKeepsPictures();
    void keysPassOn();
};

void UtilityButtonTest::sizeFromPicture()
{
    UtilityButton button(UtilityButton::Add);
    // The 30 x 30 request is overridden: the button keeps its picture's size of 24 x 22, whose
    // height is kHeight.
    button.resize(30, 30);
    QCOMPARE(button.size(), QSize(24, 22));
    QCOMPARE(button.height(), UtilityButton::kHeight);
}

void UtilityButtonTest::releaseEdges_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("fires");
    // The button is 24 x 22. Releases on the far lines, x 24 or y 22, still fire, while one pixel
    // further out or at -1 do not.
    QTest::newRow("inside") << QPoint(10, 10) << true;
    QTest::newRow("right edge line") << QPoint(24, 5) << true;
    QTest::newRow("bottom edge line") << QPoint(5, 22) << true;
    QTest::newRow("just left") << QPoint(-1, 5) << false;
    QTest::newRow("just above") << QPoint(5, -1) << false;
    QTest::newRow("just right") << QPoint(25, 5) << false;
    QTest::newRow("just below") << QPoint(5, 23) << false;
}

void UtilityButtonTest::releaseEdges()
{
    QFETCH(QPoint, release);
    QFETCH(bool, fires);
    UtilityButton button(UtilityButton::Remove);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy action(&button, &UtilityButton::action);
    // The press always lands inside the button. Only the release point varies, and every case must
    // end with the button no longer pressed.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, release);
    QCOMPARE(action.count(), fires ? 1 : 0);
    QVERIFY(!button.isPressed());
}

void UtilityButtonTest::looks()
{
    // Compares the pictures' pixel data, so any change of look shows up as a difference.
    const auto same = [](const QImage& a, const QImage& b) { return a == b; };
    UtilityButton add(UtilityButton::Add);
    add.show();
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    const QImage normal = add.currentPicture();
    QTest::mousePress(&add, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!same(add.currentPicture(), normal));
    // Dragged out while held: the normal look; back in: pressed again.
    QTest::mouseMove(&add, QPoint(40, 40));
    QVERIFY(same(add.currentPicture(), normal));
    QTest::mouseMove(&add, QPoint(5, 5));
    QVERIFY(!same(add.currentPicture(), normal));
    QTest::mouseRelease(&add, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(same(add.currentPicture(), normal));
    // Disabled: its own picture whatever the mouse does, and no action.
    QSignalSpy action(&add, &UtilityButton::action);
    // Disabling alone changes the picture, before any mouse input.
    add.setEnabled(false);
    QVERIFY(!same(add.currentPicture(), normal));
    QTest::mousePress(&add, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&add, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(action.count(), 0);
    // The action set has no disabled picture: it shows its normal one.
    UtilityButton gear(UtilityButton::ActionType);
    const QImage gearNormal = gear.currentPicture();
    gear.setEnabled(false);
    QVERIFY(same(gear.currentPicture(), gearNormal));
}

void UtilityButtonTest::unknownTypeKeepsPictures()
{
    UtilityButton button(UtilityButton::Remove);
    const QImage before = button.currentPicture();
    // An unknown type throws invalid_argument and leaves both the type and the picture unchanged.
    // A valid type afterwards does swap the picture.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, button.SetType(3));
    QCOMPARE(button.type(), int(UtilityButton::Remove));
    QVERIFY(button.currentPicture() == before);
    button.SetType(UtilityButton::Add);
    QVERIFY(button.currentPicture() != before);
}

void UtilityButtonTest::keysPassOn()
{
    UtilityButton button;
    // A space key press is left unaccepted, so the event can go on to the parent.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&button, &key);
    QVERIFY(!key.isAccepted());
}

// Covers the overlay's drawing and mouse behaviour, the progress window and its shared instance,
// edge locks, and the busy wheel.
class OverlayProgressLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void overlayDrawsCrossAndPrompt();
    void overlayLetsMouseThrough();
    void progressWindow();
    void sharedProgressWindow();
    void edgeLocks_data();
    void edgeLocks();
    void layoutFollowsParentResize();
};

void OverlayProgressLayoutTest::overlayDrawsCrossAndPrompt()
{
    ccOverLay overlay;
    overlay.resize(300, 200);
    overlay.SetTextSize(20);
    // The parts of the prompt are separated by carriage returns.
    overlay.SetText(QStringLiteral("click to\rload\rmeasurement\rfiles"));
    const QImage shot = overlay.grab().toImage();
    const QColor cross(240, 240, 240);
    // The diagonals, corner to corner.
    QCOMPARE(shot.pixelColor(30, 20), cross);
    QCOMPARE(shot.pixelColor(270, 20), cross);
    QCOMPARE(shot.pixelColor(0, 0), cross);
    // Prompt pixels in light grey, as a block in the middle: none in the
    // top and bottom bands, where only the cross is.
    const auto textPixels = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Counts grey pixels with equal channels from 195 to 234. This range excludes the
                // cross at 240 and the lighter background.
                if (c.red() < 235 && c.red() >= 195 && c.red() == c.green() && c.green() == c.blue())
                    ++n;
            }
        return n;
    };
    QVERIFY(textPixels(60, 140) > 50);
    QCOMPARE(textPixels(0, 35), 0);
    QCOMPARE(textPixels(165, 200), 0);
    // With no text only the cross is drawn.
    overlay.SetText(QString());
    const QImage bare = overlay.grab().toImage();
    int marked = 0;
    for (int x = 0; x < 300; ++x)
        marked += bare.pixelColor(x, 100) == cross ? 1 : 0;
    // On row 100 the two diagonals meet near x 150, so only a few pixels may carry the cross
    // colour.
    QVERIFY(marked <= 4);
}

void OverlayProgressLayoutTest::overlayLetsMouseThrough()
{
    QWidget pane;
    pane.resize(400, 300);
    QVlistBox list(&pane);
    list.setGeometry(10, 10, 300, 200);
    ccOverLay overlay(&pane);
    // The overlay covers the list except its top 24 pixels: (10, 10, 300, 200) becomes (10, 34,
    // 300, 176).
    overlay.placeOver(list, 24);
    QCOMPARE(overlay.geometry(), QRect(10, 34, 300, 176));
    overlay.raise();
    QCOMPARE(overlay.focusPolicy(), Qt::NoFocus);
    // The point (100, 100) lies inside both the list and the raised overlay. childAt must still
    // find the list or one of its children, not the overlay.
    QWidget* under = pane.childAt(QPoint(100, 100));
    QVERIFY(under == &list || list.isAncestorOf(under));
}

void OverlayProgressLayoutTest::progressWindow()
{
    wDocOpenProgress window;
    QCOMPARE(window.size(), QSize(301, 113));
    QCOMPARE(window.windowTitle(), QStringLiteral("Opening File..."));
    QCOMPARE(window.textHeading()->text(), QStringLiteral("Opening document..."));
    QVERIFY(window.textProgress()->text().isEmpty());
    QVERIFY(!window.isVisible());
    // Maximum 0: the bar is indeterminate.
    QCOMPARE(window.ProgressBar1()->maximum(), 0);
    QCOMPARE(window.ProgressBar1()->minimum(), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setMax(100);
    window.setValue(50);
    QCOMPARE(window.ProgressBar1()->maximum(), 100);
    QCOMPARE(window.ProgressBar1()->value(), 50);
    // A negative maximum is clamped to 0, which returns the bar to its indeterminate state.
    window.setMax(-3);
    QCOMPARE(window.ProgressBar1()->maximum(), 0);
}

void OverlayProgressLayoutTest::sharedProgressWindow()
{
    // shared keeps returning the same window until that window is closed. After that it hands out
    // a new, hidden one.
    wDocOpenProgress* first = wDocOpenProgress::shared();
    QCOMPARE(wDocOpenProgress::shared(), first);
    first->show();
    first->close();
    wDocOpenProgress* second = wDocOpenProgress::shared();
    QVERIFY(second != first);
    QVERIFY(!second->isVisible());
    second->close();
}

void OverlayProgressLayoutTest::edgeLocks_data()
{
    using L = EdgeLayout;
    QTest::addColumn<int>("locks");
    QTest::addColumn<QRect>("atDesign");
    QTest::addColumn<QRect>("grown");
    // Design parent 400 x 300, grown by 200 x 100 to 600 x 400; the control
    // is designed at (50, 40) 100 x 30.
    const QRect d(50, 40, 100, 30);
    // Without any growth every case stays at its design rectangle. After growth, a lone right lock
    // moves the control by 200 (50 to 250), and locks on both sides stretch it (width 100 + 200 =
    // 300, height 30 + 100 = 130). With neither side of an axis locked, the control keeps its
    // design position on that axis.
    QTest::newRow("none stays") << int(L::LockNone) << d << d;
    QTest::newRow("left and top stay") << int(L::LockLeft | L::LockTop) << d << d;
    QTest::newRow("right moves") << int(L::LockRight) << d << QRect(250, 40, 100, 30);
    QTest::newRow("bottom moves") << int(L::LockBottom) << d << QRect(50, 140, 100, 30);
    QTest::newRow("left and right stretch")
        << int(L::LockLeft | L::LockRight | L::LockTop) << d << QRect(50, 40, 300, 30);
    QTest::newRow("top and bottom stretch")
        << int(L::LockTop | L::LockBottom) << d << QRect(50, 40, 100, 130);
    QTest::newRow("all four stretch both ways") << int(L::LockAll) << d << QRect(50, 40, 300, 130);
    QTest::newRow("right and bottom move")
        << int(L::LockRight | L::LockBottom) << d << QRect(250, 140, 100, 30);
}

void OverlayProgressLayoutTest::edgeLocks()
{
    QFETCH(int, locks);
    QFETCH(QRect, atDesign);
    QFETCH(QRect, grown);
    const QRect design(50, 40, 100, 30);
    // Turns the int column back into the flag type that place takes.
    const auto flags = EdgeLayout::Locks(static_cast<EdgeLayout::Lock>(locks));
    QCOMPARE(EdgeLayout::place(design, QSize(400, 300), QSize(400, 300), flags), atDesign);
    QCOMPARE(EdgeLayout::place(design, QSize(400, 300), QSize(600, 400), flags), grown);
    // Shrunk far below the design size, a stretched control keeps no
    // negative size.
    const QRect shrunk = EdgeLayout::place(design, QSize(400, 300), QSize(100, 50), flags);
    QVERIFY(shrunk.width() >= 0 && shrunk.height() >= 0);
}

void OverlayProgressLayoutTest::layoutFollowsParentResize()
{
    QWidget pane;
    pane.resize(400, 300);
    // The layout records 400 x 300 as the design size, and every added control is placed relative
    // to it.
    EdgeLayout layout(&pane, QSize(400, 300));
    QVlistBox list(&pane);
    UtilityButton add(UtilityButton::Add, &pane);
    QVpushbutton ok(QStringLiteral("OK"), &pane);
    layout.add(&list, QRect(10, 10, 380, 240), EdgeLayout::LockAll);
    layout.add(&add, QRect(10, 260, 24, 22), EdgeLayout::LockLeft | EdgeLayout::LockBottom);
    layout.add(&ok, QRect(300, 260, 90, 28), EdgeLayout::LockRight | EdgeLayout::LockBottom);
    // add positions the control at once, before any resize.
    QCOMPARE(list.geometry(), QRect(10, 10, 380, 240));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.resize(600, 400);
    // Relayout follows the resize event, so the test waits for it. The list grows to 380 + 200 by
    // 240 + 100, the add button drops to 260 + 100, and OK moves to 300 + 200, 360.
    QTRY_COMPARE(list.geometry(), QRect(10, 10, 580, 340));
    QCOMPARE(add.geometry(), QRect(10, 360, 24, 22));
    QCOMPARE(ok.geometry(), QRect(500, 360, 90, 28));
    {
        // The label is destroyed while still registered. The next resize must skip it and place OK
        // at 300 + 100, 260 + 50.
        QLabel gone(&pane);
        layout.add(&gone, QRect(0, 0, 10, 10), EdgeLayout::LockAll);
    }
    pane.resize(500, 350);
    QTRY_COMPARE(ok.geometry(), QRect(400, 310, 90, 28));
}

// The busy wheel turns only while it is on screen, and its darkest spoke is
// the one of its step: spoke 0 points up, spoke 6 down.
class ProgressWheelTest : public QObject
{
    Q_OBJECT
private slots:
    void turnsOnlyWhileOnScreen();
    void darkestSpokeIsTheStep();
};

void ProgressWheelTest::turnsOnlyWhileOnScreen()
{
    QWidget pane;
    pane.resize(100, 100);
    ProgressWheel wheel(&pane);
    wheel.setGeometry(10, 10, 16, 16);
    wheel.hide();
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(!wheel.isTurning());

    // Showing the wheel starts the timer at once.
    wheel.show();
    QVERIFY(wheel.isTurning());
    const int from = wheel.step();
    // Waits up to TestWait::kHungMs for the step to advance.
    QTRY_VERIFY_WITH_TIMEOUT(wheel.step() != from, TestWait::kHungMs);

    // Hidden itself, or with what holds it: the timer stops, and comes back
    // with the holder.
    wheel.hide();
    QVERIFY(!wheel.isTurning());
    wheel.show();
    // Hiding the pane leaves the wheel shown but not visible. The timer stops, and it resumes when
    // the pane is shown again.
    pane.hide();
    QVERIFY(!wheel.isVisible());
    QVERIFY(!wheel.isTurning());
    pane.show();
    QVERIFY(wheel.isTurning());
}

void ProgressWheelTest::darkestSpokeIsTheStep()
{
    QWidget holder;
    // A white background gives the spokes something to contrast against in the grab.
    holder.setStyleSheet(QStringLiteral("background: white"));
    holder.resize(16, 16);
    ProgressWheel wheel(&holder);
    // The wheel sizes itself to 16 x 16 without being asked.
    QCOMPARE(wheel.size(), QSize(16, 16));
    QCOMPARE(wheel.step(), 0);
    const QImage picture = holder.grab().toImage();
    // (8, 2) sits on the upper spoke 0 and (8, 13) on the lower spoke 6. At step 0 the upper one
    // must be darker than the lower one and darker than mid grey.
    const int top = qGray(picture.pixel(8, 2));
    const int bottom = qGray(picture.pixel(8, 13));
    QVERIFY2(top < bottom, qPrintable(QStringLiteral("top %1, bottom %2").arg(top).arg(bottom)));
    QVERIFY(top < 128);
}

TONVALE_QTEST(ListBoxTest);
TONVALE_QTEST(PopupAndButtonTest);
TONVALE_QTEST(UtilityButtonTest);
TONVALE_QTEST(OverlayProgressLayoutTest);
TONVALE_QTEST(ProgressWheelTest);
#include "Controls_test.moc"
