// SPDX-License-Identifier: GPL-3.0-or-later
// What a drop of several items says, on every pane of the session window
// that takes drops: "N of M measurement files were added." counts every
// item the drop holds (each file it gives to read, and each item that gives
// none: a path gone, an empty folder, a folder of no measurement file, a
// picture, a folder where a pane takes files only), and names each item left
// out. A drop with nothing to read for a run makes no run.
#include "app/Automation.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

using sessionwindowtest::sample;

// Where the drop is let go.
enum class Road {
    RunList,       // a run's measurement list
    Window,        // beside the panes of a window showing a run
    NoRuns,        // beside the panes of a session without runs
    InkTest,       // Ink Test's list
    Verification,  // G7 Verify's list
};

// What a drop gives on the roads of a run and on those of the sample panes.
struct Said
{
    int added = 0;
    int items = 0; // 0: the drop held nothing to read for a run
};

const QString kNothingToRead = QStringLiteral(
    "No measurement files were found in what was dropped. Measurement files are text files (.txt) with CGATS "
    "measurement data.");
const QString kPicture = QStringLiteral("is a picture or PDF file, not a session or measurement file.");

} // namespace

class DropCountsTest : public QObject
{
    Q_OBJECT

private:
    sessionwindowtest::PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::shared_ptr<cSuperSessionDoc> m_session;

    // Makes an item in `dir` by its kind, by the name given (the first word
    // is the kind): "sheetN name", "gone name", "empty name" (a folder),
    // "note name" (text that is no measurement data), "png name", "pdf name",
    // "sheets name" (a folder of two sheets), "photos name" (a folder of a
    // picture and a note).
    static QString make(const QTemporaryDir& dir, const QString& item)
    {
        const QString kind = item.section(u' ', 0, 0);
        const QString path = dir.filePath(item.section(u' ', 1));
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        bool ok = true;
        if (kind.startsWith(u"sheet") && kind != u"sheets")
            ok = QFile::copy(sample(kind.mid(5).toInt()), path);
        else if (kind == u"empty")
            ok = QDir().mkpath(path);
        else if (kind == u"note")
            ok = write(path, "press 4, coated stock: not measurement data\n");
        else if (kind == u"png")
            ok = write(path, QByteArray("\x89PNG\r\n\x1a\n", 8));
        else if (kind == u"pdf")
            ok = write(path, "%PDF-1.4\n");
        else if (kind == u"sheets")
            ok = QDir().mkpath(path) && QFile::copy(sample(1), path + QStringLiteral("/a.txt")) &&
                 QFile::copy(sample(2), path + QStringLiteral("/b.txt"));
        else if (kind == u"photos")
            ok = QDir().mkpath(path) && write(path + QStringLiteral("/press.jpg"), "\xFF\xD8\xFF\xE0") &&
                 write(path + QStringLiteral("/notes.odt"), "PK");
        if (!ok)
            qWarning("the item %s could not be made", qPrintable(item));
        return path;
    }

