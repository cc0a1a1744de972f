// A 2 MB arena handed out in power-of-two runs of 16 KB blocks, for the large
// temporary buffers of file loading and image decoding. Used from job threads
// as well as the main thread, so every operation runs under one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace KX {

class BuddyAllocator {
public:
    static constexpr size_t kArenaSize = 0x200000;
    static constexpr size_t kBlockSize = 0x4000;
    static constexpr int kBlockCount = int(kArenaSize / kBlockSize);

    // Allocates and owns a new arena.
    BuddyAllocator();
    // Works in a caller's arena of kArenaSize bytes, which it does not free.
    explicit BuddyAllocator(uint8_t* arena);
    ~BuddyAllocator();

    BuddyAllocator(const BuddyAllocator&) = delete;
    BuddyAllocator& operator=(const BuddyAllocator&) = delete;

    // Null when the request exceeds the arena or no aligned run is free.
    void* alloc(unsigned size);
    // size must be the one given to alloc. A pointer that alloc did not hand
    // out, or one already given back, is fatal.
    void dealloc(void* pointer, unsigned size);

    // Number of 16 KB blocks a request of size bytes occupies (1 .. 128).
    static int blocksFor(size_t size);

    // Hands the pages of every free block back to the system: a large decode
    // touches the whole arena once, which otherwise stays resident for good.
    void releaseFreePages();

    const uint8_t* base() const { return mBase; }
    bool isBlockUsed(int block) const;

private:
    uint8_t* mBase = nullptr;
    bool mOwnsBase = false;
    uint8_t mBlockMap[kBlockCount] = {};
    mutable std::mutex mMutex;
};

} // namespace KX
