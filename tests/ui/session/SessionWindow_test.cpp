// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/ColorStandardsRegistry.h"
#include "color/Curve.h"
#include "compare/CompToolDatum.h"
#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/FullDisk.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TargetPrinter.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/KeyboardFocus.h"
#include "foundation/REALEasyPrefs.h"
#include "plot/PlotItems.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/TVIlineStyles.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QAbstractSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QMap>
#include <QPaintEngine>
#include <climits>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {

// Windows for the sessions a test displays; records what the setup pane's
// method controls looked like whenever the model let events run.
class TestViews final : public SessionViews
{
public:
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) override
    {
        auto window = wTonvale2::create(session);
        last = static_cast<wTonvale2*>(window.get());
        return window;
    }
    iCurveView* curveView() override { return nullptr; }
    iSinglaneExtractChooser* singlaneChooser() override { return nullptr; }
    void processEvents(int) override
    {
        if (last)
            methodEnabledWhileBusy.append(KeyboardFocus::takesInput(last->setupPane()->radioG7()) ||
                                          KeyboardFocus::takesInput(last->setupPane()->radioTVI()));
    }
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString&, QObject*) override { return saveAs; }

    QPointer<wTonvale2> last;
    QList<bool> methodEnabledWhileBusy;
    QString saveAs;
};

void setContentSize(wTonvale2& w, QSize size)
{
    const QSize frame = w.size() - w.content()->size();
    w.resize(size + frame);
    QTRY_COMPARE_WITH_TIMEOUT(w.content()->size(), size, TestWait::kHungMs);
}

QStringList rowTexts(const wTonvale2& w)
{
    QStringList texts;
    for (int i = 0; i < w.listBoxRuns()->rowCount(); ++i)
        texts.append(w.listBoxRuns()->item(i, 0)->text());
    return texts;
}

// A paint device that keeps the texts drawn on it, as its paint engine is
// handed them, and nothing else.
class TextRecorder final : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    QStringList texts() const { return m_engine.texts; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QStringList texts;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
        Type type() const override { return QPaintEngine::User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The texts a widget draws inside `area` of itself.
QStringList textsDrawn(QWidget* widget, const QRect& area)
{
    TextRecorder recorder(area.size());
    widget->render(&recorder, QPoint(), QRegion(area));
    return recorder.texts();
}

} // namespace

class SessionWindowTest : public QObject
{
    Q_OBJECT

private:
    TestViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::shared_ptr<cSuperSessionDoc> m_session;

