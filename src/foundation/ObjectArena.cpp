// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/ObjectArena.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define TONVALE_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONVALE_ARENA_ASAN 1
#endif
#endif

#if defined(TONVALE_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__linux__) && !defined(TONVALE_ARENA_ASAN)
// Under AddressSanitizer blocks stay on the heap: its leak checker looks for
// pointers in heap blocks, not in memory mapped by the program.
#define TONVALE_ARENA_LARGE_PAGES 1
#include <sys/mman.h>
#endif

struct ObjectArena::Block
{
    // The arena's own hold while it may carve from the block, and one per
    // object carved from it that is still alive.
    std::atomic<std::size_t> holds{1};
    std::size_t size = 0; // of the whole block, this header included
    std::size_t used = 0; // offset of the first free byte
    bool mapped = false;

    char* bytes() { return reinterpret_cast<char*>(this); }
};

namespace {

constexpr std::size_t kHeader = (sizeof(ObjectArena::Block) + 15) / 16 * 16;
constexpr std::size_t kLargeBlock = 2 * 1024 * 1024;
// Below this the objects fit a heap block or two and huge pages gain nothing.
[[maybe_unused]] constexpr std::size_t kLargeArena = 4 * 1024 * 1024;
// Buffers from this size on are mapped whole in huge pages.
[[maybe_unused]] constexpr std::size_t kLargeMapping = 1024 * 1024;
constexpr std::size_t kSmallestBlock = 4 * 1024;
// Small arenas take blocks of at most this size, which a heap allocator
// hands out from memory it keeps (a larger one is often mapped afresh).
constexpr std::size_t kLargestHeapBlock = 64 * 1024;
// Room for the alignment of a few objects on top of their sizes.
constexpr std::size_t kSlack = 64;

[[maybe_unused]] std::size_t wholePieces(std::size_t bytes)
{
    return (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
}

void freeBlock(ObjectArena::Block* block) noexcept
{
    const std::size_t size = block->size;
    ARENA_UNPOISON(block->bytes(), size);
#if defined(TONVALE_ARENA_LARGE_PAGES)
    if (block->mapped) {
        block->~Block();
        munmap(block, size);
        return;
    }
#endif
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}

void dropHold(ObjectArena::Block* block) noexcept
{
    if (block && block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(block);
}

#if defined(TONVALE_ARENA_LARGE_PAGES)
// `size` bytes (whole 2 MB pieces) at a 2 MB boundary (the only kind a huge
// page can back), asked to be backed by huge pages; nullptr when the system
// gives no memory.
void* mapLargePieces(std::size_t size)
{
    const std::size_t span = size + kLargeBlock;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargeBlock - 1) & ~(std::uintptr_t{kLargeBlock} - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + span - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only advice: without huge pages the memory is ordinary memory.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}
#endif

} // namespace

ObjectArena::ObjectArena(std::size_t expectedBytes) : m_expected(expectedBytes)
{
#if defined(TONVALE_ARENA_LARGE_PAGES)
    m_large = expectedBytes >= kLargeArena;
#else
    m_large = false;
#endif
}

ObjectArena::~ObjectArena()
{
    dropHold(m_block);
}

void ObjectArena::keepTogether(std::size_t bytes)
{
    bytes += kSlack;
    if (m_block && m_block->size - m_block->used >= bytes)
        return;
    // Objects larger than a whole block come from the heap one by one.
    if (m_large && bytes > kLargeBlock - kHeader)
        return;
    newBlock(bytes);
}

void ObjectArena::newBlock(std::size_t atLeast)
{
    void* memory = nullptr;
    std::size_t size = 0;
    bool mapped = false;
#if defined(TONVALE_ARENA_LARGE_PAGES)
    if (m_large) {
        memory = mapLargePieces(kLargeBlock);
        size = kLargeBlock;
        mapped = memory != nullptr;
    }
#endif
    if (!memory) {
        // Blocks grow with what the arena has handed out so far, so that an
        // arena whose size was not known in advance takes few of them.
        const std::size_t want =
            std::clamp(std::max(m_expected, m_blockBytes), kSmallestBlock, kLargestHeapBlock);
        size = std::max(want, atLeast + kHeader);
        memory = ::operator new(size);
    }
    auto* block = new (memory) Block;
    block->size = size;
    block->used = kHeader;
    block->mapped = mapped;
    ARENA_POISON(block->bytes() + kHeader, size - kHeader);
    dropHold(m_block);
    m_block = block;
    ++m_blocksMade;
    m_blockBytes += size;
    if (mapped)
        ++m_largeBlocksMade;
#if defined(TONVALE_ARENA_LARGE_PAGES)
    // An arena that turned out large (many lists read into one) goes on in
    // large pieces.
    if (!m_large && m_blockBytes >= kLargeArena)
        m_large = true;
#endif
}

void* ObjectArena::carve(Block* block, std::size_t bytes, std::size_t alignment)
{
    if (block) {
        const std::size_t at = (block->used + alignment - 1) / alignment * alignment;
        if (at <= block->size && block->size - at >= bytes) {
            block->used = at + bytes;
            block->holds.fetch_add(1, std::memory_order_relaxed);
            ARENA_UNPOISON(block->bytes() + at, bytes);
            return block->bytes() + at;
        }
    }
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(bytes, std::align_val_t(alignment));
    return ::operator new(bytes);
}

void ObjectArena::release(Block* block, void* p, std::size_t bytes, std::size_t alignment) noexcept
{
    char* const c = static_cast<char*>(p);
    if (block && c >= block->bytes() && c < block->bytes() + block->size) {
        // Poisoned, so that a use after release is caught under AddressSanitizer.
        ARENA_POISON(c, bytes);
        dropHold(block);
        return;
    }
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(p, std::align_val_t(alignment));
    else
        ::operator delete(p);
}

void* ObjectArena::allocateLarge(std::size_t bytes)
{
#if defined(TONVALE_ARENA_LARGE_PAGES)
    if (bytes >= kLargeMapping) {
        if (bytes > std::numeric_limits<std::size_t>::max() / 2)
            throw std::bad_alloc();
        void* memory = mapLargePieces(wholePieces(bytes));
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void ObjectArena::freeLarge(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
#if defined(TONVALE_ARENA_LARGE_PAGES)
    if (bytes >= kLargeMapping) {
        munmap(p, wholePieces(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    ::operator delete(p);
}

bool ObjectArena::largePagesUsed()
{
#if defined(TONVALE_ARENA_LARGE_PAGES)
    return true;
#else
    return false;
#endif
}

void ObjectArena::adviseLargePages(void* buffer, std::size_t bytes)
{
#if defined(TONVALE_ARENA_LARGE_PAGES)
    if (!buffer || bytes < kLargeArena)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + kLargeBlock - 1) & ~(std::uintptr_t{kLargeBlock} - 1);
    const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t{kLargeBlock} - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)bytes;
#endif
}
