// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/runpane/ccGrayControls.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace {

// A session with one run, not shown, and no unsaved changes.
struct Fixture
{
    std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    std::shared_ptr<cSessionDocCurve> run = session->newSession();

    explicit Fixture(const std::function<void(cRunOptions&)>& options = {}, bool withSet = false)
    {
        if (withSet)
            session->addMeasurementFile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt"));
        if (options) {
            cRunOptions o = run->options();
            options(o);
            run->setOptions(o);
        }
        session->setDirty(false);
    }
};

// A container opened on the run, as the run pane does it.
std::unique_ptr<ccGrayControls> openOn(const std::shared_ptr<cSessionDocCurve>& run)
{
    auto controls = std::make_unique<ccGrayControls>();
    ccGrayControls* c = controls.get();
    QObject::connect(c, &ccGrayControls::Open, c, [c, run] { c->setSessionDoc(run); });
    c->open();
    c->show();
    return controls;
}

// Types a text into a field as the user does and ends the edit with Return.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QString cell(QVlistBox* list, int row, int column)
{
    return list->item(row, column)->text();
}

} // namespace

class GrayControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnADefaultRunWithoutChangingIt()
    {
        Fixture f;
        const cRunOptions before = f.run->options();
        QSignalSpy curves(f.run.get(), &cSessionDocRoot::curvesChanged);
        QSignalSpy options(f.run.get(), &cSessionDocRoot::optionsChanged);
        auto c = openOn(f.run);

        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("50.0"));
        QCOMPARE(c->SliderStart()->value(), 50);
        QCOMPARE(c->SliderStart()->minimum(), 0);
        QCOMPARE(c->SliderStart()->maximum(), 100);
        QCOMPARE(c->SliderStart()->width(), 475);
        QVERIFY(c->radioGrayAimPaper()->isChecked());
        QVERIFY(!c->editGrayAim_a()->isEnabled());
        QVERIFY(!c->editGrayAim_b()->isEnabled());
        QCOMPARE(c->editGrayAim_b()->text(), QStringLiteral("-2.0"));
        QVERIFY(c->CheckBoxGrayBalance()->isChecked());
        QVERIFY(c->CheckBoxPrecisionGray()->isChecked());
        QVERIFY(!c->CheckBoxGrayErrorSupression()->isChecked());
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
        QVERIFY(!c->PushButtonRecalcControl()->isEnabled());
        QVERIFY(!c->dirty());
        // The first tab shows; the stop controls never do.
        QCOMPARE(c->tabPanelOutput1()->value(), 0);
        QCOMPARE(c->PagePanel1()->currentIndex(), 0);
        QVERIFY(!c->SliderStop()->isVisible());
        QVERIFY(!c->editCyanStop()->isVisible());
        QVERIFY(!c->textPaperWhiteValues()->isVisible());
        // Each aims list: "CMY" and "K" over three empty rows.
        for (QVlistBox* list : {c->ListBox50aimsPI(), c->ListBox50aimsPX()}) {
            QCOMPARE(list->rowCount(), 3);
            QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("CMY"));
            QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("K"));
            QCOMPARE(cell(list, 1, 0), QString());
        }

        QVERIFY(f.run->options() == before);
        QCOMPARE(curves.count(), 0);
        QCOMPARE(options.count(), 0);
        QVERIFY(!f.session->dirty());
    }

    // Loading shows what the run holds and writes nothing back: not the
    // rounded texts, not the sliders' whole numbers, not the box's state.
    void loadingNeverWritesBack()
    {
        Fixture f([](cRunOptions& o) {
            o.paperWhiteA = 1.236;
            o.paperWhiteB = -2.004;
            o.featherOffStart100 = 37.5;
            o.doGrayBalance = false;
            o.grayAimCustom = true;
            o.avgPinwheel = true;
        });
        const cRunOptions before = f.run->options();
        QSignalSpy curves(f.run.get(), &cSessionDocRoot::curvesChanged);
        QSignalSpy options(f.run.get(), &cSessionDocRoot::optionsChanged);
        auto c = openOn(f.run);
        c->loadPrefsIntoControls(); // the second load after a session file is read

        QCOMPARE(c->editGrayAim_b()->text(), QStringLiteral("-2.0"));
        QCOMPARE(c->editGrayAim_a()->text(), QStringLiteral("1.24"));
        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("37.5"));
        QVERIFY(!c->CheckBoxGrayBalance()->isChecked());
        QVERIFY(c->radioGrayAimCustom()->isChecked());
        QVERIFY(c->editGrayAim_a()->isEnabled());
        QVERIFY(c->CheckBoxGrayErrorSupression()->isChecked());
        QVERIFY(!c->tabPanelOutput1()->tabEnabled(1));
        QVERIFY(!c->tabPanelOutput1()->tabEnabled(2));
        QCOMPARE(c->tabPanelOutput1()->toolTip(), QStringLiteral("Check 'Gray Balance' to enable all tabs"));
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());

        QCOMPARE(f.run->options().paperWhiteB, -2.004);
        QCOMPARE(f.run->options().featherOffStart100, 37.5);
        QVERIFY(f.run->options() == before);
        QCOMPARE(curves.count(), 0);
        QCOMPARE(options.count(), 0);
        QVERIFY(!f.session->dirty());
    }

    void theStartIsHeldToItsRange()
    {
        struct Case
        {
            double stop;
            QString typed;
            double start;
            QString shown;
        };
        const Case cases[] = {
            {100, QStringLiteral("150"), 100, QStringLiteral("100")},
            {80, QStringLiteral("90"), 80, QStringLiteral("80")},
            {100, QStringLiteral("-5"), 0, QStringLiteral("0")},
            {100, QStringLiteral("37.5"), 37.5, QStringLiteral("37.5")},
        };
        for (const Case& k : cases) {
            Fixture f([&](cRunOptions& o) { o.featherOffStop100 = k.stop; });
            auto c = openOn(f.run);
            c->tabPanelOutput1()->setValue(2);
            typeInto(c->editCyanStart(), k.typed);
            QCOMPARE(f.run->options().featherOffStart100, k.start);
            QCOMPARE(c->editCyanStart()->text(), k.shown);
            QCOMPARE(c->SliderStart()->value(), static_cast<int>(std::lround(k.start)));
            QVERIFY(c->SliderStart()->maximum() <= static_cast<int>(k.stop));
            QVERIFY(c->PushButtonRecalcControl()->isEnabled());
            QVERIFY(f.session->dirty());
        }
    }

    // Text that is no number is refused: the run keeps its value and the
    // field shows it again.
    void textThatIsNoNumberIsRefused()
    {
        Fixture f([](cRunOptions& o) {
            o.grayAimCustom = true;
            o.featherOffStart100 = 40;
        });
        auto c = openOn(f.run);
        const cRunOptions before = f.run->options();

        c->tabPanelOutput1()->setValue(2);
        typeInto(c->editCyanStart(), QString());
        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("40"));
        typeInto(c->editCyanStart(), QStringLiteral("abc"));
        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("40"));

        c->tabPanelOutput1()->setValue(1);
        typeInto(c->editGrayAim_a(), QStringLiteral("x1"));
        QCOMPARE(c->editGrayAim_a()->text(), QStringLiteral(".0"));
        typeInto(c->editGrayAim_b(), QStringLiteral("-"));
        QCOMPARE(c->editGrayAim_b()->text(), QStringLiteral("-2.0"));

        QVERIFY(f.run->options() == before);
        QVERIFY(!f.session->dirty());
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
    }

    // Every edit offers the recalculation, a* and b* included.
    void everyEditOffersTheRecalculation()
    {
        Fixture f;
        auto c = openOn(f.run);
        c->tabPanelOutput1()->setValue(1);
        QTest::mouseClick(c->radioGrayAimCustom(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(f.run->options().grayAimCustom);
        QVERIFY(c->editGrayAim_b()->isEnabled());
        QVERIFY(c->PushButtonRecalcAims()->isEnabled());

        c->loadPrefsIntoControls();
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
        typeInto(c->editGrayAim_b(), QStringLiteral("-3.5"));
        QCOMPARE(f.run->options().paperWhiteB, -3.5);
        QVERIFY(c->PushButtonRecalcAims()->isEnabled());
        QVERIFY(c->PushButtonRecalcControl()->isEnabled());
        QVERIFY(c->dirty());

        c->loadPrefsIntoControls();
        c->tabPanelOutput1()->setValue(2);
        QTest::mouseClick(c->CheckBoxGrayErrorSupression(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(f.run->options().avgPinwheel);
        QVERIFY(c->PushButtonRecalcControl()->isEnabled());

        // A recalculation asks the pane once, marks the session changed and
        // leaves nothing to recalculate.
        QSignalSpy recalc(c.get(), &ccGrayControls::recalcRequested);
        f.session->setDirty(false);
        QTest::mouseClick(c->PushButtonRecalcControl(), Qt::LeftButton);
        QCOMPARE(recalc.count(), 1);
        QVERIFY(f.session->dirty());
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
        QVERIFY(!c->PushButtonRecalcControl()->isEnabled());
    }

    // Leaving a field is an edit only when its value changed: focus that
    // comes and goes, or the same number typed again into a* or b*, offers
    // nothing to recalculate and leaves the run and its session as they
    // were. (The start takes each keystroke: see the test below.)
    void leavingAFieldIsAnEditOnlyWhenItsValueChanged()
    {
        struct Case
        {
            const char* what;
            int page;
            bool custom; // the custom white aim is on, so a* and b* take edits
            QLineEdit* (ccGrayControls::*field)() const;
            const char* typed; // nullptr: nothing typed
            bool changed;
            const char* shown;
        };
        const Case cases[] = {
            {"start, nothing typed", 2, false, &ccGrayControls::editCyanStart, nullptr, false, "50.0"},
            {"start, a new number", 2, false, &ccGrayControls::editCyanStart, "40", true, "40"},
            {"a*, nothing typed", 1, true, &ccGrayControls::editGrayAim_a, nullptr, false, ".0"},
            {"b*, the same number typed", 1, true, &ccGrayControls::editGrayAim_b, "-2", false, "-2.0"},
            {"b*, a new number", 1, true, &ccGrayControls::editGrayAim_b, "-3", true, "-3"},
        };
        for (const Case& k : cases) {
            Fixture f([&k](cRunOptions& o) { o.grayAimCustom = k.custom; });
            auto c = openOn(f.run);
            c->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(c.get()));
            const cRunOptions before = f.run->options();
            QSignalSpy options(f.run.get(), &cSessionDocRoot::optionsChanged);
            c->tabPanelOutput1()->setValue(k.page);
            QLineEdit* field = (c.get()->*k.field)();
            field->setFocus();
            QTRY_VERIFY2(field->hasFocus(), k.what);
            if (k.typed) {
                field->selectAll();
                QTest::keyClicks(field, QString::fromLatin1(k.typed));
            }
            field->clearFocus(); // the user goes elsewhere

            QVERIFY2(c->PushButtonRecalcControl()->isEnabled() == k.changed, k.what);
            QVERIFY2(c->PushButtonRecalcAims()->isEnabled() == k.changed, k.what);
            QVERIFY2(c->dirty() == k.changed, k.what);
            QVERIFY2((f.run->options() == before) != k.changed, k.what);
            QVERIFY2((options.count() > 0) == k.changed, k.what);
            QVERIFY2(f.session->dirty() == k.changed, k.what);
            QCOMPARE(field->text(), QString::fromLatin1(k.shown));
        }
    }

    // The feather-off start takes every change of its text as the user
    // types: the run gets the start held to its range, the slider follows,
    // and both recalc buttons are offered after each keystroke, with no
    // Return or Tab. The text stays as typed until the field is left.
    void theStartTakesEveryKeystroke()
    {
        Fixture f([](cRunOptions& o) { o.featherOffStop100 = 90; });
        auto c = openOn(f.run);
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        c->tabPanelOutput1()->setValue(2);
        QLineEdit* field = c->editCyanStart();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // select all: no change yet
        QVERIFY(!c->PushButtonRecalcControl()->isEnabled());
        QVERIFY(!f.session->dirty());

        struct Step
        {
            Qt::Key key;
            const char* text;
            double start;
            int slider;
        };
        const Step steps[] = {
            {Qt::Key_3, "3", 3, 3},
            {Qt::Key_7, "37", 37, 37},
            {Qt::Key_Period, "37.", 37, 37},
            {Qt::Key_5, "37.5", 37.5, 38},
            {Qt::Key_Backspace, "37.", 37, 37},
            {Qt::Key_Backspace, "37", 37, 37},
            {Qt::Key_5, "375", 90, 90}, // held to the stop
            {Qt::Key_Home, "375", 90, 90},
            {Qt::Key_Delete, "75", 75, 75},
        };
        for (const Step& step : steps) {
            const bool changesText = step.key != Qt::Key_Home;
            QTest::keyClick(field, step.key);
            QCOMPARE(field->text(), QString::fromLatin1(step.text));
            QCOMPARE(f.run->options().featherOffStart100, step.start);
            QCOMPARE(c->SliderStart()->value(), step.slider);
            QCOMPARE(c->PushButtonRecalcAims()->isEnabled(), changesText);
            QCOMPARE(c->PushButtonRecalcControl()->isEnabled(), changesText);
            if (changesText) {
                QVERIFY(c->dirty());
                QVERIFY(f.session->dirty());
                // The recalculation takes the offer back; the next keystroke
                // makes it again.
                QTest::mouseClick(c->PushButtonRecalcControl(), Qt::LeftButton);
                QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
            }
            QVERIFY(field->hasFocus());
        }
        // Text that is no number takes nothing and offers nothing; leaving
        // the field shows what the run holds.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Minus);
        QCOMPARE(f.run->options().featherOffStart100, 75.0);
        QVERIFY(!c->PushButtonRecalcControl()->isEnabled());
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), QStringLiteral("75"));
    }

    // A change of the run's options made elsewhere is shown; an edit made
    // here stays offered for recalculation.
    void followsOptionsChangedElsewhere()
    {
        Fixture f;
        auto c = openOn(f.run);
        c->tabPanelOutput1()->setValue(2);
        QTest::mouseClick(c->CheckBoxGrayErrorSupression(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(c->PushButtonRecalcControl()->isEnabled());
        cRunOptions o = f.run->options();
        o.syntheticSlices = false;
        o.featherOffStart100 = 60;
        QVERIFY(f.run->setOptions(o));
        QVERIFY(!c->CheckBoxPrecisionGray()->isChecked());
        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("60.0"));
        QCOMPARE(c->SliderStart()->value(), 60);
        QVERIFY(c->PushButtonRecalcControl()->isEnabled());
        QVERIFY(f.run->options().avgPinwheel);
    }

    void theSliderSetsTheStartAsItsDragEnds()
    {
        Fixture f;
        auto c = openOn(f.run);
        c->tabPanelOutput1()->setValue(2);
        QSlider* slider = c->SliderStart();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageDown); // one page step, 20
        QCOMPARE(f.run->options().featherOffStart100, 30.0);
        QCOMPARE(c->editCyanStart()->text(), QStringLiteral("30"));
        QVERIFY(c->PushButtonRecalcControl()->isEnabled());
        // The stop bounds the start's slider: it ends at the stop's place.
        QCOMPARE(c->SliderStop()->minimum(), 30);
    }

    void grayBalanceSwitchesTheRunAndTheTabs()
    {
        Fixture f;
        auto c = openOn(f.run);
        QSignalSpy options(f.run.get(), &cSessionDocRoot::optionsChanged);
        QTest::mouseClick(c->CheckBoxGrayBalance(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!f.run->options().doGrayBalance);
        QCOMPARE(options.count(), 1);
        QVERIFY(f.session->dirty());
        QVERIFY(!c->tabPanelOutput1()->tabEnabled(1));
        QVERIFY(!c->tabPanelOutput1()->tabEnabled(2));
        QVERIFY(!c->PushButtonRecalcAims()->isEnabled());
        QTest::mouseClick(c->CheckBoxGrayBalance(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(f.run->options().doGrayBalance);
        QVERIFY(c->tabPanelOutput1()->tabEnabled(2));
        QCOMPARE(c->tabPanelOutput1()->toolTip(), QString());
    }

    // The aims of a measured run; the display radios change the view only.
    void aimsFollowTheRunAndTheViewChangesNothing()
    {
        Fixture f({}, true);
        QVERIFY(f.run->agListAvailable);
        auto c = openOn(f.run);
        c->refreshPressAims();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 2; ++column) {
                QVERIFY(!cell(c->ListBox50aimsPX(), row, column).isEmpty());
                // Density texts: two decimals.
                QCOMPARE(cell(c->ListBox50aimsPI(), row, column).section(QLatin1Char('.'), 1).size(), 2);
            }
        }
        QVERIFY(c->textPaperWhiteValues()->text().startsWith(QLatin1Char('(')));
        QVERIFY(!c->textPaperWhiteValues()->isHidden());

        QTest::mouseClick(c->radioAimsAsL(), Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(cell(c->ListBox50aimsPX(), 1, 0), QString());
        QCOMPARE(cell(c->ListBox50aimsPI(), 1, 0).section(QLatin1Char('.'), 1).size(), 1);
        QTest::mouseClick(c->radioAimsAsDensity(), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!cell(c->ListBox50aimsPX(), 1, 0).isEmpty());
        QVERIFY(!f.session->dirty());

        // The run loses its aggregate: the lists empty with the run's notice,
        // and the paper white of a set no longer included is not shown.
        const QString paper = c->textPaperWhiteValues()->text();
        f.run->setMeasurementIncluded(f.run->measLists.front(), false);
        QCOMPARE(cell(c->ListBox50aimsPI(), 0, 0), QString());
        QCOMPARE(cell(c->ListBox50aimsPX(), 2, 1), QString());
        QVERIFY(c->textPaperWhiteValues()->isHidden());
        // Included again, it comes back.
        f.run->setMeasurementIncluded(f.run->measLists.front(), true);
        QVERIFY(!c->textPaperWhiteValues()->isHidden());
        QCOMPARE(c->textPaperWhiteValues()->text(), paper);
    }

    // Wider in the pane: the strip, pages and slider track stretch, the
    // "recalc" buttons keep their distance to the right edge.
    void stretchesWithItsHost()
    {
        Fixture f;
        auto c = openOn(f.run);
        c->tabPanelOutput1()->setValue(2);
        const QRect recalcBefore = c->PushButtonRecalcControl()->geometry();
        const int sliderBefore = c->SliderStart()->width();
        c->resize(ccGrayControls::kDesignSize + QSize(100, 4));
        QCOMPARE(c->tabPanelOutput1()->width(), 609);
        QCOMPARE(c->PagePanel1()->size(), QSize(603, 114));
        QCOMPARE(c->PushButtonRecalcControl()->geometry(), recalcBefore.translated(100, 0));
        QCOMPARE(c->SliderStart()->width(), sliderBefore + 100);
        QCOMPARE(c->editCyanStart()->geometry(), QRect(214, 4, 42, 20));
    }

    // Each page of a measured run, as PNG files in the build folder for a
    // look; the aims list is drawn with its texts.
    void rendersEachPage()
    {
        Fixture f({}, true);
        auto c = openOn(f.run);
        c->refreshPressAims();
        c->resize(ccGrayControls::kDesignSize + QSize(0, 4));
        const QString folder = QStringLiteral(TONVALE_BUILD_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        for (int page = 0; page < 3; ++page) {
            c->tabPanelOutput1()->setValue(page);
            const QImage image = c->grab().toImage();
            QVERIFY(image.save(folder + QStringLiteral("/grayControls_page%1.png").arg(page + 1)));
            QCOMPARE(image.size(), QSize(509, 126));
        }
    }
};

TONVALE_QTEST(GrayControlsTest);

#include "GrayControls_test.moc"