    wTonvale2& openNew(int screenWidth = 1000)
    {
        wTonvale2::setScreenWidthProvider([screenWidth](const QWidget*) { return screenWidth; });
        m_session = cSuperSessionDoc::create();
        m_session->display();
        return *m_views.last;
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_messages.clear();
        m_views.methodEnabledWhileBusy.clear();
    }
    void cleanup()
    {
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    void newSessionOpensOnSetupWithOneRun()
    {
        wTonvale2& w = openNew();
        QCOMPARE(rowTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        QVERIFY(w.listBoxRuns()->item(0, 0)->isSelected());
        QCOMPARE(w.currentPaneID(), 1);
        QVERIFY(w.paneButton(1)->isChecked());
        for (int n = 2; n <= 5; ++n) {
            QVERIFY(!w.paneButton(n)->isChecked());
            QVERIFY(!w.paneWidget(n)->isVisible());
        }
        QVERIFY(w.setupPane()->isVisible());
        QVERIFY(w.buttonStageMinus()->isEnabled());
        QVERIFY(!m_session->dirty());
        QCOMPARE(w.textCompany()->text(), QString());
        QCOMPARE(w.paneButton(4)->text(), QStringLiteral("G7 Verify"));
        QCOMPARE(w.content()->width(), 1000);

        // The layout at the smallest size: navigation and pane area follow their locks.
        setContentSize(w, QSize(1000, 480));
        QCOMPARE(w.setupPane()->geometry(), QRect(160, 90, 820, 370));
        QCOMPARE(w.listBoxRuns()->geometry(), QRect(8, 184, 126, 94));
        QCOMPARE(w.buttonStagePlus()->y(), 277);
        QCOMPARE(w.buttonStageMinus()->y(), 277);
        QCOMPARE(w.paneButton(4)->y(), 324);
        QCOMPARE(w.paneButton(5)->y(), 366);
        QCOMPARE(w.paneButton(1)->y(), 93);
        QCOMPARE(w.preQualPane()->geometry(), QRect(160, 90, 820, 370));
        QCOMPARE(w.content()->minimumSize(), QSize(1000, 480));

        setContentSize(w, QSize(1000, 589));
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_setup.png"));
        w.selectPane(2);
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_inktest_empty.png"));
    }

    void wideScreenOpensWider()
    {
        wTonvale2& w = openNew(1440);
        QCOMPARE(w.content()->width(), 1100);
    }

    void runListIndentsBySourceAndArrowsWalk()
    {
        wTonvale2& w = openNew();
        // Down from the Setup pane with one run: Ink Test, the run, Verify, VPR, VPR.
        QList<int> panes;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(&w, Qt::Key_Down);
            panes.append(w.currentPaneID());
        }
        QCOMPARE(panes, (QList<int>{2, 3, 4, 5, 5}));

        // A, B(A), C(A), D(B), E: B and C one level under A; D's source was
        // popped from the stack when C was listed, E has none.
        auto& runs = m_session->mySessRunDocs;
        runs[0]->name = QStringLiteral("A");
        for (const char* name : {"B", "C", "D", "E"})
            m_session->newSession()->name = QString::fromLatin1(name);
        runs[1]->mySourceCurveDoc = runs[0];
        runs[2]->mySourceCurveDoc = runs[0];
        runs[3]->mySourceCurveDoc = runs[1];
        w.updateStageList();
        QCOMPARE(rowTexts(w), (QStringList{QStringLiteral("A"), QStringLiteral("  B"), QStringLiteral("  C"),
                                           QStringLiteral("D"), QStringLiteral("E")}));

        // Renaming the indented row edits the bare name; the result is trimmed.
        m_session->setDirty(false);
        w.listBoxRuns()->selectRow(1);
        w.beginRename();
        auto* editor = w.listBoxRuns()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("B"));
        editor->setText(QStringLiteral("  Press B  "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(runs[1]->name, QStringLiteral("Press B"), TestWait::kHungMs);
        QCOMPARE(rowTexts(w).value(1), QStringLiteral("  Press B"));
        QVERIFY(m_session->dirty());

        // An edit ended on the name the run already has marks the session
        // changed all the same, and the row gets its indentation back.
        m_session->setDirty(false);
        w.listBoxRuns()->selectRow(1);
        w.beginRename();
        editor = w.listBoxRuns()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Press B"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(w).value(1), QStringLiteral("  Press B"), TestWait::kHungMs);
        QCOMPARE(runs[1]->name, QStringLiteral("Press B"));
        QVERIFY(m_session->dirty());
    }

    // Names and sets enter a run only as far as its session file keeps them.
    void theRenameEditorAndDropsKeepToWhatTheFileHolds()
    {
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto plainPanes = qScopeGuard([] { wTonvale2::setRunPaneMaker({}); });
        wTonvale2& w = openNew();
        w.show();
        const auto run = m_session->mySessRunDocs.front();
        w.listBoxRuns()->selectRow(0);
        w.beginRename();
        auto* editor = w.listBoxRuns()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), int(cSessionDocRoot::maxNameLength));
        // Pasted past the limit: cut there, and the editor says why.
        editor->selectAll();
        editor->insert(QString(cSessionDocRoot::maxNameLength + 5, u'n'));
        QCOMPARE(editor->text().size(), cSessionDocRoot::maxNameLength);
        QCOMPARE(QToolTip::text(), cSessionDocRoot::nameTooLongMessage());
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(run->name.size(), cSessionDocRoot::maxNameLength, TestWait::kHungMs);
        QVERIFY(m_messages.messageTexts().isEmpty());

        // Dropped on the window: what fits, then one message naming the rest.
        const QString sample = TestPaths::referenceData(QStringLiteral("../samples/P2P25_highTVI_warmgray.txt"));
        QVERIFY(run->addMeasurementFile(sample));
        while (run->measLists.size() < std::size_t(cSessionDocRoot::maxSets - 1))
            run->measLists.push_back(run->measLists.front());
        QTemporaryDir dir;
        QStringList files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            files.append(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(QFile::copy(sample, files.back()));
        }
        m_messages.clear();
        auto* pane = dynamic_cast<ccG7runs*>(w.runPane(run.get()).get());
        QVERIFY(pane);
        QSignalSpy loaded(pane, &ccG7runs::filesLoaded);
        w.dropFiles(files);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(run->measLists.size(), std::size_t(cSessionDocRoot::maxSets));
        QCOMPARE(m_messages.messageTexts(),
                 QStringList{QStringLiteral("1 of 3 measurement files were added.\n\n2 files were not added. ") +
                             cSessionDocRoot::tooManySetsMessage() + QStringLiteral("\nNot added: b.txt, c.txt")});
    }

    void removingARunAsksAndRebasesDependants()
    {
        wTonvale2& w = openNew();
        auto& runs = m_session->mySessRunDocs;
        w.newRun();
        runs[1]->setSourceCurves(runs[0]);
        w.listBoxRuns()->selectRow(0);
        QCOMPARE(w.currentSessDoc(), runs[0]);

        m_messages.queueAnswer(UserMessages::Answer::No);
        w.removeRun();
        QCOMPARE(runs.size(), std::size_t(2));
        QCOMPARE(m_messages.questions().size(), 1);

        m_messages.queueAnswer(UserMessages::Answer::Yes);
        const auto dependant = runs[1];
        w.removeRun();
        QCOMPARE(runs.size(), std::size_t(1));
        QVERIFY(!dependant->mySourceCurveDoc);
        QVERIFY(!w.currentSessDoc());
        QVERIFY(!w.currentPane());
        QVERIFY(!w.buttonStageMinus()->isEnabled());
        QCOMPARE(w.currentPaneID(), 3);
        QCOMPARE(rowTexts(w), QStringList{dependant->name});
        // The arrow keys reach no pane of a removed run.
        QTest::keyClick(&w, Qt::Key_Right);
    }

