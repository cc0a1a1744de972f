// The memory ledger behind KXP::memoryStatistics: counters the texture,
// target and sound code move as they allocate and free, and the C
// allocator's own figure for the heap; and the way to hand freed heap pages
// back to the system.
#include "kx_platform.h"

#include <atomic>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace KXP {

namespace {

std::atomic<int64_t> gCounted[size_t(MemoryKind::Count)];

// Every thread allocates from the one heap. Left to itself the C allocator
// gives each new thread a heap of its own, and what a job or driver thread
// frees there (decoded pictures, scenes loaded off the main thread) stays
// resident while the main thread grows its own heap for the next level.
const bool gOneHeap = mallopt(M_ARENA_MAX, 1) == 1;

uint64_t counted(MemoryKind kind) {
    const int64_t bytes = gCounted[size_t(kind)].load(std::memory_order_relaxed);
    return bytes > 0 ? uint64_t(bytes) : 0;
}

} // namespace

void countMemory(MemoryKind kind, int64_t bytes) {
    if (kind < MemoryKind::Count) {
        gCounted[size_t(kind)].fetch_add(bytes, std::memory_order_relaxed);
    }
}

MemoryStatistics memoryStatistics() {
    MemoryStatistics figures;
    figures.textures = counted(MemoryKind::Textures);
    figures.renderTargets = counted(MemoryKind::RenderTargets);
    figures.sound = counted(MemoryKind::Sound);
    // Chunks in use in the heap and in blocks mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    figures.heap = uint64_t(info.uordblks) + uint64_t(info.hblkhd);
    return figures;
}

void releaseFreedMemory() { malloc_trim(0); }

void releasePages(void* begin, size_t bytes) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) / page * page;
    const uintptr_t last = (uintptr_t(begin) + bytes) / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

} // namespace KXP
