// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "foundation/AppServices.h"

#include <mutex>

namespace {

std::mutex g_mutex;
AppServices g_services;

} // namespace

AppServices AppServices::current()
{
    const std::lock_guard lock(g_mutex);
    return g_services;
}

AppServices AppServices::install(const AppServices& services)
{
    const std::lock_guard lock(g_mutex);
    AppServices previous = g_services;
    g_services = services;
    return previous;
}

AppServices AppServices::change(const std::function<void(AppServices&)>& edit)
{
    const std::lock_guard lock(g_mutex);
    AppServices previous = g_services;
    edit(g_services);
    return previous;
}
