// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs a run's recalculation needs, with two session windows: the
// regression's training file (Shift), the file of its solved aims (Alt) and
// the raw-slice dump ("Save raw slices"). Nothing waits for them within the
// calculation: the training file is asked before the recalculation starts,
// the files written after it are asked once it has returned. They take
// their turn with the program's boxes, and what a window has waiting goes
// with it when it closes, never reaching its freed run or pane.
#include "app/Application.h"
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/DialogsUp.h"
#include "support/PlatformClose.h"
#include "support/SessionWindowViews.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/app/ShellTestSupport.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/graphs/ChartSeams.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using sessionwindowtest::sample;

// A's question before it closes: modal to A alone, B stays usable.
QDialog* askInA(QWidget* a, bool* answered)
{
    auto* question = new QDialog(a);
    question->setWindowModality(Qt::WindowModal);
    QtUserMessages::openInTurn(a, question, [answered](int) { *answered = true; });
    return question;
}

// The name the file dialog proposes, and the user's answer: a path typed
// and Return, or Escape.
QString proposedName(QFileDialog& dialog)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}
void answer(QFileDialog& dialog, const QString& path)
{
    if (path.isEmpty()) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        return;
    }
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
}

// A click on a check box of a window as the platform hands it to Qt.
void click(QWidget* box)
{
    QWidget* window = box->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      box->mapTo(window, QPoint(5, box->height() / 2)));
}

// Every control point of the run's gray and final output curves.
std::vector<double> curves(const cSessionDocCurve& run)
{
    std::vector<double> values;
    for (const auto& curve : {run.CgrayCurve, run.MgrayCurve, run.YgrayCurve, run.KgrayCurve,
                              run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts, run.KgrayCurvePts})
        for (int i = 0; curve && i <= curve->controlCurve2DpointNum0(); ++i) {
            values.push_back(curve->controlCurveArray2D(0, i));
            values.push_back(curve->controlCurveArray2D(1, i));
        }
    return values;
}
double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

class HeldKeys final : public iModifierKeys
{
public:
    bool shift = false;
    bool option = false;
    bool shiftKey() const override { return shift; }
    bool optionKey() const override { return option; }
};

// A session window whose run is measured from a sample sheet and solved by
// the regression, its pane on the calculation options.
struct Session
{
    std::shared_ptr<cSuperSessionDoc> session;
    std::weak_ptr<cSessionDocCurve> run;
    QPointer<wTonvale2> window;
    QPointer<ccG7runs> pane;

    explicit Session(Application& app)
    {
        session = app.newDocument();
        window = qobject_cast<wTonvale2*>(session->myWindow.data());
        const std::shared_ptr<cSessionDocCurve> r = session->mySessRunDocs.front();
        run = r;
        r->addMeasurementFile(sample(1));
        cRunOptions o = r->options();
        o.sliceInterpPlus = true;
        r->setOptions(o);
        session->setDirty(false);
        window->show();
        window->selectPane(3);
        pane = dynamic_cast<ccG7runs*>(window->runPane(r.get()).get());
        if (!pane)
            return;
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        pane->groupBoxSecretSauce()->show();
    }
    ~Session()
    {
        if (window) {
            session->setDirty(false);
            window->close();
        }
    }
    std::vector<double> runCurves() const { return curves(*run.lock()); }
};

// A sheet of another press: a regression trained on it solves other curves.
QString driftedSheet(const QTemporaryDir& folder)
{
    PressCondition drifted;
    drifted.tvi = {8, 8, 8, 8};
    drifted.castA = 2.0;
    drifted.castB = 3.0;
    const auto sheet = TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, drifted);
    const QString path = folder.filePath(QStringLiteral("drifted.txt"));
    if (!sheet || !TargetPrinter::write(*sheet, path))
        return QString();
    return path;
}

} // namespace