    // Removing a run leaves no run chosen and no run's pane showing: not the
    // pane of the run listed next, which the list chose for a moment while
    // the session let the run go, and so none under the verification pane
    // shown afterwards (where it took the files dropped on the window).
    void removingARunLeavesNoOtherRunsPaneShowing()
    {
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto plainPanes = qScopeGuard([] { wTonvale2::setRunPaneMaker({}); });
        wTonvale2& w = openNew();
        w.show();
        w.newRun();
        w.newRun();
        auto& runs = m_session->mySessRunDocs;
        for (const auto& run : runs)
            w.selectStageItem(run);
        w.selectStageItem(runs[0]);
        const auto panesShown = [&w] {
            QStringList names;
            for (ccG7runs* pane : w.findChildren<ccG7runs*>())
                if (pane->isVisible())
                    names.append(pane->mySessionDoc->name);
            return names;
        };
        QCOMPARE(panesShown(), QStringList{runs[0]->name});

        m_messages.queueAnswer(UserMessages::Answer::Yes);
        QTest::mouseClick(w.buttonStageMinus(), Qt::LeftButton);
        QCOMPARE(runs.size(), std::size_t(2));
        QVERIFY(!w.currentSessDoc());
        QCOMPARE(w.currentPaneID(), 3);
        QCOMPARE(panesShown(), QStringList());
        QCOMPARE(rowTexts(w), (QStringList{runs[0]->name, runs[1]->name}));
        w.paneButton(4)->click();
        QCOMPARE(panesShown(), QStringList());
    }

    // A run released from a removed source stands on its own: the runs based
    // on the first run move up under it, as the session file will hold them.
    void removingARunKeepsEveryRunUnderItsSource()
    {
        wTonvale2& w = openNew();
        auto& runs = m_session->mySessRunDocs;
        for (int i = 0; i < 3; ++i)
            w.newRun();
        const auto r1 = runs[0], r2 = runs[1], r3 = runs[2], r4 = runs[3];
        r2->setSourceCurves(r1);
        r3->setSourceCurves(r2);
        r4->setSourceCurves(r1);
        m_session->sortDocsByDependency();
        QCOMPARE(runs, (std::vector{r1, r2, r3, r4}));

        w.listBoxRuns()->selectRow(1);
        m_messages.queueAnswer(UserMessages::Answer::Yes);
        w.removeRun();
        QVERIFY(!r3->mySourceCurveDoc);
        QCOMPARE(runs, (std::vector{r1, r4, r3}));
        QCOMPARE(rowTexts(w), (QStringList{r1->name, QStringLiteral("  ") + r4->name, r3->name}));
    }

    void setupOpensQuietlyAndTVIRecalculatesOnce()
    {
        wTonvale2& w = openNew();
        ccSetup* setup = w.setupPane();
        ColorStandardsRegistry& cms = ColorStandardsRegistry::shared();
        for (int ink = 0; ink < 4; ++ink)
            QCOMPARE(setup->popupTVIcurve(ink)->currentText(), QStringLiteral("ISO_A"));
        QCOMPARE(setup->popupG7target()->currentIndex(), 0);
        QVERIFY(setup->popupG7target()->isEnabled());
        QCOMPARE(m_session->selectedColorStd, cms.colorStandards().front());
        QVERIFY(!m_session->dirty());
        QCOMPARE(setup->fullRecalcCount(), 0);
        QVERIFY(!m_session->TVIreferenceCurve(0));

        std::vector<RGBColor> registryColours;
        for (const auto& s : cms.TVIStandards())
            registryColours.push_back(s->curve->curvePlotColor);

        w.selectPane(1);
        QTest::mouseClick(setup->radioTVI(), Qt::LeftButton);
        QCOMPARE(setup->fullRecalcCount(), 1);
        QVERIFY(!m_views.methodEnabledWhileBusy.isEmpty());
        QVERIFY(!m_views.methodEnabledWhileBusy.contains(true));
        QVERIFY(setup->radioG7()->isEnabled());
        QVERIFY(!setup->progressFullRecalc()->isVisible());
        QCOMPARE(m_session->curveCalcMethod(), 2);
        QCOMPARE(m_session->mySessRunDocs[0]->curveCalcMethod, 2);
        QCOMPARE(w.paneButton(4)->text(), QStringLiteral("TVI Verify"));
        QCOMPARE(setup->pagePanel2()->currentIndex(), 1);
        QVERIFY(m_session->dirty());

        // ISO_C on magenta: cyan, yellow and black share ISO_A (three dash codes
        // in that order), magenta is alone (solid).
        setup->popupTVIcurve(1)->setCurrentIndex(2);
        QCOMPARE(setup->fullRecalcCount(), 2);
        cTVIcurveCanvas* graph = setup->tviCurveGraph();
        const auto& series = graph->plotItems;
        QCOMPARE(series.size(), 10);
        QCOMPARE(quint32(series[0]->plotLineStyle), 0x10100010u);
        QCOMPARE(quint32(series[1]->plotLineStyle), 0x10000000u);
        QCOMPARE(series[1]->plotColor, (RGBColor{0xFF, 0x00, 0xFF}));
        QCOMPARE(quint32(series[2]->plotLineStyle), 0x00101010u);
        QCOMPARE(quint32(series[3]->plotLineStyle), 0x00201000u);
        for (int i = 0; i < 10; ++i)
            QVERIFY(!series[i]->dropShadow);
        for (int i = 4; i < 10; ++i)
            QCOMPARE(series[i]->plotColor, (RGBColor{0xD2, 0xD2, 0xD2}));
        // The shared standards keep their own colours.
        for (std::size_t i = 0; i < registryColours.size(); ++i)
            QCOMPARE(cms.TVIStandards()[i]->curve->curvePlotColor, registryColours[i]);
        // TVI of ISO_A at 50 % tone in percent: the graph plots the standard's values / 2.55.
        const std::shared_ptr<cCurve> isoA = cms.TVIStandards()[0]->curve;
        QCOMPARE(series[4]->dataY[128], isoA->lookup(128) / 2.55);
        // The chart canvas itself: its own backdrop, its axis ends at 30 (plus
        // the TVI chart's room above), and it zooms like every chart.
        QVERIFY(graph->isOpened());
        QVERIFY(graph->backdropPictureAvailable);
        QCOMPARE(graph->graphMaxY, 30.0);
        QVERIFY(graph->shownYRange().second > 30.0);
        QVERIFY(graph->viewport);
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_setup_tvi.png"));
    }

