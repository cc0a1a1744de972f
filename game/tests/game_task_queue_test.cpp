/*
 * Tests a delayed task queue. add<T>(delay) builds a task in one of kPoolSlots pool slots, or on
 * the heap once the pool is full; update(dt) counts every active task down, runs those that reach
 * zero and deletes them. ProbeTask runs a callback the test sets and counts its own destructor
 * calls. Together these check run timing, the spill from pool to heap, the order of swap removal,
 * tasks added during an update, and clear() releasing tasks without running them.
 */
#include "board_test_support.h"
#include "game/core/game_task_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using M3::GameTaskQueue;
using M3::IGameTask;

// A task that does what the test says when it runs and counts its deletes.
class ProbeTask : public IGameTask {
public:
    ~ProbeTask() override {
        if (mDeleted) {
            // A shared counter lets each test check that every task is destroyed exactly once.
            ++*mDeleted;
        }
    }
    void run(M3::Match3GameBase*) override {
        if (mRun) {
            mRun();
        }
    }
    std::function<void()> mRun;
    int* mDeleted = nullptr;
};

TEST(GameTaskQueue, ATaskRunsOnTheUpdateThatEndsItsCountdown) {
    GameTaskQueue queue(nullptr);
    int runs = 0;
    // 0.1 counts down to 0.06, then 0.02, then below zero on the third update of 0.04.
    queue.add<ProbeTask>(0.1f)->mRun = [&] { ++runs; };
    queue.update(0.04f);
    queue.update(0.04f);
    EXPECT_EQ(runs, 0);
    queue.update(0.04f);
    EXPECT_EQ(runs, 1) << "0.1 under 0.04 runs on the third update";
    EXPECT_EQ(queue.getActiveCount(), 0);
    EXPECT_EQ(queue.getFreeCount(), GameTaskQueue::kPoolSlots);
    queue.update(0.04f);
    EXPECT_EQ(runs, 1);
}

TEST(GameTaskQueue, ThePoolSpillsToTheHeapAndTheListGrows) {
    GameTaskQueue queue(nullptr);
    std::vector<int> order;
    int deleted = 0;
    for (int i = 0; i < 513; ++i) {
        ProbeTask* task = queue.add<ProbeTask>(0.5f);
        task->mRun = [&order, i] { order.push_back(i); };
        task->mDeleted = &deleted;
        // The pool holds 512 slots, so tasks 0 to 511 are pooled and task 512 goes to the heap.
        EXPECT_EQ(task->mPooled, i < 512 ? 1 : 0) << i;
    }
    EXPECT_EQ(queue.getFreeCount(), 0);
    EXPECT_EQ(queue.getActiveCount(), 513);
    // 513 active tasks are expected to grow the active list to a capacity of 1024.
    EXPECT_EQ(queue.getActiveCapacity(), 1024);
    queue.update(1.0f);
    ASSERT_EQ(order.size(), 513u) << "the 513th task runs too";
    EXPECT_EQ(deleted, 513);
    EXPECT_EQ(queue.getFreeCount(), 512) << "the heap task's memory never joins the pool";
    EXPECT_EQ(queue.getActiveCount(), 0);
    // Swap removal: the last task moves into the slot of the one that ran.
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 512);
    EXPECT_EQ(order[2], 511);
}

TEST(GameTaskQueue, TasksAddedWhileRunningLoseTheSameDt) {
    GameTaskQueue queue(nullptr);
    int inner = 0;
    // Added during update(0.02): the 0.01 task is visited with the same dt and runs, and the 0.5
    // task stays pending.
    queue.add<ProbeTask>(0.0f)->mRun = [&] {
        queue.add<ProbeTask>(0.01f)->mRun = [&] { ++inner; };
        queue.add<ProbeTask>(0.5f)->mRun = [&] { ++inner; };
    };
    queue.update(0.02f);
    EXPECT_EQ(inner, 1) << "the short task was visited in the same update";
    EXPECT_EQ(queue.getActiveCount(), 1);
}

TEST(GameTaskQueue, ClearReleasesWithoutRunningEvenFromInsideATask) {
    int deleted = 0;
    int runs = 0;
    {
        GameTaskQueue queue(nullptr);
        for (int i = 0; i < 3; ++i) {
            ProbeTask* task = queue.add<ProbeTask>(1.0f);
            task->mRun = [&] { ++runs; };
            task->mDeleted = &deleted;
        }
        queue.clear();
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(queue.getFreeCount(), GameTaskQueue::kPoolSlots);

        // A task that reloads the level clears the queue it runs in.
        ProbeTask* loader = queue.add<ProbeTask>(0.0f);
        loader->mDeleted = &deleted;
        // Clearing mid-run releases the loader and both pending tasks unrun: 3 more deletes, 6 in
        // all.
        loader->mRun = [&] { queue.clear(); };
        for (int i = 0; i < 2; ++i) {
            ProbeTask* task = queue.add<ProbeTask>(0.0f);
            task->mRun = [&] { ++runs; };
            task->mDeleted = &deleted;
        }
        queue.update(0.1f);
        EXPECT_EQ(queue.getActiveCount(), 0);
        EXPECT_EQ(deleted, 6) << "each released once";
        EXPECT_EQ(queue.getFreeCount(), GameTaskQueue::kPoolSlots);

        // Pending tasks, heap ones too, go with the queue.
        for (int i = 0; i < 514; ++i) {
            // 512 pooled and 2 heap tasks, all deleted by the queue's destructor and never run.
            queue.add<ProbeTask>(5.0f)->mDeleted = &deleted;
        }
    }
    EXPECT_EQ(deleted, 6 + 514);
    EXPECT_EQ(runs, 0);
}

} // namespace
