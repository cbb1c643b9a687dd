// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every drawn control in each of its looks into PNG files in the
// build folder (gallery/), so the look can be reviewed, and checks that each
// picture has its expected size and is not blank.
#include "foundation/QVrect.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/QVpushbutton.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/controls/wDocOpenProgress.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>

#include <QDir>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The folder named by TONVALE_GALLERY_DIR, which must be a string literal for QStringLiteral.
// Every picture and the final sheet are saved under it.
QString galleryDir()
{
    return QStringLiteral(TONVALE_GALLERY_DIR);
}

// The number of distinct colours: a blank picture has one.
int colourCount(const QImage& image)
{
    QSet<QRgb> seen;
    // Converting first makes pixel values from any source format comparable in the set.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            seen.insert(argb.pixel(x, y));
    return static_cast<int>(seen.size());
}

} // namespace

// Each slot builds controls in their various looks and passes them through capture.
// cleanupTestCase then draws every stored shot onto one sheet.
class GalleryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabStrips();
    void utilityButtons();
    void listBoxAndPrint();
    void overlay();
    void progressWindow();
    void pane();
    void cleanupTestCase();

private:
    // Renders a shown widget, saves it and remembers it for the sheet.
    void capture(const QString& name, QWidget& widget, QSize expected);

    // Name and picture of each shot, in capture order, which cleanupTestCase lays out top to
    // bottom.
    QList<QPair<QString, QImage>> shots_;
};

void GalleryTest::initTestCase()
{
    // mkpath also succeeds when the folder already exists.
    QVERIFY(QDir().mkpath(galleryDir()));
}

// Shows the widget, waits until it is exposed, then grabs it. A QVERIFY failing here returns only
// from capture: the test is marked failed, but the calling slot keeps running.
void GalleryTest::capture(const QString& name, QWidget& widget, QSize expected)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QImage image = widget.grab().toImage();
    QCOMPARE(image.size(), expected);
    // More than two colours rules out a blank picture or a plain fill with a single edge. The
    // shot's name is reported on failure.
    QVERIFY2(colourCount(image) > 2, qPrintable(name));
    QVERIFY(image.save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    shots_.append({name, image});
}

void GalleryTest::tabStrips()
{
    const QStringList inks{QStringLiteral("All"), QStringLiteral("Cyan"), QStringLiteral("Magenta"),
                           QStringLiteral("Yellow"), QStringLiteral("Black")};
    // Facing 0 is used for the north strips and 1 for the south one. Width 260 makes the overflow
    // case narrower than the five tabs need, and 560 leaves room for close boxes.
    struct Look
    {
        const char* name;
        int facing;
        bool separator;
        bool closeBoxes;
        bool active;
        int width;
    };
    const Look looks[] = {
        {"tabs_north", 0, true, false, true, 460},
        {"tabs_north_no_separator", 0, false, false, true, 460},
        {"tabs_north_close_boxes", 0, true, true, true, 560},
        {"tabs_north_overflow", 0, true, false, true, 260},
        {"tabs_north_inactive", 0, true, false, false, 460},
        {"tabs_south", 1, true, true, true, 560},
    };
    for (const Look& look : looks) {
        CustomTabPanelTabs strip;
        strip.setFacing(look.facing);
        strip.setDrawSeparator(look.separator);
        // Captures this look's flag by value, so each strip draws its active or inactive frame.
        strip.windowActive = [active = look.active] { return active; };
        strip.resize(look.width, strip.height());
        for (const QString& ink : inks)
            strip.appendTab(ink, look.closeBoxes);
        // In every look tab 1 is selected and tab 3 is disabled, so both of those states appear.
        strip.setValue(1);
        strip.setTabEnabled(3, false);
        capture(QString::fromLatin1(look.name), strip, QSize(look.width, strip.height()));
    }
    {
        // Tabs with small ink swatches as icons.
        CustomTabPanelTabs strip;
        strip.windowActive = [] { return true; };
        strip.resize(560, strip.height());
        const QColor swatches[] = {Qt::gray, QColor(0, 160, 230), QColor(230, 0, 126), QColor(255, 220, 0),
                                   Qt::black};
        for (int i = 0; i < inks.size(); ++i) {
            QImage icon(12, 12, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter g(&icon);
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(QColor(0, 0, 0, 90));
            g.setBrush(swatches[i]);
            g.drawEllipse(QRectF(1.5, 1.5, 9, 9));
            g.end();
            // Only the last tab, Black at i == 4, gets a close box.
            strip.appendTab(inks.at(i), icon, i == 4);
        }
        strip.setValue(2);
        capture(QStringLiteral("tabs_north_icons"), strip, QSize(560, 20));
    }
    // Facing 2 is east and 3 is west. Both strips are 20 wide and 420 tall, and only east has
    // close boxes.
    for (int facing : {2, 3}) {
        CustomTabPanelTabs strip;
        strip.setFacing(facing);
        strip.windowActive = [] { return true; };
        strip.resize(strip.width(), 420);
        for (const QString& ink : inks)
            strip.appendTab(ink, facing == 2);
        strip.setValue(2);
        capture(facing == 2 ? QStringLiteral("tabs_east") : QStringLiteral("tabs_west"), strip,
                QSize(20, 420));
    }
    // Pressed back tab and hovered close box, through the mouse.
    CustomTabPanelTabs strip;
    strip.windowActive = [] { return true; };
    strip.resize(560, strip.height());
    for (const QString& ink : inks)
        strip.appendTab(ink, true);
    strip.setValue(0);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const CustomTab* cyan = strip.tab(1);
    // Tab 0 is selected, so Cyan is a back tab. It is pressed 20 pixels in and moved 2 pixels
    // while held, and the capture shows the pressed look.
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(cyan->x() + 20, 9));
    QTest::mouseMove(&strip, QPoint(cyan->x() + 22, 9));
    const CustomTab* yellow = strip.tab(3);
    capture(QStringLiteral("tabs_north_pressed"), strip, QSize(560, 20));
    // The release lands far outside the strip at x 1000, ending the press.
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(1000, 9));
    const LittleMiscButton* box = yellow->closeBoxButton();
    // The close box position is relative to its tab, so the tab's x is added to place the mouse
    // inside Yellow's box.
    QTest::mouseMove(&strip, QPoint(yellow->x() + box->x + 5, box->y + 5));
    capture(QStringLiteral("tabs_north_close_hover"), strip, QSize(560, 20));
}

