// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes the program's heap holds at this moment (what is allocated and
// not freed; under the address sanitizer its own count, which leaves out
// freed memory it keeps in quarantine).

#include <QtGlobal>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

inline qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}
