// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Two ways to make the program write to a full disk:
//  - ScopedFullDisk: every write through SafeFileWriter fails with "No space
//    left on device" after a given number of bytes (the AppServices seam);
//  - FullTmpfs: a real, small tmpfs file system filled to the brim, where the
//    kernel refuses the bytes. It needs root; ok() is false (and the test
//    skips that part) where mounting is not allowed.
// And a slow disk: HeldDisk holds every write through SafeFileWriter as it
// starts, until the test lets it go on (the same seam). ScopedWriteRecords
// has the writes of the test keep their record of writes in progress.

#include "foundation/AppServices.h"
#include "support/TestWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <sys/mount.h>
#include <unistd.h>

class ScopedFullDisk
{
public:
    explicit ScopedFullDisk(qint64 bytesLeft = 0)
        : m_previous(AppServices::change([bytesLeft](AppServices& s) {
              s.diskSpace = [bytesLeft](const QString&) { return bytesLeft; };
          }))
    {
    }
    ~ScopedFullDisk()
    {
        AppServices::change([this](AppServices& s) { s.diskSpace = m_previous.diskSpace; });
    }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    AppServices m_previous;
};

// Holds every write through SafeFileWriter, on whatever thread, as it opens
// its new file, until release() (or, so that a test whose save never
// returns to it fails rather than hangs, until `most` has passed); the write
// then goes on with `bytesLeft` bytes of room (-1: as the disk has). No
// thread sleeps: the held write waits on a condition.
class HeldDisk
{
public:
    explicit HeldDisk(qint64 bytesLeft = -1,
                      std::chrono::milliseconds most = std::chrono::milliseconds(TestWait::kHungMs))
    {
        const std::shared_ptr<Gate> gate = m_gate;
        m_previous = AppServices::change([gate, bytesLeft, most](AppServices& s) {
            s.diskSpace = [gate, bytesLeft, most](const QString&) {
                std::unique_lock lock(gate->mutex);
                ++gate->held;
                gate->changed.notify_all();
                gate->changed.wait_for(lock, most, [&gate] { return gate->released; });
                return bytesLeft;
            };
        });
    }
    ~HeldDisk()
    {
        release();
        AppServices::change([this](AppServices& s) { s.diskSpace = m_previous.diskSpace; });
    }
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;

    // Lets every held write, and every later one, go on.
    void release()
    {
        const std::lock_guard lock(m_gate->mutex);
        m_gate->released = true;
        m_gate->changed.notify_all();
    }
    // How many writes reached the disk so far (held or let go).
    int writes() const
    {
        const std::lock_guard lock(m_gate->mutex);
        return m_gate->held;
    }
    // Waits, at most `most`, until `count` writes have reached the disk.
    bool waitForWrites(int count,
                       std::chrono::milliseconds most = std::chrono::milliseconds(TestWait::kHungMs)) const
    {
        std::unique_lock lock(m_gate->mutex);
        return m_gate->changed.wait_for(lock, most, [this, count] { return m_gate->held >= count; });
    }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        int held = 0;
        bool released = false;
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    AppServices m_previous;
};

// Keeps the records of writes in progress in `folder` for the lifetime of
// the guard (the application keeps them beside the preferences).
class ScopedWriteRecords
{
public:
    explicit ScopedWriteRecords(const QString& folder)
        : m_previous(AppServices::change([&folder](AppServices& s) { s.writeRecords = folder; }))
    {
    }
    ~ScopedWriteRecords()
    {
        AppServices::change([this](AppServices& s) { s.writeRecords = m_previous.writeRecords; });
    }
    ScopedWriteRecords(const ScopedWriteRecords&) = delete;
    ScopedWriteRecords& operator=(const ScopedWriteRecords&) = delete;

private:
    AppServices m_previous;
};

class FullTmpfs
{
public:
    FullTmpfs()
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_path = m_dir.filePath(QStringLiteral("full"));
        if (!QDir().mkpath(m_path))
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0755") == 0;
    }
    ~FullTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    // Takes every free block with a filler file (".filler"), so that the
    // next byte written anywhere on the file system fails; with `leave`
    // (a whole number of 4 KB pages), that much stays free, so that a
    // larger write fits only in part.
    bool fill(qint64 leave = 0)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return leave <= 0 || filler.resize(filler.size() - leave);
    }
    // What is in the mount besides the filler.
    QStringList entries() const
    {
        QStringList names = QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};