    // A session that uses TVI references shows them when its window opens
    // (as a reopened session does), and opening changes nothing.
    void setupShowsTheTVIReferencesTheCurvesUse()
    {
        ColorStandardsRegistry& cms = ColorStandardsRegistry::shared();
        QVERIFY(cms.TVIStandards().size() >= 3);
        m_session = cSuperSessionDoc::create();
        m_session->setCurveCalcMethod(2);
        const int chosen[4] = {1, 2, 0, 1};
        for (int ink = 0; ink < 4; ++ink)
            m_session->setTVIreferenceCurve(ink, cms.TVIStandards()[std::size_t(chosen[ink])]->curve->clone2D());
        m_session->display();
        wTonvale2& w = *m_views.last;
        ccSetup* setup = w.setupPane();
        for (int ink = 0; ink < 4; ++ink)
            QCOMPARE(setup->popupTVIcurve(ink)->currentText(), cms.TVIStandards()[std::size_t(chosen[ink])]->name);
        QVERIFY(setup->radioTVI()->isChecked());
        QCOMPARE(setup->fullRecalcCount(), 0);
        QVERIFY(!m_session->dirty());
    }

    // Basing a run on another redraws the list's indentation at once, also
    // when the order stays as it was.
    void basingARunOnAnotherIndentsItAtOnce()
    {
        wTonvale2& w = openNew();
        w.newRun();
        auto& runs = m_session->mySessRunDocs;
        QCOMPARE(rowTexts(w), (QStringList{runs[0]->name, runs[1]->name}));
        runs[1]->setSourceCurves(runs[0]);
        QCOMPARE(rowTexts(w), (QStringList{runs[0]->name, QStringLiteral("  ") + runs[1]->name}));
        runs[0]->rename(QStringLiteral("Press A"));
        QCOMPARE(rowTexts(w).value(0), QStringLiteral("Press A"));
    }

    // A long name indented under its source keeps its number and its end
    // in the narrow list (cut in the middle where it does not fit), and
    // shows whole as the row's tip.
    void anIndentedLongRunNameShowsWhole()
    {
        wTonvale2& w = openNew();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.newRun();
        auto& runs = m_session->mySessRunDocs;
        runs[1]->mySourceCurveDoc = runs[0];
        struct Case
        {
            const char* name;
            bool fits; // false: wider than the list at any font size
        };
        for (const Case& c : {Case{"Run 10 - Calibration", true},
                              Case{"Run 10 - Calibration of the second press on coated stock", false}}) {
            const QString name = QString::fromLatin1(c.name);
            runs[1]->name = name;
            w.updateStageList();
            QVlistBox* list = w.listBoxRuns();
            int row = -1;
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->item(r, 0)->text().trimmed() == name)
                    row = r;
            QVERIFY(row >= 0);
            QTableWidgetItem* item = list->item(row, 0);
            QVERIFY2(item->text().startsWith(u' '), qPrintable(rowTexts(w).join(u'|')));
            QCOMPARE(item->toolTip(), name);
            // What the row draws: the number, and the end of the name.
            const QString drawn = textsDrawn(list->viewport(), list->visualItemRect(item)).join(QString());
            QVERIFY2(drawn.trimmed().startsWith(QStringLiteral("Run 10")) && drawn.endsWith(name.right(3)),
                     qPrintable(drawn));
            if (!c.fits)
                QVERIFY2(drawn.contains(QChar(0x2026)), qPrintable(drawn));
            if (c.fits)
                list->grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_long_run_name.png"));
        }
    }

