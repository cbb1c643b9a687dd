// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: its picture, version and credits; the 4 s pause during which
// clicks are ignored; the one-pixel scroll of the credits; each About command
// its own box. Renders the box to about-box.png in the build folder.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "ui/shell/CreditCanvas.h"
#include "ui/shell/ShellArt.h"
#include "ui/shell/wAboutbox.h"

#include <QFontMetrics>
#include <QLabel>

class AboutBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    void showsPictureVersionAndCredits()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        wAboutbox box;
        QCOMPARE(box.size(), QSize(765, 369));
        QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(box.versionLabel()->text(), QStringLiteral("2.0.0"));
        QCOMPARE(box.versionLabel()->geometry(), QRect(6, 287, 184, 14));
        QCOMPARE(box.credits()->geometry(), QRect(189, 308, 387, 57));
        const QStringList lines = CreditCanvas::staticLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Version: 2.0.0"));
        QVERIFY(lines[1].startsWith(QStringLiteral("Designed by")));
        QVERIFY(lines[2].startsWith(QStringLiteral("Written by")));
        QVERIFY(lines[3].startsWith(QStringLiteral("20")));
        // The makers' line names the licence of the program as built, which
        // carries a layout under version 3 of the GPL only, and reserves no rights.
        QVERIFY(lines[3].contains(QStringLiteral("GNU GPL, version 3.")));
        QVERIFY(!lines[3].contains(QStringLiteral("later")));
        QVERIFY(!lines[3].contains(QStringLiteral("reserved")));

        const QString credits = CreditCanvas::theCredits();
        for (const char* library : {"Qt", "Little CMS", "libzip", "libcurl", "OpenSSL", "QCustomPlot", "License"})
            QVERIFY2(credits.contains(QString::fromLatin1(library)), library);
        // The program as built under version 3, its own files under 3 or later;
        // the reference data it carries named with the GPL layout among it.
        QVERIFY(credits.contains(QStringLiteral("the program as built is under the GNU\nGeneral Public License, version 3;")));
        QVERIFY(credits.contains(QStringLiteral("own files\nunder version 3 or (at your option) any later version")));
        for (const char* data : {"CIE", "GRACoL 2006", "FOGRA51", "SWOP 2006", "P2P51 target layout (GPL version 3)"})
            QVERIFY2(credits.contains(QString::fromLatin1(data)), data);
        // Every line shows whole: within the canvas's width, and the last one
        // above the bottom of the 350-pixel picture that scrolls.
        const QFontMetrics fm(CreditCanvas::creditsFont());
        const QStringList creditLines = credits.split(u'\n');
        for (const QString& line : creditLines)
            QVERIFY2(2 + fm.horizontalAdvance(QString(line).remove(u'\r')) <= 387, qPrintable(line));
        const int lastBaseline = 10 + int(creditLines.size() - 1) * fm.lineSpacing();
        QVERIFY2(lastBaseline + fm.descent() <= CreditCanvas::kPictureHeight, qPrintable(QString::number(lastBaseline)));
        for (const QString& line : lines)
            QVERIFY2(fm.horizontalAdvance(line) <= 387, qPrintable(line));
        QVERIFY(int(lines.size()) * fm.height() <= 57);

        const QImage shot = box.grab().toImage();
        QVERIFY(shot.save(QStringLiteral(TONVALE_BUILD_DIR "/about-box.png")));
        // The picture is there: a solid cyan patch starts the colour bar.
        const QColor cyan = shot.pixelColor(10, 265);
        QVERIFY2(cyan.blue() > 180 && cyan.red() < 60, qPrintable(cyan.name()));
        QCOMPARE(ShellArt::iconImage(64).size(), QSize(64, 64));
        QVERIFY(ShellArt::iconImage(64).pixelColor(32, 32).alpha() == 255);
        QVERIFY(ShellArt::iconImage(64).pixelColor(0, 0).alpha() == 0);
    }

    void clicksWaitForThePauseAndTheCreditsScrollOnce()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        QPointer<wAboutbox> first = app.showAboutBox();
        QPointer<wAboutbox> second = app.showAboutBox();
        QVERIFY(first != second);
        QVERIFY(first->isVisible() && second->isVisible());
        CreditCanvas* canvas = first->credits();
        QVERIFY(canvas->threadRunning());
        QCOMPARE(canvas->gworld().size(), QSize(387, CreditCanvas::kPictureHeight));

        platform.advanceTo(3999);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(first && first->isVisible());
        QCOMPARE(canvas->stepsDrawn(), 0);

        platform.advanceTo(4000);
        QVERIFY(first->fullyOpen());
        QCOMPARE(canvas->offset(), -1);
        platform.advanceBy(10 * CreditCanvas::kStepMs);
        QCOMPARE(canvas->offset(), -11);

        // The whole picture passes once, 351 steps, then the lines return.
        platform.advanceBy(400 * CreditCanvas::kStepMs);
        QVERIFY(canvas->ScrollerFinished());
        QCOMPARE(canvas->stepsDrawn(), CreditCanvas::kPictureHeight + 1);

        // A click closes the first; the second goes on by itself.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!first);
        QVERIFY(second && second->isVisible() && second->credits()->ScrollerFinished());
        second->close();
    }

    void closingDuringTheScrollStopsIt()
    {
        FakeShellPlatform platform;
        ScopedShellPlatform scope(platform);
        Application app;
        QPointer<wAboutbox> box = app.showAboutBox();
        platform.advanceTo(4000 + 5 * CreditCanvas::kStepMs);
        QVERIFY(box->fullyOpen());
        box->close();
        QTRY_VERIFY(!box);
        platform.advanceBy(20000); // no step runs on a closed box
    }
};

TONVALE_QTEST(AboutBoxTest);
#include "AboutBox_test.moc"
#include "support/TestWait.h"
