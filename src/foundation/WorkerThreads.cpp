// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/WorkerThreads.h"

#include <QDeadlineTimer>

bool WorkerThreads::endWithin(std::unique_ptr<QThread>& thread, int milliseconds)
{
    if (!thread)
        return true;
    if (thread->wait(QDeadlineTimer(milliseconds))) {
        thread.reset();
        return true;
    }
    QThread* left = thread.release();
    QObject::connect(left, &QThread::finished, left, &QObject::deleteLater);
    // It may have ended before the connection was made.
    if (left->isFinished())
        left->deleteLater();
    return false;
}
