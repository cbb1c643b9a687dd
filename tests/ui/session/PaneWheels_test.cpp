// SPDX-License-Identifier: GPL-3.0-or-later
// The busy wheels of the Setup and Ink Test panes: the Setup pane's turns
// while a full recalculation runs; the Ink Test pane reads its files off the
// window's thread, its wheel turning while the first one is read.
#include "measurement/QVcolorList.h"
#include "session/cSuperSessionDoc.h"
#include "support/GatedColorListReader.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/ccSetup.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/ShellPlatform.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// A desktop whose open dialog answers `fileToOpen` ("" : cancelled).
class WheelPlatform final : public ShellPlatform
{
public:
    QString fileToOpen;

    WheelPlatform() { m_clock.start(); }

    qint64 elapsed() const override { return m_clock.elapsed(); }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        QTimer::singleShot(ms, context, std::move(action));
    }
    QString chooseFileToOpen(QWidget*) override { return fileToOpen; }
    QString chooseSessionSaveFile(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    void beep() override {}
    void bringToFront(QWidget*) override {}

private:
    QElapsedTimer m_clock;
};

// Drags files from elsewhere onto `target` in its window, as the platform
// does: the pointer enters over it, moves, and lets go.
void dragFilesOnto(QWidget* target, const QStringList& paths)
{
    QWidget* window = target->window();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    const QPoint centre = target->mapTo(window, target->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(centre - QPoint(20, 20), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    for (const QPoint at : {centre - QPoint(10, 10), centre}) {
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QVERIFY(move.isAccepted());
    }
    QDropEvent drop(QPointF(centre), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
}

// Counts the times the watched widget comes on screen.
class ShowCounter final : public QObject
{
public:
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

QStringList sampleRows(const ccPreQual& pane)
{
    QStringList rows;
    for (int r = 0; r < pane.listSamples()->rowCount(); ++r)
        rows.append(pane.listSamples()->item(r, 0)->text());
    return rows;
}

} // namespace

class PaneWheelsTest : public QObject
{
    Q_OBJECT

private:
    sessionwindowtest::PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    WheelPlatform m_platform;
    std::unique_ptr<ScopedShellPlatform> m_scopedPlatform;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GatedColorListReader> m_reader;
    iColorListReader* m_previousReader = nullptr;
    std::shared_ptr<cSuperSessionDoc> m_session;

    wTonvale2& openShown()
    {
        m_session = cSuperSessionDoc::create();
        m_session->display();
        wTonvale2& w = *m_views.last;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("the session window was not exposed");
        return w;
    }

    // A copy of a small CMYK measurement file in the gated folder.
    QString sample(const QString& name) const
    {
        const QString path = m_dir->filePath(name);
        QFile::copy(TestPaths::testData(QStringLiteral("measurement/own_cmyk_lab.txt")), path);
        return path;
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_scopedPlatform = std::make_unique<ScopedShellPlatform>(m_platform);
        m_messages.clear();
        m_platform.fileToOpen.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_reader = std::make_unique<GatedColorListReader>(m_dir->path());
        m_previousReader = iColorListReader::install(m_reader.get());
    }
    void cleanup()
    {
        m_views.whilePaused = {};
        // A read a failed test left waiting ends before its reader goes.
        m_reader->allowAll();
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        iColorListReader::install(m_previousReader);
        m_reader.reset();
        m_dir.reset();
        m_scopedPlatform.reset();
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    // Whoever starts it (a method button, or the session itself), a full
    // recalculation shows the label with its turning wheel; both go when it
    // ends, and the wheel stops.
    void setupWheelTurnsWhileAFullRecalculationRuns_data()
    {
        QTest::addColumn<bool>("fromSession");
        QTest::newRow("the TVI button") << false;
        QTest::newRow("the session") << true;
    }
    void setupWheelTurnsWhileAFullRecalculationRuns()
    {
        QFETCH(bool, fromSession);
        wTonvale2& w = openShown();
        w.selectPane(1);
        ccSetup* setup = w.setupPane();
        QLabel* label = setup->progressFullRecalc();
        ProgressWheel* wheel = setup->progressWheel1();
        QCOMPARE(wheel->parentWidget(), label);
        QCOMPARE(QRect(wheel->mapTo(setup, QPoint(0, 0)), wheel->size()), QRect(381, 3, 16, 16));
        QVERIFY(!label->isVisible());
        QVERIFY(!wheel->isVisible());
        QVERIFY(!wheel->isTurning());

        int pauses = 0;
        bool shown = true;
        bool turned = false;
        m_views.whilePaused = [&] {
            if (++pauses == 1 && !fromSession)
                w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_setup_recalculating.png"));
            shown = shown && label->isVisible() && wheel->isVisible() && wheel->isTurning() &&
                    !KeyboardFocus::takesInput(setup->radioG7()) &&
                    !KeyboardFocus::takesInput(setup->radioTVI());
            if (!turned) {
                const int from = wheel->step();
                turned = QTest::qWaitFor([&] { return wheel->step() != from; }, TestWait::kHungMs);
            }
        };
        if (fromSession)
            QVERIFY(m_session->recalcSessions(false));
        else
            QTest::mouseClick(setup->radioTVI(), Qt::LeftButton);
        m_views.whilePaused = {};
        QVERIFY(pauses > 0);
        QVERIFY(shown);
        QVERIFY(turned);

        QVERIFY(!label->isVisible());
        QVERIFY(!wheel->isVisible());
        QVERIFY(!wheel->isTurning());
        QVERIFY(setup->radioG7()->isEnabled());
        QVERIFY(setup->radioTVI()->isEnabled());
    }

    // The Add button: a cancelled dialog or a file that is not there shows
    // nothing and reads nothing; a chosen file shows the wheel before it is
    // read, and the wheel goes once it has been taken.
    void inkTestAddButton_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("reads");
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("missing") << QStringLiteral("gone.txt") << false;
        QTest::newRow("chosen") << QStringLiteral("chosen.txt") << true;
    }
    void inkTestAddButton()
    {
        QFETCH(QString, choice);
        QFETCH(bool, reads);
        wTonvale2& w = openShown();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        ProgressWheel* wheel = ink->ProgressWheel1();
        QCOMPARE(wheel->geometry().topLeft(), QPoint(172, 24));
        QCOMPARE(wheel->size(), QSize(16, 16));
        QVERIFY(!wheel->isVisible());
        const ShowCounter counter(wheel);
        if (choice.isEmpty())
            m_platform.fileToOpen.clear();
        else if (reads)
            m_platform.fileToOpen = sample(choice);
        else
            m_platform.fileToOpen = m_dir->filePath(choice);

        QTest::mouseClick(ink->buttonMeasPlus(), Qt::LeftButton, Qt::NoModifier,
                          ink->buttonMeasPlus()->rect().center());
        if (!reads) {
            QCOMPARE(counter.shows, 0);
            QVERIFY(!ink->isReading());
            QVERIFY(m_reader->order().isEmpty());
            QVERIFY(m_messages.messageTexts().isEmpty());
            return;
        }
        QCOMPARE(counter.shows, 1);
        QVERIFY(wheel->isVisible());
        QVERIFY(ink->samples().empty());
        QTRY_COMPARE(m_reader->inside(), 1);
        m_reader->allowAll();
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(sampleRows(*ink), QStringList{choice});
        QVERIFY(!wheel->isVisible());
        QVERIFY(!wheel->isTurning());
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // Dropped files are read on another thread while the window goes on:
    // the wheel turns and the pane buttons answer. The wheel turns until the
    // last file is listed, a second drop waits for the first, a file that cannot be
    // read says so with its name and the others are still taken, in the
    // order they were dropped.
    void inkTestReadsDroppedFilesInOrderOffTheWindowsThread()
    {
        wTonvale2& w = openShown();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        ProgressWheel* wheel = ink->ProgressWheel1();
        const QString a = sample(QStringLiteral("a.txt"));
        const QString b = sample(QStringLiteral("b.txt"));
        const QString c = sample(QStringLiteral("c.txt"));
        const QString d = sample(QStringLiteral("d.txt"));
        const QString bad = m_dir->filePath(QStringLiteral("bad.txt"));
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no measurements here\n");
        }

        dragFilesOnto(ink->listSamples(), {a, b, c});
        QVERIFY(wheel->isVisible());
        QVERIFY(ink->isReading());
        QVERIFY(ink->samples().empty());
        QTRY_COMPARE(m_reader->inside(), 1);
        QVERIFY(m_reader->lastThread() != QThread::currentThread());
        const int from = wheel->step();
        QTRY_VERIFY(wheel->step() != from);
        w.grab().save(QStringLiteral(TONVALE_BUILD_DIR "/session_window_inktest_reading.png"));

        // The user goes on meanwhile; a wheel out of sight stops.
        QTest::mouseClick(w.paneButton(1), Qt::LeftButton);
        QCOMPARE(w.currentPaneID(), 1);
        QVERIFY(!wheel->isTurning());
        QTest::mouseClick(w.paneButton(2), Qt::LeftButton);
        QCOMPARE(w.currentPaneID(), 2);
        QVERIFY(wheel->isTurning());
        dragFilesOnto(ink->listSamples(), {bad, d});

        m_reader->allow(1);
        QTRY_COMPARE(ink->samples().size(), std::size_t(1));
        QVERIFY(wheel->isVisible());
        QVERIFY(ink->isReading());
        m_reader->allowAll();
        QTRY_VERIFY(!ink->isReading());
        QVERIFY(!wheel->isVisible());

        QCOMPARE(m_reader->order(),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                              QStringLiteral("bad.txt"), QStringLiteral("d.txt")}));
        QCOMPARE(sampleRows(*ink), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                QStringLiteral("c.txt"), QStringLiteral("d.txt")}));
        QCOMPARE(ink->selectedList(), ink->samples().back());
        // The file that could not be read is said once, by the reader's
        // reason naming it.
        const QStringList said = m_messages.messageTexts();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("bad.txt")), qPrintable(said[0]));
        QVERIFY(!wheel->isVisible());
        QVERIFY(!wheel->isTurning());
    }

    // A dropped link is read as the file it names, and the sample bears
    // that file's name.
    void inkTestReadsALinkAsTheFileItNames()
    {
        wTonvale2& w = openShown();
        w.selectPane(2);
        ccPreQual* ink = w.preQualPane();
        const QString link = m_dir->filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(sample(QStringLiteral("a.txt")), link));
        dragFilesOnto(ink->listSamples(), {link});
        m_reader->allowAll();
        QTRY_VERIFY(!ink->isReading());
        QCOMPARE(m_reader->order(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(sampleRows(*ink), QStringList{QStringLiteral("a.txt")});
        QVERIFY(m_messages.messageTexts().isEmpty());
    }

    // Closing the window, or quitting, while files are read: the reading
    // thread ends with the window and nothing it read reaches the pane.
    void closingWhileFilesAreReadEndsTheRead_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("window closed") << false;
        QTest::newRow("program quit") << true;
    }
    void closingWhileFilesAreReadEndsTheRead()
    {
        QFETCH(bool, quit);
        wTonvale2& w = openShown();
        w.selectPane(2);
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files.append(sample(QStringLiteral("s%1.txt").arg(i)));
        dragFilesOnto(w.preQualPane()->listSamples(), files);
        QTRY_COMPARE(m_reader->inside(), 1);
        const QPointer<QThread> worker(m_reader->lastThread());
        QVERIFY(worker);

        const QPointer<wTonvale2> window(&w);
        m_reader->allowAll();
        if (quit) {
            // As the application does with its windows when it ends.
            delete &w;
        } else {
            w.close();
            QTRY_VERIFY(window.isNull());
        }
        QVERIFY(window.isNull());
        QVERIFY(worker.isNull());
        QCOMPARE(m_reader->inside(), 0);
        QCoreApplication::processEvents();
        QVERIFY(m_messages.messageTexts().isEmpty());
    }
};

TONVALE_QTEST(PaneWheelsTest);

#include "PaneWheels_test.moc"
