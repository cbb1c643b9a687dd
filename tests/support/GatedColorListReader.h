// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window tests only: a colour-list reader that holds the reading thread at
// each file of one folder until the test lets it through, so that a test
// sees a pane between two files of a drop, or after all are read and before
// any is handed on, whatever the speed of the machine.

#include "measurement/ColorListReader.h"
#include "measurement/MeasurementReaders.h"
#include "support/TestWait.h"

#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

// The measurement readers, except that a file of the gated folder waits
// until the test lets it through, one permit a file. It records which files
// were read, in which order and on which thread.
class GatedColorListReader final : public iColorListReader
{
public:
    explicit GatedColorListReader(const QString& folder) : m_folder(QFileInfo(folder).canonicalFilePath() + u'/') {}

    std::shared_ptr<QVcolorList> readMeasurementText(const QByteArray& text, const QString& name,
                                                     QString* error) override
    {
        return m_real.readMeasurementText(text, name, error);
    }
    std::shared_ptr<QVcolorList> readJSON(const QByteArray& text, QString* error) override
    {
        return m_real.readJSON(text, error);
    }
    std::shared_ptr<QVcolorList> readMeasurementFile(const QString& path, QString* error) override
    {
        if (!path.startsWith(m_folder))
            return m_real.readMeasurementFile(path, error);
        {
            std::unique_lock lock(m_mutex);
            m_order.append(QFileInfo(path).fileName());
            m_thread = QThread::currentThread();
            ++m_inside;
            m_changed.notify_all();
            // Bounded, so that a test that fails never hangs.
            m_changed.wait_for(lock, std::chrono::milliseconds(TestWait::kHungMs),
                               [this] { return m_permits > 0; });
            if (m_permits > 0 && m_permits != kAll)
                --m_permits;
        }
        std::shared_ptr<QVcolorList> set = m_real.readMeasurementFile(path, error);
        const std::lock_guard lock(m_mutex);
        --m_inside;
        return set;
    }

    void allow(int files)
    {
        {
            const std::lock_guard lock(m_mutex);
            // Every file, once let through all: also when asked again.
            m_permits = files >= kAll - m_permits ? kAll : m_permits + files;
        }
        m_changed.notify_all();
    }
    void allowAll() { allow(kAll); }
    QStringList order() const
    {
        const std::lock_guard lock(m_mutex);
        return m_order;
    }
    int inside() const
    {
        const std::lock_guard lock(m_mutex);
        return m_inside;
    }
    QThread* lastThread() const
    {
        const std::lock_guard lock(m_mutex);
        return m_thread;
    }
    // Blocks the calling thread, without running its event loop, until the
    // reading thread waits at its file number `files` (1 for the first) or
    // TestWait::kHungMs has passed; true when it does.
    bool waitUntilHeldAt(int files)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(TestWait::kHungMs),
                                  [&] { return m_order.size() >= files && m_inside > 0; });
    }

private:
    static constexpr int kAll = std::numeric_limits<int>::max() / 2;
    const QString m_folder;
    cMeasurementListReader m_real;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_permits = 0;
    int m_inside = 0;
    QStringList m_order;
    QThread* m_thread = nullptr;
};