class RegressionAidTurnsTest : public QObject
{
    Q_OBJECT

private:
    HeldKeys m_keys;
    const iModifierKeys* m_keysBefore = nullptr;

private slots:
    void initTestCase() { useOwnHome(); }
    void init()
    {
        m_keys = HeldKeys();
        m_keysBefore = iModifierKeys::install(&m_keys);
    }
    void cleanup()
    {
        for (QDialog* up : dialogsUp())
            up->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        iModifierKeys::install(m_keysBefore);
    }

    // Shift held as the user changes an option of B's run while a box of A
    // is up: the training file's dialog waits for it, the run unchanged
    // meanwhile; a message said while the dialog is up waits for the
    // dialog. The chosen file trains the solve; cancelled, the run's own
    // patches do.
    void theTrainingFileIsAskedInTurnBeforeTheRecalculation()
    {
        Application app;
        Session a(app);
        Session b(app);
        QVERIFY(a.pane && b.pane);
        QTemporaryDir folder;
        const QString training = driftedSheet(folder);
        QVERIFY(!training.isEmpty());
        const std::vector<double> curvesOfA = a.runCurves();
        const cRunOptions optionsOfA = a.run.lock()->options();
        const std::vector<double> own = b.runCurves();
        const cRunOptions before = b.run.lock()->options();

        bool answeredA = false;
        const QPointer<QDialog> question = askInA(a.window, &answeredA);
        QTRY_VERIFY(question->isVisible());
        m_keys.shift = true;
        click(b.pane->CheckBoxSyntheticSlices());
        settle();
        QVERIFY(!shown<QFileDialog>());
        QVERIFY(QtUserMessages::hasTurns(b.window));
        QVERIFY(b.run.lock()->options() == before);
        QCOMPARE(b.runCurves(), own);

        question->accept();
        QTRY_VERIFY(shown<QFileDialog>());
        QVERIFY(answeredA);
        UserMessages::show(QStringLiteral("said while the dialog is up"));
        settle();
        QVERIFY(messagesShown().isEmpty());
        answer(*shown<QFileDialog>(), training);
        QTRY_VERIFY(!(b.run.lock()->options() == before));
        QVERIFY(!b.run.lock()->options().syntheticSlices);
        const std::vector<double> trained = b.runCurves();
        QTRY_COMPARE(messagesShown(), QStringList{QStringLiteral("said while the dialog is up")});
        for (QDialog* up : dialogsUp())
            up->accept();

        // Cancelled: the option changes and the run's own patches train.
        click(b.pane->CheckBoxSyntheticSlices());
        QTRY_VERIFY(shown<QFileDialog>());
        answer(*shown<QFileDialog>(), QString());
        QTRY_VERIFY(b.run.lock()->options() == before);
        QCOMPARE(b.runCurves(), own);
        // The same change without the keys: the curves the file moved.
        m_keys.shift = false;
        click(b.pane->CheckBoxSyntheticSlices());
        settle();
        QVERIFY(!shown<QFileDialog>());
        QVERIFY(!b.run.lock()->options().syntheticSlices);
        QVERIFY(largestDifference(b.runCurves(), trained) > 3.0);
        QVERIFY(messagesShown().isEmpty());
        QCOMPARE(a.runCurves(), curvesOfA);
        QVERIFY(a.run.lock()->options() == optionsOfA);
    }

