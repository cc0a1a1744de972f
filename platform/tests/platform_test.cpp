/*
 * Tests the platform layer: the seeded runtime random sequence, freed heap memory going back to
 * the system and being reused across threads, a test clock that steps the performance counter
 * exactly, thread affinity calls, a window's message loop, and a message box answered from the
 * environment. The memory tests measure through anonymousResidentKb, read before and after the
 * step under test. The window tests share gRecorded, which recordingProc fills for every message
 * it is handed. WindowTest::SetUp clears it, drains stale messages, then registers the class and
 * creates the window, in that order, before each test posts and pumps.
 */
#include "kx_crt_rand.h"
#include "kx_platform.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CrtRand, MatchesTheClassicRuntimeSequence) {
    // Seed 1 gives 41 first; seeding again with 1 must restart at 41, so the whole sequence
    // follows from the seed.
    KX::crtSrand(1);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) {
        got.push_back(KX::crtRand());
    }
    EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    KX::crtSrand(1);
    EXPECT_EQ(KX::crtRand(), 41) << "reseeding restarts the sequence";
}

long anonymousResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            // The prefix "RssAnon:" is 8 characters; atol skips the spaces after it and stops at "
            // kB", so "RssAnon:    5120 kB" gives 5120. If the line is missing, the result is 0.
            return std::atol(line.c_str() + 8);
        }
    }
    return 0;
}

// 64 MB freed in the middle of the heap, each megabyte pinned in place by a
// small block still in use, stays resident until it is handed back.
TEST(FreedMemory, PagesFreedInTheMiddleOfTheHeapGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in quarantine";
#endif
    // 1024 blocks of 64 KB make 64 MB in all.
    constexpr size_t kBlock = 64 * 1024;  // below the size the allocator maps on its own
    constexpr int kBlocks = 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(blocks.back(), i, kBlock);
    }
    for (int i = 0; i < kBlocks; ++i) {
        // Blocks 15, 31, 47 and so on stay in use, one in each run of 16. Each 1 MB run keeps a
        // live block, so the 960 freed blocks (60 MB) cannot go back just by shrinking the top of
        // the heap.
        if (i % 16 != 15) {
            std::free(blocks[size_t(i)]);
        }
    }
    const long before = anonymousResidentKb();
    KXP::releaseFreedMemory();
    const long after = anonymousResidentKb();
    // The pinning blocks are freed only after the second reading, so they stay in place for the
    // measurement.
    for (int i = 15; i < kBlocks; i += 16) {
        std::free(blocks[size_t(i)]);
    }
    // The counts are in kB: 32 * 1024 kB is 32 MB, about half of the 60 MB freed.
    EXPECT_GT(before - after, 32L * 1024) << "RssAnon " << before << " kB before, " << after << " kB after";
}

// What a worker thread frees is there for the main thread's next allocations:
// 56 MB freed by a thread (pinned in place by the blocks it keeps) and then
// asked for again by the main thread costs no new memory.
TEST(FreedMemory, MemoryAThreadFreesServesTheMainThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in quarantine";
#endif
    constexpr size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 1024;
    std::vector<char*> kept;
    // Only the worker writes to kept, and the main thread reads it only after join.
    std::thread worker([&kept] {
        std::vector<char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
            std::memset(blocks.back(), i, kBlock);
        }
        for (int i = 0; i < kBlocks; ++i) {
            if (i % 16 == 15) {
                kept.push_back(blocks[size_t(i)]);
            } else {
                std::free(blocks[size_t(i)]);
            }
        }
    });
    worker.join();
    const long before = anonymousResidentKb();
    std::vector<char*> again;
    // 1024 - 1024/16 = 960 blocks, as many as the worker freed.
    for (int i = 0; i < kBlocks - kBlocks / 16; ++i) {
        again.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(again.back(), i, kBlock);
    }
    const long grown = anonymousResidentKb() - before;
    for (char* block : again) {
        std::free(block);
    }
    for (char* block : kept) {
        std::free(block);
    }
    // 16 MB of growth is a quarter of the 60 MB asked for again.
    EXPECT_LT(grown, 16L * 1024) << "RssAnon grew by " << grown << " kB";
}

