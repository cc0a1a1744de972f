// A 512 KB scratch arena for strictly nested use: callers remember the mark
// before their allocations and release back to it when done. One user at a time.
#pragma once

#include <cstddef>
#include <cstdint>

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

private:
    uint8_t* mBase = nullptr;
    size_t mCapacity = kCapacity;
    size_t mOffset = 0;
};

} // namespace KX