    // B's aid dialog waits behind A's question, or is up; B closes: the
    // dialog goes unanswered, nothing of B shows once A is answered, and
    // A's run is as it was.
    void aWindowsAidDialogGoesWithIt_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("waiting");
        for (const char* dialog : {"training file", "solved aims", "raw slices"}) {
            QTest::addRow("%s waiting", dialog) << QString::fromLatin1(dialog) << true;
            QTest::addRow("%s up", dialog) << QString::fromLatin1(dialog) << false;
        }
    }
    void aWindowsAidDialogGoesWithIt()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, waiting);
        Application app;
        Session a(app);
        Session b(app);
        QVERIFY(a.pane && b.pane);
        const std::vector<double> curvesOfA = a.runCurves();
        bool answeredA = false;
        const QPointer<QDialog> question = waiting ? askInA(a.window, &answeredA) : nullptr;
        QVERIFY(!waiting || question->isVisible());

        m_keys.shift = dialog == u"training file";
        m_keys.option = dialog == u"solved aims";
        click(dialog == u"raw slices" ? b.pane->CheckBoxSaveRawSlices() : b.pane->CheckBoxSyntheticSlices());
        settle();
        QVERIFY(QtUserMessages::hasTurns(b.window));
        if (waiting) {
            QVERIFY(!shown<QFileDialog>());
            b.session->setDirty(false);
            QVERIFY(clickCloseBox(b.window->windowHandle()));
        } else {
            QTRY_VERIFY(shown<QFileDialog>());
            // Modal, it leaves the close box no click: the program closes
            // the window, as Quit does.
            b.session->setDirty(false);
            b.window->close();
        }
        QTRY_VERIFY(!b.window);
        b.session.reset();
        QTRY_VERIFY(b.run.expired());
        settle();
        QVERIFY(!shown<QFileDialog>());
        if (question) {
            question->accept();
            QTRY_VERIFY(answeredA);
        }
        settle();
        QVERIFY(!shown<QFileDialog>());
        QVERIFY2(messagesShown().isEmpty(), qPrintable(messagesShown().join(u'\n')));
        QVERIFY(!QtUserMessages::anyTurns());
        QVERIFY(a.window);
        QCOMPARE(a.runCurves(), curvesOfA);
    }

    // The files written after the solve: the dialog proposes its name, the
    // file is written where the user says, nothing when cancelled.
    void theFilesAfterTheSolveAreWrittenFromTheAnswer_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("chosen");
        for (const char* dialog : {"solved aims", "raw slices"}) {
            QTest::addRow("%s chosen", dialog) << QString::fromLatin1(dialog) << true;
            QTest::addRow("%s cancelled", dialog) << QString::fromLatin1(dialog) << false;
        }
    }
    void theFilesAfterTheSolveAreWrittenFromTheAnswer()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, chosen);
        Application app;
        Session b(app);
        QVERIFY(b.pane);
        QTemporaryDir folder;
        const bool aims = dialog == u"solved aims";
        m_keys.option = aims;
        click(aims ? b.pane->CheckBoxSyntheticSlices() : b.pane->CheckBoxSaveRawSlices());
        QTRY_VERIFY(shown<QFileDialog>());
        // The calculation is over before the answer.
        QVERIFY(!b.run.lock()->options().syntheticSlices == aims);
        QVERIFY(b.run.lock()->options().saveRawSlices == !aims);
        QCOMPARE(QFileInfo(proposedName(*shown<QFileDialog>())).fileName(),
                 aims ? QStringLiteral("untitled") : b.run.lock()->name + QStringLiteral(" raw slices.txt"));
        const QString path = folder.filePath(aims ? QStringLiteral("aims") : QStringLiteral("slices.txt"));
        answer(*shown<QFileDialog>(), chosen ? path : QString());
        QTRY_VERIFY(!shown<QFileDialog>());
        settle();
        QVERIFY2(messagesShown().isEmpty(), qPrintable(messagesShown().join(u'\n')));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 chosen ? QStringList{QFileInfo(path).fileName()} : QStringList());
        if (!chosen)
            return;
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly | QIODevice::Text));
        if (aims) {
            QVcolorList list;
            QString error;
            QVERIFY2(list.readFile(path, &error), qPrintable(error));
            QCOMPARE(list.colorCount0(), 20);
        } else {
            QCOMPARE(written.readLine().trimmed(), QByteArray("begin_data_format"));
        }
    }
};

TONVALE_QTEST(RegressionAidTurnsTest);
#include "RegressionAidTurns_test.moc"
