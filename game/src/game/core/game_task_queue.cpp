#include "game/core/game_task_queue.h"

#include <algorithm>

namespace M3 {

GameTaskQueue::GameTaskQueue(Match3GameBase* owner)
    : mOwner(owner), mPool(new Slot[kPoolSlots]), mActive(new IGameTask*[static_cast<size_t>(kPoolSlots)]) {
    for (int i = 0; i < kPoolSlots; ++i) {
        nextFree(i) = i + 1 < kPoolSlots ? i + 1 : -1;
    }
}

GameTaskQueue::~GameTaskQueue() {
    // Heap tasks would leak and pooled ones hold resources of their own
    // kinds: release them all, none runs.
    clear();
    delete[] mActive;
    delete[] mPool;
}

void* GameTaskQueue::takeSlot() {
    if (mFreeHead < 0) {
        return nullptr;
    }
    int index = mFreeHead;
    mFreeHead = nextFree(index);
    --mFreeCount;
    return mPool[index].bytes;
}

void GameTaskQueue::release(IGameTask* task) {
    if (!task->mPooled) {
        delete task;
        return;
    }
    task->~IGameTask();
    int index = static_cast<int>(reinterpret_cast<Slot*>(task) - mPool);
    nextFree(index) = mFreeHead;
    mFreeHead = index;
    ++mFreeCount;
}

void GameTaskQueue::growActiveList() {
    int capacity = mActiveCapacity * 2;
    IGameTask** grown = new IGameTask*[static_cast<size_t>(capacity)];
    std::copy(mActive, mActive + mActiveCount, grown);
    delete[] mActive;
    mActive = grown;
    mActiveCapacity = capacity;
}

void GameTaskQueue::update(float dt) {
    int i = 0;
    while (i < mActiveCount) {
        IGameTask* task = mActive[i];
        task->mCountdown -= dt;
        if (task->mCountdown > 0.0f) {
            ++i;
            continue;
        }
        // A running task may add tasks, which may grow the list: index it
        // again afterwards instead of keeping a pointer into it.
        mRunning = task;
        mClearedWhileRunning = false;
        task->run(mOwner);
        mRunning = nullptr;
        release(task);
        if (mClearedWhileRunning) {
            // The task loaded a level (or the like): the list is empty now.
            mClearedWhileRunning = false;
            i = 0;
            continue;
        }
        mActive[i] = mActive[mActiveCount - 1];
        --mActiveCount;
    }
}

void GameTaskQueue::clear() {
    for (int i = 0; i < mActiveCount; ++i) {
        // The task that is running is released by update once it returns.
        if (mActive[i] == mRunning) {
            mClearedWhileRunning = true;
            continue;
        }
        release(mActive[i]);
    }
    mActiveCount = 0;
}

} // namespace M3
