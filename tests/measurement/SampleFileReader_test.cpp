// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of dropped measurement files ends its read whatever comes first:
// the reading thread's end, a handler that pauses the read until the user
// answers, one that lets the event loop run, the owner's redraw doing the
// same, a cancel. Every order of these is driven; in each the read ends,
// every file read is handed on once and in order (up to a cancel), and the
// turns of a paused read go with it.
#include "measurement/SampleFileReader.h"
#include "support/GatedColorListReader.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace samplefilereadertest {

constexpr int kFiles = 3;

enum class Step { ReadEnds, Resume, Cancel };
// Where the steps happen: the handler of one file pauses the read and the
// steps follow; or they happen inside that handler, or inside the owner's
// redraw after it, with the event loop running.
enum class Where { Paused, InHandler, InHandedOn };

struct Case
{
    Where where;
    int at;             // the file (1 for the first) whose handler pauses or runs the steps
    bool readEndsFirst; // every file read before any is handed on
    std::vector<Step> steps;
};

QString describe(const Case& c)
{
    static const char* const where[] = {"paused", "in the handler", "in handedOn"};
    static const char* const step[] = {"read ends", "resume", "cancel"};
    QString text = QStringLiteral("%1 at file %2%3:").arg(QLatin1String(where[int(c.where)])).arg(c.at).arg(
        c.readEndsFirst ? QStringLiteral(", read all first") : QString());
    for (Step s : c.steps)
        text += u' ' + QLatin1String(step[int(s)]) + u',';
    return text;
}

// Every order of the steps that can end a read: a paused read ends with a
// resume or a cancel; one that never pauses, however its steps fall.
std::vector<Case> everyOrder()
{
    std::vector<Case> cases;
    const std::vector<std::vector<Step>> pausedSets{
        {Step::ReadEnds, Step::Resume}, {Step::ReadEnds, Step::Cancel}, {Step::ReadEnds, Step::Resume, Step::Cancel}};
    const std::vector<std::vector<Step>> runningSets{{Step::ReadEnds}, {Step::ReadEnds, Step::Cancel}, {Step::Cancel}};
    for (Where where : {Where::Paused, Where::InHandler, Where::InHandedOn})
        for (int at = 1; at <= kFiles; ++at)
            for (bool first : {false, true}) {
                // Read at once to the end, the read's end is no step.
                if (first && at > 1)
                    continue;
                for (std::vector<Step> steps : where == Where::Paused ? pausedSets : runningSets) {
                    std::sort(steps.begin(), steps.end());
                    do
                        cases.push_back({where, at, first, steps});
                    while (std::next_permutation(steps.begin(), steps.end()));
                }
            }
    return cases;
}

