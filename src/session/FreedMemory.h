// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A closed session leaves its memory with the C library's allocator, which
// keeps freed heap pages for later use: the process does not shrink. This
// hands the free pages back to the system after the next pass of the event
// loop, on a worker thread (at once, on the caller's thread, without an
// application object), once however often it is asked meanwhile, so that
// everything released with the last object of a session counts. Nothing
// happens outside glibc.
namespace FreedMemory {
void releaseSoon();
// Hands free pages back now; the number of times this process has done so.
int releaseNow();
int releases();
} // namespace FreedMemory