TEST(PerformanceCounter, TestClockStepsExactly) {
    // The counts start from zero before the clock is switched on. Advancing 0.25 s must move the
    // counter by exactly a quarter of the frequency.
    KXP::setTestClockCounts(0);
    KXP::setTestClock(true);
    LARGE_INTEGER frequency;
    LARGE_INTEGER before;
    LARGE_INTEGER after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    KXP::advanceTestClock(0.25);
    QueryPerformanceCounter(&after);
    // The real clock is back before the check, so the tests after this one run on it.
    KXP::setTestClock(false);
    EXPECT_EQ(after.QuadPart - before.QuadPart, frequency.QuadPart / 4);
}

TEST(PerformanceCounter, RealClockIsMonotonic) {
    LARGE_INTEGER a;
    LARGE_INTEGER b;
    QueryPerformanceCounter(&a);
    Sleep(2);
    QueryPerformanceCounter(&b);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // A 2 ms sleep must move the counter by at least frequency / 1000, one millisecond's counts.
    EXPECT_GE(b.QuadPart - a.QuadPart, frequency.QuadPart / 1000);
}

TEST(ThreadAffinity, ReturnsThePreviousMaskAndRestoresWithoutPinning) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    // The previous mask is returned, but the processors the OS lets the thread use stay as they
    // were.
    DWORD_PTR original = SetThreadAffinityMask(GetCurrentThread(), 1);
    ASSERT_NE(original, 0u);
    // The thread (and every thread it starts) keeps all its processors.
    cpu_set_t during;
    ASSERT_EQ(sched_getaffinity(0, sizeof(during), &during), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &during));
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u);  // an empty mask is refused
    DWORD_PTR pinned = SetThreadAffinityMask(GetCurrentThread(), original);
    // Setting the mask back returns 1, the mask asked for last, even though it never took effect.
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), original), original);
}

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<RecordedMessage> gRecorded;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gRecorded.push_back({message, wParam, lParam});
    if (message == WM_DESTROY) {
        // Exit code 7 is what the close test reads back from WM_QUIT.
        PostQuitMessage(7);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        gRecorded.clear();
        // A quit posted by an earlier test in this process is not ours.
        MSG stale;
        // Empty loop: it only removes whatever is queued.
        while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        WNDCLASSEXW cls = {};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = recordingProc;
        cls.lpszClassName = L"GlintmoorTest";
        ASSERT_NE(RegisterClassExW(&cls), 0);
        window = CreateWindowExW(0, L"GlintmoorTest", L"test", WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    HWND window = nullptr;
};

TEST_F(WindowTest, PostedMessagesReachTheProcedureInOrder) {
    PostMessageW(window, WM_USER + 1, 10, 20);
    PostMessageW(window, WM_USER + 2, 30, 40);
    MSG msg;
    std::vector<UINT> seen;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        seen.push_back(msg.message);
    }
    std::vector<UINT> delivered;
    for (const RecordedMessage& r : gRecorded) {
        // Only messages from WM_USER up are compared; any lower ones the window received are set
        // aside.
        if (r.message >= WM_USER) {
            delivered.push_back(r.message);
        }
    }
    EXPECT_EQ(delivered, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // The last recorded message must be the second one posted, so nothing was delivered after it.
    EXPECT_EQ(gRecorded.back().wParam, 30u);
    EXPECT_EQ(gRecorded.back().lParam, 40);
    DestroyWindow(window);
}

TEST_F(WindowTest, CloseDestroysTheWindowAndPostsQuit) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    MSG msg = {};
    bool quit = false;
    // Up to 100 peeks. WM_CLOSE passed to DefWindowProcW destroys the window, recordingProc then
    // sees WM_DESTROY and posts the quit.
    for (int i = 0; i < 100 && !quit; ++i) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
            } else {
                DispatchMessageW(&msg);
            }
        }
    }
    ASSERT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 7u);
    bool sawDestroy = false;
    for (const RecordedMessage& r : gRecorded) {
        sawDestroy = sawDestroy || r.message == WM_DESTROY;
    }
    EXPECT_TRUE(sawDestroy);
}

TEST(MessageBox, AnswersFromTheEnvironmentUnderTest) {
    // The last argument, 1, overwrites any value already set, so each call sets the answer the
    // next box gives.
    setenv("GLINTMOOR_FATAL", "cancel", 1);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
    setenv("GLINTMOOR_FATAL", "ok", 1);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OKCANCEL), IDOK);
}

} // namespace
