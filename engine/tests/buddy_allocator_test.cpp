/*
 * Exercises the engine's two arenas. BuddyAllocator hands out power-of-two runs of kBlockSize
 * blocks, aligned to their length, within a fixed arena that is either its own or one the caller
 * lends; the tests check sizing, placement, page release, fatal misuse and concurrent use.
 * LinearAllocator packs requests back to back with a mark and release, and its Scope lets threads
 * take turns without overlap. EngineAllocators owns one of each as a singleton.
 */
#include "buddy_allocator.h"
#include "engine_allocators.h"
#include "linear_allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using KX::BuddyAllocator;

int blockOf(const BuddyAllocator& buddy, const void* p) {
    // Offset from the arena base divided by the block size; a pointer two blocks past base gives
    // 2.
    return int((static_cast<const uint8_t*>(p) - buddy.base()) / BuddyAllocator::kBlockSize);
}

// Runs worker(tag) on four threads at once, tags 1 to 4, and waits for all.
template <class Worker>
void onFourThreads(Worker worker) {
    std::vector<std::thread> threads;
    for (uint8_t t = 1; t <= 4; ++t) {
        // Each thread gets its own tag, 1 to 4, so bytes written by one can be told from
        // another's.
        threads.emplace_back(worker, t);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// Fills size bytes with tag and tells whether they all still hold it after
// the other threads had a chance to run.
bool keepsItsBytes(uint8_t* p, size_t size, uint8_t tag) {
    memset(p, tag, size);
    std::this_thread::yield();
    // Samples every 61st byte after the yield; any other thread's memset over a stretch of this
    // block would show as a foreign tag.
    for (size_t k = 0; k < size; k += 61) {
        if (p[k] != tag) {
            return false;
        }
    }
    return true;
}

TEST(BuddyAllocator, RequestsTakePowerOfTwoRunsAlignedToTheirSize) {
    struct Case {
        unsigned size;
        int blocks;
    };
    // These pairs put a block at 16384 bytes: 16385 needs 2, 32769 needs 3 rounded up to 4,
    // 0x100001 needs 65 rounded up to 128, and a zero-byte request still takes one block.
    const Case cases[] = {{0, 1}, {1, 1}, {16384, 1}, {16385, 2}, {32768, 2}, {32769, 4}, {0x100000, 64},
                          {0x100001, 128}, {0x200000, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(BuddyAllocator::blocksFor(c.size), c.blocks) << c.size;
    }

    BuddyAllocator buddy;
    void* one = buddy.alloc(1);
    void* two = buddy.alloc(16385);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(blockOf(buddy, one), 0);
    EXPECT_EQ(blockOf(buddy, two), 2) << "two blocks start on an even index";
    // Block 1 is skipped because the two-block run cannot start on an odd index, so the run covers
    // blocks 2 and 3.
    EXPECT_FALSE(buddy.isBlockUsed(1));
    EXPECT_TRUE(buddy.isBlockUsed(3));
}

TEST(BuddyAllocator, TwoBlockRequestSkipsPartlyUsedPairs) {
    BuddyAllocator buddy;
    void* b0 = buddy.alloc(100);
    void* b1 = buddy.alloc(100);
    void* b2 = buddy.alloc(100);
    ASSERT_EQ(blockOf(buddy, b2), 2);
    buddy.dealloc(b1, 100);  // blocks 0 and 2 used
    // With blocks 0 and 2 used, both pairs 0–1 and 2–3 are partly taken, so this two-block request
    // lands at block 4.
    void* pair = buddy.alloc(0x8000);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(blockOf(buddy, pair), 4);
    buddy.dealloc(pair, 0x8000);
    buddy.dealloc(b0, 100);
    buddy.dealloc(b2, 100);
}

TEST(BuddyAllocator, WholeArenaOnlyWhenEntirelyFreeAndNothingLarger) {
    BuddyAllocator buddy;
    EXPECT_EQ(buddy.alloc(0x200001), nullptr);
    void* small = buddy.alloc(1);
    // A single used block is enough to refuse the whole-arena request.
    EXPECT_EQ(buddy.alloc(0x200000), nullptr);
    buddy.dealloc(small, 1);
    void* all = buddy.alloc(0x200000);
    ASSERT_EQ(all, buddy.base());
    EXPECT_EQ(buddy.alloc(1), nullptr) << "a full arena refuses";
    buddy.dealloc(all, 0x200000);
    EXPECT_NE(buddy.alloc(1), nullptr);
}

TEST(BuddyAllocator, WorksInACallersArena) {
    std::vector<uint8_t> arena(BuddyAllocator::kArenaSize);
    {
        // The allocator manages the lent memory without owning it; the vector outlives it and is
        // written afterwards.
        BuddyAllocator buddy(arena.data());
        void* p = buddy.alloc(5000);
        EXPECT_EQ(p, arena.data());
        buddy.dealloc(p, 5000);
    }
    arena[0] = 1;  // still ours after the allocator is gone
}

// Free blocks give their pages back (they read as zeros afterwards); blocks in
// use, and the page a free run shares with one, keep every byte.
TEST(BuddyAllocator, FreeBlocksGiveTheirPagesBackAndUsedBlocksKeepTheirBytes) {
    BuddyAllocator buddy;
    const size_t block = BuddyAllocator::kBlockSize;
    // Placement follows alignment: used takes block 0, freed the four-block run at 4, and last the
    // 64-block run starting at the middle of the arena.
    uint8_t* used = static_cast<uint8_t*>(buddy.alloc(unsigned(block)));
    uint8_t* freed = static_cast<uint8_t*>(buddy.alloc(unsigned(4 * block)));
    uint8_t* last = static_cast<uint8_t*>(buddy.alloc(unsigned(64 * block)));
    ASSERT_TRUE(used && freed && last);
    memset(used, 0xAB, block);
    memset(freed, 0xCD, 4 * block);
    memset(last, 0xEF, 64 * block);
    buddy.dealloc(freed, unsigned(4 * block));
    buddy.releaseFreePages();
    for (size_t i = 0; i < block; ++i) {
        ASSERT_EQ(used[i], 0xAB) << "byte " << i << " of the block in use";
    }
    for (size_t i = 0; i < 64 * block; ++i) {
        ASSERT_EQ(last[i], 0xEF) << "byte " << i << " of the run in use";
    }
    // The run's inner pages (a page is at most one block) are given back.
    for (size_t i = block; i < 3 * block; ++i) {
        // Checks blocks 1 and 2 of the freed run, bytes 16384 to 49151 with 16384-byte blocks,
        // leaving its edge blocks out.
        ASSERT_EQ(freed[i], 0) << "byte " << i << " of the freed run";
    }
    buddy.dealloc(used, unsigned(block));
    buddy.dealloc(last, unsigned(64 * block));
    buddy.releaseFreePages();
    uint8_t* whole = static_cast<uint8_t*>(buddy.alloc(unsigned(BuddyAllocator::kArenaSize)));
    ASSERT_EQ(whole, buddy.base());
    // The middle of the arena was filled with 0xEF by the 64-block run, so reading zero shows its
    // pages were given back once it was freed.
    EXPECT_EQ(whole[BuddyAllocator::kArenaSize / 2], 0);
    buddy.dealloc(whole, unsigned(BuddyAllocator::kArenaSize));
}

using BuddyAllocatorDeathTest = ::testing::Test;

TEST_F(BuddyAllocatorDeathTest, ForeignPointersAndDoubleFreesAreFatal) {
    BuddyAllocator buddy;
    void* taken = buddy.alloc(0x8000);
    char outside = 0;
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            buddy.dealloc(const_cast<uint8_t*>(buddy.base()) - 1, 1);
        },
        ::testing::ExitedWithCode(255), "BuddyAllocator::dealloc\\(\\), Bad pointer specified");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            buddy.dealloc(&outside, 1);
        },
        ::testing::ExitedWithCode(255), "Bad pointer specified");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            // Inside the arena but not where a two-block run can start.
            buddy.dealloc(static_cast<uint8_t*>(taken) + BuddyAllocator::kBlockSize, 0x8000);
        },
        ::testing::ExitedWithCode(255), "Bad pointer specified");
    // Freed once properly here, so the next dealloc of the same run finds it already free.
    buddy.dealloc(taken, 0x8000);
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            buddy.dealloc(taken, 0x8000);
        },
        ::testing::ExitedWithCode(255), "Block is not allocated");
}