void letPostedEventsRun()
{
    // A posted hand-on posts the next one: a few passes see each through.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class SampleFileReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < kFiles + 1; ++i) {
            m_files << m_dir.filePath(QStringLiteral("print%1.txt").arg(i + 1));
            ASSERT_TRUE(QFile::copy(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet1.txt"),
                                    m_files.back()));
        }
    }
    void TearDown() override
    {
        if (m_gate)
            m_gate->allowAll();
        iColorListReader::install(m_previous);
    }

    // A gate of its own for each read.
    void newGate()
    {
        if (m_gate)
            m_gate->allowAll();
        m_gate = std::make_unique<GatedColorListReader>(m_dir.path());
        iColorListReader* before = iColorListReader::install(m_gate.get());
        if (!m_previous)
            m_previous = before;
        m_reading.clear();
    }
    // The read's thread, once it has come to its first file; the event loop
    // does not run meanwhile, so that its end is not seen yet.
    void holdTheThread()
    {
        const QDeadlineTimer deadline(TestWait::kHungMs);
        while (!m_gate->lastThread() && !deadline.hasExpired())
            QThread::msleep(1);
        m_reading = m_gate->lastThread();
    }
    // Lets the reading thread read on to its end and waits for it (gone
    // already when its end has been seen).
    void readToTheEnd()
    {
        m_gate->allowAll();
        if (m_reading) {
            ASSERT_TRUE(m_reading->wait(QDeadlineTimer(TestWait::kHungMs)));
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<GatedColorListReader> m_gate;
    iColorListReader* m_previous = nullptr;
    QPointer<QThread> m_reading;
    QStringList m_files;
};

TEST_F(SampleFileReaderTest, theReadEndsInEveryOrderOfItsEndThePauseAndTheCancel)
{
    for (const Case& c : everyOrder()) {
        SCOPED_TRACE(describe(c).toStdString());
        QStringList handed;
        int handedOnAfterLast = 0;
        bool cancelled = false;
        bool resumed = false;
        QPointer<QObject> turns;
        SampleFileReader* self = nullptr;
        bool first = true;
        const auto runSteps = [&] {
            for (Step step : c.steps) {
                if (step == Step::ReadEnds) {
                    readToTheEnd();
                } else if (step == Step::Resume) {
                    resumed = true;
                    self->resume();
                } else {
                    cancelled = true;
                    self->cancel();
                    EXPECT_TRUE(turns.isNull()) << "the paused read's turns stayed after its cancel";
                }
                letPostedEventsRun();
                if (c.where == Where::Paused && !resumed && !cancelled) {
                    // Paused: nothing more is handed on, the read is busy.
                    EXPECT_EQ(handed.size(), c.at);
                    EXPECT_TRUE(self->isReading());
                }
            }
        };
        SampleFileReader reader(
            [&](SampleFileReader::File file) {
                EXPECT_TRUE(file.set) << file.error.toStdString();
                handed << file.path;
                handedOnAfterLast = 0;
                if (!first || handed.size() != c.at)
                    return;
                if (c.where == Where::Paused) {
                    self->pause();
                    turns = self->turnOwner();
                } else if (c.where == Where::InHandler) {
                    runSteps();
                }
            },
            [&] {
                ++handedOnAfterLast;
                if (first && c.where == Where::InHandedOn && handed.size() == c.at && handedOnAfterLast == 1)
                    runSteps();
            });
        self = &reader;
        QList<bool> told;
        QObject::connect(&reader, &SampleFileReader::readingChanged, [&](bool reading) { told << reading; });

        newGate();
        m_gate->allow(c.at);
        reader.add(m_files.mid(0, kFiles));
        holdTheThread();
        if (c.readEndsFirst)
            readToTheEnd();
        const QDeadlineTimer handedAt(TestWait::kHungMs);
        while (handed.size() < c.at && !handedAt.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ASSERT_GE(handed.size(), c.at);
        if (c.where == Where::Paused)
            runSteps();
        m_gate->allowAll();
        const QDeadlineTimer ends(TestWait::kHungMs);
        while (reader.isReading() && !ends.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        letPostedEventsRun();

        ASSERT_FALSE(reader.isReading()) << "the read never ended";
        EXPECT_EQ(told, (QList<bool>{true, false}));
        EXPECT_TRUE(turns.isNull());
        // Each file read once, in order; all of them unless cancelled.
        EXPECT_EQ(handed, m_files.mid(0, handed.size()));
        EXPECT_GE(handed.size(), c.at);
        if (!cancelled) {
            EXPECT_EQ(handed.size(), kFiles);
        } else if (c.where == Where::Paused && std::find(c.steps.begin(), c.steps.end(), Step::Cancel) <
                                                   std::find(c.steps.begin(), c.steps.end(), Step::Resume)) {
            EXPECT_EQ(handed.size(), c.at) << "a file was handed on after the paused read's cancel";
        }
        EXPECT_GE(handedOnAfterLast, 1) << "the owner did not hear of the last files handed on";

        // The reader takes the next read.
        first = false;
        handed.clear();
        told.clear();
        reader.add({m_files.back()});
        const QDeadlineTimer next(TestWait::kHungMs);
        while (reader.isReading() && !next.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        EXPECT_EQ(handed, QStringList{m_files.back()});
        EXPECT_EQ(told, (QList<bool>{true, false}));
    }
}

} // namespace samplefilereadertest
