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
// on keeps the path given. A handler that needs the user does not wait for
// the answer: it pauses the reader, asks in turn with the read's turn owner
// (turnOwner) and resumes from the answer; the files read meanwhile are
// handed on after it, in order. (A handler that lets the event loop run
// does the same without pausing.)
//
// The read's end is noticed whatever comes first: the reading thread's end,
// a hand-on under way (a handler, `handedOn`) or paused, a cancel. A hand-on
// asked for while one is under way is made once it returns, and one asked
// for while paused once resumed; a cancel ends a pause.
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

    // What is made of each file where it is read, off the owner's thread,
    // before it is handed on: by default the colour spreads of its places
    // (QVcolorList::prepareColourSpreads). An owner that takes a file in
    // another form prepares that form. Reads begun later take it.
    using Preparation = std::function<void(const std::shared_ptr<QVcolorList>& set)>;
    void setPreparation(Preparation prepare);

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

    // Holds the hand-on: nothing more is handed on, and the reader stays
    // busy, until resume(); for a handler that asks the user in turn. A
    // cancel or stop meanwhile ends the read all the same (and the pause).
    void pause();
    // Hands on again, in the next pass of the event loop, with `handedOn`
    // once more (the file in hand when paused has been taken since). Does
    // nothing when not paused.
    void resume();
    bool isPaused() const { return m_paused; }
    // What the read under way asks in turn is queued with this object: it
    // goes (QtUserMessages drops it, unanswered) when the read is cancelled,
    // stopped or ends, or with the reader. A new read has a new one.
    QObject* turnOwner();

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
    Preparation m_prepare;
    std::function<void()> m_handedOn;
    std::unique_ptr<LongTask> m_task;
    // The files being read: the task fills them in order, the owner's
    // thread takes each one read; null between reads.
    std::shared_ptr<Batch> m_batch;
    std::size_t m_taken = 0;
    // Files given while others are read, in order.
    QStringList m_waiting;
    // The read's turns go with it.
    void dropTurns();

    bool m_handing = false;
    // A hand-on was asked for while one was under way.
    bool m_handOnAgain = false;
    bool m_paused = false;
    // `handedOn` is owed for a file taken while paused.
    bool m_handedOnOwed = false;
    QObject* m_turns = nullptr;
    bool m_handOnScheduled = false;
    bool m_told = false;
};
