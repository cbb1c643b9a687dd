// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>

#include <memory>

namespace WorkerThreads {

// Waits at most `milliseconds` for a worker thread to end, without running
// the event loop. A worker that ends in time is gone when this returns; one
// that does not (a file on a share that stopped answering can hold it for
// good) is left to end by itself, its thread object deleted once it has
// ended. Either way `thread` is empty afterwards. True when the worker ended
// in time (or there was none). The worker must touch nothing of the caller's
// that may go meanwhile.
bool endWithin(std::unique_ptr<QThread>& thread, int milliseconds);

} // namespace WorkerThreads
