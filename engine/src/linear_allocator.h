// A 512 KB scratch arena for strictly nested use: callers remember the mark
// before their allocations and release back to it when done. One user at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace KX {

class LinearAllocator {
public:
    static constexpr size_t kCapacity = 0x80000;

    LinearAllocator();
    ~LinearAllocator();

    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    // Null when fewer than size bytes remain. Requests are packed back to
    // back with no padding: callers keep byte buffers here.
    void* allocate(size_t size);

    size_t mark() const { return mOffset; }
    // Frees everything allocated since mark() returned the given value.
    void release(size_t mark);

    size_t capacity() const { return mCapacity; }
    size_t used() const { return mOffset; }

    // One user's turn in the arena: waits until no other thread works in it,
    // remembers the mark, and on leaving releases back to the mark and lets
    // the next thread in. Images decode on job threads and the main thread at
    // once; without turns two of them would be handed the same bytes. Turns
    // nest on one thread.
    class Scope {
    public:
        explicit Scope(LinearAllocator& allocator);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        void* allocate(size_t size) { return mAllocator.allocate(size); }

    private:
        LinearAllocator& mAllocator;
        std::lock_guard<std::recursive_mutex> mTurn;
        size_t mMark;
    };

private:
    std::recursive_mutex mTurnLock;
    uint8_t* mBase = nullptr;
    size_t mCapacity = kCapacity;
    size_t mOffset = 0;
};

} // namespace KX
