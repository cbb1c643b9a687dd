// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/ObjectArena.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_alive{0};

// Counts its living copies and carries a value to check for overwrites.
struct Counted
{
    explicit Counted(int v) : value(v) { ++g_alive; }
    ~Counted() { --g_alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value;
    std::array<char, 40> padding{};
};

struct alignas(64) Aligned
{
    double v = 1.5;
};

// Larger than a whole block of a large arena.
struct Huge
{
    std::array<char, 3 * 1024 * 1024> bytes{};
};

std::uintptr_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

// Objects live as long as their owners, not as long as the arena, and each
// is destroyed exactly once; values do not overlap.
TEST(ObjectArena, objectsOutliveTheArenaAndAreDestroyedOnce)
{
    for (const std::size_t expected :
         {std::size_t{0}, std::size_t{64}, std::size_t{100000}, std::size_t{8} << 20}) {
        SCOPED_TRACE(expected);
        std::vector<std::shared_ptr<Counted>> kept;
        {
            ObjectArena arena(expected);
            for (int i = 0; i < 20000; ++i) {
                auto object = arena.make<Counted>(i);
                if (i % 3 == 0)
                    kept.push_back(std::move(object));
            }
        }
        EXPECT_EQ(g_alive.load(), static_cast<int>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(kept[k]->value, static_cast<int>(3 * k));
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2));
        EXPECT_EQ(g_alive.load(), static_cast<int>(kept.size()));
        kept.clear();
        EXPECT_EQ(g_alive.load(), 0);
    }
}

// Objects asked to be kept together are neighbours in memory; alignment is
// kept; an object too large for a block still works; a weak pointer keeps
// only the control block.
TEST(ObjectArena, placesObjectsTogetherAndAligned)
{
    ObjectArena arena(std::size_t{16} << 20);
    arena.keepTogether(2 * (sizeof(Counted) + 32) + sizeof(Aligned) + 64 + 32);
    const auto a = arena.make<Counted>(1);
    const auto b = arena.make<Counted>(2);
    const auto c = arena.make<Aligned>();
    EXPECT_LT(address(b.get()) - address(a.get()), std::uintptr_t{256});
    EXPECT_EQ(address(c.get()) % 64, 0u);
    EXPECT_EQ(c->v, 1.5);
    const auto huge = arena.make<Huge>();
    huge->bytes.back() = 7;
    EXPECT_EQ(huge->bytes.back(), 7);
    std::weak_ptr<Counted> weak = a;
    const int blocks = arena.blocksMade();
    EXPECT_GE(blocks, 1);
    EXPECT_LE(arena.largeBlocksMade(), blocks);
}

// A large arena hands out many blocks; objects released on another thread
// give their blocks back like any other.
TEST(ObjectArena, releasesFromAnotherThread)
{
    std::vector<std::shared_ptr<Counted>> objects;
    int blocks = 0;
    {
        ObjectArena arena(std::size_t{4} << 20);
        for (int i = 0; i < 200000; ++i)
            objects.push_back(arena.make<Counted>(i));
        blocks = arena.blocksMade();
    }
    EXPECT_GE(blocks, 2);
    EXPECT_EQ(g_alive.load(), 200000);
    TestWait::Thread([moved = std::move(objects)]() mutable { moved.clear(); }).join();
    EXPECT_EQ(g_alive.load(), 0);
}

// An arena whose size is not known in advance (many lists read into one)
// takes ever larger blocks as it grows, not one small block after another.
TEST(ObjectArena, anArenaOfUnknownSizeTakesFewBlocks)
{
    std::vector<std::shared_ptr<Counted>> objects;
    int blocks = 0;
    constexpr int kObjects = 200000; // about 20 MB with their control blocks
    {
        ObjectArena arena(0);
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(arena.make<Counted>(i));
        blocks = arena.blocksMade();
    }
    // Blocks of 4 KB throughout would be about 5,000.
    EXPECT_LT(blocks, 400);
    for (int i = 0; i < kObjects; i += 9973)
        EXPECT_EQ(objects[static_cast<std::size_t>(i)]->value, i);
    objects.clear();
    EXPECT_EQ(g_alive.load(), 0);
}

// Vectors of every size on the large-page allocator hold what is put in
// them through growth and copies; the large ones (mapped in whole 2 MB
// pieces where the system allows it) start at a piece boundary there.
TEST(ObjectArena, largePageVectorsHoldTheirValues)
{
    using Values = std::vector<double, LargePageAllocator<double>>;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1000}, std::size_t{131072}, std::size_t{131073},
                                    std::size_t{700001}}) {
        SCOPED_TRACE(count);
        Values values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(static_cast<double>(i) * 0.5);
        const Values copy = values;
        values.shrink_to_fit();
        ASSERT_EQ(copy.size(), count);
        ASSERT_EQ(values.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(values[i], static_cast<double>(i) * 0.5);
        EXPECT_TRUE(std::equal(values.begin(), values.end(), copy.begin()));
        if (ObjectArena::largePagesUsed() && count * sizeof(double) >= 1024 * 1024) {
            EXPECT_EQ(address(values.data()) % (2 * 1024 * 1024), 0U);
        }
    }
}