    wTonvale2& openFor(Road road)
    {
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        m_session = cSuperSessionDoc::create();
        m_session->display();
        wTonvale2& w = *m_views.last;
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the session window did not become active");
        w.selectPane(road == Road::InkTest ? 2 : road == Road::Verification ? 4 : 3);
        if (road == Road::NoRuns) {
            // The user removes the session's only run.
            m_messages.queueAnswer(UserMessages::Answer::Yes);
            QWidget* minus = w.buttonStageMinus();
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              minus->mapTo(&w, minus->rect().center()));
            if (!m_session->mySessRunDocs.empty())
                qWarning("the run was not removed");
            m_messages.clear();
        }
        return w;
    }

    // The point of the window the drop is let go at.
    QPoint dropPoint(wTonvale2& w, Road road) const
    {
        QWidget* over = nullptr;
        if (road == Road::RunList) {
            if (auto* pane = dynamic_cast<ccG7runs*>(w.runPane(m_session->mySessRunDocs.front().get()).get()))
                over = pane->listMeasurements()->viewport();
        } else if (road == Road::InkTest)
            over = w.preQualPane()->listSamples()->viewport();
        else if (road == Road::Verification)
            over = w.postQualPane()->listSamples()->viewport();
        if (!over)
            return w.content()->mapTo(&w, QPoint(4, 4));
        return over->mapTo(&w, over->rect().center());
    }

    static std::size_t taken(const wTonvale2& w, Road road, const std::shared_ptr<cSuperSessionDoc>& session)
    {
        if (road == Road::InkTest)
            return w.preQualPane()->samples().size();
        if (road == Road::Verification)
            return w.postQualPane()->samples().samples.size();
        return session->mySessRunDocs.empty() ? 0 : session->mySessRunDocs.front()->measLists.size();
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_messages.clear();
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
    }
    void cleanup()
    {
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        wTonvale2::setRunPaneMaker({});
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    // Each mix of items on each road. `left` names the items left out, each
    // of which the message names.
    void everyItemDroppedIsCounted_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("runAdded");  // on the roads of a run
        QTest::addColumn<int>("runItems");  // 0: nothing to read, no count
        QTest::addColumn<int>("paneAdded"); // on Ink Test and G7 Verify
        QTest::addColumn<int>("paneItems");
        QTest::addColumn<QStringList>("left"); // named in every message
        const struct
        {
            const char* name;
            QStringList items;
            Said run;
            Said pane;
            QStringList left;
        } mixes[] = {
            {"two sheets and a path gone",
             {QStringLiteral("sheet1 s1.txt"), QStringLiteral("sheet2 s2.txt"), QStringLiteral("gone gone.txt")},
             {2, 3},
             {2, 3},
             {QStringLiteral("gone.txt")}},
            {"an empty folder and three sheets",
             {QStringLiteral("empty nothing here"), QStringLiteral("sheet1 s1.txt"), QStringLiteral("sheet2 s2.txt"),
              QStringLiteral("sheet3 s3.txt")},
             {3, 4},
             {3, 4},
             {QStringLiteral("nothing here")}},
            {"a sheet, a note and a picture",
             {QStringLiteral("sheet1 s1.txt"), QStringLiteral("note notes.txt"), QStringLiteral("png chart.png")},
             {1, 3},
             {1, 3},
             {QStringLiteral("notes.txt"), QStringLiteral("chart.png")}},
            {"a folder of two sheets and a PDF",
             {QStringLiteral("sheets job"), QStringLiteral("pdf proof.pdf")},
             {2, 3},
             {0, 2},
             {QStringLiteral("proof.pdf")}},
            {"a folder of no sheet and a sheet",
             {QStringLiteral("photos photos"), QStringLiteral("sheet3 s3.txt")},
             {1, 2},
             {1, 2},
             {QStringLiteral("photos")}},
            {"a PDF and a PNG",
             {QStringLiteral("pdf proof.pdf"), QStringLiteral("png chart.png")},
             {0, 0},
             {0, 2},
             {QStringLiteral("proof.pdf"), QStringLiteral("chart.png")}},
        };
        const std::pair<const char*, Road> roads[] = {{"run list", Road::RunList},
                                                      {"window", Road::Window},
                                                      {"session without runs", Road::NoRuns},
                                                      {"Ink Test", Road::InkTest},
                                                      {"G7 Verify", Road::Verification}};
        QTest::addColumn<int>("road");
        for (const auto& mix : mixes)
            for (const auto& [roadName, road] : roads)
                QTest::addRow("%s on the %s", mix.name, roadName)
                    << mix.items << mix.run.added << mix.run.items << mix.pane.added << mix.pane.items << mix.left
                    << int(road);
    }
    void everyItemDroppedIsCounted()
    {
        QFETCH(QStringList, items);
        QFETCH(int, runAdded);
        QFETCH(int, runItems);
        QFETCH(int, paneAdded);
        QFETCH(int, paneItems);
        QFETCH(QStringList, left);
        QFETCH(int, road);
        const auto on = Road(road);
        const bool forRun = on == Road::RunList || on == Road::Window || on == Road::NoRuns;
        const int added = forRun ? runAdded : paneAdded;
        const int counted = forRun ? runItems : paneItems;

        QTemporaryDir dir;
        QStringList paths;
        for (const QString& item : std::as_const(items))
            paths.append(make(dir, item));
        wTonvale2& w = openFor(on);
        QMimeData data;
        data.setUrls(localFileUrls(paths));
        const QPoint at = dropPoint(w, on);
        sendWindowDrag(&w, QEvent::DragEnter, at, data);
        sendWindowDrag(&w, QEvent::Drop, at, data);
        QTRY_VERIFY_WITH_TIMEOUT(Automation::isIdle(&w) && !m_messages.messageTexts().isEmpty(), TestWait::kHungMs);
        QCoreApplication::processEvents();

        const QStringList texts = m_messages.messageTexts();
        QCOMPARE(texts.size(), 1);
        const QString said = texts.front();
        if (counted == 0)
            QVERIFY2(said.startsWith(kNothingToRead + u'\n'), qPrintable(said));
        else
            QVERIFY2(said.startsWith(QStringLiteral("%1 of %2 measurement files were added.\n\n").arg(added).arg(counted)),
                     qPrintable(said));
        for (const QString& name : std::as_const(left))
            QVERIFY2(said.contains(u'"' + name + u'"') || said.contains(name + QStringLiteral(": ")),
                     qPrintable(QStringLiteral("%1 is not named in: %2").arg(name, said)));
        // Pictures and PDF files are named as what they are, never read.
        for (const QString& path : std::as_const(paths))
            if (path.endsWith(u".png") || path.endsWith(u".pdf"))
                QVERIFY2(said.contains(QStringLiteral("\"%1\" was not opened: it %2").arg(QFileInfo(path).fileName(), kPicture)),
                         qPrintable(said));
        QCOMPARE(taken(w, on, m_session), std::size_t(added));
        // A drop with nothing to read for a session without runs makes none.
        if (on == Road::NoRuns)
            QCOMPARE(m_session->mySessRunDocs.size(), std::size_t(counted == 0 ? 0 : 1));
        QCOMPARE(m_messages.messages().front().kind, added > 0 || counted == 0 ? UserMessages::Kind::Caution
                                                                               : UserMessages::Kind::Stop);
    }
};

TONVALE_QTEST(DropCountsTest);

#include "DropCounts_test.moc"
