// SPDX-License-Identifier: GPL-3.0-or-later
// Many prints dropped on the two panes of the session window that read
// measurement files, the Ink Test pane and the verification pane: the
// window's event loop runs while the files read are handed to the pane, the
// window is busy until the last is listed, and Escape or closing the window
// in the middle leaves a sound pane, or none. Every close during a read of
// any pane (these two, a run's) ends the read before the window asks.
#include "app/Automation.h"
#include "foundation/DocumentDialogs.h"
#include "measurement/SampleFileReader.h"
#include "session/cSuperSessionDoc.h"
#include "support/AnsweredCloseQuestion.h"
#include "support/GatedColorListReader.h"
#include "support/PlatformClose.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/QVlistBox.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/verify/ccPostQual.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

namespace {

// More than the window hands to a pane in one pass of its event loop.
constexpr int kManyPrints = 24;
constexpr int kInkTestPane = 2;
constexpr int kVerificationPane = 4;

QVlistBox* droppedPrintsList(const wTonvale2& w, int pane)
{
    return pane == kInkTestPane ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
}

std::size_t droppedPrintsTaken(const wTonvale2& w, int pane)
{
    return pane == kInkTestPane ? w.preQualPane()->samples().size() : w.postQualPane()->samples().samples.size();
}

QStringList droppedPrintsRows(const wTonvale2& w, int pane)
{
    QStringList rows;
    const QVlistBox* list = droppedPrintsList(w, pane);
    for (int r = 0; r < list->rowCount(); ++r)
        rows << list->item(r, 0)->text();
    return rows;
}

// Runs `look` at every pass of the event loop, from now until stopped: a
// call posted again from itself is delivered once in each pass.
class EventLoopPasses final : public QObject
{
public:
    explicit EventLoopPasses(std::function<void()> look) : m_look(std::move(look)) { post(); }
    void stop() { m_stopped = true; }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_stopped)
                    return;
                m_look();
                post();
            },
            Qt::QueuedConnection);
    }
    std::function<void()> m_look;
    bool m_stopped = false;
};

} // namespace

class SampleDropsTest : public QObject
{
    Q_OBJECT

private:
    sessionwindowtest::PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GatedColorListReader> m_reader;
    iColorListReader* m_previousReader = nullptr;
    std::shared_ptr<cSuperSessionDoc> m_session;
    QStringList m_prints;

    wTonvale2& openOnPane(int pane)
    {
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        m_session = cSuperSessionDoc::create();
        m_session->display();
        wTonvale2& w = *m_views.last;
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the session window did not become active");
        w.selectPane(pane);
        return w;
    }

