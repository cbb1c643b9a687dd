// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/SampleFileReader.h"

#include "foundation/Log.h"
#include "foundation/LongTask.h"
#include "foundation/LongTaskProgressView.h"
#include "measurement/ColorListReader.h"
#include "measurement/QVcolorList.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <utility>
#include <vector>

namespace {

std::atomic<int> g_readsRunning{0};

// The owner shows that files are read (a wheel): no progress window.
class SampleReadTask final : public LongTask
{
public:
    using LongTask::LongTask;
    ~SampleReadTask() override { cancelAndWait(); }

protected:
    std::unique_ptr<LongTaskProgressView> NewProgressDialog() override { return nullptr; }
};

} // namespace

// The files of one read. The task's thread writes a file's entry, then counts
// it in `read`; the owner's thread takes only entries counted.
struct SampleFileReader::Batch
{
    std::vector<File> files;
    std::atomic<std::size_t> read{0};
    // A wake-up is on its way to the owner's thread: the task posts no
    // other, so that files read all at once wake the owner once.
    std::atomic<bool> wakePosted{false};
    // The owner's thread only: nothing more is handed on.
    bool cancelled = false;
};

SampleFileReader::SampleFileReader(Handler handler, std::function<void()> handedOn, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_handedOn(std::move(handedOn))
{
    replaceTask();
}

SampleFileReader::~SampleFileReader()
{
    // A file on a share that stopped answering can hold the read for good:
    // the owner goes all the same, within the bound, and the task is left
    // to end by itself. Its work holds only the files of its read; the task
    // goes once its thread has ended.
    if (!m_task->cancelAndWait(QDeadlineTimer(stopReadingWithinMs))) {
        App::debugLog(QStringLiteral("a read of measurement files did not end in time; it is left to end"));
        LongTask* left = m_task.release();
        disconnect(left, nullptr, this, nullptr);
        connect(left, &LongTask::finished, left, &QObject::deleteLater);
    }
    m_task.reset();
}

void SampleFileReader::replaceTask()
{
    if (m_task) {
        // It goes once its run is cleaned up (its thread has ended).
        LongTask* left = m_task.release();
        disconnect(left, nullptr, this, nullptr);
        if (left->isRunning())
            connect(left, &LongTask::finished, left, &QObject::deleteLater);
        else
            left->deleteLater();
    }
    m_task = std::make_unique<SampleReadTask>();
    connect(m_task.get(), &LongTask::finished, this, [this] { scheduleHandOn(); });
}

void SampleFileReader::setPreparation(Preparation prepare)
{
    m_prepare = std::move(prepare);
}

void SampleFileReader::add(const QStringList& paths)
{
    m_waiting.append(paths);
    if (!m_batch)
        startReading();
    tell();
}

bool SampleFileReader::isReading() const
{
    return m_batch || !m_waiting.isEmpty();
}

int SampleFileReader::readsRunning()
{
    return g_readsRunning.load();
}

void SampleFileReader::cancel()
{
    m_waiting.clear();
    dropTurns();
    if (m_batch) {
        m_batch->cancelled = true;
        m_task->setUserCancelled(true);
        // The read ends in a hand-on: its thread's end may have come
        // already, while a handler was at work or paused.
        m_paused = false;
        scheduleHandOn();
    }
    tell();
}

void SampleFileReader::stop()
{
    cancel();
    m_handedOnOwed = false;
    // A handler at work (one that lets the event loop run) ends the read
    // itself once it returns: cancelled, nothing more is handed on.
    if (!m_batch || m_handing)
        return;
    if (!m_task->cancelAndWait(QDeadlineTimer(stopReadingWithinMs)))
        App::debugLog(QStringLiteral("a read of measurement files did not end in time; it is left to end"));
    // The task's run is cleaned up later on this thread; a read given now
    // starts on a task of its own.
    replaceTask();
    // What was read and not handed on goes with the read.
    m_batch.reset();
    m_taken = 0;
    tell();
}

void SampleFileReader::pause()
{
    if (m_batch)
        m_paused = true;
}

void SampleFileReader::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_handedOnOwed = true;
    scheduleHandOn();
}

QObject* SampleFileReader::turnOwner()
{
    if (!m_turns)
        m_turns = new QObject(this);
    return m_turns;
}