    // A run renamed in the run list's own editor tells every view of it: a
    // run based on it, hidden meanwhile on its comparison with it, shows the
    // new name as its source and as the reference it is compared to.
    void aRenameInTheRunListReachesAHiddenDependant()
    {
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto plainPanes = qScopeGuard([] { wTonvale2::setRunPaneMaker({}); });
        wTonvale2& w = openNew();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto source = m_session->mySessRunDocs.front();
        const QString sheet =
            TestPaths::referenceData(QStringLiteral("../samples/P2P25_highTVI_warmgray_sheet1.txt"));
        QVERIFY(source->addMeasurementFile(sheet));
        w.newRun();
        const auto dependant = m_session->mySessRunDocs.back();
        QVERIFY(dependant->addMeasurementFile(sheet));
        dependant->setSourceCurves(source);
        w.selectStageItem(dependant);
        auto* pane = dynamic_cast<ccG7runs*>(w.runPane(dependant.get()).get());
        QVERIFY(pane);
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane->ccAnalyzeColorTool();
        tool->tabPanelTests()->selectByname(QStringLiteral("Run-to-Run"));
        QTRY_COMPARE(tool->popupRef()->currentText(), QStringLiteral("< %1 >").arg(source->name));

        w.selectStageItem(source);
        QVERIFY(!pane->isVisible());
        QVlistBox* list = w.listBoxRuns();
        const QRect row = list->visualItemRect(list->item(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        auto* editor = list->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Base Press"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(source->name, QStringLiteral("Base Press"));
        QCOMPARE(rowTexts(w).value(0), QStringLiteral("Base Press"));

        w.selectStageItem(dependant);
        QTRY_VERIFY(pane->isVisible());
        pane->flushPendingRedraw();
        QCOMPARE(pane->popupBasedOn()->currentText(), QStringLiteral("Base Press"));
        QTRY_COMPARE(tool->popupRef()->currentText(), QStringLiteral("< Base Press >"));
    }

    void lineStylesCountPerCurveName()
    {
        using TVIlineStyles::forCurveNames;
        struct Case
        {
            const char* names;
            std::vector<std::uint32_t> codes;
        };
        const Case cases[] = {
            {"ABCD", {0x10000000, 0x10000000, 0x10000000, 0x10000000}},
            {"AAAA", {0x10300000, 0x00101020, 0x00201010, 0x00301000}},
            // Two shared pairs: each pair interleaves on its own.
            {"AABB", {0x10100000, 0x00101000, 0x10100000, 0x00101000}},
            {"ABAA", {0x10100010, 0x10000000, 0x00101010, 0x00201000}},
        };
        for (const Case& c : cases) {
            QStringList names;
            for (const char* n = c.names; *n; ++n)
                names.append(QString(QLatin1Char(*n)));
            const auto got = forCurveNames(names);
            QCOMPARE(got.size(), c.codes.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                QCOMPARE(got[i].value_or(0), c.codes[i]);
        }
    }

    void loadingLeavesTheSessionUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.sess2"));
        {
            wTonvale2& w = openNew();
            w.setupPane()->fieldCompany()->setText(QStringLiteral("Northside Print"));
            QCOMPARE(w.textCompany()->text(), QStringLiteral("Northside Print"));
            QVERIFY(m_session->dirty());
            QVERIFY(w.windowTitle().endsWith(QStringLiteral(" *")));
            m_views.saveAs = path;
            w.menuAction(QStringLiteral("FileSaveAs"), nullptr);
            QTRY_VERIFY(!m_session->isSaving()); // written in the background
            QVERIFY(!m_session->dirty());
            QCOMPARE(w.windowTitle(), QStringLiteral("Tonvale2 Session: job"));
            delete m_views.last.data();
            m_session.reset();
        }
        m_session = cSuperSessionDoc::openSessionFile(path);
        QVERIFY(m_session);
        wTonvale2& w = *m_views.last;
        QVERIFY(!m_session->dirty());
        QVERIFY(!w.isWindowModified());
        QCOMPARE(w.textCompany()->text(), QStringLiteral("Northside Print"));
        QCOMPARE(w.setupPane()->fieldCompany()->text(), QStringLiteral("Northside Print"));
        QCOMPARE(rowTexts(w), QStringList{QStringLiteral("Run 1 - Calibration")});
        QCOMPARE(w.setupPane()->fullRecalcCount(), 0);
    }

    void saveAsReturnsBeforeTheFileIsWrittenAndTheWindowFollowsWhenItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.sess2"));
        wTonvale2& w = openNew();
        w.setupPane()->fieldCompany()->setText(QStringLiteral("Northside Print"));
        QSignalSpy savedAs(&w, &wTonvale2::savedAs);
        m_views.saveAs = path;
        {
            HeldDisk disk;
            QVERIFY(w.menuAction(QStringLiteral("FileSaveAs"), nullptr));
            // The command is back while the disk holds the write.
            QVERIFY(disk.waitForWrites(1));
            QVERIFY(!QFile::exists(path));
            QVERIFY(w.windowTitle().endsWith(QStringLiteral(" *")));
            QCOMPARE(savedAs.count(), 0);
            disk.release();
            QTRY_COMPARE(savedAs.count(), 1);
        }
        QCOMPARE(savedAs.first().first().toString(), path);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tonvale2 Session: job"));
        QVERIFY(!w.isWindowModified());
        QVERIFY(QFile::exists(path));
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // A P2P sample whose rows come in another order is put in the target's
    // order, as a run puts it, so that its ramps are the target's.
    void inkTestPutsAP2PSampleInTheTargetsOrder()
    {
        wTonvale2& w = openNew();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        const auto ordered =
            std::make_shared<QVcolorList>(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet1.txt"));
        QCOMPARE(ordered->colorCount0(), 299);
        // The C+M+Y overprint stays first, the other rows reversed.
        auto mixed = std::make_shared<QVcolorList>();
        mixed->myCDR = ordered->myCDR;
        mixed->name = ordered->name;
        mixed->append(ordered->colorN(0));
        for (int i = ordered->colorCount0(); i >= 1; --i)
            mixed->append(ordered->colorN(i));
        QVERIFY(ink->addSampleFile(ordered));
        QVERIFY(ink->addSampleFile(mixed));
        QCOMPARE(ink->samples().size(), std::size_t(2));
        const std::shared_ptr<QVcolorList> taken = ink->samples()[1];
        QCOMPARE(taken->colorCount0(), ordered->colorCount0());
        for (int i = 0; i <= ordered->colorCount0(); ++i)
            for (int channel = 1; channel <= 4; ++channel)
                QCOMPARE(taken->colorN(i)->c(0, channel), ordered->colorN(i)->c(0, channel));
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // A print of cyan, magenta and yellow without black is compared in what
    // it has, whether it is a P2P target or another chart: every ink,
    // overprint and the paper as the same target printed with black, black
    // "n/a", and the six ramps drawn up to their solids.
    void inkTestComparesAPrintWithoutBlack_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("P2P target") << int(TargetPrinter::PrintedTarget::P2P25);
        QTest::newRow("IT8.7/4 chart") << int(TargetPrinter::PrintedTarget::IT874);
    }
    void inkTestComparesAPrintWithoutBlack()
    {
        QFETCH(int, target);
        const auto printed = TargetPrinter::PrintedTarget(target);
        // The target printed, and printed by a press without black: each
        // patch prints as its cyan, magenta and yellow alone, and the file
        // has no black column.
        const std::shared_ptr<QVcolorList> cmyk = TargetPrinter::print(printed);
        const std::shared_ptr<QVcolorList> cmy = TargetPrinter::print(printed);
        QVERIFY(cmyk && cmy);
        for (int i = 0; i <= cmy->colorCount0(); ++i) {
            const std::shared_ptr<QVcolor> patch = cmy->colorN(i);
            if (patch->c(0, 4) == 0.0)
                continue;
            patch->setC(0, 4, 0.0);
            const auto lab =
                TargetPrinter::press().printLab({patch->c(0, 1), patch->c(0, 2), patch->c(0, 3), 0.0}, {}, 0);
            patch->dest->loadLab(lab[0], lab[1], lab[2]);
            patch->setupLabRef();
        }
        QTemporaryDir dir;
        const QString withBlack = dir.filePath(QStringLiteral("cmyk.txt"));
        const QString withoutBlack = dir.filePath(QStringLiteral("cmyonly.txt"));
        QString error;
        QVERIFY2(TargetPrinter::write(*cmyk, withBlack, TargetPrinter::Values::Lab, false, &error),
                 qPrintable(error));
        QVERIFY2(cmy->saveToDisk(withoutBlack, true, QStringLiteral("CMY "), true, QStringLiteral("Lab "),
                                 false, &error),
                 qPrintable(error));

        wTonvale2& w = openNew();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        ccCurveCompTool* tool = ink->ccCurveCompTool1();
        // The results: each row's figure by its heading and name.
        const auto results = [tool] {
            QMap<QString, QString> rows;
            QVlistBox* list = tool->ListboxResults();
            QString heading;
            for (int r = 0; r < list->rowCount(); ++r) {
                const QTableWidgetItem* name = list->item(r, 0);
                const QTableWidgetItem* figure = list->item(r, 2);
                if (name && !name->text().startsWith(u' '))
                    heading = name->text();
                else if (name && figure)
                    rows.insert(heading + u'/' + name->text().trimmed(), figure->text());
            }
            return rows;
        };
        ink->addSampleFiles({withBlack});
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(ink->samples().size(), std::size_t(1));
        const QMap<QString, QString> full = results();
        // The points of the six ramps of the print with black.
        std::vector<std::size_t> fullRamps;
        for (int i = 0; i < 6 && i < int(tool->CanvasISO()->plotItems.size()); ++i)
            fullRamps.push_back(tool->CanvasISO()->plotItems[std::size_t(i)]->dataX.size());
        QCOMPARE(fullRamps.size(), std::size_t(6));

        ink->addSampleFiles({withoutBlack});
        QTRY_VERIFY(!ink->isReading());
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
        QCOMPARE(ink->samples().size(), std::size_t(2));
        QCOMPARE(ink->selectedList(), ink->samples()[1]);
        QCOMPARE(ink->selectedList()->myCDR->sourceSpace, QStringLiteral("CMY "));
        QCOMPARE(ink->selectedList()->isP2P(), printed == TargetPrinter::PrintedTarget::P2P25);
        const QMap<QString, QString> shown = results();
        for (const char* row : {"Inks/C", "Inks/M", "Inks/Y", "OverPrints/R", "OverPrints/G", "OverPrints/B",
                                "OverPrints/CMY", "Paper/"}) {
            const QString key = QString::fromLatin1(row);
            QVERIFY2(!full.value(key).isEmpty() && full.value(key) != u"n/a", row);
            QCOMPARE(shown.value(key), full.value(key));
        }
        QVERIFY(full.value(QStringLiteral("Inks/K")) != u"n/a");
        QCOMPARE(shown.value(QStringLiteral("Inks/K")), QStringLiteral("n/a"));

        // Six ramps, each from the paper up to its solid, then the solids;
        // each at least as many tones as with black (a patch printed without
        // its black can add a tone to a ramp).
        const auto& series = tool->CanvasISO()->plotItems;
        QCOMPARE(series.size(), 8);
        QCOMPARE(series[6]->dataX.size(), std::size_t(6));
        for (int i = 0; i < 6; ++i) {
            QVERIFY(std::dynamic_pointer_cast<cPlotItem_colorRampAB>(series[i]));
            QVERIFY2(fullRamps[std::size_t(i)] >= 5, qPrintable(series[i]->name));
            QVERIFY2(series[i]->dataX.size() >= fullRamps[std::size_t(i)], qPrintable(series[i]->name));
            QCOMPARE(series[i]->dataX.back(), series[6]->dataX[std::size_t(i)]);
            QCOMPARE(series[i]->dataY.back(), series[6]->dataY[std::size_t(i)]);
        }
    }

    // Files dragged onto a text field of the window go the window's road,
    // as on any other place of it: the field takes dragged text only. Every
    // text field the window shows is tried, on each pane, each page of the
    // run's pane and each page of its gray controls: a dropped folder with
    // nothing in it is named in one message, the field keeps its text and
    // the session stays unchanged; a sheet dropped on the run's notes is
    // added to the run.
    void filesDraggedOntoAnyTextFieldGoTheWindowsRoad()
    {
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto plainPanes = qScopeGuard([] { wTonvale2::setRunPaneMaker({}); });
        wTonvale2& w = openNew();
        w.show();
        const auto run = m_session->mySessRunDocs.front();
        const QString sample = TestPaths::referenceData(QStringLiteral("../samples/P2P25_highTVI_warmgray.txt"));
        QVERIFY(run->addMeasurementFile(sample));
        auto* pane = dynamic_cast<ccG7runs*>(w.runPane(run.get()).get());
        QVERIFY(pane);
        pane->flushPendingRedraw();
        m_session->setDirty(false);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("empty box"));
        QVERIFY(QDir().mkpath(folder));

        const auto textOf = [](QWidget* field) {
            if (auto* line = qobject_cast<QLineEdit*>(field))
                return line->text();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                return plain->toPlainText();
            if (auto* rich = qobject_cast<QTextEdit*>(field))
                return rich->toPlainText();
            return qobject_cast<QAbstractSpinBox*>(field)->text();
        };
        // As a file manager drags files: their addresses, and their paths as
        // text.
        const auto dragFiles = [&w](QPoint at, const QStringList& paths) {
            QMimeData data;
            data.setUrls(localFileUrls(paths));
            data.setText(paths.join(u'\n'));
            sendWindowDrag(&w, QEvent::DragEnter, at, data);
            sendWindowDrag(&w, QEvent::DragMove, at + QPoint(1, 1), data);
            sendWindowDrag(&w, QEvent::Drop, at + QPoint(1, 1), data);
        };
        QSet<QWidget*> tried;
        const auto tryEveryField = [&](const QString& where) {
            for (QWidget* field : w.findChildren<QWidget*>()) {
                if (!(qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field) ||
                      qobject_cast<QTextEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field)) ||
                    !field->isVisible())
                    continue;
                // A field within another (a spin box's line edit) is tried as the other.
                if (qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
                    continue;
                const QPoint at = field->mapTo(&w, field->rect().center());
                QWidget* under = w.childAt(at);
                if (!under || !(under == field || field->isAncestorOf(under)))
                    continue; // out of the user's reach: covered
                const QString name = where + u' ' + field->objectName();
                const QString before = textOf(field);
                const int said = int(m_messages.messageTexts().size());
                dragFiles(at, {folder});
                QVERIFY2(textOf(field) == before, qPrintable(name + QStringLiteral(": ") + textOf(field)));
                QVERIFY2(!m_session->dirty(), qPrintable(name));
                // Said once the drop is over.
                QTRY_VERIFY2_WITH_TIMEOUT(m_messages.messageTexts().size() > said, qPrintable(name), TestWait::kHungMs);
                QCoreApplication::processEvents();
                QVERIFY2(m_messages.messageTexts().size() == said + 1, qPrintable(name));
                QVERIFY2(m_messages.messageTexts().back().contains(u"empty box"),
                         qPrintable(name + u'\n' + m_messages.messageTexts().back()));
                tried.insert(field);
            }
        };
        for (const int n : {1, 2, 4, 5}) {
            w.selectPane(n);
            tryEveryField(QStringLiteral("pane %1").arg(n));
        }
        w.selectPane(3);
        for (int page = ccG7runs::PageMeasurements; page <= ccG7runs::PageRunNotes; ++page) {
            pane->TabPanel1()->setCurrentIndex(page);
            for (int gray = 0; gray < (page == ccG7runs::PageCreateCurves ? 3 : 1); ++gray) {
                if (page == ccG7runs::PageCreateCurves)
                    pane->ccGrayControls1()->showViewChoices(gray, false, false);
                tryEveryField(QStringLiteral("run page %1.%2").arg(page).arg(gray));
            }
        }
        // The fields the user edits most, the run's notes among them.
        QVERIFY(tried.contains(pane->EditField1()));
        QVERIFY(tried.size() >= 6);
        for (QLineEdit* field : w.setupPane()->findChildren<QLineEdit*>())
            QVERIFY2(tried.contains(field) || !field->isVisibleTo(w.setupPane()), qPrintable(field->objectName()));

        // A sheet dropped on the run's notes is added to the run.
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
        const QString notes = pane->EditField1()->toPlainText();
        const QString sheet = dir.filePath(QStringLiteral("sheet.txt"));
        QVERIFY(QFile::copy(sample, sheet));
        QSignalSpy loaded(pane, &ccG7runs::filesLoaded);
        dragFiles(pane->EditField1()->mapTo(&w, pane->EditField1()->rect().center()), {sheet});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestWait::kHungMs);
        QCOMPARE(run->measLists.size(), std::size_t(2));
        QCOMPARE(pane->EditField1()->toPlainText(), notes);
    }

