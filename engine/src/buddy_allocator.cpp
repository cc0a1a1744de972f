#include "buddy_allocator.h"

#include "fatal_error.h"
#include "kx_platform.h"

#include <cstring>

namespace KX {

namespace {

constexpr uint8_t kFree = 0;
constexpr uint8_t kUsed = 255;

// True when every map entry of the run holds value. Runs of eight blocks or
// more start on a multiple of eight, so they are compared a word at a time.
bool runHolds(const uint8_t* map, int first, int count, uint8_t value) {
    if (count >= 8) {
        const uint64_t pattern = value == kFree ? 0 : ~uint64_t(0);
        for (int i = 0; i < count; i += 8) {
            uint64_t word;
            memcpy(&word, map + first + i, sizeof(word));
            if (word != pattern) {
                return false;
            }
        }
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (map[first + i] != value) {
            return false;
        }
    }
    return true;
}

} // namespace

BuddyAllocator::BuddyAllocator() : mBase(new uint8_t[kArenaSize]), mOwnsBase(true) {}

BuddyAllocator::BuddyAllocator(uint8_t* arena) : mBase(arena), mOwnsBase(false) {}

BuddyAllocator::~BuddyAllocator() {
    if (mOwnsBase) {
        delete[] mBase;
    }
}

int BuddyAllocator::blocksFor(size_t size) {
    size_t run = kArenaSize;
    while (run / 2 >= size && run > kBlockSize) {
        run /= 2;
    }
    return int(run / kBlockSize);
}

bool BuddyAllocator::isBlockUsed(int block) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return block >= 0 && block < kBlockCount && mBlockMap[block] != kFree;
}

void* BuddyAllocator::alloc(unsigned size) {
    if (size > kArenaSize) {
        return nullptr;
    }
    const int count = blocksFor(size);
    std::lock_guard<std::mutex> lock(mMutex);
    for (int first = 0; first + count <= kBlockCount; first += count) {
        if (runHolds(mBlockMap, first, count, kFree)) {
            memset(mBlockMap + first, kUsed, size_t(count));
            return mBase + size_t(first) * kBlockSize;
        }
    }
    return nullptr;
}

void BuddyAllocator::dealloc(void* pointer, unsigned size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(pointer);
    if (bytes < mBase || bytes >= mBase + kArenaSize) {
        assertFailed("KX", "BuddyAllocator::dealloc(), Bad pointer specified", "src\\buddy_allocator", 175);
        breakpointTrap();
    }
    const size_t offset = size_t(bytes - mBase);
    const int count = blocksFor(size);
    const int first = int(offset / kBlockSize);
    // A pointer inside the arena that alloc could not have returned for this
    // size would clear blocks someone else owns.
    if (offset % (size_t(count) * kBlockSize) != 0 || size > kArenaSize) {
        assertFailed("KX", "BuddyAllocator::dealloc(), Bad pointer specified", "src\\buddy_allocator", 175);
        breakpointTrap();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (!runHolds(mBlockMap, first, count, kUsed)) {
        // Freeing twice would let two users share a block later on.
        assertFailed("KX", "BuddyAllocator::dealloc(), Block is not allocated", "src\\buddy_allocator", 180);
        breakpointTrap();
    }
    memset(mBlockMap + first, kFree, size_t(count));
}

void BuddyAllocator::releaseFreePages() {
    std::lock_guard<std::mutex> lock(mMutex);
    int block = 0;
    while (block < kBlockCount) {
        if (mBlockMap[block] != kFree) {
            ++block;
            continue;
        }
        const int first = block;
        while (block < kBlockCount && mBlockMap[block] == kFree) {
            ++block;
        }
        KXP::releasePages(mBase + size_t(first) * kBlockSize, size_t(block - first) * kBlockSize);
    }
}

} // namespace KX
