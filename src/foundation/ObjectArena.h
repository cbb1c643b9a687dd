// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// Memory for many small shared objects made together, such as the patches
// of a list read from a file: each object is carved in turn from a large
// block instead of getting a heap block of its own. A 100,000-patch file
// otherwise costs 300,000 heap blocks, and on a fresh process most of the
// read is the kernel handing out their pages one 4 KB page at a time; large
// blocks are taken in 2 MB pieces that the kernel may back with huge pages.
//
// Objects are made with make<T>(...) as std::shared_ptr, exactly like
// std::make_shared, and live as long as their owners want: a block is given
// back when the arena and every object carved from it are gone. Space of an
// object that goes away is not reused, so an arena suits objects that mostly
// go away together; a few objects kept alive keep only their own blocks.
//
// Thread contract: making objects belongs to one thread; objects may be
// released on any thread.
class ObjectArena
{
public:
    struct Block;

    // Hands out the memory of one block; allocate_shared keeps a copy in the
    // object's control block to give the memory back.
    template <class T> class Allocator
    {
    public:
        using value_type = T;
        explicit Allocator(Block* block) noexcept : m_block(block) {}
        template <class U> Allocator(const Allocator<U>& other) noexcept : m_block(other.block()) {}
        T* allocate(std::size_t n) { return static_cast<T*>(carve(m_block, n * sizeof(T), alignof(T))); }
        void deallocate(T* p, std::size_t n) noexcept { release(m_block, p, n * sizeof(T), alignof(T)); }
        Block* block() const noexcept { return m_block; }
        template <class U> bool operator==(const Allocator<U>& other) const noexcept
        {
            return m_block == other.block();
        }

    private:
        Block* m_block;
    };

    // `expectedBytes`: about what the objects will take in all (a few
    // hundred bytes a patch), so that blocks are sized once. An arena that
    // grows past it (several lists read into one arena) takes ever larger
    // blocks, and large pieces once it holds 4 MB.
    explicit ObjectArena(std::size_t expectedBytes);
    ~ObjectArena();
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // The objects made after this call up to the next call share one block
    // when they take at most `bytes` in all (control blocks included).
    void keepTogether(std::size_t bytes);

    template <class T, class... Args> std::shared_ptr<T> make(Args&&... args)
    {
        keepTogether(sizeof(T) + 32);
        return std::allocate_shared<T>(Allocator<T>(m_block), std::forward<Args>(args)...);
    }

    // Advice for a large buffer (a file's text, a table of values) that is
    // about to be filled: the 2 MB pieces wholly inside it may be backed by
    // huge pages. Changes nothing that the program can see.
    static void adviseLargePages(void* buffer, std::size_t bytes);

    // Memory for one large buffer (see LargePageAllocator): from 1 MB on,
    // whole 2 MB pieces at a 2 MB boundary asked to be backed by huge pages;
    // smaller buffers from the heap. Throws std::bad_alloc when there is no
    // memory. Given back with freeLarge and the same size.
    static void* allocateLarge(std::size_t bytes);
    static void freeLarge(void* p, std::size_t bytes) noexcept;
    // Whether large blocks and buffers are mapped for huge pages in this
    // build (not under AddressSanitizer, whose leak checker looks for
    // pointers on the heap only).
    static bool largePagesUsed();

    // Blocks made since the arena was made, and how many of them are large
    // pieces meant for huge pages (for tests and measurements).
    int blocksMade() const { return m_blocksMade; }
    int largeBlocksMade() const { return m_largeBlocksMade; }

private:
    // From the block when it has room, else from the heap.
    static void* carve(Block* block, std::size_t bytes, std::size_t alignment);
    static void release(Block* block, void* p, std::size_t bytes, std::size_t alignment) noexcept;
    void newBlock(std::size_t atLeast);

    Block* m_block = nullptr;
    std::size_t m_expected;
    std::size_t m_blockBytes = 0; // of every block made so far
    bool m_large;
    int m_blocksMade = 0;
    int m_largeBlocksMade = 0;
};

// An allocator for the few large buffers a large file is read into (a
// table's values and spectra, the slots of a list's patches): their pages
// come as huge pages wherever the system gives them, from their first byte
// to their last. A buffer on the heap gets huge pages only for the 2 MB
// pieces that happen to lie wholly inside it, if at all, and on a virtual
// machine each 4 KB page first written costs more than the values written
// into it.
template <class T> class LargePageAllocator
{
public:
    using value_type = T;
    LargePageAllocator() noexcept = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(ObjectArena::allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ObjectArena::freeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};