void GalleryTest::utilityButtons()
{
    // Normal, pressed and disabled of each set, side by side.
    QWidget row;
    // Three types times three looks, each 30 pixels apart from x 5, plus a 10-pixel margin.
    row.resize(3 * 3 * 30 + 10, 30);
    row.setAutoFillBackground(true);
    QList<UtilityButton*> buttons;
    for (int type = 0; type < 3; ++type)
        for (int look = 0; look < 3; ++look) {
            auto* b = new UtilityButton(type, &row);
            b->move(5 + (type * 3 + look) * 30, 4);
            // Look 2 of each type is disabled. Look 1 is pressed before the capture and released
            // after it.
            b->setEnabled(look != 2);
            buttons << b;
        }
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    for (int type = 0; type < 3; ++type)
        QTest::mousePress(buttons[type * 3 + 1], Qt::LeftButton, {}, QPoint(5, 5));
    capture(QStringLiteral("utility_buttons"), row, row.size());
    for (int type = 0; type < 3; ++type)
        QTest::mouseRelease(buttons[type * 3 + 1], Qt::LeftButton, {}, QPoint(5, 5));
}

void GalleryTest::listBoxAndPrint()
{
    QVlistBox list;
    list.resize(360, 170);
    list.setColumnCount(3);
    list.setHorizontalHeaderLabels(
        {QStringLiteral("Measurement set"), QStringLiteral("dE"), QStringLiteral("Sheets")});
    list.setColumnWidth(0, 200);
    list.setColumnWidth(1, 70);
    list.setColumnWidth(2, 70);
    list.setColumnAlignment(1, Qt::AlignRight);
    list.setColumnAlignment(2, Qt::AlignHCenter);
    list.setShadeAlternateRows(true);
    const char* names[] = {"Press A sheet 1", "Press A sheet 2", "Press A sheet 3", "Proof", "Press B"};
    for (int i = 0; i < 5; ++i)
        list.addRow(QString::fromLatin1(names[i]),
                    {QString::number(1.2 + i * 0.7, 'f', 2), QString::number(i + 1)});
    // Row 2 is selected so the selected look appears in the picture.
    list.selectRow(2);
    capture(QStringLiteral("list_box"), list, QSize(360, 170));

    // Its printout into a rectangle, as a page would get it.
    QImage sheet(420, 260, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter g(&sheet);
    list.printQV(g, QVrect(20, 20, 400, 240));
    g.end();
    QVERIFY(colourCount(sheet) > 2);
    QVERIFY(sheet.save(galleryDir() + QStringLiteral("/list_box_print.png")));
    shots_.append({QStringLiteral("list_box_print"), sheet});

    QVpopupMenu menu;
    menu.addItems({QStringLiteral("GRACoL 2013"), QStringLiteral("SWOP 2006 Coated 3")});
    // The menu keeps its size-hint height, and capture expects exactly the size it ended up with.
    menu.resize(200, menu.sizeHint().height());
    capture(QStringLiteral("popup_menu"), menu, menu.size());
    QVpushbutton button(QStringLiteral("Apply Curves"));
    button.resize(120, button.sizeHint().height());
    capture(QStringLiteral("push_button"), button, button.size());
}

void GalleryTest::overlay()
{
    QWidget host;
    host.resize(320, 220);
    QVlistBox list(&host);
    list.setGeometry(10, 10, 300, 200);
    list.setColumnCount(2);
    list.setHorizontalHeaderLabels({QStringLiteral("Measurement set"), QStringLiteral("dE")});
    list.setColumnWidth(0, 220);
    ccOverLay cover(&host);
    cover.SetTextSize(20);
    cover.SetText(QStringLiteral("click to\rload\rmeasurement\rfiles"));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Placed after the host is shown, so the header height is the real one and the overlay covers
    // only the rows below it.
    cover.placeOver(list, list.horizontalHeader()->height());
    cover.raise();
    capture(QStringLiteral("list_overlay"), host, host.size());
}

void GalleryTest::progressWindow()
{
    wDocOpenProgress busy;
    // Left at its default, the first window shows the indeterminate bar. The second shows a bar at
    // 50 of 100 with a progress line.
    capture(QStringLiteral("progress_indeterminate"), busy, QSize(301, 113));
    busy.close();
    wDocOpenProgress half;
    half.setMax(100);
    half.setValue(50);
    half.textProgress()->setText(QStringLiteral("Run 2 of 4"));
    capture(QStringLiteral("progress_half"), half, QSize(301, 113));
    half.close();
}

void GalleryTest::pane()
{
    // A small pane laid out by edge locks, at its design size and grown.
    QWidget pane;
    pane.resize(420, 260);
    pane.setAutoFillBackground(true);
    EdgeLayout layout(&pane, QSize(420, 260));
    auto* tabs = new CustomTabPanelTabs(&pane);
    tabs->windowActive = [] { return true; };
    auto* list = new QVlistBox(&pane);
    list->setColumnCount(2);
    list->setHorizontalHeaderLabels({QStringLiteral("Point"), QStringLiteral("Value")});
    list->setShadeAlternateRows(true);
    for (int i = 0; i < 8; ++i)
        list->addRow(QString::number(i * 10), {QString::number(i * 9.5, 'f', 1)});
    auto* add = new UtilityButton(UtilityButton::Add, &pane);
    auto* remove = new UtilityButton(UtilityButton::Remove, &pane);
    auto* apply = new QVpushbutton(QStringLiteral("Apply"), &pane);
    // The tabs lock left, top and right, so they stretch across and keep their height. The list
    // stretches both ways, the utility buttons follow the bottom-left corner, and Apply follows
    // the bottom-right.
    layout.add(tabs, QRect(10, 10, 400, 20),
               EdgeLayout::LockLeft | EdgeLayout::LockTop | EdgeLayout::LockRight);
    layout.add(list, QRect(10, 36, 400, 180), EdgeLayout::LockAll);
    layout.add(add, QRect(10, 226, 24, 22), EdgeLayout::LockLeft | EdgeLayout::LockBottom);
    layout.add(remove, QRect(36, 226, 24, 22), EdgeLayout::LockLeft | EdgeLayout::LockBottom);
    layout.add(apply, QRect(320, 222, 90, 28), EdgeLayout::LockRight | EdgeLayout::LockBottom);
    for (const char* ink : {"All", "Cyan", "Magenta", "Yellow", "Black"})
        tabs->appendTab(QString::fromLatin1(ink));
    tabs->setValue(0);
    capture(QStringLiteral("pane_design_size"), pane, QSize(420, 260));
    pane.resize(620, 360);
    // After growing by 200 x 100, Apply sits at 320 + 200, 222 + 100. The wait covers the relayout
    // that follows the resize.
    QTRY_COMPARE(apply->geometry(), QRect(520, 322, 90, 28));
    capture(QStringLiteral("pane_grown"), pane, QSize(620, 360));
}

void GalleryTest::cleanupTestCase()
{
    // One sheet of everything, each picture at twice its size under its name.
    constexpr int zoom = 2;
    // Each shot takes 24 pixels for its label, its doubled height, and a 12-pixel gap. The width
    // is the widest doubled picture plus 20, and never less than 300.
    int height = 10;
    int width = 0;
    for (const auto& shot : shots_) {
        height += 24 + shot.second.height() * zoom + 12;
        width = std::max(width, shot.second.width() * zoom + 20);
    }
    QImage sheet(std::max(width, 300), height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xef, 0xef, 0xef));
    QPainter g(&sheet);
    int y = 10;
    for (const auto& shot : shots_) {
        g.setPen(Qt::black);
        g.drawText(10, y + 16, shot.first);
        y += 24;
        g.drawImage(QRect(10, y, shot.second.width() * zoom, shot.second.height() * zoom), shot.second);
        y += shot.second.height() * zoom + 12;
    }
    g.end();
    QVERIFY(sheet.save(galleryDir() + QStringLiteral("/gallery_sheet.png")));
}

TONVALE_QTEST(GalleryTest);
#include "Gallery_test.moc"
