// SPDX-License-Identifier: GPL-3.0-or-later
// A print of an RGB-driven printer is judged as the inks its device values
// stand for: dragged onto the Ink Test and the verification pane of the
// session window, the RGB file and the same print written as the CMY ink
// amounts those values stand for give the same outcome, figure for figure,
// ramp for ramp and series for series in every tab, or the same refusal.
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/ReferenceTables.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "plot/PlotItems.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <typeinfo>

namespace {

// An 8-bit device level (0 to 255) of an ink amount in percent.
int levelOf(double percent)
{
    return static_cast<int>(std::lround(percent * 2.55));
}

// The print of `layout` by a printer without black, whose device values are
// 8-bit levels as an RGB driver takes them, written twice under the same
// file name: once as RGB values, once as the CMY ink amounts they stand for.
// An RGB value v stands for the ink amount (255 - v) / 2.55 %: for the level
// l = 255 - v that is l / 2.55 = 100 l / 255, written as the double nearest
// to it (one rounding of the quotient of two whole numbers) to 17 digits,
// which read back as that double. Both files hold the same L*a*b*.
bool writeBoth(const QVcolorList& layout, const QString& cmyPath, const QString& rgbPath)
{
    const QString head =
        QStringLiteral("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME\t%1\tLAB_L\tLAB_A\t"
                       "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t%2\nBEGIN_DATA\n");
    const int count = layout.colorCount0() + 1;
    QString cmy = head.arg(QStringLiteral("CMY_C\tCMY_M\tCMY_Y")).arg(count);
    QString rgb = head.arg(QStringLiteral("RGB_R\tRGB_G\tRGB_B")).arg(count);
    for (int i = 0; i < count; ++i) {
        const QVcolor& patch = *layout.colorN(i);
        SimulatedPress::CMYK inks{};
        QString cmyValues, rgbValues;
        for (int ch = 0; ch < 3; ++ch) {
            const int level = levelOf(patch.c(0, ch + 1));
            inks[static_cast<std::size_t>(ch)] = level * 100.0 / 255.0;
            cmyValues += u'\t' + QString::number(inks[static_cast<std::size_t>(ch)], 'g', 17);
            rgbValues += u'\t' + QString::number(255 - level);
        }
        const SimulatedPress::Triple lab =
            TargetPrinter::press().printLab(inks, {}, static_cast<std::uint64_t>(i));
        const QString id = QStringLiteral("%1\t\"%2\"").arg(i + 1).arg(patch.name);
        const QString measured = QStringLiteral("\t%1\t%2\t%3\n")
                                     .arg(QString::number(lab[0], 'f', 4), QString::number(lab[1], 'f', 4),
                                          QString::number(lab[2], 'f', 4));
        cmy += id + cmyValues + measured;
        rgb += id + rgbValues + measured;
    }
    cmy += QStringLiteral("END_DATA\n");
    rgb += QStringLiteral("END_DATA\n");
    QFile cmyFile(cmyPath), rgbFile(rgbPath);
    return cmyFile.open(QIODevice::WriteOnly) && cmyFile.write(cmy.toUtf8()) == cmy.toUtf8().size() &&
           rgbFile.open(QIODevice::WriteOnly) && rgbFile.write(rgb.toUtf8()) == rgb.toUtf8().size();
}

// The published control strip's device values, as a layout.
std::shared_ptr<QVcolorList> controlStrip()
{
    auto strip = std::make_shared<QVcolorList>();
    strip->myCDR->sourceSpace = QStringLiteral("CMYK");
    const QString file = QStringLiteral("GRACoL_ISO12647-7_ControlStrip2008_aims.txt");
    std::vector<double> values[4];
    for (int ch = 0; ch < 4; ++ch)
        values[ch] = TestPaths::referenceColumn(file, 2 + ch);
    for (std::size_t i = 0; i < values[0].size(); ++i) {
        const std::shared_ptr<QVcolor> patch = strip->newColor();
        patch->name = QStringLiteral("S%1").arg(i + 1);
        for (int ch = 0; ch < 4; ++ch)
            patch->setC(0, ch + 1, values[ch][i]);
    }
    return strip;
}

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

void addSeries(QStringList& out, const QString& graph, const cQVGraphCanvas2& canvas)
{
    for (const auto& item : canvas.plotItems) {
        QString line = QStringLiteral("%1 %2 \"%3\" %4,%5,%6:")
                           .arg(graph, QString::fromLatin1(typeid(*item).name()), item->name)
                           .arg(item->plotColor.red)
                           .arg(item->plotColor.green)
                           .arg(item->plotColor.blue);
        for (std::size_t i = 0; i < item->dataX.size(); ++i)
            line += QStringLiteral(" (%1, %2)").arg(number(item->dataX[i]), number(item->dataY[i]));
        out << line;
    }
}

// What the comparison shows, tab by tab: every cell of the results list and
// every series of every graph, each number to the last digit; then the
// sixteen ramp curves of the selected sample.
QStringList shown(ccCurveCompTool& tool, const std::shared_ptr<QVcolorList>& selected)
{
    QStringList out;
    CustomTabPanelTabs* tabs = tool.tabPanelTests();
    for (int t = 0; t < tabs->tabCount(); ++t) {
        tabs->setValue(t);
        out << QStringLiteral("tab ") + tabs->caption(t);
        const QVlistBox* results = tool.ListboxResults();
        for (int r = 0; r < results->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < results->columnCount(); ++c)
                cells << (results->item(r, c) ? results->item(r, c)->text() : QString());
            out << cells.join(u'|');
        }
        addSeries(out, QStringLiteral("ISO"), *tool.CanvasISO());
        addSeries(out, QStringLiteral("gray balance"), *tool.canvasGrayBalance());
        addSeries(out, QStringLiteral("TVI"), *tool.canvasTVI());
        addSeries(out, QStringLiteral("delta L"), *tool.canvasDeltaL());
    }
    tabs->setValue(0);
    if (selected) {
        for (int i = 0; i < 16; ++i) {
            const std::shared_ptr<cCurve> ramp = selected->grayBalcurves(i);
            QString line = ramp->name + u':';
            for (int p = 0; p <= ramp->controlCurve2DpointNum0(); ++p)
                line += QStringLiteral(" (%1, %2)")
                            .arg(number(ramp->controlCurveArray2D(0, p)),
                                 number(ramp->controlCurveArray2D(1, p)));
            out << line;
        }
    }
    return out;
}

} // namespace

