// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual press run pane: "Curve & Export" only with a run that has
// curves and an existing target; labels that name what the run will use; a
// run taken out of the session let go; a run that writes its file and whose
// progress window its timer then steps to the end and closes; the options
// dialog, whose close cancels.
#include "../../verify/VerifyFixtures.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/SteppedTaskClock.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/verify/VprWindows.h"
#include "ui/verify/ccVPRmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

namespace {

// Answers the pane's questions to the user from public fields that the test sets before each
// click, so no real dialog opens. The pane reads them through the iVprChoices calls it makes. The
// weightQuestions counter shows whether the weights dialog was asked for at all.
class FakeChoices final : public iVprChoices
{
public:
    // Paths are handed out front first, one per call. So {target, tiny} gives target to the first
    // Open... button clicked and tiny to the second.
    std::deque<QString> files;
    QString output;
    bool expert = false;
    bool alt = false;
    // An empty optional stands for a weights dialog closed without an answer; that is the default
    // unless a test sets a pair.
    std::optional<std::pair<double, double>> weights;
    int weightQuestions = 0;

    // An empty queue returns an empty string, which the pane treats like a cancelled file dialog:
    // the target is emptied and the label goes back to the select text.
    QString chooseMeasurementFile(QWidget*) override
    {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
    // The suggested name is ignored; every export goes to the path in output, so the test knows
    // where to look for the file.
    QString chooseOutputFile(QWidget*, const QString&) override { return output; }
    bool expertTools() const override { return expert; }
    bool altKeyDown() const override { return alt; }
    // Counts each call before answering, so a test can prove the dialog was reached even when the
    // answer is empty.
    std::optional<std::pair<double, double>> askWeights(QWidget*) override
    {
        ++weightQuestions;
        return weights;
    }
};

} // namespace

class VprPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void curveAndExportNeedsARunWithCurvesAndATarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("p2p.txt"));
        QVERIFY(TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25), target));
        auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        // The curve points run from (0,0) to (255,204), so the run has real, non-identity curves.
        // Only the four gray curves are copied onto the session's own run, which is the one the
        // pane lists.
        const auto curved = VerifyFixtures::runWithCurves({{0, 0}, {255, 204}});
        run->CgrayCurvePts = curved->CgrayCurvePts;
        run->MgrayCurvePts = curved->MgrayCurvePts;
        run->YgrayCurvePts = curved->YgrayCurvePts;
        run->KgrayCurvePts = curved->KgrayCurvePts;

        FakeChoices choices;
        ccVPRmodule pane;
        pane.setChoices(&choices);
        pane.setSession(session);
        // The pop-up lists the one run but has none chosen (index -1), so there is no source yet.
        // The invert box stays hidden because the fake reports no expert tools.
        QVERIFY(!pane.buttonDoCurve()->isEnabled());
        QCOMPARE(pane.popupBasedOn()->count(), 1);
        QCOMPARE(pane.popupBasedOn()->currentIndex(), -1);
        QVERIFY(!pane.CheckBoxInvertG7Curves()->isVisibleTo(&pane));

        pane.popupBasedOn()->setCurrentIndex(0);
        // QComboBox::setCurrentIndex does not emit activated, so the signal is emitted by hand to
        // make the pane take the run as its source.
        emit pane.popupBasedOn()->activated(0);
        QCOMPARE(pane.mySourceSess, run);
        QVERIFY(!pane.buttonDoCurve()->isEnabled()); // no target yet

        // The next file dialog answers with the printed target. This sets the curve target and,
        // with the run chosen, enables Curve & Export.
        choices.files = {target};
        pane.PushButton1()->click();
        QCOMPARE(pane.textFileName()->text(), QStringLiteral("p2p.txt"));
        QVERIFY(pane.buttonDoCurve()->isEnabled());

        // A training target dropped on its Open... button; other kinds are refused.
        {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(target)});
            // The enter event is sent straight to the training button, not through a window, so
            // this checks the button's own drop handling.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(pane.PushButton2(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(pane.PushButton2(), &drop);
            QCOMPARE(pane.textFileName1()->text(), QStringLiteral("p2p.txt"));
            QCOMPARE(pane.targetToTrain, QFileInfo(target).absoluteFilePath());
            // Files of another kind are the button's too, refused with a
            // word; the training target stays.
            RecordingUserMessages messages;
            ScopedUserMessages scope(messages);
            const QString csv = dir.filePath(QStringLiteral("notes.csv"));
            // The copy has the same content as the target, so the refusal below rests on the .csv
            // extension alone.
            QFile::copy(target, csv);
            QMimeData other;
            other.setUrls({QUrl::fromLocalFile(csv)});
            QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, {});
            QApplication::sendEvent(pane.PushButton2(), &refused);
            // Entering is accepted even for a file of the wrong kind. That way the drop reaches
            // the button and the user is told why nothing was taken.
            QVERIFY(refused.isAccepted());
            QDropEvent refusedDrop(QPointF(5, 5), Qt::CopyAction, &other, Qt::LeftButton, {});
            QApplication::sendEvent(pane.PushButton2(), &refusedDrop);
            // QTRY because the message may only arrive after the event loop runs.
            QTRY_COMPARE(messages.messageTexts().size(), 1);
            QCOMPARE(
                messages.messageTexts().front(),
                QStringLiteral("No measurement text file (.txt) was found in what was dropped; the training "
                               "target stays as it was.\n\"notes.csv\" was not opened: it is not a "
                               "measurement text file (.txt)."));
            QCOMPARE(pane.targetToTrain, QFileInfo(target).absoluteFilePath());
        }

        // A cancelled dialog empties the target and the label says so.
        pane.PushButton1()->click();
        QCOMPARE(pane.textFileName()->text(), ccVPRmodule::selectFileText());
        QVERIFY(pane.targetToCurve.isEmpty());
        QVERIFY(!pane.buttonDoCurve()->isEnabled());

        // A run taken out of the session is let go.
        choices.files = {target};
        pane.PushButton1()->click();
        QVERIFY(pane.buttonDoCurve()->isEnabled());
        // The run is removed from the session and the pop-up is rebuilt. The pane must drop its
        // pointer to the removed run, and with no run left both the pop-up and Curve & Export are
        // disabled.
        session->removeRun(run.get());
        pane.populateBasedOnPopup();
        QVERIFY(!pane.mySourceSess);
        QVERIFY(!pane.buttonDoCurve()->isEnabled());
        QVERIFY(!pane.popupBasedOn()->isEnabled());
    }

    void aCmykRunWritesItsFileAndItsTimerClosesTheProgressWindow()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("p2p.txt"));
        QVERIFY(TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25), target));
        auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        const auto curved = VerifyFixtures::runWithCurves({{0, 0}, {255, 204}});
        run->CgrayCurvePts = curved->CgrayCurvePts;
        run->MgrayCurvePts = curved->MgrayCurvePts;
        run->YgrayCurvePts = curved->YgrayCurvePts;
        run->KgrayCurvePts = curved->KgrayCurvePts;

        FakeChoices choices;
        // With expert tools on, the invert box is shown, but the Lab method chosen by default
        // keeps it disabled.
        choices.expert = true;
        ccVPRmodule pane;
        pane.setChoices(&choices);
        pane.setSession(session);
        pane.show();
        QVERIFY(pane.CheckBoxInvertG7Curves()->isVisible());
        QVERIFY(!pane.CheckBoxInvertG7Curves()->isEnabled()); // the Lab method is chosen
        emit pane.popupBasedOn()->activated(0);
        choices.files = {target};
        pane.PushButton1()->click();
        // Choosing the CMYK method enables inverting and disables the smoothness slider.
        pane.radioCurveCMYK()->click();
        QVERIFY(pane.CheckBoxInvertG7Curves()->isEnabled());
        QVERIFY(!pane.sliderSmoothness()->isEnabled());

        // The options dialog closed: nothing happens.
        choices.alt = true;
        choices.output = dir.filePath(QStringLiteral("out.txt"));
        pane.buttonDoCurve()->click();
        QCOMPARE(choices.weightQuestions, 1);
        QVERIFY(!pane.job().isRunning());
        QVERIFY(!QFile::exists(choices.output));

        // The file is written, and the progress window then steps from 20
        // by 10 every 500 ms, full at the eighth step and closed at the
        // ninth, 4.5 s after the file was written.
        choices.alt = false;
        // The stepped clock must be installed before the click so that the progress window's timer
        // is driven only by advance() and not by wall time.
        SteppedTaskClock clock;
        const ScopedTaskClock useClock(clock);
        QTest::mouseClick(pane.buttonDoCurve(), Qt::LeftButton);
        QVERIFY(pane.progressWindow() && pane.progressWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!pane.job().isRunning(), TestWait::kHungMs);
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QVERIFY(QFile::exists(choices.output));
        QCOMPARE(QVcolorList(choices.output).colorCount0(), QVcolorList(target).colorCount0());
        QProgressBar* bar = pane.progressWindow()->ProgressBar1();
        QVERIFY(pane.progressWindow()->isVisible());
        // The job ends before any tick, so the bar still holds its starting 20.
        QCOMPARE(bar->value(), 20);
        // Each 500 ms adds 10. For example, step 1 shows 30 at 500 ms and step 8 shows 100 at 4000
        // ms. Advancing 499 first proves no step comes early: at 499 ms into step 3 the bar still
        // shows 40.
        for (int step = 1; step <= 8; ++step) {
            clock.advance(499);
            QCOMPARE(bar->value(), 10 + 10 * step);
            clock.advance(1);
            QCOMPARE(bar->value(), 20 + 10 * step);
            QVERIFY(pane.progressWindow()->isVisible());
        }
        // The ninth tick, at 4500 ms, closes the full window instead of stepping it.
        clock.advance(499);
        QVERIFY(pane.progressWindow()->isVisible());
        clock.advance(1);
        QVERIFY(!pane.progressWindow()->isVisible());
        // No timer is left waiting on the clock, so nothing fires after the window closed.
        QCOMPARE(clock.pending(), 0); // the timer is off
        QVERIFY(pane.buttonDoCurve()->isEnabled());
        const QImage shot = pane.grab().toImage();
        shot.save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/vpr_pane.png"));
    }

    void aFailedRegressionClosesTheProgressWindowAndSaysWhy()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("p2p.txt"));
        QVERIFY(TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25), target));
        // Three training patches cannot carry a trend of four device channels.
        const QString tiny = dir.filePath(QStringLiteral("tiny.txt"));
        {
            QVcolorList list;
            list.myCDR->sourceSpace = QStringLiteral("CMYK");
            list.myCDR->destSpace = QStringLiteral("Lab ");
            for (int i = 0; i < 3; ++i) {
                const auto c = list.newColor();
                c->setC(0, i + 1, 100.0);
                c->setC(1, 1, 50.0);
            }
            QString error;
            QVERIFY(list.saveToDisk(tiny, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error));
        }
        auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        // Identity curves here, so the failure can only come from the tiny training file.
        const auto curved = VerifyFixtures::runWithCurves({{0, 0}, {255, 255}});
        run->CgrayCurvePts = curved->CgrayCurvePts;
        run->MgrayCurvePts = curved->MgrayCurvePts;
        run->YgrayCurvePts = curved->YgrayCurvePts;
        run->KgrayCurvePts = curved->KgrayCurvePts;

        FakeChoices choices;
        ccVPRmodule pane;
        pane.setChoices(&choices);
        pane.setSession(session);
        pane.show();
        emit pane.popupBasedOn()->activated(0);
        // The curve button takes the full target and the training button takes the three-patch
        // file, in the order clicked.
        choices.files = {target, tiny};
        pane.PushButton1()->click();
        pane.PushButton2()->click();
        choices.output = dir.filePath(QStringLiteral("out.txt"));
        pane.buttonDoCurve()->click();
        QVERIFY(pane.progressWindow() && pane.progressWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!pane.job().isRunning(), TestWait::kHungMs);
        // On failure the job stops, the progress window is hidden and exactly one message explains
        // it.
        QVERIFY(!pane.progressWindow()->isVisible());
        QCOMPARE(messages.messageTexts().size(), 1);
        QVERIFY2(messages.messageTexts().front().startsWith(QStringLiteral("Error: the virtual press run failed.")),
                 qPrintable(messages.messageTexts().front()));
        QVERIFY(!QFile::exists(choices.output));
        QVERIFY(pane.buttonDoCurve()->isEnabled()); // the user may try again
    }

    void theExpertBoxesFollowTheExpertToolsPreference()
    {
        // The pane's own questions: no fake, so the preference decides.
        ccVPRmodule pane;
        // Without setChoices the pane uses its own questions, so the ExpertTools preference
        // decides what expert boxes show.
        pane.setSession(cSuperSessionDoc::create());
        pane.show();
        for (const bool expert : {true, false}) {
            REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), expert);
            pane.activate(); // the session window does this each time it shows the pane
            QCOMPARE(pane.CheckBoxNullCurves()->isVisible(), expert);
            QCOMPARE(pane.CheckBoxInvertG7Curves()->isVisible(), expert);
        }
        // Deleting the preference keeps its value from reaching later tests.
        REALEasyPrefs::DeletePref(u"ExpertTools");
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/vpr_pane_start.png"));
    }

    // The picture keeps its corner (right and bottom) and covers no control,
    // with the expert boxes shown or not, at the design size, larger and in
    // the smallest pane; where no room is left it is not shown.
    void thePictureCoversNoControl()
    {
        ccVPRmodule pane;
        pane.setSession(cSuperSessionDoc::create());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        for (const bool expert : {false, true}) {
            REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), expert);
            pane.activate();
            // Sizes are the design size, a larger one and two smaller ones. The smallest may leave
            // no room for the picture.
            for (const QSize size : {QSize(960, 547), QSize(1400, 800), QSize(820, 370), QSize(500, 300)}) {
                pane.resize(size);
                QWidget* picture = pane.Canvas1();
                // Shown at the design size and larger; smaller panes may
                // leave no room.
                if (!picture->isVisible()) {
                    // The picture may be hidden only below the design width.
                    QVERIFY(size.width() < 960);
                    continue;
                }
                // The corner of the page of controls, which is the pane
                // where it does not scroll.
                QWidget* page = picture->parentWidget();
                // At or above the design size the page fills the pane exactly. Below it, the page
                // may keep a larger size and scroll.
                if (size.width() >= 960 && size.height() >= 547)
                    QCOMPARE(page->size(), size);
                // QRect::right() is x+width-1, so the picture touches the page's right edge. Its
                // bottom sits two pixels above the page's last row.
                QCOMPARE(picture->geometry().right(), page->width() - 1);
                QCOMPARE(picture->geometry().bottom(), page->height() - 3);
                QVERIFY(picture->width() >= 120 && picture->height() >= 90);
                // Only the page's direct children are checked; these are the controls laid out
                // beside the picture.
                for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (w != picture && w->isVisible())
                        QVERIFY2(!w->geometry().intersects(picture->geometry()),
                                 qPrintable(QStringLiteral("%1 under the picture at %2x%3")
                                                .arg(w->objectName(), QString::number(size.width()),
                                                     QString::number(size.height()))));
            }
        }
        REALEasyPrefs::DeletePref(u"ExpertTools");
        pane.resize(960, 547);
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/vpr_pane_picture.png"));
    }

    void optionsDialogReadsLeadingNumbers()
    {
        // Only the numeric prefix is read: "2abc" gives 2, an empty string gives 0 and a leading
        // minus is kept.
        QCOMPARE(wVPRoptions::leadingNumber(QStringLiteral("0.5")), 0.5);
        QCOMPARE(wVPRoptions::leadingNumber(QStringLiteral("2abc")), 2.0);
        QCOMPARE(wVPRoptions::leadingNumber(QString()), 0.0);
        QCOMPARE(wVPRoptions::leadingNumber(QStringLiteral("-3")), -3.0);
        wVPRoptions dialog;
        // Defaults are 1 for lambda in and 10 for lambda out.
        QCOMPARE(dialog.fieldLambdaIn()->text(), QStringLiteral("1"));
        QCOMPARE(dialog.fieldLambdaOut()->text(), QStringLiteral("10"));
        dialog.fieldLambdaIn()->setText(QStringLiteral("0.5"));
        dialog.fieldLambdaOut()->setText(QStringLiteral("20"));
        // PushButton1 accepts the dialog, which copies the typed fields into lambdaIn and
        // lambdaOut.
        dialog.findChild<QPushButton*>(QStringLiteral("PushButton1"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.lambdaIn, 0.5);
        QCOMPARE(dialog.lambdaOut, 20.0);

        // Asked in its turn and closed with its close box: no weights, so
        // the run does not start. Nothing waits for it meanwhile.
        bool answered = false;
        // Starts as a value, so that an empty result after the close shows the callback really
        // reset it.
        std::optional<std::pair<double, double>> weights{std::pair{0.0, 0.0}};
        // Returns before any answer; the callback runs later, once the dialog is done, so nothing
        // blocks here.
        iVprChoices::program().askWeightsInTurn(nullptr, [&](std::optional<std::pair<double, double>> w) {
            answered = true;
            weights = w;
        });
        QWidget* modal = nullptr;
        // Polls until the weights dialog is the active modal window, since it opens from the event
        // loop.
        QTRY_VERIFY_WITH_TIMEOUT((modal = QApplication::activeModalWidget()) != nullptr, TestWait::kHungMs);
        QVERIFY(qobject_cast<wVPRoptions*>(modal));
        QVERIFY(!answered);
        // A typed value is then thrown away, because closing with the close box cancels rather
        // than accepts.
        if (auto* in = modal->findChild<QLineEdit*>())
            in->setText(QStringLiteral("0.5"));
        modal->close();
        QTRY_VERIFY_WITH_TIMEOUT(answered, TestWait::kHungMs);
        // The callback got an empty optional, so a run asked this way would not start.
        QVERIFY(!weights);
    }
};

TONVALE_QTEST(VprPaneTest);

#include "VprPane_window_test.moc"
