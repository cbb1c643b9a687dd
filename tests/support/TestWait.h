// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long a test waits for the program's own signal (a thread's or a
// process's end, a reply, a file written, a window gone) before it calls the
// program hung. A slow or busy machine arrives later and passes: only a hang
// reaches the bound, so no time decides a verdict. It stays well under the
// 600 s that scripts/test gives a CTest entry.
namespace TestWait
{
inline constexpr int kHungMs = 240'000;
} // namespace TestWait

// In a QtTest program, QTRY_* without a time of its own waits as long: Qt's
// own default (5 s) decides a verdict on a busy machine. Whichever of this
// header and <QTest> a file includes first, these definitions hold.
#if __has_include(<QTest>)
#include <QTest>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::kHungMs)
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWait::kHungMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::kHungMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#endif