class RgbPrintsTest : public QObject
{
    Q_OBJECT

private slots:
    void anRgbPrintIsJudgedAsTheInksItStandsFor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("P2P target") << QStringLiteral("P2P25");
        QTest::newRow("IT8.7/4 chart") << QStringLiteral("IT8.7/4");
        QTest::newRow("control strip") << QStringLiteral("control strip");
    }
    void anRgbPrintIsJudgedAsTheInksItStandsFor()
    {
        QFETCH(QString, target);
        const std::shared_ptr<QVcolorList> layout =
            target == u"P2P25"     ? TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25)
            : target == u"IT8.7/4" ? TargetPrinter::print(TargetPrinter::PrintedTarget::IT874)
                                   : controlStrip();
        QVERIFY(layout && layout->colorCount0() > 50);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("cmy")) &&
                QDir(dir.path()).mkpath(QStringLiteral("rgb")));
        const QString cmy = dir.filePath(QStringLiteral("cmy/print.txt"));
        const QString rgb = dir.filePath(QStringLiteral("rgb/print.txt"));
        QVERIFY(writeBoth(*layout, cmy, rgb));

        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        const auto session = cSuperSessionDoc::create();
        session->newSession();
        wTonvale2 w(session);
        w.show();
        const auto drop = [&](int pane, const QString& path) {
            w.selectPane(pane);
            QVlistBox* list = pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
            const DragOutcome drag = dragOnto(list, localFileUrls({path}));
            QVERIFY(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted);
            QTRY_VERIFY_WITH_TIMEOUT(
                !(pane == 2 ? w.preQualPane()->isReading() : w.postQualPane()->isReading()),
                TestWait::kHungMs);
        };

        // Ink Test takes both, and shows the same for each.
        ccPreQual* ink = w.preQualPane();
        drop(2, cmy);
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(ink->samples().size(), std::size_t(1));
        const QStringList asCMY = shown(*ink->ccCurveCompTool1(), ink->selectedList());
        drop(2, rgb);
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(ink->samples().size(), std::size_t(2));
        QCOMPARE(ink->selectedList(), ink->samples().back());
        const QStringList asRGB = shown(*ink->ccCurveCompTool1(), ink->selectedList());
        for (qsizetype i = 0; i < std::min(asCMY.size(), asRGB.size()); ++i)
            QCOMPARE(asRGB[i], asCMY[i]);
        QCOMPARE(asRGB.size(), asCMY.size());
        // Something was compared: figures, the six ink ramps, the solids.
        QVERIFY(asCMY.filter(QStringLiteral("cPlotItem_colorRampAB")).size() == 6);
        QVERIFY(!asCMY.filter(QStringLiteral("pointAims")).isEmpty());

        // G7 Verify needs a 100 % K patch, which neither has: the same
        // refusal of each, in the terms of its own device values.
        ccPostQual* verify = w.postQualPane();
        messages.clear();
        drop(4, cmy);
        const QStringList cmyRefusal = messages.messageTexts();
        messages.clear();
        drop(4, rgb);
        const QStringList rgbRefusal = messages.messageTexts();
        QCOMPARE(cmyRefusal.size(), 1);
        QVERIFY2(cmyRefusal.front().endsWith(QStringLiteral("(its device values are CMY, without black).")),
                 qPrintable(cmyRefusal.front()));
        QCOMPARE(rgbRefusal,
                 QStringList{QString(cmyRefusal.front())
                                 .replace(QStringLiteral("its device values are CMY, without black"),
                                          QStringLiteral("its device values are RGB, which stand for cyan, "
                                                         "magenta and yellow without black"))});
        QVERIFY(verify->samples().samples.empty());
    }
};

TONVALE_QTEST(RgbPrintsTest);

#include "RgbPrints_test.moc"