TEST(BuddyAllocator, ThreadsNeverShareABlock) {
    BuddyAllocator buddy;
    std::atomic<bool> overlap{false};
    auto worker = [&](uint8_t tag) {
        for (int i = 0; i < 2000; ++i) {
            // Every third request wants 40000 bytes, three blocks rounded up to four; the rest
            // take one block. A null result under contention just skips that round.
            unsigned size = (i % 3 == 0) ? 40000 : 1000;
            uint8_t* p = static_cast<uint8_t*>(buddy.alloc(size));
            if (!p) {
                continue;
            }
            if (!keepsItsBytes(p, size, tag)) {
                overlap = true;
            }
            buddy.dealloc(p, size);
        }
    };
    onFourThreads(worker);
    EXPECT_FALSE(overlap.load());
    // Once every thread has freed what it took, every block is free again.
    for (int b = 0; b < BuddyAllocator::kBlockCount; ++b) {
        EXPECT_FALSE(buddy.isBlockUsed(b)) << b;
    }
}

TEST(LinearAllocator, PacksRequestsBackToBackAndFillsExactlyToCapacity) {
    KX::LinearAllocator linear;
    void* first = linear.allocate(3);
    void* second = linear.allocate(8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first), 3) << "no padding between requests";
    EXPECT_EQ(linear.used(), 11u);

    size_t mark = linear.mark();
    size_t remaining = linear.capacity() - 11;
    // One byte more than what is left fails and leaves the mark where it was.
    EXPECT_EQ(linear.allocate(remaining + 1), nullptr);
    EXPECT_EQ(linear.mark(), mark) << "a failed request takes nothing";
    void* rest = linear.allocate(remaining);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(linear.allocate(1), nullptr);

    // Rewinds to the mark, so the same-sized request that follows gets back the same address.
    linear.release(mark);
    EXPECT_EQ(linear.allocate(remaining), rest) << "release frees everything since the mark";
}

