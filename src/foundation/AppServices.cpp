// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/AppServices.h"

#include "foundation/LongTaskProgressView.h"

std::mutex& AppServices::mutex()
{
    // The function-local static makes one mutex for the process, built on first use. current(),
    // install(), change() and part() all lock this same mutex.
    static std::mutex m;
    return m;
}

AppServices& AppServices::installed()
{
    static AppServices services;
    return services;
}

const AppServices*& AppServices::threadServices()
{
    // The pointer is thread_local, so each thread starts with null and sees the process services
    // until a ScopedThreadServices guard on that same thread points it at its own copy.
    thread_local const AppServices* own = nullptr;
    return own;
}

AppServices AppServices::current()
{
    // This read takes no lock because only the owning thread ever sets or reads its pointer.
    if (const AppServices* own = threadServices())
        return *own;
    const std::lock_guard lock(mutex());
    return installed();
}

AppServices AppServices::install(const AppServices& services)
{
    const std::lock_guard lock(mutex());
    AppServices previous = installed();
    installed() = services;
    return previous;
}

AppServices AppServices::change(const std::function<void(AppServices&)>& edit)
{
    const std::lock_guard lock(mutex());
    AppServices previous = installed();
    // `edit` runs while the mutex is held. It must not call current(), part(), install() or
    // change() on a thread without services of its own, because std::mutex is not recursive.
    edit(installed());
    return previous;
}
