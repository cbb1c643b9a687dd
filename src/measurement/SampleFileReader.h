// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LongTask;
class QVcolorList;

// Reads measurement files on a long task's thread through the colour-list
// reader (iColorListReader) and hands each one to its owner on the owner's
// thread, in the order given, as soon as it is read; files given while others
// are read follow them. A link is read as the file it names; the file handed
// on keeps the path given. The owner's handler may wait for the user (a message,
// a choice): the files read meanwhile are handed on after it, in order.
//
// Files read faster than the owner takes them are handed on a few at a time,
// one group in each pass of the owner's event loop, so that the window keeps
// answering while hundreds of dropped files are added; the owner hears of
// each group's end (`handedOn`) and redraws once for it.
//
// The reader is busy (isReading) from the moment files are given until the
// last of them has been handed on and its handler and `handedOn` have
// returned, so that whoever waits for a window to settle waits for every file
// of a drop, not for the one in hand.
class SampleFileReader final : public QObject
{
    Q_OBJECT
public:
    struct File
    {
        QString path;                     // as given, a link too
        std::shared_ptr<QVcolorList> set; // null when it could not be read
        QString error;                    // then the reader's reason
    };
    using Handler = std::function<void(File file)>;

    // At most this many files are handed on in one pass of the event loop,
    // and fewer when they take long.
    static constexpr int kFilesPerPass = 16;
    static constexpr int kMillisecondsPerPass = 15;

    // `handler` takes each file on the owner's thread, `handedOn` (optional)
    // follows each group of files handed on; either may destroy the owner,
    // and this reader with it.
    explicit SampleFileReader(Handler handler, std::function<void()> handedOn = {},
                              QObject* parent = nullptr);
    // A read under way stops after the file in hand; nothing more is handed on.
    ~SampleFileReader() override;

    void add(const QStringList& paths);
    bool isReading() const;
    // Reads of every reader still running on their threads (one left to end
    // by itself too).
    static int readsRunning();
    // How long a reader that goes waits for a read that does not end (a file
    // on a share that stopped answering): as long as the application waits
    // for its own threads. The read is then left to end by itself.
    static inline int stopReadingWithinMs = 10000;
    // Stops the read under way after the file in hand and drops the files
    // waiting: what was handed on stays, nothing more is. Busy until the
    // reading thread has ended.
    void cancel();
    // Stops the read now, as cancel does, and waits for its thread within
    // stopReadingWithinMs: once it returns the reader is idle (readingChanged
    // told) and hands nothing more on. A read that does not end in time is
    // left to end by itself. (While a file is handed on, as cancel.)
    void stop();

signals:
    // isReading changed.
    void readingChanged(bool reading);

private:
    struct Batch;
    void startReading();
    // A new task in place of one left to end by itself.
    void replaceTask();
    // Asks for one pass of handOn in the next pass of the event loop.
    void scheduleHandOn();
    void handOn();
    void tell();

    Handler m_handler;
    std::function<void()> m_handedOn;
    std::unique_ptr<LongTask> m_task;
    // The files being read: the task fills them in order, the owner's
    // thread takes each one read; null between reads.
    std::shared_ptr<Batch> m_batch;
    std::size_t m_taken = 0;
    // Files given while others are read, in order.
    QStringList m_waiting;
    bool m_handing = false;
    bool m_handOnScheduled = false;
    bool m_told = false;
};