void SampleFileReader::dropTurns()
{
    // Its turns go with it, unanswered.
    delete std::exchange(m_turns, nullptr);
}

void SampleFileReader::startReading()
{
    auto batch = std::make_shared<Batch>();
    for (const QString& path : std::as_const(m_waiting))
        batch->files.push_back({path, nullptr, QString()});
    m_waiting.clear();
    m_batch = batch;
    m_taken = 0;
    LongTask* task = m_task.get();
    // The reader may go while its task reads on (a file that does not
    // answer): what the task posts then finds no reader.
    const QPointer<SampleFileReader> owner(this);
    m_task->setWork([batch, task, owner, prepare = m_prepare](LongTask&) {
        g_readsRunning.fetch_add(1);
        struct Counted
        {
            ~Counted() { g_readsRunning.fetch_sub(1); }
        } counted;
        for (std::size_t i = 0; i < batch->files.size(); ++i) {
            task->CheckCancel();
            File& file = batch->files[i];
            // A link is read as the file it names, under that file's name;
            // one that leads nowhere is read as given, for its reason.
            const QString target = QFileInfo(file.path).canonicalFilePath();
            file.set = iColorListReader::current()->readMeasurementFile(target.isEmpty() ? file.path : target,
                                                                        &file.error);
            // What taking it costs by its readings is done here, not on the
            // owner's thread.
            if (file.set) {
                if (prepare)
                    prepare(file.set);
                else
                    file.set->prepareColourSpreads();
            }
            batch->read.store(i + 1);
            if (batch->wakePosted.exchange(true))
                continue;
            // The task outlives its thread: a call still queued when the
            // task goes is dropped with it, and one that runs after the
            // reader went does nothing.
            QMetaObject::invokeMethod(
                task,
                [batch, owner] {
                    batch->wakePosted.store(false);
                    if (owner)
                        owner->scheduleHandOn();
                },
                Qt::QueuedConnection);
        }
    });
    m_task->Run();
}

void SampleFileReader::scheduleHandOn()
{
    if (m_handOnScheduled)
        return;
    m_handOnScheduled = true;
    // Posted: it runs in the next pass of the event loop, after what the
    // window has to do meanwhile (paint, input).
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_handOnScheduled = false;
            handOn();
        },
        Qt::QueuedConnection);
}

void SampleFileReader::handOn()
{
    // A handler that lets the event loop run: the files read meanwhile, and
    // the read's end, are handed on after it, in order. Paused: on resume.
    if (m_handing) {
        m_handOnAgain = true;
        return;
    }
    if (m_paused)
        return;
    m_handing = true;
    m_handOnAgain = false;
    const QPointer<SampleFileReader> alive(this);
    QElapsedTimer pass;
    pass.start();
    int handed = 0;
    bool more = false;
    while (m_batch && !m_paused) {
        if (m_batch->cancelled)
            m_taken = m_batch->read.load();
        if (m_taken < m_batch->read.load()) {
            if (handed >= kFilesPerPass || (handed > 0 && pass.elapsed() >= kMillisecondsPerPass)) {
                more = true;
                break;
            }
            File file = std::move(m_batch->files[m_taken]);
            ++m_taken;
            ++handed;
            m_handler(std::move(file));
            if (!alive)
                return;
            continue;
        }
        if (m_task->isRunning())
            break;
        // Every file read has been handed on (a cancelled read ends short).
        m_batch.reset();
        dropTurns();
    }
    // The files taken are listed also while the next one waits for the
    // user (paused).
    if ((handed > 0 || m_handedOnOwed) && m_handedOn) {
        m_handedOnOwed = false;
        m_handedOn();
        if (!alive)
            return;
    }
    if (!m_batch && !m_waiting.isEmpty())
        startReading();
    m_handing = false;
    // What came while this pass was under way (the read's end, a wake, a
    // cancel) is looked at in the next one.
    if (more || std::exchange(m_handOnAgain, false))
        scheduleHandOn();
    tell();
}

void SampleFileReader::tell()
{
    // Not while a file is handed on: the reader is still at work then.
    if (m_handing || isReading() == m_told)
        return;
    m_told = isReading();
    emit readingChanged(m_told);
}