    void inkTestTakesSamplesWithDeviceValues()
    {
        wTonvale2& w = openNew();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        // Before any sample the results hold no placeholders, only what is
        // known: nothing yet.
        {
            QVlistBox* results = ink->ccCurveCompTool1()->ListboxResults();
            QVERIFY(results->rowCount() > 0);
            for (int r = 0; r < results->rowCount(); ++r)
                for (int c = 1; c < results->columnCount(); ++c)
                    if (const QTableWidgetItem* cell = results->item(r, c))
                        QVERIFY2(cell->text().isEmpty() || cell->text() == u"n/a",
                                 qPrintable(QStringLiteral("row %1: %2").arg(r).arg(cell->text())));
        }
        // An RGB chart is taken as the inks its values stand for.
        ink->addSampleFiles({TestPaths::testData(QStringLiteral("measurement/rgb_lch.txt"))});
        QTRY_VERIFY(!ink->isReading());
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
        QCOMPARE(ink->samples().size(), std::size_t(1));
        QCOMPARE(ink->selectedList()->myCDR->sourceSpace, QStringLiteral("CMY "));
        QCOMPARE(ink->selectedList()->colorN(0)->asUPChex(0), QStringLiteral("00FFFF000000"));
        ink->removeSampleFile();
        QCOMPARE(ink->samples().size(), std::size_t(0));
        // A layout without measurements is refused.
        // So is a layout without measurements.
        m_messages.clear();
        QTemporaryDir dir;
        const QString layout = dir.filePath(QStringLiteral("P2P51_layout.txt"));
        QVERIFY(QFile::copy(TestPaths::referenceData(QStringLiteral("P2P51_layout.txt")), layout));
        ink->addSampleFiles({layout});
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(ink->samples().size(), std::size_t(0));
        QCOMPARE(m_messages.messageTexts(),
                 QStringList{QStringLiteral("\"P2P51_layout.txt\" has no colour values (no L*a*b*, XYZ or spectral "
                                            "data), only device values \u2014 a P2P target layout without "
                                            "measurements: there is nothing measured to compare. Add the "
                                            "measurement file of the printed target.")});
        m_messages.clear();

        const QString cmyk = TestPaths::testData(QStringLiteral("measurement/own_cmyk_lab.txt"));
        ink->addSampleFiles({cmyk});
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(ink->samples().size(), std::size_t(1));
        QVERIFY(m_messages.messageTexts().isEmpty());

        ink->addSampleFiles({TestPaths::testData(QStringLiteral("measurement/xyz_one_1_3.txt"))});
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(ink->samples().size(), std::size_t(1));
        QCOMPARE(
            m_messages.messageTexts(),
            QStringList{QStringLiteral(
                "Error: \"xyz_one_1_3.txt\" holds color measurements but no device values (no CMYK, CMY or "
                "RGB fields). Evaluation files must contain device values in addition to color "
                "measurements.")});

        ink->addSampleFiles({cmyk});
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(ink->listSamples()->rowCount(), 2);
        QCOMPARE(ink->listSamples()->item(0, 0)->text(), ink->listSamples()->item(1, 0)->text());
        QVERIFY(ink->samples()[0] != ink->samples()[1]);
        QCOMPARE(ink->selectedList(), ink->samples()[1]);

        // A P2P sample: six ramps, then its solids, then the standard's solids.
        ink->addSampleFiles({QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt")});
        QTRY_VERIFY(!ink->isReading());
        ccCurveCompTool* tool = ink->ccCurveCompTool1();
        QCOMPARE(tool->parentWidget(), ink);
        QCOMPARE(tool->mode(), QStringLiteral("preQual"));
        QCOMPARE(tool->geometry(), QRect(202, 36, 776, 511).adjusted(0, 0, ink->width() - 978, ink->height() - 547));
        const auto& series = tool->CanvasISO()->plotItems;
        QCOMPARE(series.size(), 8);
        const RGBColor rampColours[6] = {{0, 225, 225}, {255, 0, 255}, {255, 255, 0},
                                         {255, 0, 0},   {0, 255, 0},   {0, 0, 255}};
        for (int i = 0; i < 6; ++i) {
            QVERIFY(std::dynamic_pointer_cast<cPlotItem_colorRampAB>(series[i]));
            QCOMPARE(series[i]->plotColor, rampColours[i]);
        }
        QVERIFY(std::dynamic_pointer_cast<cPlotItem_points>(series[6]));
        QCOMPARE(series[6]->dataX.size(), std::size_t(6));
        QVERIFY(std::dynamic_pointer_cast<cPlotItem_pointAims>(series[7]));
        QVERIFY(tool->ListboxResults()->rowCount() > 0);
        QVERIFY(tool->popupRef()->count() > 0);
        // The aims' circles are the delta-E thresholds of the preferences, in
        // a*b* units across, and follow them when they change.
        const auto aimsNow = [&] { return std::dynamic_pointer_cast<cPlotItem_pointAims>(tool->CanvasISO()->plotItems.last()); };
        QCOMPARE(aimsNow()->aimSizesGood.front(), 2 * REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 2.5));
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementWarning"), 4);
        REALEasyPrefs::SetPrefDouble(QStringLiteral("MeasurementCritical"), 9);
        w.updateDEprefs();
        QCOMPARE(aimsNow()->aimSizesGood, std::vector<double>(6, 8.0));
        QCOMPARE(aimsNow()->aimSizesWarn, std::vector<double>(6, 18.0));
        REALEasyPrefs::DeletePref(u"MeasurementWarning");
        REALEasyPrefs::DeletePref(u"MeasurementCritical");
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_inktest.png"));

        // Removing the selected sample leaves nothing selected and the graph empty.
        ink->removeSampleFile();
        QCOMPARE(ink->samples().size(), std::size_t(2));
        QVERIFY(!ink->selectedList());
        QVERIFY(tool->CanvasISO()->plotItems.isEmpty());
        QVERIFY(!ink->buttonMeasMinus()->isEnabled());

        // With every sample removed the test's only tab stays in front.
        while (!ink->samples().empty()) {
            ink->listSamples()->selectRow(0);
            ink->removeSampleFile();
        }
        CustomTabPanelTabs* tabs = tool->tabPanelTests();
        QCOMPARE(tabs->tabCount(), 1);
        QCOMPARE(tabs->value(), 0);
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_inktest_removed.png"));
    }
};

TONVALE_QTEST(SessionWindowTest);
#include "SessionWindow_test.moc"