// Images decode on job threads and the main thread at once, each in its own
// turn of the scratch arena: no two turns are ever handed the same bytes, and
// the arena is empty again once every turn has ended.
TEST(LinearAllocator, ThreadsTakingTurnsNeverShareBytes) {
    KX::LinearAllocator linear;
    std::atomic<bool> overlap{false};
    auto worker = [&](uint8_t tag) {
        for (int i = 0; i < 4000; ++i) {
            // Each iteration opens a turn that ends with the scope, which is why used() is back to
            // zero after all threads join.
            KX::LinearAllocator::Scope turn(linear);
            // Sizes cycle from 512 to 896 bytes in steps of 64.
            const size_t size = 512 + size_t(i % 7) * 64;
            uint8_t* p = static_cast<uint8_t*>(turn.allocate(size));
            if (!p) {
                // A refused request counts as a failure too, since each turn is expected to get
                // its bytes.
                overlap = true;
                continue;
            }
            if (!keepsItsBytes(p, size, tag)) {
                overlap = true;
            }
        }
    };
    onFourThreads(worker);
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(linear.used(), 0u);
}

TEST(EngineAllocators, OwnsBothArenasAsASingleton) {
    auto* allocators = new KX::EngineAllocators;
    EXPECT_EQ(KX::EngineAllocators::instance(), allocators);
    ASSERT_NE(allocators->getLinearAllocator(), nullptr);
    ASSERT_NE(allocators->getBuddyAllocator(), nullptr);
    // 0x80000 bytes, the size of the scratch arena the singleton builds.
    EXPECT_EQ(allocators->getLinearAllocator()->capacity(), 0x80000u);
    EXPECT_NE(allocators->getBuddyAllocator()->alloc(0x200000), nullptr);
    delete allocators;
    EXPECT_EQ(KX::EngineAllocators::instance(), nullptr);
}

} // namespace