    // Drags the prints onto the pane, lets the reader read every one and
    // blocks the window's thread meanwhile: every file is read, none handed
    // on yet.
    bool dropAndReadAllBeforeHandingOn(wTonvale2& w, int pane)
    {
        const DragOutcome drag = dragOnto(droppedPrintsList(w, pane), localFileUrls(m_prints));
        if (!(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted) || !m_reader->waitUntilHeldAt(1))
            return false;
        QThread* worker = m_reader->lastThread();
        m_reader->allowAll();
        return worker->wait(QDeadlineTimer(TestWait::kHungMs)) && droppedPrintsList(w, pane)->rowCount() == 0;
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_messages.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_reader = std::make_unique<GatedColorListReader>(m_dir->path());
        m_previousReader = iColorListReader::install(m_reader.get());
        m_prints.clear();
        for (int i = 0; i < kManyPrints; ++i) {
            const QString print = m_dir->filePath(QStringLiteral("print%1.txt").arg(i + 1, 2, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(sessionwindowtest::sample(i % 3 + 1), print));
            m_prints << print;
        }
    }
    void cleanup()
    {
        m_reader->allowAll();
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        iColorListReader::install(m_previousReader);
        m_reader.reset();
        m_dir.reset();
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    void panes_data()
    {
        QTest::addColumn<int>("pane");
        QTest::newRow("Ink Test") << kInkTestPane;
        QTest::newRow("verification") << kVerificationPane;
    }

    // Prints read faster than the pane takes them: the event loop runs
    // between the files handed on, and whoever waits for the window to
    // settle finds every print listed, in the order dropped, the last one
    // selected.
    void theWindowAnswersWhileManyDroppedPrintsAreListed_data() { panes_data(); }
    void theWindowAnswersWhileManyDroppedPrintsAreListed()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        QVERIFY(dropAndReadAllBeforeHandingOn(w, pane));

        QList<int> listedWhileReading;
        QList<int> listedWhenIdle;
        EventLoopPasses passes([&] {
            const int listed = droppedPrintsList(w, pane)->rowCount();
            (Automation::isIdle(&w) ? listedWhenIdle : listedWhileReading) << listed;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!listedWhenIdle.isEmpty(), TestWait::kHungMs);
        passes.stop();

        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
        const bool partlyListed = std::any_of(listedWhileReading.cbegin(), listedWhileReading.cend(),
                                              [](int listed) { return listed > 0 && listed < kManyPrints; });
        QVERIFY2(partlyListed, "the event loop never ran while the prints were handed on");
        for (const int listed : std::as_const(listedWhenIdle))
            QCOMPARE(listed, kManyPrints);
        QCOMPARE(droppedPrintsTaken(w, pane), std::size_t(kManyPrints));
        QStringList names;
        for (const QString& print : std::as_const(m_prints))
            names << QFileInfo(print).fileName();
        QCOMPARE(droppedPrintsRows(w, pane), names);
        QCOMPARE(droppedPrintsList(w, pane)->currentRow(), kManyPrints - 1);
    }

    // The pane's wheel turns from the drop until the last print is listed,
    // at every pass of the event loop in between, and not after.
    void theWheelTurnsUntilTheLastPrintIsListed_data() { panes_data(); }
    void theWheelTurnsUntilTheLastPrintIsListed()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        QWidget* paneWidget =
            pane == kInkTestPane ? static_cast<QWidget*>(w.preQualPane()) : w.postQualPane();
        auto* wheel =
            paneWidget->findChild<QWidget*>(QStringLiteral("ProgressWheel1"), Qt::FindDirectChildrenOnly);
        QVERIFY(wheel);
        QVERIFY(!wheel->isVisible());
        QList<int> listedWithoutWheel;
        EventLoopPasses passes([&] {
            if (!Automation::isIdle(&w) && !wheel->isVisible())
                listedWithoutWheel << droppedPrintsList(w, pane)->rowCount();
        });
        QVERIFY(dragOnto(droppedPrintsList(w, pane), localFileUrls(m_prints)).dropAccepted);
        QVERIFY(m_reader->waitUntilHeldAt(1));
        QVERIFY(wheel->isVisible());
        // One print at a time: each is listed while the next is read.
        for (int listed = 1; listed <= 3; ++listed) {
            m_reader->allow(1);
            QVERIFY(m_reader->waitUntilHeldAt(listed + 1));
            QTRY_COMPARE_WITH_TIMEOUT(droppedPrintsList(w, pane)->rowCount(), listed, TestWait::kHungMs);
            QVERIFY2(wheel->isVisible(), qPrintable(QStringLiteral("%1 listed").arg(listed)));
        }
        m_reader->allowAll();
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w), TestWait::kHungMs);
        passes.stop();
        QCOMPARE(droppedPrintsList(w, pane)->rowCount(), kManyPrints);
        QVERIFY(!wheel->isVisible());
        QCOMPARE(listedWithoutWheel, QList<int>());
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }

    // Escape while the prints are read: those listed stay, the rest are
    // dropped, the window settles, and the pane takes the next drop.
    void escapeStopsTheReadingAndKeepsWhatIsListed_data() { panes_data(); }
    void escapeStopsTheReadingAndKeepsWhatIsListed()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        const DragOutcome drag = dragOnto(droppedPrintsList(w, pane), localFileUrls(m_prints));
        QVERIFY(drag.dropAccepted);
        m_reader->allow(5);
        QVERIFY(m_reader->waitUntilHeldAt(6));
        QTRY_COMPARE(droppedPrintsList(w, pane)->rowCount(), 5);
        QVERIFY(!Automation::isIdle(&w));

        QTest::keyClick(&w, Qt::Key_Escape);
        m_reader->allowAll();
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w), TestWait::kHungMs);
        QCOMPARE(droppedPrintsList(w, pane)->rowCount(), 5);
        QCOMPARE(droppedPrintsTaken(w, pane), std::size_t(5));
        QCOMPARE(droppedPrintsList(w, pane)->currentRow(), 4);
        QVERIFY(m_reader->order().size() < kManyPrints);

        const QString next = m_dir->filePath(QStringLiteral("next.txt"));
        QVERIFY(QFile::copy(sessionwindowtest::sample(1), next));
        QVERIFY(dragOnto(droppedPrintsList(w, pane), localFileUrls({next})).dropAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w), TestWait::kHungMs);
        const QStringList rows = droppedPrintsRows(w, pane);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.front(), QStringLiteral("print01.txt"));
        QCOMPARE(rows.back(), QStringLiteral("next.txt"));
        QCOMPARE(droppedPrintsList(w, pane)->currentRow(), 5);
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }

    // One drop, one message: files that cannot be read, files of kinds the
    // pane does not take and a folder, dropped together with a print through
    // the window, are each named with the reason in one message once the
    // print is listed, however many they are.
    void oneDropGivesOneMessageNamingEveryItemLeftOut_data() { panes_data(); }
    void oneDropGivesOneMessageNamingEveryItemLeftOut()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        QTemporaryDir dir; // not the gated folder: read at once
        QStringList dropped{dir.filePath(QStringLiteral("print.txt"))};
        QVERIFY(QFile::copy(sessionwindowtest::sample(1), dropped.front()));
        for (const char* name : {"note 1.txt", "note 2.txt", "note 3.txt", "report.pdf", "chart.png", "data.csv"}) {
            dropped.append(dir.filePath(QString::fromLatin1(name)));
            QFile file(dropped.back());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not measurement data\n");
        }
        dropped.append(dir.filePath(QStringLiteral("a folder")));
        QVERIFY(QDir().mkpath(dropped.back()));
        QMimeData data;
        data.setUrls(localFileUrls(dropped));
        QVlistBox* list = droppedPrintsList(w, pane);
        const QPoint at = list->viewport()->mapTo(&w, list->viewport()->rect().center());
        sendWindowDrag(&w, QEvent::DragEnter, at, data);
        sendWindowDrag(&w, QEvent::Drop, at, data);
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w) && !m_messages.messageTexts().isEmpty(), TestWait::kHungMs);
        QCoreApplication::processEvents();
        QCOMPARE(droppedPrintsRows(w, pane), QStringList{QStringLiteral("print.txt")});
        const QStringList texts = m_messages.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.front().startsWith(QStringLiteral("1 of 8 measurement files were added.\n\n")),
                 qPrintable(texts.front()));
        for (qsizetype i = 1; i < dropped.size(); ++i)
            QVERIFY2(texts.front().contains(QFileInfo(dropped[i]).fileName()), qPrintable(texts.front()));
        QCOMPARE(m_messages.messages().front().kind, UserMessages::Kind::Caution);
    }

    // Each drop gets a message of its own, also one made while an earlier
    // drop is read: a drop of nothing to read (a folder) says so at once, a
    // second drop of files says what it gave once its files are listed, and
    // neither is merged into the first drop's message, nor it into theirs.
    void aDropDuringAReadGetsAMessageOfItsOwn_data() { panes_data(); }
    void aDropDuringAReadGetsAMessageOfItsOwn()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        // Each drop holds a file the pane leaves out: a table of notes, not
        // measurement data (G7 Verify takes no ".csv" file, Ink Test cannot
        // read it).
        const auto note = [this](const char* name) {
            const QString path = m_dir->filePath(QString::fromLatin1(name));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("not measurement data\n") <= 0)
                qWarning("%s could not be written", name);
            return path;
        };
        const QStringList first = m_prints + QStringList{note("first notes.csv")};
        const DragOutcome drag = dragOnto(droppedPrintsList(w, pane), localFileUrls(first));
        QVERIFY(drag.dropAccepted);
        QVERIFY(m_reader->waitUntilHeldAt(1));

        const QString folder = m_dir->filePath(QStringLiteral("a folder"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(dragOnto(droppedPrintsList(w, pane), localFileUrls({folder})).dropAccepted);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.messageTexts().size(), 1, TestWait::kHungMs);
        QCOMPARE(m_messages.messageTexts().front(),
                 QStringLiteral("\"a folder\" was not opened: it is a folder, and samples are taken from "
                                "measurement files only."));
        QVERIFY(!Automation::isIdle(&w));

        const QString next = m_dir->filePath(QStringLiteral("next.txt"));
        QVERIFY(QFile::copy(sessionwindowtest::sample(1), next));
        const QStringList second{next, note("second notes.csv")};
        QVERIFY(dragOnto(droppedPrintsList(w, pane), localFileUrls(second)).dropAccepted);
        m_reader->allowAll();
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w), TestWait::kHungMs);
        QCoreApplication::processEvents();
        QCOMPARE(droppedPrintsTaken(w, pane), std::size_t(kManyPrints + 1));
        const QStringList texts = m_messages.messageTexts();
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[1].startsWith(QStringLiteral("%1 of %2 measurement files were added.\n\n")
                                         .arg(kManyPrints)
                                         .arg(kManyPrints + 1)),
                 qPrintable(texts[1]));
        QVERIFY2(texts[1].contains(u"first notes.csv") && !texts[1].contains(u"second notes.csv"),
                 qPrintable(texts[1]));
        QVERIFY2(texts[2].startsWith(QStringLiteral("1 of 2 measurement files were added.\n\n")),
                 qPrintable(texts[2]));
        QVERIFY2(texts[2].contains(u"second notes.csv") && !texts[2].contains(u"first notes.csv"),
                 qPrintable(texts[2]));
    }

    // The window closed while the prints read are handed on: it goes, and
    // nothing is handed to the pane that went with it.
    void closingTheWindowWhilePrintsAreHandedOn_data() { panes_data(); }
    void closingTheWindowWhilePrintsAreHandedOn()
    {
        QFETCH(int, pane);
        wTonvale2& w = openOnPane(pane);
        const QPointer<wTonvale2> window(&w);
        QVERIFY(dropAndReadAllBeforeHandingOn(w, pane));

        bool closed = false;
        EventLoopPasses passes([&] {
            if (closed || !window)
                return;
            const int listed = droppedPrintsList(*window, pane)->rowCount();
            if (listed > 0 && listed < kManyPrints) {
                closed = true;
                window->close();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), TestWait::kHungMs);
        passes.stop();
        QVERIFY(closed);
        QCoreApplication::processEvents();
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }

    // Every way of closing the window (its close box, Ctrl+W typed to the
    // window, File > Close chosen in the menu), during a read of many files
    // into any pane of it that reads (a run's, Ink Test, G7 Verify), with a
    // change of the user's not saved: the read ends first, as its Cancel
    // ends it, then the question asks, and no read goes on under it to end
    // in a message over it. Before the question one message says that the
    // read was stopped and how many of the files were added (a run's read
    // adds none of them, a sample pane keeps those listed). Cancel in the
    // question keeps the window and what was listed; Don't Save closes it.
    void everyCloseDuringAReadEndsTheReadBeforeTheQuestion_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        const struct
        {
            const char* name;
            int pane;
        } panes[] = {{"run", 3}, {"Ink Test", kInkTestPane}, {"G7 Verify", kVerificationPane}};
        for (const auto& pane : panes) {
            for (const char* how : {"close box", "Ctrl+W", "File > Close"})
                QTest::addRow("%s, %s, cancel", pane.name, how)
                    << pane.pane << QString::fromLatin1(how) << QStringLiteral("cancel");
            QTest::addRow("%s, close box, don't save", pane.name)
                << pane.pane << QStringLiteral("close box") << QStringLiteral("don't save");
        }
    }
    void everyCloseDuringAReadEndsTheReadBeforeTheQuestion()
    {
        QFETCH(int, pane);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
        const auto plainPanes = qScopeGuard([] { wTonvale2::setRunPaneMaker({}); });
        AnsweredCloseQuestion question;
        question.answer = answer;
        const ScopedDocumentDialogs dialogs(question);
        wTonvale2& w = openOnPane(pane);
        const QPointer<wTonvale2> window(&w);
        ccG7runs* runPane =
            pane == 3 ? dynamic_cast<ccG7runs*>(w.runPane(m_session->mySessRunDocs.front().get()).get())
                      : nullptr;
        QVERIFY(pane != 3 || runPane);
        QVlistBox* list = runPane ? runPane->listMeasurements() : droppedPrintsList(w, pane);
        const auto reading = [&] {
            return runPane ? runPane->isLoading() || ccG7runs::readersRunning() > 0
                           : (pane == kInkTestPane ? w.preQualPane()->isReading()
                                                   : w.postQualPane()->isReading()) ||
                                 SampleFileReader::readsRunning() > 0;
        };
        // A run's read is held at its fourth file; a sample pane's lists five
        // prints and is held at the sixth.
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(kManyPrints); });
        if (runPane) {
            auto reached = std::make_shared<std::atomic<bool>>(false);
            runPane->beforeReadingFile = [reached, gate](int index) {
                if (index != 3)
                    return;
                reached->store(true);
                gate->tryAcquire(1, TestWait::kHungMs);
            };
            QVERIFY(dragOnto(list->viewport(), localFileUrls(m_prints)).dropAccepted);
            QTRY_VERIFY_WITH_TIMEOUT(reached->load(), TestWait::kHungMs);
        } else {
            QVERIFY(dragOnto(list, localFileUrls(m_prints)).dropAccepted);
            m_reader->allow(5);
            QVERIFY(m_reader->waitUntilHeldAt(6));
            QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 5, TestWait::kHungMs);
        }
        QVERIFY(reading());
        m_session->setDirty(true);
        // The user comes back to the window from the read's progress window,
        // if one took the focus, as keys reach only the active window.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(reading());

        bool readingWhenAsked = true;
        QStringList saidBeforeAsked;
        QStringList saidWhileAsked;
        int listedWhenAsked = -1;
        question.whileAsked = [&] {
            readingWhenAsked = reading();
            listedWhenAsked = list->rowCount();
            saidBeforeAsked = m_messages.messageTexts();
            // The user takes a while over the question: a read still under
            // way would end meanwhile, and say so.
            m_reader->allowAll();
            gate->release(kManyPrints);
            if (!QTest::qWaitFor([&] { return !reading(); }, TestWait::kHungMs))
                qWarning("the read did not end while the question was up");
            QCoreApplication::processEvents();
            saidWhileAsked = m_messages.messageTexts().mid(saidBeforeAsked.size());
        };
        // The files go on being read on their thread; the window's thread
        // takes none of them before the close.
        m_reader->allowAll();
        gate->release(kManyPrints);
        if (how == u"close box") {
            clickCloseBox(w.windowHandle());
        } else if (how == u"Ctrl+W") {
            QTest::keyClick(w.windowHandle(), Qt::Key_W, Qt::ControlModifier);
        } else {
            // As the menu does: it shows its items as they stand, and an item
            // the user can choose is one enabled.
            MenuBarCurve* bar = MenuBarCurve::of(&w);
            QVERIFY(bar);
            QAction* close = bar->action(QStringLiteral("FileClose"));
            for (QMenu* menu : bar->menuBar()->findChildren<QMenu*>())
                if (menu->actions().contains(close))
                    emit menu->aboutToShow();
            QVERIFY2(close->isEnabled(), "File > Close is unavailable during the read");
            close->trigger();
        }
        QCOMPARE(question.asked, 1);
        QVERIFY2(!readingWhenAsked, "the read went on under the question");
        QVERIFY2(saidWhileAsked.isEmpty(),
                 qPrintable(QStringLiteral("said over the question: ") + saidWhileAsked.join(u'\n')));
        QCOMPARE(saidBeforeAsked.size(), 1);
        const QString word = saidBeforeAsked.front();
        const QString where =
            runPane ? QStringLiteral("into the run \"%1\"").arg(m_session->mySessRunDocs.front()->name)
            : pane == kInkTestPane ? QStringLiteral("into Ink Test")
                                   : QStringLiteral("into G7 Verify");
        QVERIFY2(
            word.startsWith(QStringLiteral("Closing the window stopped the reading of measurement files ") +
                            where + u':'),
            qPrintable(word));
        QVERIFY2(word.contains(QStringLiteral("%1 of %2 measurement files were added.")
                                   .arg(runPane ? 0 : listedWhenAsked)
                                   .arg(kManyPrints)),
                 qPrintable(word));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answer == u"cancel") {
            QVERIFY(window && window->isVisible());
            QCoreApplication::processEvents();
            QCOMPARE(list->rowCount(), listedWhenAsked);
            QCOMPARE(list->rowCount(), runPane ? 0 : 5);
            QVERIFY(!reading());
            QCOMPARE(m_messages.messageTexts().size(), 1);
        } else {
            QVERIFY(!window);
            QCOMPARE(m_messages.messageTexts().size(), 1);
        }
    }

    // A print that never finishes reading (a share that stopped answering):
    // a click on the close box closes the window all the same, within the
    // reader's bound, and the program goes on. The read, released at last,
    // ends by itself and touches nothing of the pane that went.
    void closingTheWindowWhileAPrintNeverAnswers_data() { panes_data(); }
    void closingTheWindowWhileAPrintNeverAnswers()
    {
        QFETCH(int, pane);
        const int bound = SampleFileReader::stopReadingWithinMs;
        SampleFileReader::stopReadingWithinMs = 50;
        const auto restore = qScopeGuard([bound] { SampleFileReader::stopReadingWithinMs = bound; });
        wTonvale2& w = openOnPane(pane);
        const QPointer<wTonvale2> window(&w);
        QVERIFY(dragOnto(droppedPrintsList(w, pane), localFileUrls(m_prints)).dropAccepted);
        QVERIFY(m_reader->waitUntilHeldAt(1));
        QCOMPARE(SampleFileReader::readsRunning(), 1);

        QVERIFY(clickCloseBox(w.windowHandle()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QCOMPARE(SampleFileReader::readsRunning(), 1);
        m_session.reset();

        // The share answers: the read stops after that file and its thread
        // ends (waited for without running events, which would let the
        // thread's object go).
        QThread* worker = m_reader->lastThread();
        m_reader->allowAll();
        QVERIFY(worker->wait(QDeadlineTimer(TestWait::kHungMs)));
        QCOMPARE(SampleFileReader::readsRunning(), 0);
        QCOMPARE(m_reader->order().size(), 1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }
};

TONVALE_QTEST(SampleDropsTest);

#include "SampleDrops_test.moc"
