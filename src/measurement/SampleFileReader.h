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
// The reader is busy (isReading) from the moment files are given until the
// last of them has been handed on and its handler has returned, so that
// whoever waits for a window to settle waits for every file of a drop, not
// for the one in hand.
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

    // `handler` takes each file on the owner's thread; it may destroy the
    // owner, and this reader with it.
    explicit SampleFileReader(Handler handler, QObject* parent = nullptr);
    // A read under way stops after the file in hand; nothing more is handed on.
    ~SampleFileReader() override;

    void add(const QStringList& paths);
    bool isReading() const;

signals:
    // isReading changed.
    void readingChanged(bool reading);

private:
    struct Batch;
    void startReading();
    void handOn();
    void tell();

    Handler m_handler;
    std::unique_ptr<LongTask> m_task;
    // The files being read: the task fills them in order, the owner's
    // thread takes each one read; null between reads.
    std::shared_ptr<Batch> m_batch;
    std::size_t m_taken = 0;
    // Files given while others are read, in order.
    QStringList m_waiting;
    bool m_handing = false;
    bool m_told = false;
};
