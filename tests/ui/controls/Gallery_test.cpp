// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Renders every drawn control in each of its looks into PNG files in the
// build folder (gallery/), so the look can be reviewed, and checks that each
// picture has its expected size and is not blank.
#include "support/TestMain.h"
#include "ui/controls/CustomTabPanelTabs.h"

#include <QDir>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QString galleryDir()
{
    return QStringLiteral(TONVALE_GALLERY_DIR);
}

// The number of distinct colours: a blank picture has one.
int colourCount(const QImage& image)
{
    QSet<QRgb> seen;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            seen.insert(argb.pixel(x, y));
    return static_cast<int>(seen.size());
}

} // namespace

class GalleryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabStrips();
    void cleanupTestCase();

private:
    // Renders a shown widget, saves it and remembers it for the sheet.
    void capture(const QString& name, QWidget& widget, QSize expected);

    QList<QPair<QString, QImage>> shots_;
};

void GalleryTest::initTestCase()
{
    QVERIFY(QDir().mkpath(galleryDir()));
}

void GalleryTest::capture(const QString& name, QWidget& widget, QSize expected)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QImage image = widget.grab().toImage();
    QCOMPARE(image.size(), expected);
    QVERIFY2(colourCount(image) > 2, qPrintable(name));
    QVERIFY(image.save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    shots_.append({name, image});
}

void GalleryTest::tabStrips()
{
    const QStringList inks{QStringLiteral("All"), QStringLiteral("Cyan"), QStringLiteral("Magenta"),
                           QStringLiteral("Yellow"), QStringLiteral("Black")};
    struct Look {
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
        strip.windowActive = [active = look.active] { return active; };
        strip.resize(look.width, strip.height());
        for (const QString& ink : inks)
            strip.appendTab(ink, look.closeBoxes);
        strip.setValue(1);
        strip.setTabEnabled(3, false);
        capture(QString::fromLatin1(look.name), strip, QSize(look.width, strip.height()));
    }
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
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(cyan->x() + 20, 9));
    QTest::mouseMove(&strip, QPoint(cyan->x() + 22, 9));
    const CustomTab* yellow = strip.tab(3);
    capture(QStringLiteral("tabs_north_pressed"), strip, QSize(560, 20));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(1000, 9));
    const LittleMiscButton* box = yellow->closeBoxButton();
    QTest::mouseMove(&strip, QPoint(yellow->x() + box->x + 5, box->y + 5));
    capture(QStringLiteral("tabs_north_close_hover"), strip, QSize(560, 20));
}

void GalleryTest::cleanupTestCase()
{
    // One sheet of everything, each picture at twice its size under its name.
    constexpr int zoom = 2;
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
