// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The verification pane: three prints of the simulated press become three
// samples whose G7 results are listed; removing one keeps the others.
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "ui/verify/ccPostQual.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <deque>

class PostQualPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void threePrintsAreListedWithTheirG7Results()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        std::deque<QString> files;
        for (int i = 0; i < 3; ++i) {
            PressCondition condition;
            condition.tvi = {3.0 * i, 3.0 * i, 3.0 * i, 2.0 * i};
            condition.castB = 1.5 * i;
            const QString path = dir.filePath(QStringLiteral("verify%1.txt").arg(i + 1));
            QVERIFY(TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, condition), path));
            files.push_back(path);
        }
        files.push_back(QString()); // a cancelled dialog

        ccPostQual pane;
        pane.setFileChooser([&files](QWidget*) {
            const QString f = files.front();
            files.pop_front();
            return f;
        });
        pane.show();
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());
        for (int i = 0; i < 4; ++i)
            pane.buttonMeasPlus()->click();
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(pane.listSamples()->count(), 3);
        QCOMPARE(pane.listSamples()->currentRow(), 2);
        QVERIFY(pane.buttonMeasMinus()->isEnabled());

        // The G7 tab lists the selected print's results.
        int g7 = -1;
        for (int t = 0; t < pane.tests()->count(); ++t)
            if (pane.tests()->tabText(t) == QStringLiteral("G7"))
                g7 = t;
        QVERIFY(g7 >= 0);
        pane.tests()->setCurrentIndex(g7);
        QVERIFY(pane.results()->topLevelItemCount() > 0);
        QCOMPARE(pane.samples().mySourceSess, pane.samples().samples[2]);
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/verify_pane.png"));

        pane.listSamples()->setCurrentRow(1);
        pane.buttonMeasMinus()->click();
        QCOMPARE(pane.listSamples()->count(), 2);
        QCOMPARE(pane.listSamples()->item(0)->text(), QStringLiteral("verify1.txt"));
        QCOMPARE(pane.listSamples()->item(1)->text(), QStringLiteral("verify3.txt"));
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());
        QCOMPARE(pane.results()->topLevelItemCount(), 0);
        QVERIFY(pane.handlePaneChange(29));
    }
};

TONVALE_QTEST(PostQualPaneTest);

#include "PostQualPane_window_test.moc"
